#include "shared/apply/applysequence.h"

#include "shared/apply/devicelink.h"
#include "shared/device/codec/deviceimage.h"
#include "shared/device/link/tuihiddata.h"
#include "shared/profiles/profilecheck.h"
#include "shared/profiles/profilemanager.h"

#include <QCoreApplication>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("Apply", text);
}

// Names the field that stops the encoding, in the user's words.
ApplyOutcome encodingError(const TMouseProfileInfo &profile, const DeviceError &error)
{
    return {ApplyResult::EncodingError,
            tr("The profile cannot be written into the mouse: %1")
                .arg(ProfileCheck::findingFor(profile, error).text),
            0};
}

ApplyOutcome deviceError(std::uint32_t code)
{
    return {ApplyResult::DeviceError,
            tr("The mouse did not accept the settings: %1").arg(DeviceLink::errorText(code)), code};
}

// Writes the blocks in order, letting window messages run after each. The
// first refused transfer ends the write: later blocks would be lost anyway.
std::uint32_t writeBlocks(TuiHIDData &hid, ApplyHost &host,
                          const std::vector<DeviceMemoryBlock> &blocks)
{
    int done = 0;
    for (const DeviceMemoryBlock &block : blocks) {
        if (const std::uint32_t code =
                DeviceLink::WriteDeviceMemory(hid, block.bytes, block.address))
            return code;
        host.blockWritten(++done, static_cast<int>(blocks.size()));
        host.processEvents();
    }
    return 0;
}

} // namespace

TPointerSettingsCache pointerSettingsOf(const TMouseProfileInfo &profile)
{
    return {profile.ConfigInfo.PointerSpeed, profile.ConfigInfo.VWheelSpeed,
            profile.ConfigInfo.PointerAcceleration};
}

ApplyOutcome WriteMemoryLocation(const TMouseProfileInfo &profile, int location, TuiHIDData &hid,
                                 ApplyHost &host)
{
    host.processEvents();
    host.sleepMs(ApplyLocationPauseMs);

    // The level the user last picked on the mouse stays current.
    Integer cpiIndex = profile.ConfigInfo.CurrentCPIIndex;
    DeviceLink::ReadLocationCPIIndex(hid, location, cpiIndex);

    // Everything is encoded before the first write: an encoding error writes
    // nothing of this profile.
    const auto blocks = encodeMemoryLocation(profile, location, cpiIndex);
    if (!blocks)
        return encodingError(profile, blocks.error());
    if (const std::uint32_t code = writeBlocks(hid, host, *blocks))
        return deviceError(code);
    return {ApplyResult::Written, {}, 0};
}

ApplyOutcome ApplySettings(TDM &dm, TuiHIDData &hid, ApplyHost &host, ApplyState &state,
                           ApplyStorage &storage)
{
    // 1. The profile set is saved whatever happens with the mouse.
    storage.saveProfileSet();
    state.SettingsChanged = false;

    host.startPointerSettings(state.PointerSettingsCache);

    if (!DeviceLink::IsMousePresent(hid, dm.MouseUsageAndPage)) {
        host.showWarning(tr("Warning"),
                         tr("Please connect your mouse device before apply new settings!"));
        return {ApplyResult::NoMouse, {}, 0};
    }

    // Encode both stored profiles first, so that a profile that cannot be
    // encoded stops the sequence before anything reaches the mouse.
    TMouseProfileInfo stored[2];
    for (int location = 0; location < 2; ++location) {
        stored[location] = zeroedRecord<TMouseProfileInfo>();
        dm.ReadProfileInfo(stored[location], location);
        if (const auto check = encodeMemoryLocation(stored[location], location); !check)
            return {ApplyResult::EncodingError,
                    tr("Profile %1 cannot be written into the mouse: %2")
                        .arg(location + 1)
                        .arg(ProfileCheck::findingFor(stored[location], check.error()).text),
                    0};
    }
    const auto inUse = locationInUseBlock(dm.FProfileIndex);
    if (!inUse)
        return encodingError(dm.FCurrentProfileInfo, inUse.error());

    if (const std::uint32_t code = DeviceLink::SendUpdatePhase(hid, 0))
        return deviceError(code);
    host.startProgress(state.ReportRateChanged ? 200 : 100);

    const DeviceMemoryBlock stamp = timeStampBlock(MakeProfileUID());
    if (const std::uint32_t code = DeviceLink::WriteDeviceMemory(hid, stamp.bytes, stamp.address))
        return deviceError(code);

    // The level last picked on the mouse becomes the profile's current one.
    Integer cpiIndex = 0;
    DeviceLink::ReadCurrentCPIIndex(hid, cpiIndex);
    dm.FCurrentProfileInfo.ConfigInfo.CurrentCPIIndex = cpiIndex;
    storage.saveCurrentProfile();

    const DeviceMemoryBlock rate = reportRateBlock(dm.FCurrentProfileInfo);
    if (const std::uint32_t code = DeviceLink::WriteDeviceMemory(hid, rate.bytes, rate.address))
        return deviceError(code);

    for (int location = 0; location < 2; ++location) {
        // Read again: step 8 may have changed the current profile's store.
        dm.ReadProfileInfo(stored[location], location);
        const ApplyOutcome written = WriteMemoryLocation(stored[location], location, hid, host);
        if (!written.ok())
            return written;
        host.processEvents();
    }

    if (const std::uint32_t code = DeviceLink::WriteDeviceMemory(hid, inUse->bytes, inUse->address))
        return deviceError(code);
    host.processEvents();
    if (const std::uint32_t code = DeviceLink::SendUpdatePhase(hid, 1))
        return deviceError(code);
    host.processEvents();

    if (state.ReportRateChanged) {
        state.DriverModeRecord[0] = 0;
        state.ReportRateChanged = false;
        host.disableApply();
    } else {
        state.DriverModeRecord[0] = 1;
        state.DriverModeRecord[1] = 0;
    }
    if (const std::uint32_t code =
            DeviceLink::SendModeCommand(hid, state.DriverModeRecord[0], state.DriverModeRecord[1]))
        return deviceError(code);

    host.processEvents();
    host.sleepMs(ApplyNotifyPauseMs);
    host.notifyMonitor(state.DriverModeRecord[0], dm.FProfileIndex);
    return {ApplyResult::Written, {}, 0};
}

ApplyOutcome WriteRecordedMacro(const TMouseProfileInfo &profile, int location, TuiHIDData &hid,
                                ApplyHost &host)
{
    if (const std::uint32_t code = DeviceLink::SendUpdatePhase(hid, 0))
        return deviceError(code);
    TMACROKEYINFO first;
    GetFirstMacro(profile, first);
    if (first.MacroListCount > 0 && (location == 0 || location == 1)) {
        const auto blocks =
            encodeMemoryLocation(profile, location, std::nullopt, DeviceBlockSet::ButtonsAndMacros);
        if (!blocks)
            return encodingError(profile, blocks.error());
        if (const std::uint32_t code = writeBlocks(hid, host, *blocks))
            return deviceError(code);
    }
    if (const std::uint32_t code = DeviceLink::SendUpdatePhase(hid, 1))
        return deviceError(code);
    return {ApplyResult::Written, {}, 0};
}
