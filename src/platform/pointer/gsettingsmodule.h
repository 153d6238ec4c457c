// The binary interface of the GSettings module: the GSettings backend is a
// plugin so that only a program on a desktop that keeps its pointer settings
// in GSettings loads GIO (and GObject, libmount, libselinux, libblkid and
// libffi with it); every other start is spared their loading.
#pragma once

class PointerPreviousValues;
class PointerSettingsAdapter;

enum class GSettingsDesktop { Gnome, Cinnamon, Mate };

namespace GSettingsModule
{

// The module's base name (Plugin::fileName gives the file).
inline constexpr const char *BaseName = "qxgsettings";

struct Functions {
    // True when the desktop's mouse schema is installed with every key we use.
    bool (*schemaInstalled)(GSettingsDesktop desktop);
    // A new backend owned by the caller; null when the schema is not installed.
    PointerSettingsAdapter *(*create)(const PointerPreviousValues &previous,
                                      GSettingsDesktop desktop);
};

// extern "C" const Functions *qxGSettingsPointerModule(int version): the
// module's functions, or null when it was built for another version of this
// interface.
inline constexpr const char *EntrySymbol = "qxGSettingsPointerModule";
using EntryFunc = const Functions *(*)(int version);
// Raised whenever Functions, PointerSettingsAdapter, PointerPreviousValues
// or this entry point changes.
inline constexpr int Version = 1;

} // namespace GSettingsModule
