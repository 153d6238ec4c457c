// The binary interface of the XTest module: the X11 injector is a plugin so
// that only a program that synthesises input through XTest loads libXtst
// and libXext; every other start is spared them.
#pragma once

class InputInjector;

namespace XTestModule
{

// The module's base name (Plugin::fileName gives the file).
inline constexpr const char *BaseName = "qxxtest";
// extern "C" InputInjector *qxCreateXTestInjector(int version): a new
// injector owned by the caller (it opens $DISPLAY on first use), or null
// when the module was built for another version of this interface.
inline constexpr const char *CreateSymbol = "qxCreateXTestInjector";
using CreateFunc = InputInjector *(*)(int version);
// Raised whenever InputInjector or this entry point changes.
inline constexpr int Version = 1;

} // namespace XTestModule
