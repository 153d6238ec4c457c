// The binary interface of the wlroots focus module: the wlroots watcher is a
// plugin so that only a program in a wlroots Wayland session loads
// libwayland-client (and libffi with it); every other start is spared them.
#pragma once

class FocusWatcher;

namespace WlrFocusModule
{

// The module's base name (Plugin::fileName gives the file).
inline constexpr const char *BaseName = "qxwlrfocus";
// extern "C" FocusWatcher *qxCreateWlrFocusWatcher(int version): a new,
// not started watcher owned by the caller, or null when the module was built
// for another version of this interface.
inline constexpr const char *CreateSymbol = "qxCreateWlrFocusWatcher";
using CreateFunc = FocusWatcher *(*)(int version);
// Raised whenever FocusWatcher, FocusedApplication or this entry point changes.
inline constexpr int Version = 1;

} // namespace WlrFocusModule
