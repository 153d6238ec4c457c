#include "monitor/storeturns.h"

#include "platform/registry/registrystore.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>

namespace
{

// What another program's hold may last before the monitor gives up; the same
// limit as a plain wait for the lock.
constexpr auto WaitLimit = std::chrono::seconds(30);
// While another program holds the lock the worker looks again this often; a
// hold lasts one save, and nothing is asked while the store is free.
constexpr auto WaitStep = std::chrono::milliseconds(5);

} // namespace

StoreTurns::StoreTurns(RegistryStore &store, QObject *parent) : QObject(parent), m_store(store) {}

StoreTurns::~StoreTurns()
{
    m_stop = true;
    if (m_waiter.joinable())
        m_waiter.join();
    // Taken by the waiter, but the turn never came.
    if (m_waiterHolds)
        m_store.unlockExclusive();
}

void StoreTurns::run(std::function<void()> work, std::function<void()> afterwards)
{
    m_queue.push_back({std::move(work), std::move(afterwards)});
    // Work asked for while other work waits or runs keeps its place: the
    // waiter or the running turn takes it along.
    if (m_running || m_waiter.joinable())
        return;
    bool held = false;
    try {
        held = m_store.tryLockExclusive();
    } catch (const RegistryError &) {
        // The lock cannot be had at all: the work meets the same failure in
        // its own steps and says so there.
        std::deque<Turn> turns;
        turns.swap(m_queue);
        for (Turn &turn : turns) {
            turn.work();
            if (turn.afterwards)
                turn.afterwards();
        }
        return;
    }
    if (held)
        lockTaken(true, QString());
    else
        startWaiter();
}

void StoreTurns::startWaiter()
{
    m_waiter = std::thread([this] {
        const auto deadline = std::chrono::steady_clock::now() + WaitLimit;
        bool taken = false;
        QString error;
        while (!m_stop) {
            try {
                taken = m_store.tryLockExclusive();
            } catch (const RegistryError &e) {
                error = QString::fromUtf8(e.what());
                break;
            }
            if (taken) {
                m_waiterHolds = true;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                error = QCoreApplication::translate(
                    "StoreTurns", "The settings are held by another program that does not let go");
                break;
            }
            std::this_thread::sleep_for(WaitStep);
        }
        if (m_stop)
            return;
        QMetaObject::invokeMethod(
            this, [this, taken, error] { lockTaken(taken, error); }, Qt::QueuedConnection);
    });
}

void StoreTurns::lockTaken(bool taken, const QString &error)
{
    if (m_waiter.joinable())
        m_waiter.join();
    m_waiterHolds = false;
    if (!taken) {
        m_queue.clear();
        emit failed(error);
        return;
    }
    std::deque<Turn> turns;
    m_running = true;
    // Work queued by the work itself runs in the same hold.
    while (!m_queue.empty()) {
        Turn turn = std::move(m_queue.front());
        m_queue.pop_front();
        turn.work();
        turns.push_back(std::move(turn));
    }
    m_store.unlockExclusive();
    m_running = false;
    for (Turn &turn : turns)
        if (turn.afterwards)
            turn.afterwards();
}
