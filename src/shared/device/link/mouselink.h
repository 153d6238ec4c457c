// The one door to the mouse. Every write that reaches the mouse leaves
// through a MouseLink: the full apply, the choice of memory location, the LED
// preview and the monitor's write after a recording; reads of its memory too.
// Each program builds one for its life and hands it to its profile session.
//
// A transfer that times out means the mouse stopped answering: the operation
// ends there instead of waiting out a timeout for every transfer left.
#pragma once

#include "shared/device/codec/deviceimage.h"
#include "shared/device/codec/deviceresult.h"
#include "shared/records/records.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

class HidBackend;
class TuiHIDData;

// Keeps a program alive during a longer write.
class WritePacing
{
public:
    virtual ~WritePacing() = default;
    // The progress display starts with its timer interval.
    virtual void startProgress(int intervalMs) = 0;
    // One block of the write is done; done <= total.
    virtual void blockWritten(int done, int total) = 0;
    // Lets window messages run between blocks.
    virtual void processEvents() = 0;
    // Sleeps; the fixed pauses of the apply.
    virtual void sleepMs(int ms) = 0;
    // A fixed pause that work fills in part: runs meanwhile (if any), then
    // sleeps what is left of ms. The read-back runs in the pauses the mouse
    // is given anyway.
    virtual void pause(int ms, const std::function<void()> &meanwhile);
};

enum class LinkResult {
    Done,
    Unreachable,      // this program has no way to the mouse
    NoMouse,          // no mouse found; nothing sent
    StoppedAnswering, // a transfer timed out; nothing was sent after it
    TransferFailed,   // the mouse refused a transfer (code)
    EncodingError,    // a profile cannot be encoded (location, encoding)
    Mismatch,         // the mouse holds other bytes than were written (differences)
};

enum class DeviceBlockKind { Settings, ButtonTable, MacroSlot, Led };

// The first byte of a block that differs from what was expected.
struct BlockDifference {
    int location = 0;
    DeviceBlockKind kind = DeviceBlockKind::Settings;
    int slot = -1; // MacroSlot only
    std::uint16_t address = 0;
    int offset = 0; // within the block
    std::uint8_t expected = 0;
    std::uint8_t actual = 0;
    bool operator==(const BlockDifference &) const = default;
};

struct LinkOutcome {
    LinkResult result = LinkResult::Done;
    std::uint32_t code = 0; // the failing transfer's code
    int location = -1;      // EncodingError: the profile's memory location
    std::optional<DeviceError> encoding;
    std::vector<BlockDifference> differences; // Mismatch: one per differing block
    bool ok() const { return result == LinkResult::Done; }
};

// The translated sentence for an outcome that failed (empty for Done).
// Encoding errors are named by the caller, who knows the profile.
QString linkText(const LinkOutcome &outcome);
// The readable (translated) text of a transfer code.
QString transferText(std::uint32_t code);
// "Location 1: button table differs at byte 37", translated; locations and
// macro slots counted from 1 as the window counts them.
QString differenceText(const BlockDifference &difference);

// The block of memory location `location` an address lies in.
DeviceBlockKind deviceBlockKindAt(std::uint16_t address, int location, int *slot = nullptr);

// Bytes the mouse changes by itself and a comparison leaves out: byte 1 of
// the settings block, the level picked on the mouse.
bool isMouseOwnedByte(DeviceBlockKind kind, int offset);

// What one apply writes, prepared by the apply sequence.
struct ApplyPlan {
    // Stored profiles 0 and 1, for memory locations 0 and 1.
    std::array<const TMouseProfileInfo *, 2> stored{};
    DeviceMemoryBlock stamp;
    DeviceMemoryBlock rate;
    DeviceMemoryBlock inUse;
    std::uint8_t mode = 1;
    std::uint8_t modeValue = 0;
    int progressIntervalMs = 100;
    // Read every location back after the writes and compare.
    bool verify = true;
    // The level last picked on the mouse (0 when it could not be read); may
    // change the profiles `stored` points to before they are encoded.
    std::function<void(Integer)> levelRead;
};

// What memory locations 0 and 1 are written from: stored profiles 0 and 1.
using LocationProfiles = std::array<TMouseProfileInfo, DeviceMemoryLocationCount>;

// Fixed pauses of the apply, in milliseconds.
inline constexpr int ApplyLocationPauseMs = 100;
inline constexpr int ApplyNotifyPauseMs = 100;

// Every operation may be called from any one thread at a time; the link
// serialises them.
class MouseLink
{
public:
    // backend null: the mouse cannot be reached; `unreachable` says why.
    MouseLink(std::shared_ptr<HidBackend> backend, const QStringList &hidFilter,
              QString unreachable = QString());
    ~MouseLink();
    MouseLink(const MouseLink &) = delete;
    MouseLink &operator=(const MouseLink &) = delete;

    bool reachable() const { return m_hid != nullptr; }
    QString unreachableReason() const { return m_unreachable; }
    // The HID component, for its input signals; null when unreachable.
    TuiHIDData *hid() const { return m_hid.get(); }
    // The input readers of the vendor collection (re)started, or ended.
    void startReading();
    void stopReading();

    // Done when a mouse is there; NoMouse, StoppedAnswering or Unreachable.
    LinkOutcome presence() const;
    bool isPresent() const { return presence().ok(); }

    // The full write of "Apply" after the profile set is saved: phase 0, time
    // stamp, level read, polling rate, both locations, location in use,
    // phase 1, mode command; ends with the pause before the monitor is told.
    // With plan.verify each location is read back after its writes: location
    // 0 in the pause before location 1, location 1 in the final pause.
    LinkOutcome apply(const ApplyPlan &plan, WritePacing &pacing);
    // Location byte and mode command 1 with `game`: the mouse uses memory
    // location 0 or 1.
    LinkOutcome selectLocation(int location, std::uint8_t game);
    // The first five bytes of an LED block, shown at once, not stored.
    LinkOutcome previewLed(const std::array<std::uint8_t, 5> &led);
    // Button table and macro slots of the profile into location 0 or 1
    // between the two phase commands; nothing between them when the
    // profile's first macro is empty.
    LinkOutcome writeRecordedMacro(const TMouseProfileInfo &profile, int location,
                                   WritePacing &pacing);
    // Any length, read in 32-byte steps.
    LinkOutcome readMemory(std::span<std::uint8_t> data, std::uint16_t address);

    // What the mouse holds against what an apply of `profile` would write
    // into `location` (mouse-owned bytes left out).
    LinkOutcome compareLocation(const TMouseProfileInfo &profile, int location);

private:
    // `written` gets the blocks as encoded, for the read-back.
    LinkOutcome writeLocation(const TMouseProfileInfo &profile, int location, WritePacing &pacing,
                              std::vector<DeviceMemoryBlock> &written);
    LinkOutcome writeBlocks(const std::vector<DeviceMemoryBlock> &blocks, WritePacing &pacing);
    LinkOutcome compareBlocks(const std::vector<DeviceMemoryBlock> &blocks, int location, bool all);

    std::unique_ptr<TuiHIDData> m_hid;
    QString m_unreachable;
    // One operation at a time: a check on a worker thread and the program's
    // own writes never mix their transfers.
    mutable std::recursive_mutex m_lock;
};
