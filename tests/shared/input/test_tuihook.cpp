// The hook component's jobs, driven by timed events through the fake hook
// library.
#include "fakehookkeys.h"

#include "platform/hooklib/fake/fakehook.h"
#include "platform/hooklib/hooklibrary.h"
#include "shared/input/tuihook.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr std::uint32_t VK_A = 0x41;
constexpr std::uint32_t VK_B = 0x42;
constexpr std::uint32_t VK_D = 0x44;
constexpr std::uint32_t VK_S = 0x53;
constexpr std::uint32_t VK_F1 = 0x70;
constexpr std::uint32_t VK_F5 = 0x74;
constexpr std::uint32_t VK_HOME = 0x24;
constexpr std::uint32_t VK_DELETE = 0x2E;
constexpr std::uint32_t VK_ESCAPE = 0x1B;
constexpr std::uint32_t VK_LSHIFT = 0xA0;
constexpr std::uint32_t VK_RSHIFT = 0xA1;
constexpr std::uint32_t VK_LCONTROL = 0xA2;
constexpr std::uint32_t VK_RCONTROL = 0xA3;
constexpr std::uint32_t VK_LMENU = 0xA4;
constexpr std::uint32_t VK_LWIN = 0x5B;

using qxtest::TimedKey;

// One mouse event of a table.
struct Mouse {
    std::uint32_t message;
    std::int32_t x;
    std::int32_t y;
    std::uint32_t time;
    std::int32_t high = 0; // high word of mouseData
    bool injected = false;
};

struct Entry {
    std::uint16_t type;
    std::uint16_t state;
    std::uint16_t value;
    std::uint16_t extended;
    bool operator==(const Entry &) const = default;
};

std::vector<Entry> entries(const TMacroKeyList &list)
{
    std::vector<Entry> out;
    for (int i = 0; i < list.count(); ++i) {
        const TMACROKEYHOOK &k = list.object(i)->FMacroKey;
        out.push_back({k.nKeyType, k.nKeyState, k.nKeyValue, k.nKeyValueExtended});
    }
    return out;
}

void PrintTo(const Entry &e, std::ostream *os)
{
    *os << "{type " << e.type << ", state " << e.state << ", value " << e.value << ", ext "
        << e.extended << "}";
}

Entry keyDown(std::uint32_t vk, std::uint16_t ext = 0)
{
    return {1, 1, static_cast<std::uint16_t>(vk), ext};
}
Entry keyUp(std::uint32_t vk, std::uint16_t ext = 0)
{
    return {1, 0, static_cast<std::uint16_t>(vk), ext};
}
Entry delay(std::uint16_t ms)
{
    return {0, 0, ms, 0};
}

class HookFixture : public ::testing::Test
{
protected:
    void SetUp() override { useLibrary(QX_UIHOOK_FAKE); }

    void TearDown() override
    {
        m_hooks.clear();
        EXPECT_FALSE(HookLibrary::isLoaded()) << "a component kept the library";
        qunsetenv(HookLibrary::OverrideVariable);
    }

    void useLibrary(const char *path) { qputenv(HookLibrary::OverrideVariable, path); }

    // Each component gets its own share of the library, as a program's
    // platform services hand out.
    std::unique_ptr<TuiHook> makeHook(HookHost *host = nullptr)
    {
        return std::make_unique<TuiHook>(
            HookLibraryHandle::load(QString::fromLatin1(TuiHook::LibraryName)), host);
    }

    TuiHook &newHook(HookHost *host = nullptr)
    {
        m_hooks.push_back(makeHook(host));
        TuiHook &hook = *m_hooks.back();
        if (hook.DLLLoaded() && !m_keyboard) {
            m_keyboard.emplace();
            m_sendMouse = fake<FakeHookSendMouseFunc>(FakeHookAbi::SendMouse);
            m_callLog = fake<FakeHookCallLogFunc>(FakeHookAbi::CallLog);
            m_keyboard->reset();
        }
        return hook;
    }

