// The background call thread: private copies, no thread for an empty block,
// overlapping calls, and waiting for the outstanding threads.
#include "shared/apply/tuithread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace
{

struct Seen {
    const void *address = nullptr;
    std::string bytes;
    quint32 size = 0;
};

class TuiThreadTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(TuiThread::waitForAll(-1)); }
    void TearDown() override { EXPECT_TRUE(TuiThread::waitForAll(-1)); }
};

TEST_F(TuiThreadTest, EmptyOrMissingBlockStartsNoThread)
{
    std::atomic<int> calls{0};
    const auto count = [&calls](void *, quint32) {
        ++calls;
    };
    char block[4] = {1, 2, 3, 4};

    EXPECT_FALSE(TuiThread::ThreadCallFunction(count, block, 0));
    EXPECT_FALSE(TuiThread::ThreadCallFunction(count, nullptr, 4));
    EXPECT_FALSE(TuiThread::ThreadCallFunction(nullptr, block, 4));
    EXPECT_EQ(TuiThread::outstanding(), 0);
    ASSERT_TRUE(TuiThread::waitForAll(-1));
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(TuiThreadTest, CallerMayChangeItsBlockRightAfterTheCall)
{
    char block[] = "before";
    std::latch callerChanged(1);
    Seen seen;
    ASSERT_TRUE(TuiThread::ThreadCallFunction(
        [&](void *Buffer, quint32 BufferSize) {
            callerChanged.wait(); // read only after the caller has overwritten its block
            seen = {Buffer, std::string(static_cast<const char *>(Buffer), BufferSize), BufferSize};
            std::memset(Buffer, 'x', BufferSize); // the copy is the thread's to change
        },
        block, sizeof block));
    std::memcpy(block, "after!", sizeof block);
    callerChanged.count_down();
    ASSERT_TRUE(TuiThread::waitForAll(-1));

    EXPECT_EQ(seen.bytes, std::string("before", sizeof block));
    EXPECT_EQ(seen.size, sizeof block);
    EXPECT_NE(seen.address, static_cast<const void *>(block));
    EXPECT_STREQ(block, "after!");
}

TEST_F(TuiThreadTest, OverlappingCallsEachGetTheirOwnCopy)
{
    constexpr int Calls = 6;
    std::latch allRunning(Calls);
    std::latch release(1);
    std::mutex mutex;
    std::vector<Seen> seen;

    // One caller buffer, rewritten before every call.
    char block[8] = {};
    for (int i = 0; i < Calls; ++i) {
        std::snprintf(block, sizeof block, "call-%d", i);
        ASSERT_TRUE(TuiThread::ThreadCallFunction(
            [&](void *Buffer, quint32 BufferSize) {
                allRunning.count_down();
                release.wait();
                const std::lock_guard lock(mutex);
                const auto *text = static_cast<const char *>(Buffer);
                seen.push_back({Buffer, std::string(text, strnlen(text, BufferSize)), BufferSize});
            },
            block, sizeof block));
    }
    // Every function is inside its call at the same time before any reads.
    allRunning.wait();
    EXPECT_EQ(TuiThread::outstanding(), Calls);
    std::memset(block, 0, sizeof block);
    release.count_down();
    ASSERT_TRUE(TuiThread::waitForAll(-1));

    ASSERT_EQ(seen.size(), static_cast<std::size_t>(Calls));
    std::set<std::string> contents;
    std::set<const void *> addresses;
    for (const Seen &s : seen) {
        contents.insert(s.bytes);
        addresses.insert(s.address);
        EXPECT_EQ(s.size, sizeof block);
    }
    std::set<std::string> expected;
    for (int i = 0; i < Calls; ++i)
        expected.insert("call-" + std::to_string(i));
    EXPECT_EQ(contents, expected);
    EXPECT_EQ(addresses.size(), static_cast<std::size_t>(Calls));
    EXPECT_EQ(TuiThread::outstanding(), 0);
}

TEST_F(TuiThreadTest, WaitForAllReportsUnfinishedThreadsAndReleasesTheirFunctions)
{
    std::latch release(1);
    auto token = std::make_shared<int>(7);
    const char block[] = "x";
    ASSERT_TRUE(TuiThread::ThreadCallFunction(
        [&release, token](void *, quint32) { release.wait(); }, block, sizeof block));
    EXPECT_GT(token.use_count(), 1);

    EXPECT_FALSE(TuiThread::waitForAll(0));
    EXPECT_FALSE(TuiThread::waitForAll(20));
    EXPECT_EQ(TuiThread::outstanding(), 1);

    release.count_down();
    ASSERT_TRUE(TuiThread::waitForAll(-1));
    EXPECT_EQ(TuiThread::outstanding(), 0);
    // The thread is gone together with the function and what it captured.
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(TuiThreadTest, FunctionMayStartFurtherCalls)
{
    std::atomic<int> inner{0};
    const char block[] = "outer";
    ASSERT_TRUE(TuiThread::ThreadCallFunction(
        [&inner](void *Buffer, quint32 BufferSize) {
            TuiThread::ThreadCallFunction([&inner](void *, quint32) { ++inner; }, Buffer,
                                          BufferSize);
        },
        block, sizeof block));
    ASSERT_TRUE(TuiThread::waitForAll(-1));
    EXPECT_EQ(inner.load(), 1);
}

} // namespace
