#include "shared/device/link/mouselink.h"

#include "platform/hid/hidbackend.h"
#include "shared/device/link/devicelink.h"
#include "shared/device/link/tuihiddata.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("MouseLink", text);
}

// The outcome of one transfer code.
LinkOutcome transfer(std::uint32_t code)
{
    if (code == HidError::Success)
        return {};
    LinkOutcome outcome;
    outcome.result =
        code == HidError::TimedOut ? LinkResult::StoppedAnswering : LinkResult::TransferFailed;
    outcome.code = code;
    return outcome;
}

LinkOutcome encodingFailed(const DeviceError &error, int location)
{
    LinkOutcome outcome;
    outcome.result = LinkResult::EncodingError;
    outcome.location = location;
    outcome.encoding = error;
    return outcome;
}

LinkOutcome unreachableOutcome()
{
    LinkOutcome outcome;
    outcome.result = LinkResult::Unreachable;
    return outcome;
}

constexpr std::size_t ReadStep = 32; // the mouse is read 32 bytes at a time

} // namespace

QString transferText(std::uint32_t code)
{
    return DeviceLink::errorText(code);
}

QString differenceText(const BlockDifference &difference)
{
    QString block;
    switch (difference.kind) {
    case DeviceBlockKind::Settings:
        block = tr("settings block");
        break;
    case DeviceBlockKind::ButtonTable:
        block = tr("button table");
        break;
    case DeviceBlockKind::MacroSlot:
        block = tr("macro slot %1").arg(difference.slot + 1);
        break;
    case DeviceBlockKind::Led:
        block = tr("LED block");
        break;
    }
    return tr("Location %1: %2 differs at byte %3")
        .arg(difference.location + 1)
        .arg(block)
        .arg(difference.offset);
}

QString linkText(const LinkOutcome &outcome)
{
    switch (outcome.result) {
    case LinkResult::Done:
    case LinkResult::EncodingError:
        return QString();
    case LinkResult::Unreachable:
        return tr("The mouse cannot be reached from this program.");
    case LinkResult::NoMouse:
        return tr("No mouse found.");
    case LinkResult::StoppedAnswering:
        return tr("The mouse stopped answering");
    case LinkResult::TransferFailed:
        return tr("The mouse did not accept the settings: %1").arg(transferText(outcome.code));
    case LinkResult::Mismatch:
        return outcome.differences.empty() ? QString()
                                           : differenceText(outcome.differences.front());
    }
    return QString();
}

DeviceBlockKind deviceBlockKindAt(std::uint16_t address, int location, int *slot)
{
    const int base = location == 0 ? 0 : DeviceLocationStride;
    const int at = address - base;
    if (at >= DeviceMacroSlotAddress && at < DeviceLedBlockAddress) {
        if (slot)
            *slot = (at - DeviceMacroSlotAddress) / DeviceMacroSlotSize;
        return DeviceBlockKind::MacroSlot;
    }
    if (at >= DeviceLedBlockAddress)
        return DeviceBlockKind::Led;
    if (at >= DeviceButtonTableAddress)
        return DeviceBlockKind::ButtonTable;
    return DeviceBlockKind::Settings;
}

bool isMouseOwnedByte(DeviceBlockKind kind, int offset)
{
    return kind == DeviceBlockKind::Settings && offset == 1;
}

void WritePacing::pause(int ms, const std::function<void()> &meanwhile)
{
    const auto start = std::chrono::steady_clock::now();
    if (meanwhile)
        meanwhile();
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    if (spent < ms)
        sleepMs(ms - static_cast<int>(spent));
}

MouseLink::MouseLink(std::shared_ptr<HidBackend> backend, const QStringList &hidFilter,
                     QString unreachable)
    : m_unreachable(std::move(unreachable))
{
    if (backend)
        m_hid = std::make_unique<TuiHIDData>(std::move(backend), hidFilter);
    else if (m_unreachable.isEmpty())
        m_unreachable = tr("The mouse cannot be reached from this program.");
}

MouseLink::~MouseLink()
{
    // No reader may outlive the link.
    if (m_hid)
        m_hid->HidStopRead();
}

void MouseLink::startReading()
{
    std::lock_guard lock(m_lock);
    if (!m_hid)
        return;
    m_hid->HidStopRead();
    m_hid->HidFindAndReadDevice(VantorMouseUsageAndPage, QStringLiteral("*"));
}

void MouseLink::stopReading()
{
    std::lock_guard lock(m_lock);
    if (m_hid)
        m_hid->HidStopRead();
}

