// Plug and unplug of the simulated mouse, from the qxmouse-sim daemon. The
// daemon need not run: until it does, the folder of its socket is watched
// (inotify), and a connection is tried whenever that folder changes. A
// daemon that appears counts as an arrival of its mouse (when plugged in),
// one that goes away as a removal.
#pragma once

#include "platform/hotplug/hotplugsource.h"

#include <chrono>
#include <memory>

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;
class SimHotplugWatcher;

class SimHotplugSource : public HotplugSource
{
    Q_OBJECT

public:
    struct Options {
        // How long one connection attempt may wait for the daemon's answer.
        std::chrono::milliseconds connectTimeout{1000};
        // A socket file that refuses (a daemon still starting up, or a stale
        // file) is tried again after this, doubling up to retryLimit; then
        // only a change of the folder starts a new attempt.
        std::chrono::milliseconds firstRetry{50};
        std::chrono::milliseconds retryLimit{3200};
    };

    // socketPath empty = the simulator's default socket.
    explicit SimHotplugSource(const QString &socketPath, QObject *parent = nullptr);
    SimHotplugSource(const QString &socketPath, const Options &options, QObject *parent = nullptr);
    ~SimHotplugSource() override;

    QString name() const override { return QStringLiteral("sim"); }
    bool start(QString *error) override;

    bool isConnected() const;
    QString socketPath() const { return m_socketPath; }
    // The folder watched while no daemon is connected; empty while connected.
    QString watchedFolder() const;

private:
    void tryConnect();
    void readEvents();
    void disconnectFromDaemon();
    void watchFolder();
    void folderChanged();
    void scheduleRetry();

    QString m_socketPath;
    Options m_options;
    bool m_started = false;
    std::unique_ptr<SimHotplugWatcher> m_watcher;
    QSocketNotifier *m_notifier = nullptr;
    QFileSystemWatcher *m_folderWatcher = nullptr;
    QTimer *m_retryTimer = nullptr;
    std::chrono::milliseconds m_nextRetry{0};
};
