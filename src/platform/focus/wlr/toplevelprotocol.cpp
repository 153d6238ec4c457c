#include "platform/focus/wlr/toplevelprotocol.h"

#include <wayland-client-protocol.h>

#include <cstddef>

namespace wlrtoplevel
{
namespace
{

// Argument types, indexed from each message's first argument. Signatures:
// "n" new object, "o" object, "?o" nullable object, "s" string, "i" int,
// "a" array; a leading number is the version that added the message.
const wl_interface *noTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_interface *newHandle[] = {&handleInterface};
const wl_interface *seat[] = {&wl_seat_interface};
const wl_interface *surfaceAndBox[] = {&wl_surface_interface, nullptr, nullptr, nullptr, nullptr};
const wl_interface *output[] = {&wl_output_interface};
const wl_interface *parentHandle[] = {&handleInterface};

const wl_message managerRequests[] = {
    {"stop", "", noTypes},
};
const wl_message managerEvents[] = {
    {"toplevel", "n", newHandle},
    {"finished", "", noTypes},
};

const wl_message handleRequests[] = {
    {"set_maximized", "", noTypes},
    {"unset_maximized", "", noTypes},
    {"set_minimized", "", noTypes},
    {"unset_minimized", "", noTypes},
    {"activate", "o", seat},
    {"close", "", noTypes},
    {"set_rectangle", "oiiii", surfaceAndBox},
    {"destroy", "", noTypes},
    {"set_fullscreen", "2?o", output},
    {"unset_fullscreen", "2", noTypes},
};
const wl_message handleEvents[] = {
    {"title", "s", noTypes},       {"app_id", "s", noTypes},        {"output_enter", "o", output},
    {"output_leave", "o", output}, {"state", "a", noTypes},         {"done", "", noTypes},
    {"closed", "", noTypes},       {"parent", "3?o", parentHandle},
};

template <typename T, std::size_t N> constexpr int count(const T (&)[N])
{
    return static_cast<int>(N);
}

} // namespace

const wl_interface managerInterface = {
    ManagerName,     static_cast<int>(Version), count(managerRequests),
    managerRequests, count(managerEvents),      managerEvents,
};

const wl_interface handleInterface = {
    "zwlr_foreign_toplevel_handle_v1",
    static_cast<int>(Version),
    count(handleRequests),
    handleRequests,
    count(handleEvents),
    handleEvents,
};

} // namespace wlrtoplevel
