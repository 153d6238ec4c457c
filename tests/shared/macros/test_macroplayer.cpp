// The macro player against a recording injector: what each action type
// turns into, playbacks queued one after the other, stop, and the pauses.
#include "macrotesthelpers.h"
#include "platform/inject/fake/fakeinputinjector.h"
#include "shared/macros/macroplayer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>

using namespace macrotest;
using Action = FakeInputInjector::Action;
using Kind = FakeInputInjector::Kind;

void PrintTo(const Action &a, std::ostream *os)
{
    static const char *const names[] = {"KeyDown", "KeyUp", "MouseButton", "Wheel"};
    *os << names[static_cast<int>(a.kind)] << '(' << a.value << ',' << a.flag << ')';
}

namespace
{

// Hang guard only: a working player finishes in milliseconds.
constexpr auto Patience = std::chrono::seconds(30);

TMACROKEY wheelStep(Byte index)
{
    return action(MacroKeyWheel, 0, index == 6 ? 1 : 255, index);
}

Action down(int vk, bool extended = false)
{
    return FakeInputInjector::keyDownAction(vk, extended);
}
Action up(int vk, bool extended = false)
{
    return FakeInputInjector::keyUpAction(vk, extended);
}
Action button(int b, bool isDown)
{
    return FakeInputInjector::buttonAction(b, isDown);
}
Action wheel(int delta)
{
    return FakeInputInjector::wheelAction(delta);
}

class MacroPlayerTest : public ::testing::Test
{
protected:
    MacroPlayerTest() : recorder(std::make_shared<FakeInputInjector>())
    {
        player = std::make_unique<MacroPlayer>(recorder);
        QObject::connect(
            player.get(), &MacroPlayer::started, player.get(),
            [this] {
                std::lock_guard lock(mutex);
                ++startedCount;
            },
            Qt::DirectConnection);
        QObject::connect(
            player.get(), &MacroPlayer::finished, player.get(),
            [this](bool completed) {
                std::lock_guard lock(mutex);
                results.push_back(completed);
                changed.notify_all();
            },
            Qt::DirectConnection);
    }

    // Waits until `count` playbacks have finished; false if they never do.
    bool waitFinished(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, Patience, [&] { return results.size() >= count; });
    }

    std::vector<Action> playAndWait(const std::vector<TMACROKEY> &actions)
    {
        recorder->clear();
        const std::size_t before = finishedCount();
        player->play(macroWith(QStringLiteral("m"), actions));
        EXPECT_TRUE(waitFinished(before + 1));
        return recorder->actions();
    }

    std::size_t finishedCount()
    {
        std::lock_guard lock(mutex);
        return results.size();
    }

    std::shared_ptr<FakeInputInjector> recorder;
    std::unique_ptr<MacroPlayer> player;
    std::mutex mutex;
    std::condition_variable changed;
    int startedCount = 0;
    std::vector<bool> results;
};

