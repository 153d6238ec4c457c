// Synthesised input on an X display through the XTest extension.
#pragma once

#include "platform/inject/inputinjector.h"

// Opens the display named by $DISPLAY on first use, once; a display that
// cannot be opened leaves the injector unavailable for its lifetime.
std::unique_ptr<InputInjector> createX11InputInjector();
