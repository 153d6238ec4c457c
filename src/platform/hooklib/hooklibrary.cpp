#include "platform/hooklib/hooklibrary.h"

#include "platform/hooklib/x11/x11keymap.h"

#include "platform/plugin/pluginfiles.h"

#include <dlfcn.h>

#include <mutex>

namespace HookLibrary
{

namespace
{

struct State {
    std::mutex mutex;
    void *handle = nullptr;
    int references = 0;
    QString path;
    QString error;
    EnableHookFunc enableKeyboard = nullptr;
    DisableHookFunc disableKeyboard = nullptr;
    EnableHookFunc enableMouse = nullptr;
    DisableHookFunc disableMouse = nullptr;
    GetHookKeyStateFunc keyState = nullptr;
    void *keyboardContext = nullptr;
    void *mouseContext = nullptr;
};

State &state()
{
    static State s;
    return s;
}

template <typename F> F lookup(void *handle, const char *name)
{
    // dlsym hands back an object pointer; the plugin exports functions.
    return reinterpret_cast<F>(::dlsym(handle, name));
}

void clearEntryPoints(State &s)
{
    s.handle = nullptr;
    s.path.clear();
    s.enableKeyboard = nullptr;
    s.disableKeyboard = nullptr;
    s.enableMouse = nullptr;
    s.disableMouse = nullptr;
    s.keyState = nullptr;
    s.keyboardContext = nullptr;
    s.mouseContext = nullptr;
}

} // namespace

QString platformFileName(const QString &name)
{
    QString base = name;
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        base.chop(4);
    return Plugin::fileName(base);
}

QStringList searchPaths(const QString &name)
{
    const QByteArray override = qgetenv(OverrideVariable);
    if (!override.isEmpty())
        return {QString::fromLocal8Bit(override)};
    return Plugin::searchPaths(platformFileName(name));
}

LoadResult LoadHookLibrary(const QString &name)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    if (s.handle) {
        ++s.references;
        return LoadResult::Loaded;
    }

    // Default places that do not exist are skipped quietly; an override is
    // tried as given. NODELETE (see Plugin::open): objects the plugin hands
    // to the event loop may be deleted after the last reference is dropped.
    const bool overridden = !qgetenv(OverrideVariable).isEmpty();
    const Plugin::Opened opened = Plugin::open(searchPaths(name), !overridden);
    if (!opened.handle) {
        s.error = opened.error;
        return LoadResult::LibraryMissing;
    }
    void *const handle = opened.handle;
    const QString &loadedFrom = opened.path;

    s.handle = handle;
    s.path = loadedFrom;
    s.enableKeyboard = lookup<EnableHookFunc>(handle, UiHookAbi::EnableKeyboardHook);
    s.disableKeyboard = lookup<DisableHookFunc>(handle, UiHookAbi::DisableKeyboardHook);
    s.enableMouse = lookup<EnableHookFunc>(handle, UiHookAbi::EnableMouseHook);
    s.disableMouse = lookup<DisableHookFunc>(handle, UiHookAbi::DisableMouseHook);
    s.keyState = lookup<GetHookKeyStateFunc>(handle, UiHookAbi::GetHookKeyState);
    if (!s.enableKeyboard || !s.disableKeyboard || !s.enableMouse || !s.disableMouse) {
        s.error = QLatin1String("entry point missing in ") + loadedFrom;
        ::dlclose(handle);
        clearEntryPoints(s);
        return LoadResult::EntryPointMissing;
    }
    s.error.clear();
    s.references = 1;
    return LoadResult::Loaded;
}

void FreeHookLibrary()
{
    State &s = state();
    DisableHookFunc disableKeyboard = nullptr;
    DisableHookFunc disableMouse = nullptr;
    void *handle = nullptr;
    {
        std::lock_guard lock(s.mutex);
        if (!s.handle || s.references <= 0)
            return;
        if (--s.references > 0)
            return;
        // No component is left to receive callbacks.
        if (s.keyboardContext)
            disableKeyboard = s.disableKeyboard;
        if (s.mouseContext)
            disableMouse = s.disableMouse;
        handle = s.handle;
        clearEntryPoints(s);
    }
    if (disableKeyboard)
        disableKeyboard();
    if (disableMouse)
        disableMouse();
    ::dlclose(handle);
}

bool isLoaded()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.handle != nullptr;
}

int referenceCount()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.references;
}

QString loadedPath()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.path;
}

QString lastError()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.error;
}

// The entry points are called outside the lock: a callback may run inside an
// Enable or Disable of some plugin and come back here.
void enableKeyboardHook(HookCallback callback, void *context)
{
    State &s = state();
    EnableHookFunc enable = nullptr;
    {
        std::lock_guard lock(s.mutex);
        enable = s.enableKeyboard;
        if (enable)
            s.keyboardContext = context;
    }
    if (enable)
        enable(callback, context, 0);
}

void disableKeyboardHook()
{
    State &s = state();
    DisableHookFunc disable = nullptr;
    {
        std::lock_guard lock(s.mutex);
        disable = s.disableKeyboard;
        s.keyboardContext = nullptr;
    }
    if (disable)
        disable();
}

void enableMouseHook(HookCallback callback, void *context)
{
    State &s = state();
    EnableHookFunc enable = nullptr;
    {
        std::lock_guard lock(s.mutex);
        enable = s.enableMouse;
        if (enable)
            s.mouseContext = context;
    }
    if (enable)
        enable(callback, context, 0);
}

void disableMouseHook()
{
    State &s = state();
    DisableHookFunc disable = nullptr;
    {
        std::lock_guard lock(s.mutex);
        disable = s.disableMouse;
        s.mouseContext = nullptr;
    }
    if (disable)
        disable();
}

void *keyboardHookContext()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.keyboardContext;
}

void *mouseHookContext()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.mouseContext;
}

bool keyState(std::uint32_t vkCode)
{
    State &s = state();
    GetHookKeyStateFunc query = nullptr;
    {
        std::lock_guard lock(s.mutex);
        query = s.keyState;
    }
    return query && query(vkCode) != 0;
}

void *resolve(const char *symbol)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.handle ? ::dlsym(s.handle, symbol) : nullptr;
}

WindowsKey windowsKeyForNativeKey(std::uint32_t nativeKey, bool numLock)
{
    // The X11 library's table: the key codes of the windows of this session.
    const X11Keymap::WindowsKey key = X11Keymap::windowsKeyForX11Keycode(nativeKey, numLock);
    return {key.vkCode, key.extended};
}

} // namespace HookLibrary

std::shared_ptr<HookLibraryHandle> HookLibraryHandle::load(const QString &name)
{
    // The places are noted before the load: a failure says where it looked.
    QStringList searched = HookLibrary::searchPaths(name);
    const HookLibrary::LoadResult result = HookLibrary::LoadHookLibrary(name);
    return std::shared_ptr<HookLibraryHandle>(
        new HookLibraryHandle(result, HookLibrary::platformFileName(name), std::move(searched)));
}

HookLibraryHandle::~HookLibraryHandle()
{
    if (isLoaded())
        HookLibrary::FreeHookLibrary();
}
