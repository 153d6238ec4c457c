// wlroots compositors (sway, Hyprland, labwc, ...): the foreign-toplevel
// protocol over a Wayland connection of our own to WAYLAND_DISPLAY.
#pragma once

#include "platform/focus/focuswatcher.h"

#include <memory>

std::unique_ptr<FocusWatcher> createWlrFocusWatcher();
