// The focused application on an X display, as an EWMH window manager
// announces it: _NET_ACTIVE_WINDOW on the root window, WM_CLASS of that
// window. The watcher has its own connection to the display and waits on its
// descriptor; it works whatever Qt platform the program itself uses.
#pragma once

#include "platform/focus/focuswatcher.h"

#include <memory>

// Connects to $DISPLAY in start(), which fails (with the reason) without a
// display or without a window manager that keeps _NET_ACTIVE_WINDOW.
std::unique_ptr<FocusWatcher> createX11FocusWatcher();
