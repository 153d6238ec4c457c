// Synthesised input through a virtual keyboard made with /dev/uinput. It
// reaches every program of the session (Wayland compositors included),
// because the compositor reads it like any other keyboard and mouse.
#pragma once

#include "platform/inject/inputinjector.h"

// The virtual device's name, as readers of /dev/input see it.
inline constexpr char UinputDeviceName[] = "Vantor mouse macro keyboard";

// Creates the virtual device on first use (isAvailable() or any input call),
// once; a device that cannot be created leaves the injector unavailable for
// its lifetime. The device goes away with the injector. devicePath: the
// uinput node (tests name others).
std::unique_ptr<InputInjector> createUinputInputInjector(const char *devicePath = "/dev/uinput");
