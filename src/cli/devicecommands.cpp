#include "cli/devicecommands.h"

#include "cli/clisession.h"
#include "cli/pointercommands.h"
#include "platform/hid/hidbackend.h"
#include "platform/ipc/windowmessenger.h"
#include "platform/pointer/pointersettings.h"
#include "shared/apply/applypointer.h"
#include "shared/apply/tuithread.h"
#include "shared/device/codec/deviceimage.h"
#include "shared/device/link/mouselink.h"
#include "shared/device/link/tuihiddata.h"
#include "shared/profiles/profilecheck.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/profiles/profilefileformat.h"
#include "shared/session/applysequence.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include <cstring>

namespace Cli
{

namespace
{

const QString MonitorWindow = QString::fromLatin1(MonitorClassName);
constexpr int MonitorReplyTimeoutMs = 5000;

// Message 0x1B7B to the monitor. The wait for its answer keeps its bound; a
// monitor that is there but does not answer is named, so that the pause is
// explained and the user knows it may show the old settings.
void tellMonitor(std::int64_t wParam, std::int64_t lParam)
{
    const bool running = WindowMessenger::windowExists(MonitorWindow);
    if (!WindowMessenger::send(MonitorWindow, WindowMessages::ProfilesChanged, wParam, lParam,
                               MonitorReplyTimeoutMs) &&
        running)
        err() << QStringLiteral("qxctl: ")
              << tr("The monitor (qxmon) did not answer within %1 seconds; it may still show "
                    "the previous settings.")
                     .arg(MonitorReplyTimeoutMs / 1000)
              << Qt::endl;
}

QString hexBytes(std::span<const std::uint8_t> bytes)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes.data()),
                                          static_cast<qsizetype>(bytes.size()))
                                   .toHex());
}

// One line per block, address and hex; or one JSON document.
void printBlocks(const std::vector<DeviceMemoryBlock> &blocks, int location, bool json)
{
    if (!json) {
        for (const DeviceMemoryBlock &block : blocks)
            out() << block.address << ' ' << hexBytes(block.bytes) << '\n';
        out().flush();
        return;
    }
    QJsonArray list;
    for (const DeviceMemoryBlock &block : blocks)
        list.append(QJsonObject{{QStringLiteral("address"), block.address},
                                {QStringLiteral("hex"), hexBytes(block.bytes)}});
    printJson({{QStringLiteral("location"), location}, {QStringLiteral("blocks"), list}});
}

// The HID backend of --device / QXMOUSE_DEVICE, as TuiHIDData takes it.
std::shared_ptr<HidBackend> openBackend(int &code)
{
    std::shared_ptr<HidBackend> backend = platform().hidBackend;
    if (!backend)
        code = fail(IoError, tr("Cannot reach the mouse: %1")
                                 .arg(noticeText(platformNotices(), PlatformNotice::Topic::Hid)));
    return backend;
}

// "--location 0|1" among the arguments; 0 when absent. Other arguments are
// collected into rest.
std::optional<int> takeLocation(const QStringList &args, QStringList &rest)
{
    int location = 0;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--location") && i + 1 < args.size()) {
            const auto value = parseNumber(args[++i]);
            if (!value || (*value != 0 && *value != 1))
                return std::nullopt;
            location = *value;
        } else {
            rest << args[i];
        }
    }
    return location;
}

