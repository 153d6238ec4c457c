// Client side of wlroots' foreign-toplevel management protocol, version 3
// (zwlr_foreign_toplevel_manager_v1 and zwlr_foreign_toplevel_handle_v1):
// the interface tables libwayland marshals with, and the listeners. Written
// from the protocol's published names, opcodes and signatures; Debian ships
// no package with its description.
#pragma once

#include <wayland-client-core.h>

#include <cstdint>

namespace wlrtoplevel
{

inline constexpr const char *ManagerName = "zwlr_foreign_toplevel_manager_v1";
inline constexpr uint32_t Version = 3;

extern const wl_interface managerInterface;
extern const wl_interface handleInterface;

// Request opcodes.
enum ManagerRequest : uint32_t { ManagerStop = 0 };
enum HandleRequest : uint32_t { HandleDestroy = 7 };

// Values in the state event's array.
enum State : uint32_t { Maximized = 0, Minimized = 1, Activated = 2, Fullscreen = 3 };

// Event handlers, in the protocol's event order.
struct ManagerListener {
    void (*toplevel)(void *data, wl_proxy *manager, wl_proxy *handle);
    void (*finished)(void *data, wl_proxy *manager);
};

struct HandleListener {
    void (*title)(void *data, wl_proxy *handle, const char *title);
    void (*appId)(void *data, wl_proxy *handle, const char *appId);
    void (*outputEnter)(void *data, wl_proxy *handle, wl_proxy *output);
    void (*outputLeave)(void *data, wl_proxy *handle, wl_proxy *output);
    void (*state)(void *data, wl_proxy *handle, wl_array *state);
    void (*done)(void *data, wl_proxy *handle);
    void (*closed)(void *data, wl_proxy *handle);
    void (*parent)(void *data, wl_proxy *handle, wl_proxy *parent);
};

} // namespace wlrtoplevel