LinkOutcome MouseLink::presence() const
{
    std::lock_guard lock(m_lock);
    if (!m_hid)
        return unreachableOutcome();
    THIDDataParam request{};
    request.UsageAndPage = VantorMouseUsageAndPage;
    std::uint32_t why = 0;
    if (m_hid->IsDeviceExist(request, &why))
        return {};
    LinkOutcome outcome;
    outcome.result = why == HidError::TimedOut ? LinkResult::StoppedAnswering : LinkResult::NoMouse;
    outcome.code = why;
    return outcome;
}

LinkOutcome MouseLink::writeBlocks(const std::vector<DeviceMemoryBlock> &blocks,
                                   WritePacing &pacing)
{
    // The first refused transfer ends the write: later blocks would be lost anyway.
    int done = 0;
    for (const DeviceMemoryBlock &block : blocks) {
        if (LinkOutcome sent =
                transfer(DeviceLink::WriteDeviceMemory(*m_hid, block.bytes, block.address));
            !sent.ok())
            return sent;
        pacing.blockWritten(++done, static_cast<int>(blocks.size()));
        pacing.processEvents();
    }
    return {};
}

LinkOutcome MouseLink::writeLocation(const TMouseProfileInfo &profile, int location,
                                     WritePacing &pacing, std::vector<DeviceMemoryBlock> &written)
{
    // The level the user last picked on the mouse stays current.
    Integer cpiIndex = profile.ConfigInfo.CurrentCPIIndex;
    if (const std::uint32_t code = DeviceLink::ReadLocationCPIIndex(*m_hid, location, cpiIndex);
        code == HidError::TimedOut)
        return transfer(code);

    // Everything is encoded before the first write: an encoding error writes
    // nothing of this profile.
    auto blocks = encodeMemoryLocation(profile, location, cpiIndex);
    if (!blocks)
        return encodingFailed(blocks.error(), location);
    written = std::move(*blocks);
    return writeBlocks(written, pacing);
}

LinkOutcome MouseLink::apply(const ApplyPlan &plan, WritePacing &pacing)
{
    std::lock_guard lock(m_lock);
    if (!m_hid)
        return unreachableOutcome();
    if (LinkOutcome sent = transfer(DeviceLink::SendUpdatePhase(*m_hid, 0)); !sent.ok())
        return sent;
    pacing.startProgress(plan.progressIntervalMs);

    if (LinkOutcome sent =
            transfer(DeviceLink::WriteDeviceMemory(*m_hid, plan.stamp.bytes, plan.stamp.address));
        !sent.ok())
        return sent;

    // The level last picked on the mouse becomes the profile's current one;
    // a refused read leaves 0, a mouse that stopped answering ends here.
    Integer level = 0;
    if (const std::uint32_t code = DeviceLink::ReadCurrentCPIIndex(*m_hid, level);
        code == HidError::TimedOut)
        return transfer(code);
    if (plan.levelRead)
        plan.levelRead(level);

    if (LinkOutcome sent =
            transfer(DeviceLink::WriteDeviceMemory(*m_hid, plan.rate.bytes, plan.rate.address));
        !sent.ok())
        return sent;

    std::array<std::vector<DeviceMemoryBlock>, DeviceMemoryLocationCount> written;
    LinkOutcome checked;
    auto verify = [&](int location) {
        return [&, location] {
            if (plan.verify)
                checked =
                    compareBlocks(written[static_cast<std::size_t>(location)], location, false);
        };
    };
    for (int location = 0; location < DeviceMemoryLocationCount; ++location) {
        pacing.processEvents();
        pacing.pause(ApplyLocationPauseMs,
                     location > 0 ? verify(location - 1) : std::function<void()>());
        if (!checked.ok())
            return checked;
        // Read at this point: levelRead may have changed the stored profiles.
        if (LinkOutcome sent =
                writeLocation(*plan.stored[static_cast<std::size_t>(location)], location, pacing,
                              written[static_cast<std::size_t>(location)]);
            !sent.ok())
            return sent;
        pacing.processEvents();
    }

    if (LinkOutcome sent =
            transfer(DeviceLink::WriteDeviceMemory(*m_hid, plan.inUse.bytes, plan.inUse.address));
        !sent.ok())
        return sent;
    pacing.processEvents();
    if (LinkOutcome sent = transfer(DeviceLink::SendUpdatePhase(*m_hid, 1)); !sent.ok())
        return sent;
    pacing.processEvents();
    if (LinkOutcome sent = transfer(DeviceLink::SendModeCommand(*m_hid, plan.mode, plan.modeValue));
        !sent.ok())
        return sent;
    pacing.processEvents();
    pacing.pause(ApplyNotifyPauseMs, verify(DeviceMemoryLocationCount - 1));
    return checked;
}

