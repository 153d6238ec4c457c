// Runs one function on a background thread with a private copy of a data
// block, so that the caller may change or free its block at once (the
// pointer settings of an apply are given to the desktop this way).
//
// Every thread started here is kept in a process-wide list until it has
// ended and has been joined; nothing is detached. Finished threads are
// joined by the next ThreadCallFunction or waitForAll, and a program waits
// for the outstanding ones with waitForAll before it ends, so no call is cut
// off half-way and no thread outlives the objects its function uses.
#pragma once

#include <QThread>
#include <QtGlobal>

#include <functional>
#include <memory>

class TuiThread : public QThread
{
    Q_OBJECT

public:
    using Func = std::function<void(void *Buffer, quint32 BufferSize)>;

    // BufferSize 0 (or no function, or no block): nothing happens and false
    // is returned. Otherwise copies BufferSize bytes of Buffer, starts a
    // thread that calls Func with the copy, frees the copy and ends, and
    // returns true at once (false if the system could not start a thread).
    // Calls may overlap; each thread has its own copy and function.
    static bool ThreadCallFunction(Func func, const void *Buffer, quint32 BufferSize);

    // Waits until every thread started so far has ended, at most msecs
    // (negative: without limit). True when none is left. Not to be called
    // from inside a function run by ThreadCallFunction.
    static bool waitForAll(int msecs = -1);
    // Threads started and not yet joined (finished ones included until the
    // next ThreadCallFunction or waitForAll joins them).
    static int outstanding();

    ~TuiThread() override;

protected:
    void run() override;

private:
    TuiThread(Func func, std::unique_ptr<unsigned char[]> copy, quint32 size);

    Func m_func;
    std::unique_ptr<unsigned char[]> m_copy;
    quint32 m_size;
};