// What qxctl does where the window shows dialogs and a progress bar.
class CliSessionHost : public SessionHost
{
public:
    void showWarning(const QString &, const QString &text) override { m_warning = text; }
    void startProgress(int) override {}
    void blockWritten(int, int) override {}
    void processEvents() override { QCoreApplication::processEvents(); }
    void sleepMs(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }
    void startPointerSettings(const TPointerSettingsCache &settings) override
    {
        std::shared_ptr<PointerSettingsAdapter> adapter = platform().pointerSettings;
        if (adapter)
            sayUnsupportedPointerSettings(*adapter);
        // Written by the worker, read after it was joined.
        auto refused = m_pointerRefused;
        if (!adapter || !startApplyPointerSettings(
                            settings, std::move(adapter),
                            [refused](const PointerSettingsRefused &r) { *refused = r; }))
            err() << QStringLiteral("qxctl: ")
                  << noticeText(platformNotices(), PlatformNotice::Topic::PointerSettings)
                  << Qt::endl;
    }
    // After the pointer worker has ended: one line per setting the desktop
    // did not take.
    void sayRefusedPointerSettings() const
    {
        if (!m_pointerRefused->any())
            return;
        const std::pair<bool, QString> lines[] = {
            {m_pointerRefused->acceleration,
             tr("The desktop did not take the pointer acceleration.")},
            {m_pointerRefused->speed, tr("The desktop did not take the pointer speed.")},
            {m_pointerRefused->scrollLines, tr("The desktop did not take the wheel scroll lines.")},
        };
        for (const auto &[refused, text] : lines)
            if (refused)
                err() << QStringLiteral("qxctl: ") << text << Qt::endl;
    }
    void notifyMonitor(std::int64_t wParam, std::int64_t lParam) override
    {
        tellMonitor(wParam, lParam);
    }
    QString warning() const { return m_warning; }

private:
    QString m_warning;
    std::shared_ptr<PointerSettingsRefused> m_pointerRefused =
        std::make_shared<PointerSettingsRefused>();
};

} // namespace

int cmdDevices(QStringList args)
{
    const bool json = takeJsonFlag(args);
    if (!args.isEmpty())
        return usage(tr("devices takes no arguments."));
    int code = Success;
    auto backend = openBackend(code);
    if (!backend)
        return code;
    std::vector<HidCollectionInfo> all;
    if (const HidResult listed = backend->enumerate(all))
        return fail(IoError, tr("Cannot list the HID devices: %1").arg(hidErrorText(listed)));
    QJsonArray devices;
    for (const HidCollectionInfo &info : all) {
        if (info.usagePage != VantorMouseUsageAndPage.UsagePage ||
            info.usage != VantorMouseUsageAndPage.Usage ||
            !TuiHIDData::passesFilter(programConfig().hidFilter(), info.hardwareIds))
            continue;
        devices.append(QJsonObject{
            {QStringLiteral("path"), info.path},
            {QStringLiteral("hardwareIds"), QJsonArray::fromStringList(info.hardwareIds)},
            {QStringLiteral("usagePage"), info.usagePage},
            {QStringLiteral("usage"), info.usage},
            {QStringLiteral("inputReportLength"), qint64{info.inputReportLength}},
            {QStringLiteral("outputReportLength"), qint64{info.outputReportLength}},
            {QStringLiteral("featureReportLength"), qint64{info.featureReportLength}},
        });
        if (json)
            continue;
        out() << info.path << '\n';
        out() << QStringLiteral("  ") << tr("hardware IDs:") << ' '
              << info.hardwareIds.join(QStringLiteral(", ")) << '\n';
        out() << QStringLiteral("  ") << tr("usage page / usage:")
              << QStringLiteral(" 0x%1 / 0x%2\n")
                     .arg(info.usagePage, 4, 16, QLatin1Char('0'))
                     .arg(info.usage, 4, 16, QLatin1Char('0'));
        out() << QStringLiteral("  ") << tr("report lengths (input, output, feature):")
              << QStringLiteral(" %1, %2, %3\n")
                     .arg(info.inputReportLength)
                     .arg(info.outputReportLength)
                     .arg(info.featureReportLength);
    }
    if (json)
        printJson({{QStringLiteral("devices"), devices}});
    out().flush();
    if (devices.isEmpty())
        return fail(NoMouse, tr("No mouse found."));
    return Success;
}

int cmdApply(const QStringList &args)
{
    if (!args.isEmpty())
        return usage(tr("apply takes no arguments."));
    return withSession([&](Session &s) {
        int code = Success;
        auto backend = openBackend(code);
        if (!backend)
            return code;
        ApplyState state;
        state.PointerSettingsCache = pointerSettingsOf(s.dm().FCurrentProfileInfo);
        CliSessionHost host;
        const SessionOutcome result = s.profiles->apply(host, state);
        // The pointer settings' worker finishes before the program ends.
        if (TuiThread::waitForAll(5000))
            host.sayRefusedPointerSettings();
        return finish(result);
    });
}