LinkOutcome MouseLink::selectLocation(int location, std::uint8_t game)
{
    std::lock_guard lock(m_lock);
    if (!m_hid)
        return unreachableOutcome();
    if (location != 0 && location != 1) {
        LinkOutcome refused;
        refused.result = LinkResult::EncodingError;
        refused.location = location;
        refused.encoding = DeviceError{
            DeviceErrorCode::InvalidLocation, "location", DeviceField::Location, -1, -1, location};
        return refused;
    }
    const std::uint8_t byte = static_cast<std::uint8_t>(location);
    if (LinkOutcome sent = transfer(
            DeviceLink::WriteDeviceMemory(*m_hid, std::span(&byte, 1), DeviceLocationInUseAddress));
        !sent.ok())
        return sent;
    return transfer(DeviceLink::SendModeCommand(*m_hid, 1, game));
}

LinkOutcome MouseLink::previewLed(const std::array<std::uint8_t, 5> &led)
{
    std::lock_guard lock(m_lock);
    if (!m_hid)
        return unreachableOutcome();
    return transfer(DeviceLink::SendLedPreview(*m_hid, led));
}

LinkOutcome MouseLink::writeRecordedMacro(const TMouseProfileInfo &profile, int location,
                                          WritePacing &pacing)
{
    std::lock_guard lock(m_lock);
    if (!m_hid)
        return unreachableOutcome();
    if (LinkOutcome sent = transfer(DeviceLink::SendUpdatePhase(*m_hid, 0)); !sent.ok())
        return sent;
    TMACROKEYINFO first;
    GetFirstMacro(profile, first);
    if (first.MacroListCount > 0 && (location == 0 || location == 1)) {
        const auto blocks =
            encodeMemoryLocation(profile, location, std::nullopt, DeviceBlockSet::ButtonsAndMacros);
        if (!blocks)
            return encodingFailed(blocks.error(), location);
        if (LinkOutcome sent = writeBlocks(*blocks, pacing); !sent.ok())
            return sent;
    }
    return transfer(DeviceLink::SendUpdatePhase(*m_hid, 1));
}

LinkOutcome MouseLink::readMemory(std::span<std::uint8_t> data, std::uint16_t address)
{
    std::lock_guard lock(m_lock);
    if (!m_hid)
        return unreachableOutcome();
    for (std::size_t offset = 0; offset < data.size(); offset += ReadStep) {
        const std::size_t n = std::min(ReadStep, data.size() - offset);
        if (LinkOutcome read = transfer(DeviceLink::ReadDeviceMemory(
                *m_hid, data.subspan(offset, n), static_cast<std::uint16_t>(address + offset)));
            !read.ok())
            return read;
    }
    return {};
}

LinkOutcome MouseLink::compareBlocks(const std::vector<DeviceMemoryBlock> &blocks, int location,
                                     bool all)
{
    LinkOutcome outcome;
    std::vector<std::uint8_t> held;
    for (const DeviceMemoryBlock &block : blocks) {
        held.assign(block.bytes.size(), 0);
        if (LinkOutcome read = readMemory(held, block.address); !read.ok())
            return read;
        BlockDifference difference;
        difference.location = location;
        difference.address = block.address;
        difference.kind = deviceBlockKindAt(block.address, location, &difference.slot);
        for (std::size_t i = 0; i < held.size(); ++i) {
            if (held[i] == block.bytes[i] || isMouseOwnedByte(difference.kind, static_cast<int>(i)))
                continue;
            difference.offset = static_cast<int>(i);
            difference.expected = block.bytes[i];
            difference.actual = held[i];
            outcome.result = LinkResult::Mismatch;
            outcome.differences.push_back(difference);
            break;
        }
        if (!all && !outcome.ok())
            return outcome;
    }
    return outcome;
}

LinkOutcome MouseLink::compareLocation(const TMouseProfileInfo &profile, int location)
{
    std::lock_guard lock(m_lock);
    if (!m_hid)
        return unreachableOutcome();
    const auto blocks = encodeMemoryLocation(profile, location);
    if (!blocks)
        return encodingFailed(blocks.error(), location);
    return compareBlocks(*blocks, location, true);
}
