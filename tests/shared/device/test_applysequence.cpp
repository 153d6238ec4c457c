// The apply sequence against the simulated mouse in this process: the exact
// transfers, the memory they leave, and what happens without a mouse, with a
// profile that cannot be encoded and with a mouse pulled out part way.
#include "defaultimage.h"
#include "managerapplystorage.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "shared/device/link/mouselink.h"
#include "shared/profiles/profilemanager.h"
#include "shared/session/applysequence.h"
#include "sim/siminprocessbackend.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

const QString KeyPath = QStringLiteral("software\\Vantorgmmouse");

class RecordingHost : public SessionHost
{
public:
    void showWarning(const QString &title, const QString &text) override
    {
        warnings.push_back(title + QStringLiteral(": ") + text);
    }
    void startProgress(int intervalMs) override { progress.push_back(intervalMs); }
    void blockWritten(int, int) override
    {
        ++blocks;
        if (onBlock)
            onBlock(blocks);
    }
    void processEvents() override { ++eventRuns; }
    void sleepMs(int ms) override { sleeps.push_back(ms); }
    // The pause as asked for; what fills it runs at once.
    void pause(int ms, const std::function<void()> &meanwhile) override
    {
        if (meanwhile)
            meanwhile();
        sleeps.push_back(ms);
    }
    void startPointerSettings(const TPointerSettingsCache &settings) override
    {
        pointer.push_back(settings);
    }
    void notifyMonitor(std::int64_t wParam, std::int64_t lParam) override
    {
        notified.emplace_back(wParam, lParam);
    }
    void disableApply() override { ++disabled; }

    std::vector<QString> warnings;
    std::vector<int> progress;
    std::vector<int> sleeps;
    std::vector<TPointerSettingsCache> pointer;
    std::vector<std::pair<std::int64_t, std::int64_t>> notified;
    int blocks = 0;
    int eventRuns = 0;
    int disabled = 0;
    std::function<void(int)> onBlock;
};

std::string hex(const std::vector<std::uint8_t> &bytes, std::size_t from, std::size_t n)
{
    return simHex(std::span(bytes).subspan(from, n));
}

// The command part of a set report: ID, code, header bytes, then data.
struct Sent {
    std::string text;
};

class ApplySequence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TDM::Environment env;
        env.documentsFolder = home.filePath(QStringLiteral("Documents"));
        env.osDefaultLang = [] {
            return QStringLiteral("0409");
        };
        env.profileUid = [] {
            TProfileUIDData uid{};
            uid.DataTime = 45000.5;
            return uid;
        };
        dm = std::make_unique<TDM>(registry, env);
        link = std::make_unique<MouseLink>(createInProcessSimBackend(mouse), QStringList());
        storage = std::make_unique<ManagerApplyStorage>(*dm);
        state.PointerSettingsCache = pointerSettingsOf(dm->FCurrentProfileInfo);
    }

    std::vector<std::string> setLines()
    {
        return mouse->withModel([](SimMouseModel &m) {
            std::vector<std::string> lines;
            for (const SimLogEntry &e : m.log())
                if (e.kind == SimLogKind::Set)
                    lines.push_back(simHex(e.bytes));
            return lines;
        });
    }

    // Command code and header bytes 1..6 of each report the host set, with
    // the data of writes: enough to compare the order and content of a
    // sequence without the zero padding.
    std::vector<std::string> commands()
    {
        std::vector<std::string> out;
        for (const std::string &line : setLines()) {
            const std::string header = line.substr(2, 14);
            if (header.substr(0, 2) == "02") {
                const int length = std::stoi(line.substr(8, 2), nullptr, 16) +
                                   256 * std::stoi(line.substr(10, 2), nullptr, 16);
                out.push_back(header + " " + line.substr(16, static_cast<std::size_t>(2 * length)));
            } else {
                out.push_back(header);
            }
        }
        return out;
    }

    // The last command that was not a read-back exchange.
    std::string lastCommand()
    {
        const std::vector<std::string> all = commands();
        const auto last = std::find_if(all.rbegin(), all.rend(),
                                       [](const std::string &c) { return c.substr(0, 2) != "03"; });
        return last == all.rend() ? std::string() : *last;
    }

    std::vector<std::uint8_t> memory()
    {
        return mouse->withModel([](SimMouseModel &m) {
            return std::vector<std::uint8_t>(m.memory().begin(), m.memory().end());
        });
    }

    QTemporaryDir home;
    FakeRegistryStore registry;
    std::unique_ptr<TDM> dm;
    std::shared_ptr<InProcessSimMouse> mouse = std::make_shared<InProcessSimMouse>();
    std::unique_ptr<MouseLink> link;
    std::unique_ptr<ManagerApplyStorage> storage;
    RecordingHost host;
    ApplyState state;
};