int cmdSwitch(const QStringList &args)
{
    const auto group = args.size() == 1 ? parseNumber(args.first()) : std::nullopt;
    if (!group)
        return usage(tr("switch takes the memory location, 0 or 1."));
    if (*group != 0 && *group != 1)
        return fail(Refused, tr("The memory location must be 0 or 1."));
    return withSession([&](Session &s) {
        CliSessionHost host;
        return finish(s.profiles->switchProfileGroup(*group, host));
    });
}

int cmdEncode(QStringList args)
{
    const bool json = takeJsonFlag(args);
    QStringList rest;
    const auto location = takeLocation(args, rest);
    if (!location || rest.size() != 1)
        return usage(tr("encode takes a .pfd file and --location 0|1."));
    // Named precisely first: a folder, FIFO or device is never opened.
    if (const QString problem = profileFileProblem(rest.first()); !problem.isEmpty())
        return fail(IoError, problem);
    auto profile = zeroedRecord<TMouseProfileInfo>();
    switch (readProfileFile(rest.first(), profile)) {
    case ProfileFileRead::Ok:
        break;
    case ProfileFileRead::Missing:
    case ProfileFileRead::Unreadable:
        return fail(IoError, resultText({SessionResult::FileUnreadable, rest.first()}));
    case ProfileFileRead::TooLarge:
        return fail(Refused, resultText({SessionResult::FileTooLarge,
                                         QDir::toNativeSeparators(rest.first())}));
    case ProfileFileRead::VersionIncorrect:
        return fail(Refused, resultText(SessionResult::VersionIncorrect));
    }

    const auto blocks = encodeMemoryLocation(profile, *location);
    if (!blocks)
        return fail(Refused, tr("The profile cannot be encoded: %1")
                                 .arg(ProfileCheck::findingFor(profile, blocks.error()).text));
    printBlocks(*blocks, *location, json);
    return Success;
}

int cmdDump(QStringList args)
{
    const bool json = takeJsonFlag(args);
    QStringList rest;
    const auto location = takeLocation(args, rest);
    if (!location || !rest.isEmpty())
        return usage(tr("dump takes --location 0|1."));
    int code = Success;
    auto backend = openBackend(code);
    if (!backend)
        return code;
    if (const LinkOutcome present = mouse().presence(); !present.ok())
        return present.result == LinkResult::NoMouse ? fail(NoMouse, tr("No mouse found."))
                                                     : fail(IoError, linkText(present));

    const std::uint16_t base = *location == 0 ? 0 : 2304;
    auto read = [&](std::uint16_t address, std::size_t length, DeviceMemoryBlock &block) {
        block.address = address;
        block.bytes.assign(length, 0);
        return mouse().readMemory(block.bytes, address).code;
    };
    std::vector<DeviceMemoryBlock> blocks;
    DeviceMemoryBlock table;
    if (const std::uint32_t c = read(static_cast<std::uint16_t>(144 + base), 65, table))
        return fail(IoError, tr("Cannot read the mouse's memory: %1").arg(transferText(c)));
    blocks.push_back(table);
    // The used macro macroSlots follow from the button table's macro entries.
    std::vector<std::pair<int, int>> macroSlots; // slot, length
    for (int i = 0; i < 10; ++i) {
        const std::uint8_t *entry = table.bytes.data() + 1 + 4 * i;
        if (entry[0] != 17 || entry[1] > 4)
            continue;
        const int length = entry[2] + 256 * entry[3];
        if (length > 0 && length <= 384 &&
            std::none_of(macroSlots.begin(), macroSlots.end(),
                         [&](auto s) { return s.first == entry[1]; }))
            macroSlots.emplace_back(entry[1], length);
    }
    std::sort(macroSlots.begin(), macroSlots.end());
    for (const auto &[slot, length] : macroSlots) {
        DeviceMemoryBlock macro;
        if (const std::uint32_t c = read(static_cast<std::uint16_t>(209 + base + 384 * slot),
                                         static_cast<std::size_t>(length), macro))
            return fail(IoError, tr("Cannot read the mouse's memory: %1").arg(transferText(c)));
        blocks.push_back(macro);
    }
    DeviceMemoryBlock led, settings;
    if (const std::uint32_t c = read(static_cast<std::uint16_t>(2177 + base), 6, led))
        return fail(IoError, tr("Cannot read the mouse's memory: %1").arg(transferText(c)));
    blocks.push_back(led);
    if (const std::uint32_t c = read(static_cast<std::uint16_t>(72 + base), 32, settings))
        return fail(IoError, tr("Cannot read the mouse's memory: %1").arg(transferText(c)));
    blocks.push_back(settings);
    printBlocks(blocks, *location, json);
    return Success;
}

