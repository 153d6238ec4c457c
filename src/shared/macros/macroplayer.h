// Plays macros as synthesised input on one worker thread, so that the
// thread that asks for a playback keeps handling its messages meanwhile.
//
// Playbacks run one after the other in the order they were asked for: a
// request made while a macro plays waits for it, and two playbacks never
// interleave. Each delay action is a pause of at least its length between
// the actions around it.
#pragma once

#include "shared/records/records.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class InputInjector;

class MacroPlayer : public QObject
{
    Q_OBJECT

public:
    // The injector is shared so that the caller can ask it about the
    // session (isAvailable) while the worker uses it.
    explicit MacroPlayer(std::shared_ptr<InputInjector> injector, QObject *parent = nullptr);
    // Stops any playback, releases what it holds pressed and joins the
    // worker. A playback cut short this way emits no finished().
    ~MacroPlayer() override;

    MacroPlayer(const MacroPlayer &) = delete;
    MacroPlayer &operator=(const MacroPlayer &) = delete;

    const std::shared_ptr<InputInjector> &injector() const { return m_injector; }

    // Queues a copy of the macro. A macro without actions is not queued.
    void play(const TMACROKEYINFO &macro);
    // Ends the running playback at once (a pause is cut short) and drops the
    // queued ones. Keys and buttons that the playback pressed and had not
    // released yet are released.
    void stop();
    // True while a playback runs or waits in the queue.
    bool isBusy() const;

signals:
    // Emitted on the worker thread: with the default connection, receivers
    // living on another thread get them through their event loop.
    void started();
    // completed is false when stop() or destruction cut the playback short.
    void finished(bool completed);

private:
    struct Job {
        std::uint64_t id;
        TMACROKEYINFO macro;
    };
    struct Held {
        bool isKey;
        int code;
        bool extended;
    };

    void run();
    // Returns false when the playback was stopped.
    bool playMacro(const Job &job);
    bool cancelled(std::uint64_t id) const; // m_mutex held
    void press(std::vector<Held> &held, const Held &input, bool down);
    void releaseAll(std::vector<Held> &held);

    std::shared_ptr<InputInjector> m_injector;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::uint64_t m_nextId = 1;
    // Jobs with a smaller id than this are stopped.
    std::uint64_t m_stopBefore = 0;
    bool m_playing = false;
    bool m_quit = false;

    std::thread m_worker;
};