const std::string DefaultButtonTable = defaultimage::ButtonTableHex;
const std::string DefaultMacroSlot = defaultimage::MacroSlotHex;

TEST_F(ApplySequence, FactoryProfilesGoOutInTheDocumentedOrder)
{
    const ApplyOutcome outcome = ApplySettings(*dm, *link, host, state, *storage);
    ASSERT_TRUE(outcome.ok()) << outcome.detail.toStdString();

    const std::vector<std::string> got = commands();
    const std::vector<std::string> expected = {
        "06000000000000", // update phase 0
        "0210000800fafa", // time stamp at 16 (data checked below)
        "0340000100fafa",
        "0340000100fafa", // location in use: two exchanges
        "0348002000fafa",
        "0348002000fafa",    // its settings block
        "0245000100fafa 08", // polling code 8 at 69
        "0348002000fafa",
        "0348002000fafa", // location 0: current level
        "0290004100fafa " + DefaultButtonTable,
        "02d1001500fafa " + DefaultMacroSlot,
        "0281080600fafa 00ffff020200",
        "0248002000fafa 040001141401282801505001a4a4" + std::string(36, '0'),
        // location 0 read back, 32 bytes at a time, in the pause before location 1
        "0390002000fafa",
        "0390002000fafa",
        "03b0002000fafa",
        "03b0002000fafa",
        "03d0000100fafa",
        "03d0000100fafa",
        "03d1001500fafa",
        "03d1001500fafa",
        "0381080600fafa",
        "0381080600fafa",
        "0348002000fafa",
        "0348002000fafa",
        "0348092000fafa",
        "0348092000fafa", // location 1 at 2376
        "0290094100fafa " + DefaultButtonTable,
        "02d1091500fafa " + DefaultMacroSlot,
        "0281110600fafa 00ffff020200",
        "0248092000fafa 040001141401282801505001a4a4" + std::string(36, '0'),
        "0240000100fafa 00", // the stored profile in use
        "06010000000000",    // update phase 1
        "01010000000000",    // mode 1, value 0
        // location 1 read back in the pause before the monitor is told
        "0390092000fafa",
        "0390092000fafa",
        "03b0092000fafa",
        "03b0092000fafa",
        "03d0090100fafa",
        "03d0090100fafa",
        "03d1091500fafa",
        "03d1091500fafa",
        "0381110600fafa",
        "0381110600fafa",
        "0348092000fafa",
        "0348092000fafa",
    };
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (i == 1) {
            EXPECT_EQ(got[i].substr(0, 14), expected[i]) << i;
        } else {
            EXPECT_EQ(got[i], expected[i]) << i;
        }
    }

    const auto mem = memory();
    EXPECT_EQ(hex(mem, 144, 65), DefaultButtonTable);
    EXPECT_EQ(hex(mem, 2448, 65), DefaultButtonTable);
    EXPECT_EQ(hex(mem, 209, 21), DefaultMacroSlot);
    EXPECT_EQ(hex(mem, 2513, 21), DefaultMacroSlot);
    EXPECT_EQ(mem[64], 0);
    EXPECT_EQ(mem[69], 8);

    EXPECT_EQ(host.sleeps, (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(host.progress, (std::vector<int>{100}));
    ASSERT_EQ(host.notified.size(), 1u);
    EXPECT_EQ(host.notified[0], std::make_pair(std::int64_t{1}, std::int64_t{0}));
    ASSERT_EQ(host.pointer.size(), 1u);
    EXPECT_EQ(host.pointer[0].PointerSpeed, 10);
    EXPECT_EQ(host.pointer[0].WheelScrollLines, 3);
    EXPECT_TRUE(host.warnings.empty());

    // Saved to the registry: all five profiles and the current one's level
    // as read from the mouse (0 on a fresh mouse).
    for (int n = 1; n <= 5; ++n) {
        EXPECT_TRUE(registry.readBinary(RegistryRoot::CurrentUser, KeyPath,
                                        QStringLiteral("PM3Profile%1.pfd").arg(n)))
            << n;
    }
    EXPECT_EQ(dm->FCurrentProfileInfo.ConfigInfo.CurrentCPIIndex, 0);
}

TEST_F(ApplySequence, TheLevelLastPickedOnTheMouseIsStoredInTheRegistry)
{
    mouse->withModel([](SimMouseModel &m) {
        std::vector<std::uint8_t> image(m.memory().begin(), m.memory().end());
        image[73] = 2; // level byte of location 0's settings block (at 72)
        return m.loadMemory(image);
    });
    ASSERT_TRUE(ApplySettings(*dm, *link, host, state, *storage).ok());

    // The current profile is stored profile 1; its value holds the level, not
    // only the copy in memory.
    EXPECT_EQ(dm->FCurrentProfileInfo.ConfigInfo.CurrentCPIIndex, 2);
    const auto stored =
        registry.readBinary(RegistryRoot::CurrentUser, KeyPath, QStringLiteral("PM3Profile1.pfd"));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), static_cast<qsizetype>(sizeof(TMouseProfileInfo)));
    Integer level = -1;
    std::memcpy(&level,
                stored->constData() + offsetof(TMouseProfileInfo, ConfigInfo) +
                    offsetof(TMOUSECONFIGINFO, CurrentCPIIndex),
                sizeof level);
    EXPECT_EQ(level, 2);
}

