// A hook library for tests: instead of watching the desktop it lets the test
// hand events with exact time stamps to the registered callback and read
// back whether the callback swallowed them. It keeps a key state like the
// system's: a key event that is passed on changes it, a swallowed one does
// not.
#pragma once

#include "platform/hooklib/uihookabi.h"

extern "C" {
// Results of the two send functions.
enum FakeHookResult { FakeHookNoHook = -1, FakeHookPassed = 0, FakeHookBlocked = 1 };

typedef std::int32_t (*FakeHookSendKeyboardFunc)(std::int32_t code, std::uintptr_t message,
                                                 const KBDLLHOOKSTRUCT *event);
typedef std::int32_t (*FakeHookSendMouseFunc)(std::int32_t code, std::uintptr_t message,
                                              const MSLLHOOKSTRUCT *event);
// Sets the key state directly (a key held before the test began).
typedef void (*FakeHookSetKeyStateFunc)(std::uint32_t vkCode, std::int32_t down);
// Entry points called since the last reset, each name followed by ';'.
typedef const char *(*FakeHookCallLogFunc)();
// Forgets the call log and the key state; registrations stay.
typedef void (*FakeHookResetFunc)();
// 1 while a keyboard (mouse) callback is registered.
typedef std::int32_t (*FakeHookEnabledFunc)();
}

namespace FakeHookAbi
{
inline constexpr const char *SendKeyboard = "FakeHookSendKeyboard";
inline constexpr const char *SendMouse = "FakeHookSendMouse";
inline constexpr const char *SetKeyState = "FakeHookSetKeyState";
inline constexpr const char *CallLog = "FakeHookCallLog";
inline constexpr const char *Reset = "FakeHookReset";
inline constexpr const char *KeyboardEnabled = "FakeHookKeyboardEnabled";
inline constexpr const char *MouseEnabled = "FakeHookMouseEnabled";
} // namespace FakeHookAbi
