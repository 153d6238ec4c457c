// The simulated mouse as a real HID device: the kernel's UHID driver turns a
// user program into a HID device with its own hidraw node, so the hidraw
// backend and everything above it meet a device exactly as a plugged-in mouse
// would show it. This is the device side: the report descriptor, the answers
// to the kernel's UHID requests (from the firmware model) and the line
// commands that press buttons, read the model and inject faults. Plain C++;
// the program around it (qxmouse-uhid) moves the events.
//
// One hidraw node carries two top-level collections, as a composite gaming
// mouse does:
//   1. a standard mouse (usage page 1, usage 2), input report 1;
//   2. the vendor collection (usage page 0xFFA0, usage 1) with feature
//      reports 2..6 of 16/64/1024/2048/4096 bytes and input reports 7 and 8
//      of 8 bytes, lengths counting the report ID byte.
#pragma once

#include "sim/simmousemodel.h"

#include <linux/uhid.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The simulator's identity (pid.codes test range), so that a config.ini
// written for the sim backend finds this device too.
inline constexpr std::uint16_t UhidMouseVendorId = 0x1209;
inline constexpr std::uint16_t UhidMouseProductId = 0x0001;
inline constexpr std::uint8_t UhidMousePointerReportId = 1;

// The report descriptor described above.
std::vector<std::uint8_t> uhidMouseReportDescriptor();

// How the device misbehaves on the feature reports the host fetches.
enum class UhidFault {
    None,
    Short,  // the reply is cut to half its length
    Wrong,  // the reply carries the next report's ID
    Silent, // no reply at all: the kernel gives up after its own timeout
};

// What to do after one kernel event or one command.
struct UhidReaction {
    std::vector<uhid_event> events; // to write to /dev/uhid, in order
    bool destroyed = false;         // one of them is UHID_DESTROY
    std::string diagnostic;         // why a transfer was refused; empty if none
};

struct UhidCommandResult {
    std::vector<std::string> lines; // output, without the status line
    bool ok = true;
    std::string error; // when !ok
    UhidReaction reaction;
    bool stop = false; // the program should destroy the device and end
};

class UhidMouse
{
public:
    UhidMouse() = default;

    // UHID_CREATE2 for the device; marks it plugged. uniq (at most 63
    // bytes) tells this device's hidraw node from others (HID_UNIQ in sysfs).
    uhid_event create();
    void setUniq(std::string uniq) { m_uniq = std::move(uniq); }
    // UHID_DESTROY; marks it unplugged.
    uhid_event destroy();
    bool plugged() const { return m_plugged; }

    // One event read from /dev/uhid (readLength bytes of it are valid).
    // Feature requests are answered from the model; the kernel's start,
    // stop, open and close notices need no answer.
    UhidReaction handle(const uhid_event &event, std::size_t readLength);

    // One command line:
    //   press N | log | clear-log | dump | state
    //   fault none|short|wrong|silent
    //   unplug-after N   (the device goes away when the host's next set
    //                     request after N more has arrived, unanswered)
    //   unplug | plug | stop
    UhidCommandResult command(std::string_view line);

    UhidFault fault() const { return m_fault; }
    SimMouseModel &model() { return m_model; }

private:
    UhidReaction onSetReport(const uhid_event &event);
    UhidReaction onGetReport(const uhid_event &event);

    SimMouseModel m_model;
    std::string m_uniq;
    bool m_plugged = false;
    UhidFault m_fault = UhidFault::None;
    // Set requests still answered before the device is pulled out.
    std::optional<std::uint64_t> m_setsBeforeUnplug;
};

// "set report 3: ..." style text of an event type, for diagnostics.
const char *uhidEventName(std::uint32_t type);
