#include "shared/apply/tuithread.h"

#include <QDeadlineTimer>
#include <QDebug>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{

struct ThreadList {
    std::mutex mutex;
    std::vector<std::shared_ptr<TuiThread>> threads;
};

// Never destroyed: a thread still running when static objects are torn down
// must not find its list gone, and destroying a running QThread aborts.
ThreadList &threadList()
{
    static ThreadList *list = new ThreadList;
    return *list;
}

// Joins and frees the threads that have ended. Called with the list locked;
// wait() returns at once for a finished thread.
void reapFinished(ThreadList &list)
{
    auto &threads = list.threads;
    for (auto it = threads.begin(); it != threads.end();) {
        if ((*it)->isFinished()) {
            (*it)->wait();
            it = threads.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

TuiThread::TuiThread(Func func, std::unique_ptr<unsigned char[]> copy, quint32 size)
    : m_func(std::move(func)), m_copy(std::move(copy)), m_size(size)
{
}

TuiThread::~TuiThread() = default;

void TuiThread::run()
{
    m_func(m_copy.get(), m_size);
    m_copy.reset();
    m_func = nullptr; // whatever the function captured goes with it
}

bool TuiThread::ThreadCallFunction(Func func, const void *Buffer, quint32 BufferSize)
{
    if (BufferSize == 0 || !Buffer || !func)
        return false;
    auto copy = std::make_unique<unsigned char[]>(BufferSize);
    std::memcpy(copy.get(), Buffer, BufferSize);
    std::shared_ptr<TuiThread> thread(new TuiThread(std::move(func), std::move(copy), BufferSize));

    ThreadList &list = threadList();
    const std::lock_guard lock(list.mutex);
    reapFinished(list);
    thread->start();
    if (!thread->isRunning() && !thread->isFinished()) {
        qWarning("TuiThread: the system could not start a thread");
        return false;
    }
    list.threads.push_back(std::move(thread));
    return true;
}

bool TuiThread::waitForAll(int msecs)
{
    const QDeadlineTimer deadline =
        msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs);
    ThreadList &list = threadList();
    for (;;) {
        std::shared_ptr<TuiThread> pending;
        {
            const std::lock_guard lock(list.mutex);
            reapFinished(list);
            if (list.threads.empty())
                return true;
            pending = list.threads.front();
        }
        // Not under the lock: the running function may start further calls.
        if (!pending->wait(deadline))
            return false;
    }
}

int TuiThread::outstanding()
{
    ThreadList &list = threadList();
    const std::lock_guard lock(list.mutex);
    return static_cast<int>(list.threads.size());
}