    template <typename F> static F fake(const char *name)
    {
        auto f = reinterpret_cast<F>(HookLibrary::resolve(name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    std::int32_t sendMouse(const Mouse &m)
    {
        MSLLHOOKSTRUCT e{};
        e.pt = {m.x, m.y};
        e.mouseData = static_cast<std::uint32_t>(static_cast<std::uint16_t>(m.high)) << 16;
        e.flags = m.injected ? LLMHF_INJECTED : 0u;
        e.time = m.time;
        return m_sendMouse(0, m.message, &e);
    }

    std::vector<std::unique_ptr<TuiHook>> m_hooks;
    std::optional<qxtest::FakeHookKeyboard> m_keyboard;
    FakeHookSendMouseFunc m_sendMouse = nullptr;
    FakeHookCallLogFunc m_callLog = nullptr;
};

// ---------------------------------------------------------------- single key

struct SingleKeyEvent {
    quint32 key;
    quint32 scan;
    int state;
    int extended;
    QString text;
    bool operator==(const SingleKeyEvent &) const = default;
};

void PrintTo(const SingleKeyEvent &e, std::ostream *os)
{
    *os << "{" << e.key << ", scan " << e.scan << ", state " << e.state << ", ext " << e.extended
        << ", " << e.text.toStdString() << "}";
}

TEST_F(HookFixture, SingleKeyReportsDownAndUpOfEveryKeyAndLetsTheHandlerDecide)
{
    TuiHook &hook = newHook();
    std::vector<SingleKeyEvent> seen;
    QObject::connect(
        &hook, &TuiHook::OnRecordKeyboardSingleKey,
        [&](quint32 key, quint32 scan, int state, int ext, const QString &text, bool &blocked) {
            seen.push_back({key, scan, state, ext, text});
            // The handler may swallow; the component never does.
            if (key == VK_ESCAPE)
                blocked = true;
        });
    hook.RecordKeyboardSingleKey();

    // Shift+A with Shift released last; an extended and a plain Delete; Esc.
    const auto verdicts = m_keyboard->sendKeys({{VK_LSHIFT, true, 100, false, 0x2A},
                                                {VK_A, true, 150, false, 0x1E},
                                                {VK_A, false, 200, false, 0x1E},
                                                {VK_LSHIFT, false, 260, false, 0x2A},
                                                {VK_DELETE, true, 300, true, 0x53},
                                                {VK_DELETE, true, 400, false, 0x53},
                                                {VK_ESCAPE, true, 500, false, 0x01}});
    const std::vector<SingleKeyEvent> expected = {
        {VK_LSHIFT, 0x2A, 1, 0, QStringLiteral("L SHIFT")},
        {VK_A, 0x1E, 1, 0, QStringLiteral("A")},
        {VK_A, 0x1E, 0, 0, QStringLiteral("A")},
        {VK_LSHIFT, 0x2A, 0, 0, QStringLiteral("L SHIFT")},
        {VK_DELETE, 0x53, 1, 1, QStringLiteral("DEL")},
        {VK_DELETE, 0x53, 1, 0, QStringLiteral("Keypad DEL")},
        {VK_ESCAPE, 0x01, 1, 0, QStringLiteral("ESC")},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(verdicts, (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 1}));

    hook.StopRecordKeyboardSingleKey();
    EXPECT_EQ(m_keyboard->sendKey({VK_A, true, 600}), FakeHookNoHook);
}

TEST_F(HookFixture, SingleKeyWithoutHandlerPassesEverything)
{
    TuiHook &hook = newHook();
    hook.RecordKeyboardSingleKey();
    EXPECT_EQ(m_keyboard->sendKey({VK_A, true, 100}), FakeHookPassed);
}

// ---------------------------------------------------------------- combination

struct ComboEvent {
    quint16 key1;
    quint16 key1Extended;
    quint16 key2;
    quint16 key2Extended;
    quint16 modifier;
    QString text;
    bool operator==(const ComboEvent &) const = default;
};

void PrintTo(const ComboEvent &e, std::ostream *os)
{
    *os << "{" << e.key1 << "/" << e.key1Extended << ", " << e.key2 << "/" << e.key2Extended
        << ", mod " << e.modifier << ", " << e.text.toStdString() << "}";
}

struct ComboCase {
    const char *name;
    std::vector<TimedKey> keys;
    std::vector<ComboEvent> expected;
};

void PrintTo(const ComboCase &c, std::ostream *os)
{
    *os << c.name;
}

class ComboTest : public HookFixture, public ::testing::WithParamInterface<ComboCase>
{
};

TEST_P(ComboTest, CapturesModifiersAndKeys)
{
    const ComboCase &c = GetParam();
    TuiHook &hook = newHook();
    std::vector<ComboEvent> seen;
    QObject::connect(
        &hook, &TuiHook::OnRecordKeyboardComboKey,
        [&](quint16 k1, quint16 e1, quint16 k2, quint16 e2, quint16 mod, const QString &text) {
            seen.push_back({k1, e1, k2, e2, mod, text});
        });
    hook.RecordKeyboardComboKey();

    for (const TimedKey &k : c.keys) {
        const bool modifier = k.vk == VK_LSHIFT || k.vk == VK_RSHIFT || k.vk == VK_LCONTROL ||
                              k.vk == VK_RCONTROL || k.vk == VK_LMENU || k.vk == VK_LWIN;
        // Only the key-down of a key other than a modifier is swallowed.
        const std::int32_t expected = k.down && !modifier ? FakeHookBlocked : FakeHookPassed;
        EXPECT_EQ(m_keyboard->sendKey(k), expected) << "vk " << k.vk << " at " << k.time;
    }
    EXPECT_EQ(seen, c.expected);
    if (!seen.empty()) {
        EXPECT_EQ(hook.ComboKeyString(), seen.back().text);
    }
}

const ComboCase comboCases[] = {
    {"CtrlAltInAnyOrder",
     {{VK_LMENU, true, 1000}, {VK_LCONTROL, true, 1010}, {VK_A, true, 1500}},
     {{VK_A, 0, 0, 0, 3, QStringLiteral("Ctrl+Alt+A")}}},
    {"RightCtrlAndShiftWithF5",
     {{VK_RSHIFT, true, 1000}, {VK_RCONTROL, true, 1010, true}, {VK_F5, true, 1500}},
     {{VK_F5, 0, 0, 0, 6, QStringLiteral("Ctrl+Shift+F5")}}},
    {"AllFourModifiersInTextOrder",
     {{VK_LSHIFT, true, 1000},
      {VK_LWIN, true, 1010, true},
      {VK_LMENU, true, 1020},
      {VK_LCONTROL, true, 1030},
      {VK_F1, true, 1500}},
     {{VK_F1, 0, 0, 0, 15, QStringLiteral("Ctrl+Alt+Win+Shift+F1")}}},
    {"ReleasedModifierIsNotCounted",
     {{VK_LCONTROL, true, 1000}, {VK_LCONTROL, false, 1100}, {VK_A, true, 1500}},
     {{VK_A, 0, 0, 0, 0, QStringLiteral("A")}}},
    {"SecondKeyWithin100msJoins",
     {{VK_A, true, 1000}, {VK_S, true, 1100}},
     {{VK_A, 0, 0, 0, 0, QStringLiteral("A")}, {VK_A, 0, VK_S, 0, 0, QStringLiteral("A+S")}}},
    {"SecondKey101msLaterStartsAnew",
     {{VK_A, true, 1000}, {VK_S, true, 1101}},
     {{VK_A, 0, 0, 0, 0, QStringLiteral("A")}, {VK_S, 0, 0, 0, 0, QStringLiteral("S")}}},
    {"SecondKey150msLaterStartsAnew",
     {{VK_A, true, 1000}, {VK_S, true, 1150}},
     {{VK_A, 0, 0, 0, 0, QStringLiteral("A")}, {VK_S, 0, 0, 0, 0, QStringLiteral("S")}}},
    {"SameKeyTwiceStaysOneKey",
     {{VK_A, true, 1000}, {VK_A, false, 1020}, {VK_A, true, 1050}},
     {{VK_A, 0, 0, 0, 0, QStringLiteral("A")}, {VK_A, 0, 0, 0, 0, QStringLiteral("A")}}},
    {"ThirdKeyStartsOverHoweverSoon",
     {{VK_A, true, 1000}, {VK_S, true, 1050}, {VK_D, true, 1060}},
     {{VK_A, 0, 0, 0, 0, QStringLiteral("A")},
      {VK_A, 0, VK_S, 0, 0, QStringLiteral("A+S")},
      {VK_D, 0, 0, 0, 0, QStringLiteral("D")}}},
    {"ExtendedFlagsAreKept",
     {{VK_HOME, true, 1000, true}, {VK_DELETE, true, 1040, true}},
     {{VK_HOME, 1, 0, 0, 0, QStringLiteral("HOME")},
      {VK_HOME, 1, VK_DELETE, 1, 0, QStringLiteral("HOME+DEL")}}},
    {"WithModifiersAndTwoKeys",
     {{VK_LSHIFT, true, 900}, {VK_A, true, 1000}, {VK_B, true, 1090}},
     {{VK_A, 0, 0, 0, 4, QStringLiteral("Shift+A")},
      {VK_A, 0, VK_B, 0, 4, QStringLiteral("Shift+A+B")}}},
};

INSTANTIATE_TEST_SUITE_P(Table, ComboTest, ::testing::ValuesIn(comboCases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(HookFixture, ComboWithoutHandlerPassesKeys)
{
    TuiHook &hook = newHook();
    hook.RecordKeyboardComboKey();
    EXPECT_EQ(m_keyboard->sendKey({VK_A, true, 1000}), FakeHookPassed);
    EXPECT_EQ(hook.ComboKeyInfo().nKeyValue1, 0);
}

// ---------------------------------------------------- extended keyboard macro

struct MacroExEvent {
    quint32 key;
    int state;
    int extended;
    double time;
    quint32 totalTime;
    QString text;
    QString stateText;
    bool operator==(const MacroExEvent &) const = default;
};

void PrintTo(const MacroExEvent &e, std::ostream *os)
{
    *os << "{" << e.key << ", state " << e.state << ", ext " << e.extended << ", t " << e.time
        << ", total " << e.totalTime << ", " << e.text.toStdString() << ", "
        << e.stateText.toStdString() << "}";
}

class MacroExFixture : public HookFixture
{
protected:
    TuiHook &start()
    {
        TuiHook &hook = newHook();
        QObject::connect(&hook, &TuiHook::OnRecordKeyboardMacroKeyEx,
                         [&](int type, quint32 key, int state, int ext, double time, quint32 total,
                             const QString &text, const QString &stateText,
                             const TMacroKeyList &list) {
                             EXPECT_EQ(type, 1);
                             EXPECT_EQ(&list, &hook.MacroKeyList());
                             events.push_back({key, state, ext, time, total, text, stateText});
                         });
        hook.RecordKeyboardMacroKeyEx();
        return hook;
    }
    std::vector<MacroExEvent> events;
};

TEST_F(MacroExFixture, HeldKeyGivesDownDelayUpAndSwallowsTheRepeats)
{
    TuiHook &hook = start();
    std::vector<TimedKey> keys = {{VK_A, true, 1000}};
    for (std::uint32_t t = 1500; t < 2000; t += 33)
        keys.push_back({VK_A, true, t});
    keys.push_back({VK_A, false, 2000});

    const auto verdicts = m_keyboard->sendKeys(keys);
    EXPECT_EQ(verdicts, std::vector<std::int32_t>(keys.size(), FakeHookBlocked));
    EXPECT_EQ(entries(hook.MacroKeyList()),
              (std::vector<Entry>{keyDown(VK_A), delay(1000), keyUp(VK_A)}));
    const std::vector<MacroExEvent> expected = {
        {VK_A, 1, 0, 1000, 0, QStringLiteral("A"), QStringLiteral("Down")},
        {VK_A, 0, 0, 2000, 1000, QStringLiteral("A"), QStringLiteral("Up")},
    };
    EXPECT_EQ(events, expected);
    for (int i = 0; i < hook.MacroKeyList().count(); ++i) {
        EXPECT_EQ(hook.MacroKeyList().string(i), QString::number(i));
        EXPECT_EQ(hook.MacroKeyList().object(i)->FMacroKey.Time, 0);
        EXPECT_TRUE(hook.MacroKeyList().object(i)->FMacroKey.MacroKeyString.isEmpty());
    }
}

struct MacroExCase {
    const char *name;
    std::vector<TimedKey> keys;
    std::vector<Entry> expected;
};

void PrintTo(const MacroExCase &c, std::ostream *os)
{
    *os << c.name;
}

class MacroExTable : public MacroExFixture, public ::testing::WithParamInterface<MacroExCase>
{
};

TEST_P(MacroExTable, RecordsKeysAndDelays)
{
    TuiHook &hook = start();
    m_keyboard->sendKeys(GetParam().keys);
    EXPECT_EQ(entries(hook.MacroKeyList()), GetParam().expected);
}

const MacroExCase macroExCases[] = {
    {"TypingWithDelaysBetweenDistinctEvents",
     {{VK_A, true, 1000},
      {VK_A, false, 1080},
      {VK_HOME, true, 1200, true},
      {VK_HOME, false, 1290, true}},
     {keyDown(VK_A), delay(80), keyUp(VK_A), delay(120), keyDown(VK_HOME, 1), delay(90),
      keyUp(VK_HOME, 1)}},
    {"DelayAbove65535IsCapped",
     {{VK_A, true, 1000}, {VK_A, false, 71000}},
     {keyDown(VK_A), delay(65535), keyUp(VK_A)}},
    {"SameMillisecondGivesNoDelay",
     {{VK_A, true, 1000}, {VK_B, true, 1000}},
     {keyDown(VK_A), keyDown(VK_B)}},
    {"KeyUpOfAKeyHeldBeforeTheStartIsRecorded",
     {{VK_LSHIFT, false, 1000}, {VK_A, true, 1100}},
     {keyUp(VK_LSHIFT), delay(100), keyDown(VK_A)}},
    {"RepeatedKeyUpCountsAsDistinct",
     {{VK_A, false, 1000}, {VK_A, false, 1040}},
     {keyUp(VK_A), delay(40), keyUp(VK_A)}},
    {"ExtendedAndPlainKeyOfOneCodeAreDistinct",
     {{VK_HOME, true, 1000, true}, {VK_HOME, true, 1030, false}},
     {keyDown(VK_HOME, 1), delay(30)}},
    {"CounterWrapKeepsTheRealDelay",
     {{VK_A, true, 0xFFFFFFF0u}, {VK_A, false, 0x10}},
     {keyDown(VK_A), delay(0x20), keyUp(VK_A)}},
};

INSTANTIATE_TEST_SUITE_P(Table, MacroExTable, ::testing::ValuesIn(macroExCases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(MacroExFixture, StopsTakingKeysPast500Entries)
{
    TuiHook &hook = start();
    // The first event adds one entry, each later one a delay and a key.
    std::uint32_t t = 1000;
    bool down = true;
    for (int i = 0; i < 250; ++i, t += 10, down = !down)
        ASSERT_EQ(m_keyboard->sendKey({VK_A, down, t}), FakeHookBlocked);
    ASSERT_EQ(hook.MacroKeyList().count(), 499);
    // Same time stamps: no delays. 500 entries is not above the limit.
    ASSERT_EQ(m_keyboard->sendKey({VK_B, true, t - 10}), FakeHookBlocked);
    ASSERT_EQ(hook.MacroKeyList().count(), 500);
    EXPECT_EQ(m_keyboard->sendKey({VK_B, false, t - 10}), FakeHookBlocked);
    EXPECT_EQ(hook.MacroKeyList().count(), 501);
    // Beyond it keys reach the applications again and nothing is added.
    const std::size_t eventsBefore = events.size();
    EXPECT_EQ(m_keyboard->sendKey({VK_S, true, t + 10}), FakeHookPassed);
    EXPECT_EQ(m_keyboard->sendKey({VK_S, false, t + 20}), FakeHookPassed);
    EXPECT_EQ(hook.MacroKeyList().count(), 501);
    EXPECT_EQ(events.size(), eventsBefore);
}

TEST_F(MacroExFixture, StopDeliversTheListAndANewRecordingStartsClean)
{
    TuiHook &hook = start();
    std::vector<std::vector<Entry>> delivered;
    QObject::connect(&hook, &TuiHook::OnStopRecordKeyboardMacroKey,
                     [&](const TMacroKeyList &list) { delivered.push_back(entries(list)); });
    m_keyboard->sendKey({VK_A, true, 1000});
    hook.StopRecordKeyboardMacroKeyEx();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], std::vector<Entry>{keyDown(VK_A)});
    EXPECT_EQ(hook.MacroKeyList().count(), 0);
    EXPECT_EQ(m_keyboard->sendKey({VK_A, false, 1100}), FakeHookNoHook);

    // The key still held from before counts as new: no delay, a key-down.
    hook.RecordKeyboardMacroKeyEx();
    m_keyboard->sendKey({VK_A, true, 5000});
    EXPECT_EQ(entries(hook.MacroKeyList()), std::vector<Entry>{keyDown(VK_A)});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].totalTime, 0u);
}

TEST_F(HookFixture, MacroExWithoutHandlerPassesKeys)
{
    TuiHook &hook = newHook();
    hook.RecordKeyboardMacroKeyEx();
    EXPECT_EQ(m_keyboard->sendKey({VK_A, true, 1000}), FakeHookPassed);
    EXPECT_EQ(hook.MacroKeyList().count(), 0);
}

// ------------------------------------------------------- plain keyboard macro

struct MacroEvent {
    int type;
    quint32 key;
    int state;
    QString text;
    QString stateText;
    bool operator==(const MacroEvent &) const = default;
};

void PrintTo(const MacroEvent &e, std::ostream *os)
{
    *os << "{type " << e.type << ", " << e.key << ", state " << e.state << ", "
        << e.text.toStdString() << ", " << e.stateText.toStdString() << "}";
}

TEST_F(HookFixture, PlainMacroRecordsDelaysBetween10And2000ms)
{
    TuiHook &hook = newHook();
    std::vector<MacroEvent> seen;
    QObject::connect(&hook, &TuiHook::OnRecordKeyboardMacroKey,
                     [&](int type, quint32 key, int state, int, double, const QString &text,
                         const QString &stateText, const TMacroKeyList &) {
                         seen.push_back({type, key, state, text, stateText});
                     });
    hook.RecordKeyboardMacroKey();

    const auto verdicts = m_keyboard->sendKeys({{VK_A, true, 1000},
                                                {VK_A, false, 1010},   // 10 ms: too short
                                                {VK_B, true, 1021},    // 11 ms
                                                {VK_B, false, 3020},   // 1999 ms
                                                {VK_A, true, 5020},    // 2000 ms: too long
                                                {VK_A, false, 5085}}); // 65 ms, the code of "A"
    EXPECT_EQ(verdicts, std::vector<std::int32_t>(6, FakeHookBlocked));
    EXPECT_EQ(entries(hook.MacroKeyList()),
              (std::vector<Entry>{keyDown(VK_A), keyUp(VK_A), delay(11), keyDown(VK_B), delay(1999),
                                  keyUp(VK_B), keyDown(VK_A), delay(65), keyUp(VK_A)}));
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_EQ(seen[2], (MacroEvent{0, 11, 0, QStringLiteral("11"), QStringLiteral("ms")}));
    EXPECT_EQ(seen[3], (MacroEvent{1, VK_B, 1, QStringLiteral("B"), QStringLiteral("Down")}));
    // A key whose code equals the delay before it is still recorded.
    EXPECT_EQ(seen[8], (MacroEvent{1, VK_A, 0, QStringLiteral("A"), QStringLiteral("Up")}));

    // A new recording soon after gets no delay before its first key.
    hook.StopRecordKeyboardMacroKey();
    hook.RecordKeyboardMacroKey();
    m_keyboard->sendKey({VK_D, true, 5200});
    EXPECT_EQ(entries(hook.MacroKeyList()), std::vector<Entry>{keyDown(VK_D)});
}

// ---------------------------------------------------------------- mouse macro

struct MouseEntry {
    std::uint16_t type;
    std::uint16_t state;
    TMouseButtons button;
    std::int16_t x;
    std::int16_t y;
    std::uint16_t timeValue;
    bool operator==(const MouseEntry &) const = default;
};

void PrintTo(const MouseEntry &e, std::ostream *os)
{
    *os << "{type " << e.type << ", state " << e.state << ", button " << static_cast<int>(e.button)
        << ", " << e.x << "," << e.y << ", dt " << e.timeValue << "}";
}

struct MouseEvent {
    int type;
    TMouseButtons button;
    int state;
    qint16 x;
    qint16 y;
    double time;
    QString text;
    QString stateText;
    bool operator==(const MouseEvent &) const = default;
};

void PrintTo(const MouseEvent &e, std::ostream *os)
{
    *os << "{type " << e.type << ", button " << static_cast<int>(e.button) << ", state " << e.state
        << ", " << e.x << "," << e.y << ", t " << e.time << ", " << e.text.toStdString() << ", "
        << e.stateText.toStdString() << "}";
}

std::vector<MouseEntry> mouseEntries(const TMouseMacroKeyList &list)
{
    std::vector<MouseEntry> out;
    for (int i = 0; i < list.count(); ++i) {
        const TMOUSEMACROKEY &k = list.object(i)->FMOUSEMacroKey;
        out.push_back({k.nKeyType, k.nKeyState, k.MouseButton, k.X, k.Y, k.TimeValue});
    }
    return out;
}

TEST_F(HookFixture, MouseMacroRecordsMovesClicksAndWheelWithoutBlocking)
{
    using B = TMouseButtons;
    TuiHook &hook = newHook();
    std::vector<MouseEvent> seen;
    QObject::connect(&hook, &TuiHook::OnRecordMouseMacroKey,
                     [&](int type, TMouseButtons button, int state, qint16 x, qint16 y, double time,
                         const QString &text, const QString &stateText,
                         const TMouseMacroKeyList &list) {
                         EXPECT_EQ(&list, &hook.MouseMacroKeyList());
                         seen.push_back({type, button, state, x, y, time, text, stateText});
                     });
    hook.RecordMouseMacro();

    const std::vector<Mouse> events = {
        {WM_MOUSEMOVE, 100, 200, 1000},         // first: nothing recorded
        {WM_MOUSEMOVE, 110, 210, 1016},         // a delay with the position
        {WM_LBUTTONDOWN, 110, 210, 1100},       // delay, then the button
        {WM_LBUTTONUP, 110, 210, 1180},         //
        {WM_MOUSEWHEEL, 110, 210, 1200, -120},  // toward the user
        {WM_MOUSEWHEEL, 110, 210, 1300, 120},   // away from the user
        {WM_MOUSEWHEEL, 110, 210, 1310, 0},     // no direction: delay only
        {WM_XBUTTONDOWN, 110, 210, 1400, 1},    //
        {WM_XBUTTONUP, 110, 210, 1450, 2},      //
        {WM_RBUTTONDOWN, 1, 1, 1500, 0, true},  // injected: ignored
        {WM_MBUTTONDOWN, 1, 1, 900},            // earlier stamp: dropped
        {WM_MBUTTONUP, 70000, -5, 950},         // timing restarted at 900
        {WM_MOUSEMOVE, 0, 0, 950 + 70000},      // delay held as 65535
        {WM_XBUTTONDOWN, 0, 0, 950 + 70001, 3}, // no X button number
    };
    for (const Mouse &m : events)
        EXPECT_EQ(sendMouse(m), FakeHookPassed) << "at " << m.time;

    const std::vector<MouseEntry> expected = {
        {0, 0, B::BUTTON_NONE, 110, 210, 16}, {0, 0, B::BUTTON_NONE, 110, 210, 84},
        {1, 1, B::LCLICK, 110, 210, 84},      {0, 0, B::BUTTON_NONE, 110, 210, 80},
        {1, 0, B::LCLICK, 110, 210, 80},      {0, 0, B::BUTTON_NONE, 110, 210, 20},
        {1, 1, B::WHEELUP, 110, 210, 20},     {0, 0, B::BUTTON_NONE, 110, 210, 100},
        {1, 1, B::WHEELDOWN, 110, 210, 100},  {0, 0, B::BUTTON_NONE, 110, 210, 10},
        {0, 0, B::BUTTON_NONE, 110, 210, 90}, {1, 1, B::XCLICK4, 110, 210, 90},
        {0, 0, B::BUTTON_NONE, 110, 210, 50}, {1, 0, B::XCLICK5, 110, 210, 50},
        {0, 0, B::BUTTON_NONE, 4464, -5, 50}, {1, 0, B::MCLICK, 4464, -5, 50},
        {0, 0, B::BUTTON_NONE, 0, 0, 65535},  {0, 0, B::BUTTON_NONE, 0, 0, 1},
    };
    EXPECT_EQ(mouseEntries(hook.MouseMacroKeyList()), expected);

    ASSERT_EQ(seen.size(), expected.size());
    EXPECT_EQ(seen[0], (MouseEvent{0, B::BUTTON_NONE, 0, 110, 210, 1016, QStringLiteral("16"),
                                   QStringLiteral("ms")}));
    EXPECT_EQ(seen[2], (MouseEvent{1, B::LCLICK, 1, 110, 210, 1100, QStringLiteral("Mouse Click"),
                                   QStringLiteral("Down")}));
    EXPECT_EQ(seen[4].stateText, QStringLiteral("Up"));
    EXPECT_EQ(seen[6].text, QStringLiteral("Wheel up(Mouse)"));
    EXPECT_EQ(seen[8].text, QStringLiteral("Wheel Down(Mouse)"));
    EXPECT_EQ(seen[11].text, QStringLiteral("Backward(Mouse) "));
    EXPECT_EQ(seen[13].text, QStringLiteral("Forward(Mouse)"));
    // The text carries the full interval even where the entry is capped.
    EXPECT_EQ(seen[16].text, QStringLiteral("70000"));

    // Stopping hands over the list and keeps it until the next start.
    int stops = 0;
    QObject::connect(&hook, &TuiHook::OnStopRecordMouseMacroKey,
                     [&](const TMouseMacroKeyList &list) {
                         ++stops;
                         EXPECT_EQ(list.count(), static_cast<int>(expected.size()));
                     });
    hook.StopRecordMouseMacro();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(hook.MouseMacroKeyList().count(), static_cast<int>(expected.size()));
    hook.RecordMouseMacro();
    EXPECT_EQ(hook.MouseMacroKeyList().count(), 0);
    // And the new recording's timing starts afresh.
    sendMouse({WM_LBUTTONDOWN, 5, 5, 200000});
    EXPECT_EQ(mouseEntries(hook.MouseMacroKeyList()),
              (std::vector<MouseEntry>{{1, 1, B::LCLICK, 5, 5, 0}}));
}

TEST_F(HookFixture, MouseMacroWithoutHandlerRecordsNothing)
{
    TuiHook &hook = newHook();
    hook.RecordMouseMacro();
    EXPECT_EQ(sendMouse({WM_LBUTTONDOWN, 1, 1, 1000}), FakeHookPassed);
    EXPECT_EQ(sendMouse({WM_LBUTTONUP, 1, 1, 1100}), FakeHookPassed);
    EXPECT_EQ(hook.MouseMacroKeyList().count(), 0);
}

// ----------------------------------------------------------- keyboard watching

TEST_F(HookFixture, KeyboardWatchingAppliesTheFirstMatchingRule)
{
    TuiHook &hook = newHook();
    auto rule = [](std::int32_t vk, std::int32_t scan, std::int32_t ext, std::int32_t block) {
        auto object = std::make_unique<TKeyBoardHookDetailObject>();
        object->FKeyBoardHookDetail = {vk, scan, ext, block};
        return object;
    };
    hook.AddKeyboardHookObject(rule(VK_A, 0, 0, 1));
    hook.AddKeyboardHookObject(rule(VK_A, 0, 0, 0)); // shadowed by the first
    hook.AddKeyboardHookObject(rule(0, 0x1F, 0, 0)); // S by scan code
    hook.AddKeyboardHookObject(rule(VK_HOME, 0, 1, 1));
    hook.AddKeyboardHookObject(rule(-1, 0, 0, 0));
    hook.AddKeyboardHookObject(rule(VK_B, 0, 0, 1)); // after the end mark
    ASSERT_EQ(hook.KeyboardHookObjectList().count(), 6);
    EXPECT_EQ(hook.KeyboardHookObjectList().string(0), QStringLiteral("65"));
    EXPECT_EQ(hook.KeyboardHookObjectList().string(4), QStringLiteral("-1"));

    std::vector<quint32> all;
    std::vector<quint32> matched;
    QObject::connect(&hook, &TuiHook::OnHookKeyboardAllKey,
                     [&](quint32 key, int, int, bool &, quint32) { all.push_back(key); });
    QObject::connect(&hook, &TuiHook::OnHookKeyboardKey,
                     [&](quint32 key, int, int, bool &, quint32) { matched.push_back(key); });
    hook.StartHookKeyboard();

    EXPECT_EQ(m_keyboard->sendKey({VK_A, true, 1, false, 0x1E}), FakeHookBlocked);
    EXPECT_EQ(m_keyboard->sendKey({VK_S, true, 2, false, 0x1F}), FakeHookPassed);
    EXPECT_EQ(m_keyboard->sendKey({VK_HOME, true, 3, true, 0x47}), FakeHookBlocked);
    EXPECT_EQ(m_keyboard->sendKey({VK_HOME, true, 4, false, 0x47}), FakeHookPassed); // keypad 7
    EXPECT_EQ(m_keyboard->sendKey({VK_B, true, 5, false, 0x30}), FakeHookPassed);
    EXPECT_EQ(m_keyboard->sendKey({VK_A, true, 6, false, 0x1E}, 3),
              FakeHookPassed); // not HC_ACTION
    EXPECT_EQ(all, (std::vector<quint32>{VK_A, VK_S, VK_HOME, VK_HOME, VK_B}));
    EXPECT_EQ(matched, (std::vector<quint32>{VK_A, VK_S, VK_HOME}));

    hook.RemoveAllKeyboardHookObject();
    EXPECT_EQ(hook.KeyboardHookObjectList().count(), 0);
    EXPECT_EQ(m_keyboard->sendKey({VK_A, true, 7, false, 0x1E}), FakeHookPassed);
}

// -------------------------------------------------------------- mouse watching

TEST_F(HookFixture, MouseWatchingNamesWheelsAndAppliesRules)
{
    using B = TMouseButtons;
    using S = TMouseButtonStates;
    TuiHook &hook = newHook();
    auto rule = [](B button, TMouseButtonStateSet states, B modified) {
        auto object = std::make_unique<TMouseHookDetailObject>();
        object->FMouseHookDetail.MouseButton = button;
        object->FMouseHookDetail.MouseStateSet = states;
        object->FMouseHookDetail.ModifiedFunction = modified;
        return object;
    };
    // Matches the buttons up to RCLICK pressed down (not MCLICK)...
    hook.AddMouseHookObject(rule(B::RCLICK, {S::LBUTTONDOWN, S::MBUTTONDOWN}, B::BUTTON_NONE));
    // ...the right button mapped to itself, which changes nothing...
    hook.AddMouseHookObject(rule(B::RCLICK, {S::RBUTTONDOWN}, B::RCLICK));
    // ...and wheel steps.
    hook.AddMouseHookObject(rule(B::WHEELDOWN, {S::MOUSEWHEEL}, B::BUTTON_NONE));
    EXPECT_EQ(hook.MouseHookObjectList().string(2), QStringLiteral("7"));

    struct All {
        B button;
        int state;
        qint16 ex;
        bool operator==(const All &) const = default;
    };
    std::vector<All> all;
    std::vector<B> matched;
    std::vector<std::pair<int, int>> moves;
    QObject::connect(&hook, &TuiHook::OnHookMouseAllButton,
                     [&](B button, int state, qint16 ex, bool &) {
                         all.push_back({button, state, ex});
                     });
    QObject::connect(&hook, &TuiHook::OnHookMouseButton, [&](B button, int, bool &blocked) {
        matched.push_back(button);
        blocked = true;
    });
    QObject::connect(&hook, &TuiHook::OnHookMouseMove, [&](int x, int y, double) {
        moves.push_back({x, y});
    });
    hook.StartHookMouse();

    EXPECT_EQ(sendMouse({WM_MOUSEMOVE, -20, 70000, 1}), FakeHookPassed);
    EXPECT_EQ(sendMouse({WM_MOUSEMOVE, 5, 5, 2, 0, true}), FakeHookPassed);
    EXPECT_EQ(sendMouse({WM_LBUTTONDOWN, 0, 0, 3}), FakeHookBlocked);
    EXPECT_EQ(sendMouse({WM_LBUTTONUP, 0, 0, 4}), FakeHookPassed); // not in any set
    EXPECT_EQ(sendMouse({WM_RBUTTONDOWN, 0, 0, 5}), FakeHookPassed);
    EXPECT_EQ(sendMouse({WM_MBUTTONDOWN, 0, 0, 6}), FakeHookPassed); // MCLICK above RCLICK
    EXPECT_EQ(sendMouse({WM_MOUSEWHEEL, 0, 0, 7, 120}), FakeHookBlocked);
    EXPECT_EQ(sendMouse({WM_MOUSEWHEEL, 0, 0, 8, -240}), FakeHookBlocked);
    EXPECT_EQ(sendMouse({WM_XBUTTONUP, 0, 0, 9, 2}), FakeHookPassed);
    EXPECT_EQ(sendMouse({WM_LBUTTONDOWN, 0, 0, 10, 0, true}), FakeHookPassed); // injected

    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{-20, 70000}}));
    const std::vector<All> expectedAll = {
        {B::LCLICK, 1, 0},    {B::LCLICK, 0, 0},       {B::RCLICK, 1, 0},  {B::MCLICK, 1, 0},
        {B::WHEELUP, 1, 120}, {B::WHEELDOWN, 1, -240}, {B::XCLICK5, 0, 2},
    };
    EXPECT_EQ(all, expectedAll);
    EXPECT_EQ(matched, (std::vector<B>{B::LCLICK, B::WHEELUP, B::WHEELDOWN}));
}

