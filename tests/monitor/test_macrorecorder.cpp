#include "monitor/macrorecorder.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "sessionsetup.h"
#include "shared/profiles/profilemanager.h"
#include "shared/session/profilesession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Event {
    int type; // 1 button/wheel, 0 pause
    int button;
    int state;
    const char *ms;
};

struct Expected {
    Word type, state;
    Byte first, second;
};

std::vector<Expected> actions(const TMACROKEYINFO &m)
{
    std::vector<Expected> out;
    for (int i = 0; i < m.MacroListCount; ++i)
        out.push_back({m.MacroList[i].nKeyType, m.MacroList[i].nKeyState, m.MacroList[i].VALUE1,
                       m.MacroList[i].VALUE2});
    return out;
}

bool operator==(const Expected &a, const Expected &b)
{
    return a.type == b.type && a.state == b.state && a.first == b.first && a.second == b.second;
}

void PrintTo(const Expected &e, std::ostream *os)
{
    *os << "{" << e.type << "," << e.state << "," << int(e.first) << "," << int(e.second) << "}";
}

QStringList feed(MacroRecorder &recorder, const std::vector<Event> &events)
{
    QStringList lines;
    for (const Event &e : events)
        lines += recorder.onHookEvent(e.type, e.button, e.state, QString::fromLatin1(e.ms));
    return lines;
}

TEST(MacroRecorder, RecordsButtonsWheelAndThePausesBetweenThem)
{
    struct Case {
        const char *name;
        std::vector<Event> events;
        std::vector<Expected> actions;
        QStringList lines;
    };
    const Case cases[] = {
        {"two clicks",
         {{0, 0, 0, "20"},
          {1, 1, 1, ""},
          {0, 0, 0, "50"},
          {0, 0, 0, "45"},
          {1, 1, 0, ""},
          {0, 0, 0, "300"},
          {1, 1, 1, ""},
          {0, 0, 0, "90"},
          {1, 1, 0, ""}},
         {{1, 1, 1, 1},
          {6, 0, 95, 0},
          {1, 0, 1, 1},
          {6, 0, 44, 1},
          {1, 1, 1, 1},
          {6, 0, 90, 0},
          {1, 0, 1, 1}},
         {QStringLiteral("Mouse ClickDown"), QStringLiteral("95ms"),
          QStringLiteral("Mouse ClickUp"), QStringLiteral("300ms"),
          QStringLiteral("Mouse ClickDown"), QStringLiteral("90ms"),
          QStringLiteral("Mouse ClickUp")}},
        {"moves before the first click add nothing",
         {{0, 0, 0, "30"}, {0, 0, 0, "40"}, {1, 2, 1, ""}, {1, 2, 0, ""}},
         {{1, 1, 2, 2}, {1, 0, 2, 2}},
         {QStringLiteral("Mouse Right ClickDown"), QStringLiteral("Mouse Right ClickUp")}},
        {"a pause over 8000 ms starts again from 0",
         {{1, 3, 1, ""}, {0, 0, 0, "9000"}, {1, 3, 0, ""}},
         {{1, 1, 4, 3}, {1, 0, 4, 3}},
         {QStringLiteral("Mouse Middle ClickDown"), QStringLiteral("Mouse Middle ClickUp")}},
        {"wheel and side buttons",
         {{1, 6, 0, ""}, {1, 7, 0, ""}, {1, 4, 1, ""}, {1, 5, 0, ""}},
         {{3, 0, 1, 6}, {3, 0, 255, 7}, {1, 1, 8, 4}, {1, 0, 16, 5}},
         {QStringLiteral("Wheel Down(Mouse)"), QStringLiteral("Wheel up(Mouse)"),
          QStringLiteral("Backward(Mouse)Down"), QStringLiteral("Forward(Mouse)Up")}},
        {"a pause that is not a number counts 0",
         {{1, 1, 1, ""}, {0, 0, 0, "x"}, {1, 1, 0, ""}},
         {{1, 1, 1, 1}, {1, 0, 1, 1}},
         {QStringLiteral("Mouse ClickDown"), QStringLiteral("Mouse ClickUp")}},
    };
    for (const auto &c : cases) {
        MacroRecorder recorder;
        recorder.start();
        const QStringList lines = feed(recorder, c.events);
        EXPECT_EQ(actions(recorder.macro()), c.actions) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(recorder.macro().nAutoAddDelay, 1) << c.name;
    }
}

TEST(MacroRecorder, KeepsTheFirst127Actions)
{
    MacroRecorder recorder;
    recorder.start();
    for (int i = 0; i < 200; ++i) {
        recorder.onHookEvent(1, 1, 1, QString());
        recorder.onHookEvent(1, 1, 0, QString());
    }
    EXPECT_EQ(recorder.macro().MacroListCount, 127);
    // A new start clears what was recorded.
    recorder.start();
    EXPECT_EQ(recorder.macro().MacroListCount, 0);
}

TEST(MacroRecorder, StoringPutsTheMacroWhereMacroPlayAndTheMouseFindIt)
{
    QTemporaryDir home;
    FakeRegistryStore registry;
    TDM::Environment env;
    env.documentsFolder = home.filePath(QStringLiteral("Documents"));
    env.osDefaultLang = [] {
        return QStringLiteral("0409");
    };
    ProfileSession session(registry, env);
    TDM &dm = setupDm(session);
    dm.SaveCurrentProfileInfoToRegistry();
    // Entry 3 holds "Macro" with macro 0, entry 4 "Macro" with macro 2.
    dm.FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[3].FunctionIndex = 29;
    dm.FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[3].MacroKeyInfo.nMacroIndex = 0;
    dm.FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[4].FunctionIndex = 29;
    dm.FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[4].MacroKeyInfo.nMacroIndex = 2;
    dm.SaveCurrentProfileInfoToRegistry();

    MacroRecorder recorder;
    recorder.start();
    recorder.onHookEvent(1, 1, 1, QString());
    recorder.onHookEvent(0, 0, 0, QStringLiteral("120"));
    recorder.onHookEvent(1, 1, 0, QString());
    TMACROKEYINFO stored = zeroedRecord<TMACROKEYINFO>();
    ASSERT_EQ(session.storeRecordedMacro(7, recorder.macro(), &stored), SessionResult::Done);

    EXPECT_EQ(readWide(stored.szMacroName), u"User Recorded");
    EXPECT_EQ(stored.MacroListCount, 3);
    const auto &buttons = dm.FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo;
    EXPECT_EQ(std::memcmp(&buttons[7].MacroKeyInfo, &stored, sizeof stored), 0);
    for (int i : {6, 3}) { // "Macro Play", and "Macro" of macro 0
        EXPECT_EQ(std::memcmp(&buttons[i].MacroKeyInfo, &stored, sizeof stored), 0) << i;
        EXPECT_EQ(buttons[i].FunctionType, 4) << i;
        EXPECT_EQ(buttons[i].MenuCommand, 0) << i;
    }
    EXPECT_EQ(buttons[4].MacroKeyInfo.nMacroIndex, 2);
    EXPECT_NE(buttons[4].MacroKeyInfo.MacroListCount, 3);
    EXPECT_EQ(
        std::memcmp(&dm.FCurrentProfileInfo.MacroKeyInfoList.MacroInfos[0], &stored, sizeof stored),
        0);
    const auto saved =
        registry.readBinary(RegistryRoot::CurrentUser, QStringLiteral("software\\Vantorgmmouse"),
                            QStringLiteral("PM3Profile1.pfd"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::memcmp(saved->constData(), &dm.FCurrentProfileInfo, sizeof(TMouseProfileInfo)),
              0);
}

} // namespace
