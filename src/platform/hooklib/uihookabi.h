// The binary interface between the programs and the hook library (uiHook):
// the callback, the entry points and the Windows low-level event records the
// library hands to the callback. Shared by the loader and every plugin.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else

// Low-level keyboard event, Windows layout.
struct KBDLLHOOKSTRUCT {
    std::uint32_t vkCode;
    std::uint32_t scanCode;
    std::uint32_t flags; // LLKHF_*
    std::uint32_t time;  // milliseconds
    std::uintptr_t dwExtraInfo;
};

struct POINT {
    std::int32_t x;
    std::int32_t y;
};

// Low-level mouse event, Windows layout. mouseData's high word carries the
// wheel delta (signed) or the X button number.
struct MSLLHOOKSTRUCT {
    POINT pt;
    std::uint32_t mouseData;
    std::uint32_t flags; // LLMHF_*
    std::uint32_t time;  // milliseconds
    std::uintptr_t dwExtraInfo;
};

inline constexpr std::uint32_t HC_ACTION = 0;

inline constexpr std::uint32_t WM_KEYDOWN = 0x100;
inline constexpr std::uint32_t WM_KEYUP = 0x101;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x105;

inline constexpr std::uint32_t WM_MOUSEMOVE = 0x200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x208;
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x209;
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x20A;
inline constexpr std::uint32_t WM_XBUTTONDOWN = 0x20B;
inline constexpr std::uint32_t WM_XBUTTONUP = 0x20C;
inline constexpr std::uint32_t WM_XBUTTONDBLCLK = 0x20D;
inline constexpr std::uint32_t WM_MOUSEHWHEEL = 0x20E;

inline constexpr std::uint32_t LLKHF_EXTENDED = 0x01;
inline constexpr std::uint32_t LLKHF_INJECTED = 0x10;
inline constexpr std::uint32_t LLKHF_ALTDOWN = 0x20;
inline constexpr std::uint32_t LLKHF_UP = 0x80;
inline constexpr std::uint32_t LLMHF_INJECTED = 0x01;

inline constexpr std::uint16_t XBUTTON1 = 1;
inline constexpr std::uint16_t XBUTTON2 = 2;
inline constexpr std::int16_t WHEEL_DELTA = 120;

#endif

#if INTPTR_MAX == INT64_MAX
static_assert(sizeof(KBDLLHOOKSTRUCT) == 24);
static_assert(offsetof(KBDLLHOOKSTRUCT, time) == 12);
static_assert(offsetof(KBDLLHOOKSTRUCT, dwExtraInfo) == 16);
static_assert(sizeof(MSLLHOOKSTRUCT) == 32);
static_assert(offsetof(MSLLHOOKSTRUCT, mouseData) == 8);
static_assert(offsetof(MSLLHOOKSTRUCT, flags) == 12);
static_assert(offsetof(MSLLHOOKSTRUCT, time) == 16);
static_assert(offsetof(MSLLHOOKSTRUCT, dwExtraInfo) == 24);
#endif

extern "C" {

// Called once per event on the thread that enabled the hook. message is the
// low-level hook's wParam (WM_KEYDOWN ... for the keyboard, 0x200 to 0x20E
// for the mouse), event points at a KBDLLHOOKSTRUCT or MSLLHOOKSTRUCT.
// *blocked is false on entry; leaving it true swallows the event.
typedef void (*HookCallback)(void *context, std::int32_t code, std::uintptr_t message, void *event,
                             bool *blocked);

// The four entry points every hook library exports, looked up by name. An
// Enable replaces the callback and context registered before; a Disable
// without a registered hook does nothing. The third Enable argument is
// reserved (0). Results carry no meaning for the caller.
typedef std::int32_t (*EnableHookFunc)(HookCallback callback, void *context,
                                       std::uint32_t reserved);
typedef std::int32_t (*DisableHookFunc)();

// Optional fifth entry point "GetHookKeyState": 1 while the key with this
// virtual-key code is down as the system sees it, else 0. The key-combination
// capture reads the modifier keys through it.
typedef std::int32_t (*GetHookKeyStateFunc)(std::uint32_t vkCode);
}

namespace UiHookAbi
{
inline constexpr const char *EnableKeyboardHook = "EnableKeyboardHook";
inline constexpr const char *DisableKeyboardHook = "DisableKeyboardHook";
inline constexpr const char *EnableMouseHook = "EnableMouseHook";
inline constexpr const char *DisableMouseHook = "DisableMouseHook";
inline constexpr const char *GetHookKeyState = "GetHookKeyState";
} // namespace UiHookAbi

#if defined(_WIN32)
#define UIHOOK_EXPORT extern "C" __declspec(dllexport)
#else
#define UIHOOK_EXPORT extern "C" __attribute__((visibility("default")))
#endif
