// The monitor's work on the settings store, in the order it was asked for,
// on the thread that owns the store, without ever waiting there while another
// program holds the store's lock: the work then waits in a queue while a
// worker waits for the lock, and runs as soon as the monitor has it. The
// event loop keeps serving the tray, the readers and other programs'
// messages meanwhile.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <thread>

class RegistryStore;

class StoreTurns : public QObject
{
    Q_OBJECT

public:
    explicit StoreTurns(RegistryStore &store, QObject *parent = nullptr);
    ~StoreTurns() override;

    // Runs work with the store's lock held, then (after the lock is let go)
    // afterwards: what reaches the mouse, the desktop or other programs never
    // runs under the lock. Both run at once when the store is free.
    void run(std::function<void()> work, std::function<void()> afterwards = {});

    // Work waiting for another program to let go of the store.
    int waiting() const { return static_cast<int>(m_queue.size()); }

signals:
    // The store stayed held past the wait limit, or its lock cannot be had;
    // the waiting work was dropped.
    void failed(const QString &reason);

private:
    struct Turn {
        std::function<void()> work;
        std::function<void()> afterwards;
    };

    void startWaiter();
    void lockTaken(bool taken, const QString &error);

    RegistryStore &m_store;
    std::deque<Turn> m_queue;
    std::thread m_waiter;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_waiterHolds{false};
    bool m_running = false; // work is running with the lock held
};