// ------------------------------------------------------------ library sharing

TEST_F(HookFixture, EveryStartFirstDisablesAndStopsOnlyDisable)
{
    TuiHook &hook = newHook();
    hook.RecordKeyboardComboKey();
    EXPECT_STREQ(m_callLog(), "DisableKeyboardHook;EnableKeyboardHook;");
    m_keyboard->reset();
    hook.StopRecordKeyboardComboKey();
    hook.StartHookMouse();
    hook.StopHookMouse();
    EXPECT_STREQ(m_callLog(),
                 "DisableKeyboardHook;DisableMouseHook;EnableMouseHook;DisableMouseHook;");
}

TEST_F(HookFixture, ComponentsShareOneLibraryAndALaterJobReplacesAnEarlierOne)
{
    TuiHook &first = newHook();
    TuiHook &second = newHook();
    ASSERT_TRUE(second.DLLLoaded());
    EXPECT_EQ(HookLibrary::referenceCount(), 2);

    int firstEvents = 0;
    int secondEvents = 0;
    QObject::connect(&first, &TuiHook::OnRecordKeyboardSingleKey,
                     [&](quint32, quint32, int, int, const QString &, bool &) { ++firstEvents; });
    QObject::connect(&second, &TuiHook::OnRecordKeyboardSingleKey,
                     [&](quint32, quint32, int, int, const QString &, bool &) { ++secondEvents; });
    first.RecordKeyboardSingleKey();
    second.RecordKeyboardSingleKey();
    m_keyboard->sendKey({VK_A, true, 1000});
    EXPECT_EQ(firstEvents, 0);
    EXPECT_EQ(secondEvents, 1);

    // The first going away leaves the second's job and the library alone.
    m_hooks.erase(m_hooks.begin());
    EXPECT_TRUE(HookLibrary::isLoaded());
    m_keyboard->sendKey({VK_A, false, 1100});
    EXPECT_EQ(secondEvents, 2);

    // A component going away withdraws its own running job.
    m_hooks.push_back(makeHook());
    m_hooks.back()->RecordKeyboardMacroKeyEx();
    m_hooks.erase(m_hooks.begin() + 1);
    EXPECT_FALSE(m_keyboard->keyboardHookEnabled());
    EXPECT_EQ(m_keyboard->sendKey({VK_A, true, 1200}), FakeHookNoHook);
}

