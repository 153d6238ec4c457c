#include "platform/hooklib/fake/fakehook.h"

#include <array>
#include <string>

namespace
{

struct Registration {
    HookCallback callback = nullptr;
    void *context = nullptr;
};

Registration g_keyboard;
Registration g_mouse;
std::array<bool, 256> g_keys{};
std::string g_log;

std::int32_t deliver(const Registration &r, std::int32_t code, std::uintptr_t message, void *event)
{
    if (!r.callback)
        return FakeHookNoHook;
    bool blocked = false;
    r.callback(r.context, code, message, event, &blocked);
    return blocked ? FakeHookBlocked : FakeHookPassed;
}

} // namespace

UIHOOK_EXPORT std::int32_t EnableKeyboardHook(HookCallback callback, void *context, std::uint32_t)
{
    g_log += "EnableKeyboardHook;";
    g_keyboard = {callback, context};
    return 1;
}

UIHOOK_EXPORT std::int32_t DisableKeyboardHook()
{
    g_log += "DisableKeyboardHook;";
    g_keyboard = {};
    return 1;
}

UIHOOK_EXPORT std::int32_t EnableMouseHook(HookCallback callback, void *context, std::uint32_t)
{
    g_log += "EnableMouseHook;";
    g_mouse = {callback, context};
    return 1;
}

// Left out of the variant that tests a library lacking an entry point.
#ifndef QX_FAKE_WITHOUT_DISABLE_MOUSE
UIHOOK_EXPORT std::int32_t DisableMouseHook()
{
    g_log += "DisableMouseHook;";
    g_mouse = {};
    return 1;
}
#endif

UIHOOK_EXPORT std::int32_t GetHookKeyState(std::uint32_t vkCode)
{
    return vkCode < g_keys.size() && g_keys[vkCode] ? 1 : 0;
}

UIHOOK_EXPORT std::int32_t FakeHookSendKeyboard(std::int32_t code, std::uintptr_t message,
                                                const KBDLLHOOKSTRUCT *event)
{
    KBDLLHOOKSTRUCT copy = *event;
    const std::int32_t result = deliver(g_keyboard, code, message, &copy);
    // Like the system: only a key that was passed on changes the key state.
    if (result != FakeHookBlocked && event->vkCode < g_keys.size())
        g_keys[event->vkCode] = (event->flags & LLKHF_UP) == 0;
    return result;
}

UIHOOK_EXPORT std::int32_t FakeHookSendMouse(std::int32_t code, std::uintptr_t message,
                                             const MSLLHOOKSTRUCT *event)
{
    MSLLHOOKSTRUCT copy = *event;
    return deliver(g_mouse, code, message, &copy);
}

UIHOOK_EXPORT void FakeHookSetKeyState(std::uint32_t vkCode, std::int32_t down)
{
    if (vkCode < g_keys.size())
        g_keys[vkCode] = down != 0;
}

UIHOOK_EXPORT const char *FakeHookCallLog()
{
    return g_log.c_str();
}

UIHOOK_EXPORT void FakeHookReset()
{
    g_log.clear();
    g_keys.fill(false);
}

UIHOOK_EXPORT std::int32_t FakeHookKeyboardEnabled()
{
    return g_keyboard.callback ? 1 : 0;
}

UIHOOK_EXPORT std::int32_t FakeHookMouseEnabled()
{
    return g_mouse.callback ? 1 : 0;
}
