// The process-wide hook library: one loaded copy shared by every hook
// component of the process. Each component that loaded it successfully holds
// one reference; the library is unloaded when the last one lets go, so one
// component going away never pulls the entry points from under another.
#pragma once

#include "platform/hooklib/uihookabi.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace HookLibrary
{

enum class LoadResult {
    Loaded,
    LibraryMissing,    // the file could not be loaded
    EntryPointMissing, // loaded, but one of the four entry points is absent
};

// The library's name as the programs know it (the Windows file name).
inline constexpr const char *LibraryName = "uiHook.dll";

// Name of the environment variable that names the library file to load
// instead of searching for it (tests point it at a fake).
inline constexpr const char *OverrideVariable = "QX_UIHOOK_LIBRARY";

// Takes one reference on the library, loading it on first use. name is the
// library's Windows name ("uiHook.dll"); on other systems the platform's
// file name is derived from it. A failed load takes no reference.
LoadResult LoadHookLibrary(const QString &name);
// Drops one reference; the last one disables any hook still registered and
// unloads the library. Does nothing when no reference is held.
void FreeHookLibrary();

bool isLoaded();
int referenceCount();
// The file the library was loaded from; empty when not loaded.
QString loadedPath();
// Why the last load failed (loader message), for diagnostics.
QString lastError();

// "uiHook.dll" -> "libuiHook.so" (unchanged on Windows).
QString platformFileName(const QString &name);
// Where the library is looked for, in order: the override variable alone
// when set; else next to the executable, the suite's library folder, and
// finally the bare file name for the system's own search.
QStringList searchPaths(const QString &name);

// The entry points. Each does nothing when the library is not loaded.
void enableKeyboardHook(HookCallback callback, void *context);
void disableKeyboardHook();
void enableMouseHook(HookCallback callback, void *context);
void disableMouseHook();
// The context of the callback registered now through this loader; null when
// none. Lets a component that goes away withdraw its own registration.
void *keyboardHookContext();
void *mouseHookContext();

// True while the key is down as the system sees it. False when the library
// lacks the optional "GetHookKeyState" entry point or is not loaded.
bool keyState(std::uint32_t vkCode);
// Any further symbol of the loaded library; null when absent or not loaded.
void *resolve(const char *symbol);

// The Windows key that the library reports for the physical key whose
// native code a window event carries (an X keycode on X11), so that keys
// typed into a window read as the hook delivers them. vkCode 0: no such key.
// Needs no loaded library.
struct WindowsKey {
    std::uint32_t vkCode = 0;
    bool extended = false;
};
WindowsKey windowsKeyForNativeKey(std::uint32_t nativeKey, bool numLock);

} // namespace HookLibrary

// One reference on the process-wide hook library, held for as long as the
// handle lives. The programs take one when they choose their platform
// services and hand it to the hook component; a handle whose load failed
// says why through result().
class HookLibraryHandle
{
public:
    // Takes a reference (see LoadHookLibrary).
    static std::shared_ptr<HookLibraryHandle> load(const QString &name);
    ~HookLibraryHandle();
    HookLibraryHandle(const HookLibraryHandle &) = delete;
    HookLibraryHandle &operator=(const HookLibraryHandle &) = delete;

    HookLibrary::LoadResult result() const { return m_result; }
    bool isLoaded() const { return m_result == HookLibrary::LoadResult::Loaded; }
    // The file looked for ("libuiHook.so") and the paths tried, in order (a
    // bare file name stands for the system's own library search).
    QString fileName() const { return m_fileName; }
    QStringList searchedPaths() const { return m_searched; }

private:
    HookLibraryHandle(HookLibrary::LoadResult result, QString fileName, QStringList searched)
        : m_result(result), m_fileName(std::move(fileName)), m_searched(std::move(searched))
    {
    }
    HookLibrary::LoadResult m_result;
    QString m_fileName;
    QStringList m_searched;
};