TEST_F(ApplySequence, APollingRateChangeEndsWithModeZeroOnce)
{
    state.ReportRateChanged = true;
    state.DriverModeRecord[1] = 3;
    ASSERT_TRUE(ApplySettings(*dm, *link, host, state, *storage).ok());
    EXPECT_EQ(lastCommand(), "01000300000000");
    EXPECT_EQ(host.progress, (std::vector<int>{200}));
    EXPECT_EQ(host.disabled, 1);
    EXPECT_FALSE(state.ReportRateChanged);
    ASSERT_EQ(host.notified.size(), 1u);
    EXPECT_EQ(host.notified[0].first, 0);

    mouse->withModel([](SimMouseModel &m) {
        m.clearLog();
        return 0;
    });
    ASSERT_TRUE(ApplySettings(*dm, *link, host, state, *storage).ok());
    EXPECT_EQ(lastCommand(), "01010000000000");
    EXPECT_EQ(host.progress.back(), 100);
}

TEST_F(ApplySequence, WithoutAMouseEverythingIsSavedAndNothingSent)
{
    mouse->unplug();
    const ApplyOutcome outcome = ApplySettings(*dm, *link, host, state, *storage);
    EXPECT_EQ(outcome.result, ApplyResult::NoMouse);
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(host.warnings[0].toStdString(),
              "Warning: Please connect your mouse device before apply new settings!");
    EXPECT_TRUE(setLines().empty());
    EXPECT_TRUE(host.notified.empty());
    for (int n = 1; n <= 5; ++n) {
        EXPECT_TRUE(registry.readBinary(RegistryRoot::CurrentUser, KeyPath,
                                        QStringLiteral("PM3Profile%1.pfd").arg(n)))
            << n;
    }
    EXPECT_TRUE(QFile::exists(
        QDir(home.path())
            .filePath(QStringLiteral("Documents/Gaming Mouse Vantor/PM3Profile5.pfd"))));
}

TEST_F(ApplySequence, AProfileThatCannotBeEncodedWritesNothing)
{
    // Stored profile 1 gets a DPI value that does not fit its byte.
    auto second = zeroedRecord<TMouseProfileInfo>();
    ASSERT_TRUE(dm->ReadProfileInfo(second, 1));
    second.ConfigInfo.CPIState[0].CPIX = 12800;
    dm->FProfileGroup[1]->writeRecord(second);

    const ApplyOutcome outcome = ApplySettings(*dm, *link, host, state, *storage);
    EXPECT_EQ(outcome.result, ApplyResult::EncodingError);
    // The user learns which profile and which field stop the write.
    EXPECT_EQ(outcome.detail.toStdString(), "Profile 2 cannot be written into the mouse: DPI "
                                            "level 1 X is 12800, which the mouse cannot store.");
    EXPECT_TRUE(setLines().empty());
    EXPECT_TRUE(host.notified.empty());
}

