#include "shared/session/applysequence.h"

#include "shared/device/codec/deviceimage.h"
#include "shared/device/link/mouselink.h"
#include "shared/profiles/profilecheck.h"
#include "shared/profiles/profilemanager.h"

#include <QCoreApplication>

#include <array>
#include <memory>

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

} // namespace

ApplyOutcome applyOutcomeOf(const LinkOutcome &outcome, const TMouseProfileInfo &profile)
{
    switch (outcome.result) {
    case LinkResult::Done:
        return {ApplyResult::Written, {}, 0};
    case LinkResult::NoMouse:
        return {ApplyResult::NoMouse, {}, outcome.code};
    case LinkResult::EncodingError:
        return encodingError(profile, *outcome.encoding);
    case LinkResult::TransferFailed:
        return {ApplyResult::DeviceError, linkText(outcome), outcome.code};
    case LinkResult::StoppedAnswering:
        return {ApplyResult::StoppedAnswering, linkText(outcome), outcome.code};
    case LinkResult::Unreachable:
        return {ApplyResult::Unreachable, linkText(outcome), 0};
    case LinkResult::Mismatch:
        return {ApplyResult::Mismatch, linkText(outcome), 0};
    }
    return {ApplyResult::DeviceError, linkText(outcome), outcome.code};
}

TPointerSettingsCache pointerSettingsOf(const TMouseProfileInfo &profile)
{
    return {profile.ConfigInfo.PointerSpeed, profile.ConfigInfo.VWheelSpeed,
            profile.ConfigInfo.PointerAcceleration};
}

ApplyOutcome ApplySettings(TDM &dm, MouseLink &mouse, SessionHost &host, ApplyState &state,
                           ApplyStorage &storage)
{
    // 1. The profile set is saved whatever happens with the mouse.
    storage.saveProfileSet();
    state.SettingsChanged = false;

    host.startPointerSettings(state.PointerSettingsCache);

    if (const LinkOutcome present = mouse.presence(); !present.ok()) {
        // Only a mouse that is not there is asked for; one that hangs is named.
        if (present.result != LinkResult::NoMouse)
            return applyOutcomeOf(present, dm.FCurrentProfileInfo);
        host.showWarning(tr("Warning"),
                         tr("Please connect your mouse device before apply new settings!"));
        return {ApplyResult::NoMouse, {}, 0};
    }

    // Encode both stored profiles first, so that a profile that cannot be
    // encoded stops the sequence before anything reaches the mouse. The
    // records are large: on the heap.
    auto records = std::make_unique<std::array<TMouseProfileInfo, DeviceMemoryLocationCount>>();
    auto stored = [&](int location) -> TMouseProfileInfo & {
        return (*records)[static_cast<std::size_t>(location)];
    };
    for (int location = 0; location < DeviceMemoryLocationCount; ++location) {
        stored(location) = zeroedRecord<TMouseProfileInfo>();
        dm.ReadProfileInfo(stored(location), location);
        if (const auto check = encodeMemoryLocation(stored(location), location); !check)
            return {ApplyResult::EncodingError,
                    tr("Profile %1 cannot be written into the mouse: %2")
                        .arg(location + 1)
                        .arg(ProfileCheck::findingFor(stored(location), check.error()).text),
                    0};
    }
    const auto inUse = locationInUseBlock(dm.FProfileIndex);
    if (!inUse)
        return encodingError(dm.FCurrentProfileInfo, inUse.error());

    // 13. Decided before the writes; the mode command ends them.
    const bool rateChanged = state.ReportRateChanged;
    const Byte mode = rateChanged ? 0 : 1;
    const Byte modeValue = rateChanged ? state.DriverModeRecord[1] : 0;

    ApplyPlan plan;
    plan.stored = {&stored(0), &stored(1)};
    plan.stamp = timeStampBlock(MakeProfileUID());
    plan.rate = reportRateBlock(dm.FCurrentProfileInfo);
    plan.inUse = *inUse;
    plan.mode = mode;
    plan.modeValue = modeValue;
    plan.progressIntervalMs = rateChanged ? 200 : 100;
    plan.verify = state.Verify;
    plan.levelRead = [&](Integer level) {
        storage.saveCurrentLevel(level);
        // Read again: the current profile's store may have changed.
        for (int location = 0; location < DeviceMemoryLocationCount; ++location)
            dm.ReadProfileInfo(stored(location), location);
    };
    const LinkOutcome written = mouse.apply(plan, host);
    if (!written.ok()) {
        const int location = written.location >= 0 ? written.location : 0;
        return applyOutcomeOf(written, stored(location));
    }

    state.DriverModeRecord[0] = mode;
    state.DriverModeRecord[1] = modeValue;
    if (rateChanged) {
        state.ReportRateChanged = false;
        host.disableApply();
    }
    storage.written();
    host.notifyMonitor(state.DriverModeRecord[0], dm.FProfileIndex);
    return {ApplyResult::Written, {}, 0};
}
