// The "sim" HID backend: the simulated mouse served by `qxmouse-sim serve`
// over a per-user Unix socket (protocol in simprotocol.h). The mouse shows
// three top-level collections, like the real one: a standard mouse, a
// keyboard, and the vendor collection (0xFFA0 / 1) that carries the
// configuration feature reports and the input reports 7 and 8.
#pragma once

#include "platform/hid/hidbackend.h"
#include "platform/hid/sim/simprotocol.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace SimProtocol
{
class ClientConnection;
}

// USB identity of the simulated mouse (pid.codes test IDs), from which its
// Windows-style hardware IDs are composed; list them in config.ini to let
// the sim through a hardware-ID filter.
inline constexpr std::uint16_t SimMouseVendorId = 0x1209;
inline constexpr std::uint16_t SimMouseProductId = 0x0001;

struct SimHidOptions {
    // How long a transfer may wait for the daemon beyond the latency it
    // announced; then it fails with ETIMEDOUT.
    std::chrono::milliseconds transferTimeout{5000};
    // How long enumerate() and open() wait for the daemon to greet them.
    std::chrono::milliseconds connectTimeout{5000};
};

// $XDG_RUNTIME_DIR/vantor-mouse/sim.sock (see RuntimeDir). Empty with *error
// set (translated) when the runtime folder is unusable.
QString simDefaultSocketPath(QString *error = nullptr);

// socketPath empty = the default socket. The daemon need not run yet: with
// no daemon, enumerate() lists nothing.
std::unique_ptr<HidBackend> createSimHidBackend(const QString &socketPath,
                                                const SimHidOptions &options, QString *error);
// The same with the default options.
std::unique_ptr<HidBackend> createSimHidBackend(const QString &socketPath, QString *error);

// The report descriptor of each USB interface of the simulated mouse, as the
// device would hand it over: interface 0 the boot mouse, interface 1 the
// keyboard (report 1) and the vendor collection (feature reports 2..6, input
// report 7 with the button mask as 24 one-bit vendor usages 1..24, input
// report 8 with the profile toggle as 7 vendor value bytes). Empty for any
// other interface.
std::span<const std::uint8_t> simReportDescriptor(int interfaceNumber);

// The collections as enumerate() lists them; their paths are base followed by
// "#mouse", "#keyboard" and "#vendor". Their input button fields come from
// simReportDescriptor().
std::vector<HidCollectionInfo> simHidCollections(const QString &base);
// The collection a path names, if it is one of base's.
std::optional<SimProtocol::Collection> simCollectionOfPath(const QString &path,
                                                           const QString &base);

// Tells when the simulated mouse is plugged in or out. Connect, then watch
// fd() for readability (poll, QSocketNotifier) and call readEvents().
class SimHotplugWatcher
{
public:
    enum class Event {
        Arrived,
        Removed,
        // The daemon went away (after a Removed if the mouse was plugged in);
        // fd() is closed. Connect again to go on watching.
        Disconnected,
    };

    // Null with *error (an errno value) when no daemon of this user answers.
    static std::unique_ptr<SimHotplugWatcher>
    connect(const QString &socketPath, int *error,
            std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~SimHotplugWatcher();

    bool isPlugged() const { return m_plugged; }
    bool isConnected() const;
    int fd() const;
    // What arrived since the last call, oldest first; never blocks.
    std::vector<Event> readEvents();

private:
    SimHotplugWatcher();

    std::unique_ptr<SimProtocol::ClientConnection> m_connection;
    bool m_plugged = false;
};