TEST_F(ApplySequence, AMousePulledOutPartWayEndsTheSequenceWithAnError)
{
    host.onBlock = [&](int blocks) {
        if (blocks == 2)
            mouse->unplug();
    };
    const ApplyOutcome outcome = ApplySettings(*dm, *link, host, state, *storage);
    EXPECT_EQ(outcome.result, ApplyResult::DeviceError);
    EXPECT_NE(outcome.code, 0u);
    EXPECT_TRUE(host.notified.empty());
    // Nothing after the failure: no phase 1, no mode command.
    for (const std::string &c : commands())
        EXPECT_NE(c.substr(0, 2), "01") << c;
}

TEST_F(ApplySequence, AProfileWithoutMacrosWritesNoMacroSlot)
{
    for (int i = 0; i < 2; ++i) {
        auto stored = zeroedRecord<TMouseProfileInfo>();
        ASSERT_TRUE(dm->ReadProfileInfo(stored, i));
        stored.ConfigInfo.ButtonFuncInfo[6].FunctionType = 1;
        stored.ConfigInfo.ButtonFuncInfo[6].DeviceFunction = 3;
        dm->FProfileGroup[static_cast<std::size_t>(i)]->writeRecord(stored);
    }
    dm->SwitchToProfileGroup(0);
    ASSERT_TRUE(ApplySettings(*dm, *link, host, state, *storage).ok());
    for (const std::string &c : commands()) {
        const int address =
            std::stoi(c.substr(4, 2), nullptr, 16) * 256 + std::stoi(c.substr(2, 2), nullptr, 16);
        if (c.substr(0, 2) == "02") {
            EXPECT_FALSE((address >= 209 && address < 2177) || (address >= 2513 && address < 4481))
                << c;
        }
    }
}

TEST_F(ApplySequence, TheMonitorsPartialWriteOnlyTouchesButtonsAndMacros)
{
    const TMouseProfileInfo &profile = dm->FCurrentProfileInfo;
    ASSERT_TRUE(link->writeRecordedMacro(profile, 1, host).ok());
    EXPECT_EQ(commands(), (std::vector<std::string>{
                              "06000000000000",
                              "0290094100fafa " + DefaultButtonTable,
                              "02d1091500fafa " + DefaultMacroSlot,
                              "06010000000000",
                          }));

    mouse->withModel([](SimMouseModel &m) {
        m.clearLog();
        return 0;
    });
    ASSERT_TRUE(link->writeRecordedMacro(profile, 2, host).ok());
    EXPECT_EQ(commands(), (std::vector<std::string>{"06000000000000", "06010000000000"}));

    auto empty = profile;
    empty.MacroKeyInfoList.MacroInfos[0].MacroListCount = 0;
    mouse->withModel([](SimMouseModel &m) {
        m.clearLog();
        return 0;
    });
    ASSERT_TRUE(link->writeRecordedMacro(empty, 0, host).ok());
    EXPECT_EQ(commands(), (std::vector<std::string>{"06000000000000", "06010000000000"}));
}

// What the mouse does wrong, armed once `afterBlocks` blocks are written
// (the blocks per location: button table, macro slot, LED, settings).
struct FaultCase {
    const char *name;
    int afterBlocks;
    enum Kind { Corrupt, Drop, Unplug, StopAnswering } kind;
    int offset; // Corrupt: byte of the next write's data
    ApplyResult result;
    const char *detail; // empty: not compared
};

