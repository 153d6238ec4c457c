#include "platform/hotplug/sim/simhotplugsource.h"

#include "platform/hid/sim/simhidbackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

SimHotplugSource::SimHotplugSource(const QString &socketPath, QObject *parent)
    : SimHotplugSource(socketPath, Options{}, parent)
{
}

SimHotplugSource::SimHotplugSource(const QString &socketPath, const Options &options,
                                   QObject *parent)
    : HotplugSource(parent), m_socketPath(socketPath), m_options(options)
{
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &SimHotplugSource::tryConnect);
}

SimHotplugSource::~SimHotplugSource() = default;

bool SimHotplugSource::start(QString *error)
{
    if (m_socketPath.isEmpty()) {
        QString why;
        m_socketPath = simDefaultSocketPath(&why);
        if (m_socketPath.isEmpty()) {
            if (error)
                *error =
                    QCoreApplication::translate("Hotplug", "Cannot watch the simulated mouse: %1")
                        .arg(why);
            return false;
        }
    }
    if (error)
        error->clear();
    m_started = true;
    m_nextRetry = m_options.firstRetry;
    int code = 0;
    m_watcher = SimHotplugWatcher::connect(m_socketPath, &code, m_options.connectTimeout);
    if (m_watcher) {
        // A mouse present at the start is no arrival; the owner scans anyway.
        m_notifier = new QSocketNotifier(m_watcher->fd(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SimHotplugSource::readEvents);
    } else {
        watchFolder();
    }
    return true;
}

bool SimHotplugSource::isConnected() const
{
    return m_watcher && m_watcher->isConnected();
}

QString SimHotplugSource::watchedFolder() const
{
    if (!m_folderWatcher)
        return QString();
    const QStringList folders = m_folderWatcher->directories();
    return folders.isEmpty() ? QString() : folders.first();
}

void SimHotplugSource::tryConnect()
{
    if (!m_started || m_watcher)
        return;
    int code = 0;
    m_watcher = SimHotplugWatcher::connect(m_socketPath, &code, m_options.connectTimeout);
    if (!m_watcher) {
        // The file is there but nobody answers yet: try a few more times.
        if (QFileInfo::exists(m_socketPath))
            scheduleRetry();
        watchFolder(); // the folder itself may have just been created
        return;
    }
    m_retryTimer->stop();
    m_nextRetry = m_options.firstRetry;
    delete m_folderWatcher;
    m_folderWatcher = nullptr;
    m_notifier = new QSocketNotifier(m_watcher->fd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SimHotplugSource::readEvents);
    if (m_watcher->isPlugged())
        emit deviceArrived();
}

void SimHotplugSource::readEvents()
{
    if (!m_watcher)
        return;
    for (const SimHotplugWatcher::Event event : m_watcher->readEvents()) {
        switch (event) {
        case SimHotplugWatcher::Event::Arrived:
            emit deviceArrived();
            break;
        case SimHotplugWatcher::Event::Removed:
            emit deviceRemoved();
            break;
        case SimHotplugWatcher::Event::Disconnected:
            disconnectFromDaemon();
            return;
        }
    }
}

void SimHotplugSource::disconnectFromDaemon()
{
    // The notifier must go before the descriptor it watches.
    delete m_notifier;
    m_notifier = nullptr;
    m_watcher.reset();
    m_nextRetry = m_options.firstRetry;
    watchFolder();
    // A daemon restarting at once may already be listening again.
    tryConnect();
}

void SimHotplugSource::watchFolder()
{
    // The socket's folder, or the nearest folder above it that exists, so
    // that the creation of the folder is seen as well.
    QDir folder = QFileInfo(m_socketPath).absoluteDir();
    while (!folder.exists() && !folder.isRoot())
        if (!folder.cdUp())
            break;
    const QString path = folder.absolutePath();
    if (!m_folderWatcher) {
        m_folderWatcher = new QFileSystemWatcher(this);
        connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, this,
                &SimHotplugSource::folderChanged);
    }
    const QStringList current = m_folderWatcher->directories();
    if (current == QStringList{path})
        return;
    if (!current.isEmpty())
        m_folderWatcher->removePaths(current);
    m_folderWatcher->addPath(path);
}

void SimHotplugSource::folderChanged()
{
    if (m_watcher)
        return;
    if (QFileInfo::exists(m_socketPath)) {
        m_nextRetry = m_options.firstRetry;
        tryConnect();
    } else {
        m_retryTimer->stop(); // nothing left to retry until a socket appears
        watchFolder();
    }
}

void SimHotplugSource::scheduleRetry()
{
    if (m_retryTimer->isActive())
        return;
    if (m_nextRetry > m_options.retryLimit)
        return; // wait for the folder to change again
    m_retryTimer->start(m_nextRetry);
    m_nextRetry *= 2;
}
