#include "platform/focus/dbusreport/dbusreportwatcher.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QUuid>

namespace
{

Q_LOGGING_CATEGORY(lcReport, "qx.focus.report")

QString translated(const char *text)
{
    return QCoreApplication::translate("FocusWatcher", text);
}

// What a caller may send at most: a window key, a title and a few ids.
constexpr qsizetype MaxArguments = 8;
constexpr qsizetype MaxKey = 256;

} // namespace

// Receives the calls (possibly on the bus's thread) and hands them to the
// watcher's thread.
class DBusReportWatcher::ReportObject : public QDBusVirtualObject
{
public:
    explicit ReportObject(DBusReportWatcher *watcher) : m_watcher(watcher) {}

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        QPointer<DBusReportWatcher> watcher = m_watcher;
        QMetaObject::invokeMethod(m_watcher, [watcher, message] {
            if (watcher)
                watcher->handle(message);
        });
        return true;
    }

    QString introspect(const QString &) const override
    {
        return QStringLiteral(
                   "<interface name=\"%1\">"
                   "<method name=\"Opened\"><arg name=\"key\" type=\"s\" direction=\"in\"/>"
                   "<arg name=\"title\" type=\"s\" direction=\"in\"/>"
                   "<arg name=\"id\" type=\"s\" direction=\"in\"/></method>"
                   "<method name=\"Activated\"><arg name=\"key\" type=\"s\" direction=\"in\"/>"
                   "<arg name=\"title\" type=\"s\" direction=\"in\"/>"
                   "<arg name=\"id\" type=\"s\" direction=\"in\"/></method>"
                   "<method name=\"Closed\"><arg name=\"key\" type=\"s\" direction=\"in\"/>"
                   "</method></interface>")
            .arg(QLatin1String(FocusReport::Interface));
    }

private:
    DBusReportWatcher *m_watcher;
};

DBusReportWatcher::DBusReportWatcher(const QString &busAddress, const QString &desktopService,
                                     const QString &desktopName)
    : m_connectionName(busAddress.isEmpty()
                           ? QString()
                           : QStringLiteral("qx-focus-") + QUuid::createUuid().toString()),
      m_bus(busAddress.isEmpty() ? QDBusConnection::sessionBus()
                                 : QDBusConnection::connectToBus(busAddress, m_connectionName)),
      m_desktopService(desktopService), m_desktopName(desktopName),
      m_object(std::make_unique<ReportObject>(this))
{
}

DBusReportWatcher::~DBusReportWatcher()
{
    withdraw();
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

void DBusReportWatcher::withdraw()
{
    m_started = false;
    delete m_ownerWatcher;
    m_ownerWatcher = nullptr;
    if (m_bus.isConnected()) {
        m_bus.unregisterObject(QLatin1String(FocusReport::Path));
        m_bus.unregisterService(QLatin1String(FocusReport::Service));
    }
    m_windows.clear();
}

bool DBusReportWatcher::start(QString *error)
{
    withdraw();
    const auto fail = [&](const QString &reason) {
        withdraw();
        if (error)
            *error = reason;
        return false;
    };
    if (!m_bus.isConnected())
        return fail(
            translated("Cannot reach the D-Bus session bus: %1").arg(m_bus.lastError().message()));
    // Watched before it is asked for, so that no change of owner slips by.
    m_ownerWatcher = new QDBusServiceWatcher(m_desktopService, m_bus,
                                             QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_ownerWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                desktopOwnerChanged(newOwner);
            });
    const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(m_desktopService);
    if (!owner.isValid() || owner.value().isEmpty())
        return fail(translated("%1 is not running (%2 is not on the session bus)")
                        .arg(m_desktopName, m_desktopService));
    m_desktopOwner = owner.value();
    if (!m_bus.registerVirtualObject(QLatin1String(FocusReport::Path), m_object.get()))
        return fail(translated("Cannot offer the focus report on the session bus: %1")
                        .arg(m_bus.lastError().message()));
    if (!m_bus.registerService(QLatin1String(FocusReport::Service)))
        return fail(translated("Another program already watches the focus (%1 is taken)")
                        .arg(QLatin1String(FocusReport::Service)));
    m_started = true;
    if (!startReporting(error))
        return fail(error ? *error : QString());
    if (error)
        error->clear();
    return true;
}

void DBusReportWatcher::desktopOwnerChanged(const QString &newOwner)
{
    if (!m_started)
        return;
    // A restarted desktop has forgotten our script; its windows are new ones.
    m_desktopOwner = newOwner;
    forgetWindows();
    if (!newOwner.isEmpty())
        desktopRestarted();
}

void DBusReportWatcher::forgetWindows()
{
    m_windows.clear();
    reportChange();
}

void DBusReportWatcher::handle(const QDBusMessage &message)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return;
    const auto answer = [&](const QDBusMessage &reply) {
        if (message.isReplyRequired())
            m_bus.send(reply);
    };
    if (!m_started || message.service().isEmpty() || message.service() != m_desktopOwner) {
        qCDebug(lcReport, "ignored %s from %s", qUtf8Printable(message.member()),
                qUtf8Printable(message.service()));
        answer(message.createErrorReply(QDBusError::AccessDenied,
                                        QStringLiteral("Only %1 reports here").arg(m_desktopName)));
        return;
    }
    if (!apply(message)) {
        answer(message.createErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("Unexpected call %1(%2)").arg(message.member(), message.signature())));
        return;
    }
    answer(message.createReply());
    reportChange();
}

bool DBusReportWatcher::apply(const QDBusMessage &message)
{
    if (!message.interface().isEmpty() &&
        message.interface() != QLatin1String(FocusReport::Interface))
        return false;
    const QList<QVariant> arguments = message.arguments();
    if (arguments.isEmpty() || arguments.size() > MaxArguments)
        return false;
    QStringList texts;
    for (const QVariant &argument : arguments) {
        if (argument.metaType().id() != QMetaType::QString)
            return false;
        texts.append(argument.toString());
    }
    const QString key = texts.takeFirst();
    if (key.size() > MaxKey)
        return false;
    const QString member = message.member();
    if (member == QLatin1String("Closed")) {
        if (!texts.isEmpty())
            return false;
        m_windows.remove(key);
        return true;
    }
    const bool activated = member == QLatin1String("Activated");
    if ((!activated && member != QLatin1String("Opened")) || texts.isEmpty())
        return false;
    if (key.isEmpty()) {
        if (!activated)
            return false;
        m_windows.activate(key); // nothing has the focus
        return true;
    }
    FocusedApplication application;
    application.title = texts.takeFirst();
    for (const QString &id : std::as_const(texts)) {
        if (!id.isEmpty() && !application.ids.contains(id))
            application.ids.append(id);
    }
    m_windows.set(key, application);
    if (activated)
        m_windows.activate(key);
    return true;
}

void DBusReportWatcher::reportChange()
{
    if (m_windows.takeFocusChange())
        emit focusChanged(m_windows.focused());
}