namespace
{

// Stable names of the blocks for --json; the words are in "text".
const char *blockId(DeviceBlockKind kind)
{
    switch (kind) {
    case DeviceBlockKind::Settings:
        return "settings";
    case DeviceBlockKind::ButtonTable:
        return "buttonTable";
    case DeviceBlockKind::MacroSlot:
        return "macroSlot";
    case DeviceBlockKind::Led:
        return "led";
    }
    return "";
}

QJsonObject differenceJson(const BlockDifference &difference)
{
    QJsonObject object;
    object[QStringLiteral("location")] = difference.location;
    object[QStringLiteral("block")] = QLatin1String(blockId(difference.kind));
    if (difference.kind == DeviceBlockKind::MacroSlot)
        object[QStringLiteral("slot")] = difference.slot;
    object[QStringLiteral("address")] = difference.address;
    object[QStringLiteral("byte")] = difference.offset;
    object[QStringLiteral("expected")] = difference.expected;
    object[QStringLiteral("found")] = difference.actual;
    object[QStringLiteral("text")] = differenceText(difference);
    return object;
}

} // namespace

int cmdVerify(QStringList args)
{
    const bool json = takeJsonFlag(args);
    QStringList rest;
    const bool oneLocation = args.contains(QLatin1String("--location"));
    const auto location = takeLocation(args, rest);
    if (!location || !rest.isEmpty())
        return usage(tr("verify takes --location 0|1 and --json."));
    return withSession([&](Session &s) {
        if (const LinkOutcome present = mouse().presence(); !present.ok())
            return present.result == LinkResult::NoMouse ? fail(NoMouse, tr("No mouse found."))
                                                         : fail(IoError, linkText(present));
        std::vector<BlockDifference> differences;
        for (int l = 0; l < DeviceMemoryLocationCount; ++l) {
            if (oneLocation && l != *location)
                continue;
            auto stored = std::make_unique<TMouseProfileInfo>(zeroedRecord<TMouseProfileInfo>());
            s.dm().ReadProfileInfo(*stored, l);
            const LinkOutcome compared = mouse().compareLocation(*stored, l);
            if (compared.result == LinkResult::EncodingError)
                return fail(Refused,
                            tr("Profile %1 cannot be encoded: %2")
                                .arg(l + 1)
                                .arg(ProfileCheck::findingFor(*stored, *compared.encoding).text));
            if (compared.result != LinkResult::Done && compared.result != LinkResult::Mismatch)
                return fail(IoError, linkText(compared));
            differences.insert(differences.end(), compared.differences.begin(),
                               compared.differences.end());
        }
        if (json) {
            QJsonArray list;
            for (const BlockDifference &difference : differences)
                list.append(differenceJson(difference));
            printJson({{QStringLiteral("equal"), differences.empty()},
                       {QStringLiteral("differences"), list}});
        } else if (differences.empty()) {
            out() << tr("The mouse holds the saved profiles.") << '\n';
        } else {
            for (const BlockDifference &difference : differences)
                out() << differenceText(difference) << '\n';
        }
        out().flush();
        return int(differences.empty() ? Success : Different);
    });
}

} // namespace Cli
