#include "shared/commands/uicommandsetting.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <utility>
#include <vector>

TEST(TuiCommands, UnnamedCommandsTakeTheFirstFreeNumberWhateverTheCase)
{
    struct Case {
        QStringList existing;
        QString expected;
    };
    const std::vector<Case> cases = {
        {{}, QStringLiteral("Command1")},
        {{QStringLiteral("Command1"), QStringLiteral("command3")}, QStringLiteral("Command2")},
        {{QStringLiteral("COMMAND1"), QStringLiteral("Command2")}, QStringLiteral("Command3")},
        {{QStringLiteral("SetButton"), QStringLiteral("Command2")}, QStringLiteral("Command1")},
    };
    for (const Case &c : cases) {
        TuiCommands commands;
        for (const QString &name : c.existing)
            commands.Add(name);
        EXPECT_EQ(commands.Add().Name, c.expected) << c.existing.join(u',').toStdString();
        // A named command keeps its name, even one the rule would give.
        EXPECT_EQ(commands.Add(QStringLiteral("Command9")).Name, QStringLiteral("Command9"));
    }
}

TEST(TuiCommandSetting, RunsAssignedHandlersInOrderWithDirectionAndBuffer)
{
    TuiCommandSetting setting;
    std::vector<std::pair<QString, TuiGetSet>> calls;
    int buffer = 42;
    for (const char *name : {"SetButton", "SetCPI", "Unassigned", "SetLED"}) {
        TuiCommand &command = setting.Commands().Add(QString::fromLatin1(name));
        if (command.Name == QLatin1String("Unassigned"))
            continue;
        command.OnExecute = [&calls, &buffer, name = command.Name](TuiGetSet type, void *data,
                                                                   quint32 size) {
            EXPECT_EQ(data, &buffer);
            EXPECT_EQ(size, sizeof buffer);
            calls.emplace_back(name, type);
        };
    }

    EXPECT_TRUE(setting.SetData(&buffer, sizeof buffer));
    EXPECT_TRUE(setting.GetData(&buffer, sizeof buffer));
    const std::vector<std::pair<QString, TuiGetSet>> expected = {
        {QStringLiteral("SetButton"), TuiGetSet::uiSet},
        {QStringLiteral("SetCPI"), TuiGetSet::uiSet},
        {QStringLiteral("SetLED"), TuiGetSet::uiSet},
        {QStringLiteral("SetButton"), TuiGetSet::uiGet},
        {QStringLiteral("SetCPI"), TuiGetSet::uiGet},
        {QStringLiteral("SetLED"), TuiGetSet::uiGet},
    };
    EXPECT_EQ(calls, expected);
}

TEST(TuiCommandSetting, NoHandlersCallsNothingAndSucceeds)
{
    TuiCommandSetting setting;
    EXPECT_TRUE(setting.SetData(nullptr, 0));
    setting.Commands().Add();
    setting.Commands().Add();
    EXPECT_TRUE(setting.SetData(nullptr, 0));
    EXPECT_TRUE(setting.GetData(nullptr, 0));
}

TEST(TuiCommandSetting, AssigningCommandsCopiesThem)
{
    TuiCommands source;
    int runs = 0;
    source.Add(QStringLiteral("SetReport")).OnExecute = [&runs](TuiGetSet, void *, quint32) {
        ++runs;
    };
    TuiCommandSetting setting;
    setting.setCommands(source);
    source[0].Name = QStringLiteral("Changed");
    source.Add();
    ASSERT_EQ(setting.Commands().Count(), 1);
    EXPECT_EQ(setting.Commands()[0].Name, QStringLiteral("SetReport"));
    EXPECT_EQ(setting.Commands().IndexOf(QStringLiteral("setreport")), 0);
    setting.SetData(nullptr, 0);
    EXPECT_EQ(runs, 1);
}