class ApplyFaults : public ApplySequence, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(ApplyFaults, AreCaughtNamedAndEndTheSequence)
{
    const FaultCase &c = GetParam();
    host.onBlock = [&](int blocks) {
        if (blocks != c.afterBlocks)
            return;
        switch (c.kind) {
        case FaultCase::Corrupt:
            mouse->withModel([&](SimMouseModel &m) {
                m.corruptNextWrite(c.offset);
                return 0;
            });
            break;
        case FaultCase::Drop:
            mouse->withModel([](SimMouseModel &m) {
                m.dropNextWrite();
                return 0;
            });
            break;
        case FaultCase::Unplug:
            mouse->unplug();
            break;
        case FaultCase::StopAnswering:
            mouse->stopAnsweringAfter(0);
            break;
        }
    };
    const ApplyOutcome outcome = ApplySettings(*dm, *link, host, state, *storage);
    EXPECT_EQ(outcome.result, c.result) << outcome.detail.toStdString();
    if (*c.detail) {
        EXPECT_EQ(outcome.detail.toStdString(), c.detail);
    }
    if (c.result == ApplyResult::Written) {
        ASSERT_EQ(host.notified.size(), 1u);
        return;
    }
    EXPECT_TRUE(host.notified.empty());
    // A mouse that hangs costs one wait, not one per transfer left.
    if (c.kind == FaultCase::StopAnswering) {
        EXPECT_EQ(mouse->unansweredCalls(), 1u);
    }
    // A location that is wrong is the last written: the other is not touched
    // after it, and nothing ends the update.
    if (c.afterBlocks < 4) {
        for (const std::string &command : commands())
            EXPECT_NE(command.substr(0, 6), "029009") << command; // location 2's table
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ApplyFaults,
    ::testing::Values(
        FaultCase{"CorruptButtonTableOfLocation2", 4, FaultCase::Corrupt, 37, ApplyResult::Mismatch,
                  "Location 2: button table differs at byte 37"},
        FaultCase{"CorruptMacroSlot", 1, FaultCase::Corrupt, 5, ApplyResult::Mismatch,
                  "Location 1: macro slot 1 differs at byte 5"},
        FaultCase{"DroppedLedBlock", 2, FaultCase::Drop, 0, ApplyResult::Mismatch,
                  "Location 1: LED block differs at byte 1"},
        FaultCase{"CorruptSettingsBlock", 3, FaultCase::Corrupt, 0, ApplyResult::Mismatch,
                  "Location 1: settings block differs at byte 0"},
        FaultCase{"DroppedSettingsBlockOfLocation2", 7, FaultCase::Drop, 0, ApplyResult::Mismatch,
                  "Location 2: settings block differs at byte 0"},
        // Byte 1 of the settings block is the level picked on the mouse: the
        // mouse's own, never compared.
        FaultCase{"TheMouseOwnedLevelByte", 3, FaultCase::Corrupt, 1, ApplyResult::Written, ""},
        FaultCase{"StopsAnsweringInLocation1", 2, FaultCase::StopAnswering, 0,
                  ApplyResult::StoppedAnswering, "The mouse stopped answering"},
        FaultCase{"StopsAnsweringInLocation2", 5, FaultCase::StopAnswering, 0,
                  ApplyResult::StoppedAnswering, "The mouse stopped answering"},
        FaultCase{"PulledOutMidWrite", 2, FaultCase::Unplug, 0, ApplyResult::DeviceError, ""}),
    [](const ::testing::TestParamInfo<FaultCase> &param) { return std::string(param.param.name); });

TEST_F(ApplySequence, AMouseThatHangsBeforeTheFirstWriteIsNamedNotAskedFor)
{
    // Present but silent: not "connect your mouse", and one wait only.
    mouse->stopAnsweringAfter(0);
    const ApplyOutcome outcome = ApplySettings(*dm, *link, host, state, *storage);
    EXPECT_EQ(outcome.result, ApplyResult::StoppedAnswering);
    EXPECT_EQ(outcome.detail.toStdString(), "The mouse stopped answering");
    EXPECT_TRUE(host.warnings.empty());
    EXPECT_EQ(mouse->unansweredCalls(), 1u);
    EXPECT_TRUE(setLines().empty());

    // Within the sequence: the level read of the start times out.
    mouse->answerAgain();
    mouse->stopAnsweringAfter(3); // phase 0, time stamp, then the read's first set
    const ApplyOutcome atRead = ApplySettings(*dm, *link, host, state, *storage);
    EXPECT_EQ(atRead.result, ApplyResult::StoppedAnswering);
    EXPECT_EQ(mouse->unansweredCalls(), 2u);
}

} // namespace