// Holds the caller inside the recorder's n-th call (1 = the first) until
// opened, and tells the test that the call was reached.
class Gate
{
public:
    void install(FakeInputInjector &recorder, int holdAtCall = 1)
    {
        recorder.setHook([this, holdAtCall](const FakeInputInjector::Call &) {
            std::unique_lock lock(m_mutex);
            if (m_reached || ++m_calls < holdAtCall)
                return;
            m_reached = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
        });
    }
    bool waitReached()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, Patience, [this] { return m_reached; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_calls = 0;
    bool m_reached = false;
    bool m_open = false;
};

struct PlayCase {
    const char *what;
    std::vector<TMACROKEY> actions;
    std::vector<Action> expected;
};

TEST_F(MacroPlayerTest, EachActionTypeBecomesItsInput)
{
    const std::vector<PlayCase> cases = {
        {"key press and release by virtual key",
         {keyDown('A'), keyUp('A'), keyDown(0x70), keyUp(0x70)},
         {down('A'), up('A'), down(0x70), up(0x70)}},
        {"stored extended flag is not passed on",
         {keyDown(0x2E, 1), keyUp(0x2E, 1)},
         {down(0x2E, false), up(0x2E, false)}},
        {"left, right and middle button",
         {mouseDown(1, 1), mouseUp(1, 1), mouseDown(2, 2), mouseUp(2, 2), mouseDown(4, 3),
          mouseUp(4, 3)},
         {button(1, true), button(1, false), button(2, true), button(2, false), button(3, true),
          button(3, false)}},
        {"back and forward buttons as extended browser keys",
         {mouseDown(8, 4), mouseUp(8, 4), mouseDown(16, 5), mouseUp(16, 5)},
         {down(166, true), up(166, true), down(167, true), up(167, true)}},
        {"wheel index 6 is a notch down, 7 a notch up",
         {wheelStep(6), wheelStep(7), wheelStep(6)},
         {wheel(-120), wheel(120), wheel(-120)}},
        {"unknown and unplayable actions are skipped",
         {action(MacroKeyPointerMove, 0, 5, 5), keyDown('B'), action(MacroKeyMedia, 1, 0xCD, 0),
          action(MacroKeyLoop, 0, 2, 0), action(0, 1, 'C', 0), action(99, 1, 'C', 0),
          mouseDown(1, 0), mouseDown(1, 6), action(MacroKeyWheel, 0, 1, 5),
          action(MacroKeyKeyboard, 2, 'D', 0), keyUp('B')},
         {down('B'), up('B')}},
        {"what the macro leaves pressed is released at its end, last first",
         {keyDown(0x10), mouseDown(1, 1), keyDown('E')},
         {down(0x10), button(1, true), down('E'), up('E'), button(1, false), up(0x10)}},
        {"a released key is not released again",
         {keyDown('F'), keyDown('F'), keyUp('F')},
         {down('F'), down('F'), up('F')}},
    };
    for (const PlayCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(playAndWait(c.actions), c.expected);
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(startedCount, static_cast<int>(cases.size()));
    EXPECT_EQ(results, std::vector<bool>(cases.size(), true));
}

TEST_F(MacroPlayerTest, PlaysAtMost128ActionsAndNothingForAnEmptyMacro)
{
    TMACROKEYINFO full = macroWith(QStringLiteral("full"), {});
    for (int i = 0; i < MaxMacroActions; ++i)
        full.MacroList[i] = i % 2 == 0 ? keyDown('A') : keyUp('A');
    full.MacroListCount = 1000;
    player->play(full);
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ(recorder->actions().size(), static_cast<std::size_t>(MaxMacroActions));

    recorder->clear();
    for (Integer count : {0, -1}) {
        TMACROKEYINFO empty = full;
        empty.MacroListCount = count;
        player->play(empty);
        EXPECT_FALSE(player->isBusy());
    }
    // A later macro is the first thing played after the empty ones.
    EXPECT_EQ(playAndWait({keyDown('Z'), keyUp('Z')}), (std::vector<Action>{down('Z'), up('Z')}));
    std::lock_guard lock(mutex);
    EXPECT_EQ(startedCount, 2);
}

TEST_F(MacroPlayerTest, SecondPlaybackWaitsForTheFirst)
{
    Gate gate;
    gate.install(*recorder);
    player->play(macroWith(QStringLiteral("one"), {keyDown('A'), delay(5), keyUp('A')}));
    ASSERT_TRUE(gate.waitReached());

    // The first playback is held inside its first action: the second one is
    // queued, has not started and has sent nothing.
    player->play(macroWith(QStringLiteral("two"), {keyDown('B'), keyUp('B')}));
    EXPECT_TRUE(player->isBusy());
    EXPECT_EQ(recorder->actions(), std::vector<Action>{down('A')});
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(startedCount, 1);
        EXPECT_TRUE(results.empty());
    }

    gate.open();
    ASSERT_TRUE(waitFinished(2));
    EXPECT_EQ(recorder->actions(), (std::vector<Action>{down('A'), up('A'), down('B'), up('B')}));
    EXPECT_FALSE(player->isBusy());
    std::lock_guard lock(mutex);
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
}

TEST_F(MacroPlayerTest, StopEndsALongPauseReleasesKeysAndDropsTheQueue)
{
    Gate gate;
    gate.install(*recorder);
    player->play(
        macroWith(QStringLiteral("long"), {keyDown('A'), delay(65535), keyUp('A'), keyDown('B')}));
    player->play(macroWith(QStringLiteral("queued"), {keyDown('Q'), keyUp('Q')}));
    ASSERT_TRUE(gate.waitReached());
    gate.open();
    player->stop();

    ASSERT_TRUE(waitFinished(1));
    {
        std::lock_guard lock(mutex);
        // Reported as cut short: it returned because of stop(), not because
        // the pause ran out.
        EXPECT_EQ(results, std::vector<bool>{false});
    }
    // The held key is released; nothing after the pause, and not the queued
    // macro, is played.
    EXPECT_EQ(recorder->actions(), (std::vector<Action>{down('A'), up('A')}));
    EXPECT_FALSE(player->isBusy());

    // The player keeps working after a stop.
    EXPECT_EQ(playAndWait({keyDown('C'), keyUp('C')}), (std::vector<Action>{down('C'), up('C')}));
    std::lock_guard lock(mutex);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
}

TEST_F(MacroPlayerTest, DestructionDuringAPauseReleasesWhatIsHeld)
{
    Gate gate;
    // Held in the key press, the last action before the pause.
    gate.install(*recorder, 2);
    player->play(macroWith(QStringLiteral("long"),
                           {mouseDown(1, 1), keyDown('A'), delay(65535), keyUp('A')}));
    ASSERT_TRUE(gate.waitReached());
    gate.open();
    player.reset();

    EXPECT_EQ(recorder->actions(),
              (std::vector<Action>{button(1, true), down('A'), up('A'), button(1, false)}));
    // No finished() from a player being destroyed.
    std::lock_guard lock(mutex);
    EXPECT_TRUE(results.empty());
}

TEST_F(MacroPlayerTest, EveryGapIsAtLeastItsPause)
{
    using std::chrono::milliseconds;
    // Pauses in a row add up; a skipped action between them does not end
    // the pause; a pause at the end keeps the next playback away.
    const TMACROKEYINFO macro =
        macroWith(QStringLiteral("timed"), {keyDown('A'), delay(30), keyUp('A'), delay(20),
                                            action(MacroKeyPointerMove, 0, 1, 1), delay(25),
                                            keyDown('B'), keyUp('B'), delay(15)});
    player->play(macro);
    player->play(macro);
    ASSERT_TRUE(waitFinished(2));

    const auto calls = recorder->calls();
    ASSERT_EQ(calls.size(), 8u);
    const std::vector<milliseconds> least = {milliseconds(30), milliseconds(45), milliseconds(0),
                                             milliseconds(15), milliseconds(30), milliseconds(45),
                                             milliseconds(0)};
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(calls[i + 1].at - calls[i].at, least[i]);
    }
}

TEST_F(MacroPlayerTest, SignalsReachTheCallersThreadThroughItsEventLoop)
{
    QObject receiver;
    QEventLoop loop;
    QThread *finishedOn = nullptr;
    bool completed = false;
    QObject::connect(player.get(), &MacroPlayer::finished, &receiver, [&](bool ok) {
        finishedOn = QThread::currentThread();
        completed = ok;
        loop.quit();
    });
    QTimer::singleShot(Patience, &loop, &QEventLoop::quit);
    player->play(macroWith(QStringLiteral("m"), {keyDown('A'), delay(10), keyUp('A')}));
    loop.exec();
    EXPECT_EQ(finishedOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(completed);
}

} // namespace