struct Shown {
    QString text;
    QString caption;
};

// Stands in for the program's message box.
struct RecordingHookHost : HookHost {
    std::vector<Shown> shown;
    void showHookMessage(const QString &text, const QString &caption) override
    {
        shown.push_back({text, caption});
    }
};

TEST(HookLibraryMessage, NamesThePlatformFileAndEveryPlaceLookedIn)
{
    // Without the test override: next to the program, the suite's library
    // folder as installed, then the system's own search.
    qunsetenv(HookLibrary::OverrideVariable);
    const QString text = TuiHook::missingLibraryText(nullptr);
    EXPECT_TRUE(text.contains(QStringLiteral("libuiHook.so can not be found in ") +
                              QCoreApplication::applicationDirPath() + QStringLiteral(", ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("/vantor-mouse, ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("the system's library folders.")));
    EXPECT_FALSE(text.contains(QStringLiteral("uiHook.dll")));
}

TEST_F(HookFixture, MissingLibraryIsSaidOnceAndTheComponentWorksWithoutHooks)
{
    useLibrary("/nonexistent/libuiHook.so");
    RecordingHookHost host;
    const std::vector<Shown> &shown = host.shown;

    TuiHook &hook = newHook(&host);
    EXPECT_FALSE(hook.DLLLoaded());
    ASSERT_EQ(shown.size(), 1u);
    // The platform's file and where it was looked for.
    EXPECT_EQ(shown[0].text, QStringLiteral("The keyboard and mouse hook is not available: "
                                            "libuiHook.so can not be found in /nonexistent."));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Error"));
    EXPECT_FALSE(HookLibrary::isLoaded());

    // Starts only reset their state; stops still hand over their lists.
    int keyboardStops = 0;
    int mouseStops = 0;
    QObject::connect(&hook, &TuiHook::OnStopRecordKeyboardMacroKey, [&](const TMacroKeyList &list) {
        ++keyboardStops;
        EXPECT_EQ(list.count(), 0);
    });
    QObject::connect(&hook, &TuiHook::OnStopRecordMouseMacroKey,
                     [&](const TMouseMacroKeyList &list) {
                         ++mouseStops;
                         EXPECT_EQ(list.count(), 0);
                     });
    hook.RecordKeyboardMacroKeyEx();
    hook.StopRecordKeyboardMacroKeyEx();
    hook.RecordMouseMacro();
    hook.StopRecordMouseMacro();
    hook.RecordKeyboardSingleKey();
    hook.StartHookKeyboard();
    EXPECT_EQ(keyboardStops, 1);
    EXPECT_EQ(mouseStops, 1);

    // Every creation attempt while the library is missing says it again.
    newHook(&host);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(HookFixture, LibraryWithoutAnEntryPointIsRefusedSilently)
{
    useLibrary(QX_UIHOOK_FAKE_INCOMPLETE);
    RecordingHookHost host;
    TuiHook &hook = newHook(&host);
    EXPECT_FALSE(hook.DLLLoaded());
    EXPECT_EQ(host.shown.size(), 0u);
    EXPECT_FALSE(HookLibrary::isLoaded());
}

} // namespace
