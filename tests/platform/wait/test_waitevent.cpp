// The wait primitive: manual reset, which of two wins, waking a blocked
// waiter from another thread, and the backends' wait on a descriptor.
#include "platform/wait/waitevent.h"
#include "platform/wait/waitnative.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <thread>

TEST(WaitEvent, StaysRaisedUntilResetAndTheFirstWins)
{
    WaitEvent first;
    WaitEvent second;
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(second.isValid());
    EXPECT_FALSE(first.isRaised());

    second.raise();
    second.raise(); // twice is once
    EXPECT_EQ(waitForAny(first, second), WaitResult::Second);
    EXPECT_EQ(waitForAny(first, second), WaitResult::Second); // waiting does not consume it
    first.raise();
    EXPECT_EQ(waitForAny(first, second), WaitResult::First);
    first.reset();
    EXPECT_FALSE(first.isRaised());
    EXPECT_EQ(waitForAny(first, second), WaitResult::Second);
    second.reset();
    second.reset(); // resetting a clear event is harmless
    EXPECT_FALSE(second.isRaised());
}

TEST(WaitEvent, ARaiseOnAnotherThreadWakesTheWaiter)
{
    WaitEvent stop;
    WaitEvent taken;
    for (WaitEvent *which : {&taken, &stop}) {
        std::promise<void> started;
        auto waiting = std::async(std::launch::async, [&] {
            started.set_value();
            return waitForAny(stop, taken);
        });
        started.get_future().wait();
        std::thread([which] { which->raise(); }).join();
        EXPECT_EQ(waiting.get(), which == &stop ? WaitResult::First : WaitResult::Second);
        which->reset();
    }
}

TEST(WaitEvent, BackendsWaitForTheEventOrTheirDescriptor)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    WaitEvent stop;

    const char byte = 'x';
    ASSERT_EQ(::write(pipeEnds[1], &byte, 1), 1);
    EXPECT_EQ(waitForEventOrReady(stop, pipeEnds[0]), NativeWaitResult::Ready);
    stop.raise();
    EXPECT_EQ(waitForEventOrReady(stop, pipeEnds[0]), NativeWaitResult::Event); // stop wins
    stop.reset();

    ::close(pipeEnds[1]);
    EXPECT_EQ(waitForEventOrReady(stop, pipeEnds[0]), NativeWaitResult::HungUp);
    ::close(pipeEnds[0]);
}
