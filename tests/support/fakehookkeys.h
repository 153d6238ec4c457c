// Keyboard events with exact time stamps handed to the fake hook library, as
// the desktop hands them to a registered low-level keyboard hook. The entry
// points are looked up in the hook library the process has loaded (through
// HookLibraryHandle or HookLibrary), so a test points
// HookLibrary::OverrideVariable at the fake library first.
#pragma once

#include "platform/hooklib/fake/fakehook.h"
#include "platform/hooklib/hooklibrary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qxtest
{

// One keyboard event of a table.
struct TimedKey {
    std::uint32_t vk;
    bool down;
    std::uint32_t time; // the event's own time stamp in ms
    bool extended = false;
    std::uint32_t scan = 0;
};

class FakeHookKeyboard
{
public:
    // Resolves the entry points; every one missing is a test failure (the
    // library is not loaded, or it is not the fake one).
    FakeHookKeyboard()
        : m_send(resolve<FakeHookSendKeyboardFunc>(FakeHookAbi::SendKeyboard)),
          m_setKeyState(resolve<FakeHookSetKeyStateFunc>(FakeHookAbi::SetKeyState)),
          m_reset(resolve<FakeHookResetFunc>(FakeHookAbi::Reset)),
          m_enabled(resolve<FakeHookEnabledFunc>(FakeHookAbi::KeyboardEnabled))
    {
    }

    bool isValid() const { return m_send && m_setKeyState && m_reset && m_enabled; }

    // The library's verdict on one event (FakeHookResult); code is the hook
    // code the desktop would pass (0: an event to act on).
    std::int32_t sendKey(const TimedKey &k, std::int32_t code = 0) const
    {
        if (!m_send)
            return FakeHookNoHook;
        KBDLLHOOKSTRUCT e{};
        e.vkCode = k.vk;
        e.scanCode = k.scan;
        e.flags = (k.extended ? LLKHF_EXTENDED : 0u) | (k.down ? 0u : LLKHF_UP);
        e.time = k.time;
        return m_send(code, k.down ? WM_KEYDOWN : WM_KEYUP, &e);
    }

    // The verdicts on each event, in order.
    std::vector<std::int32_t> sendKeys(const std::vector<TimedKey> &keys) const
    {
        std::vector<std::int32_t> verdicts;
        for (const TimedKey &k : keys)
            verdicts.push_back(sendKey(k));
        return verdicts;
    }

    // A key held (or not) before the test began.
    void setKeyState(std::uint32_t vk, bool down) const
    {
        if (m_setKeyState)
            m_setKeyState(vk, down ? 1 : 0);
    }
    // Forgets the key state and the call log; registrations stay.
    void reset() const
    {
        if (m_reset)
            m_reset();
    }
    // True while a keyboard hook is registered.
    bool keyboardHookEnabled() const { return m_enabled && m_enabled() == 1; }

private:
    template <typename F> static F resolve(const char *name)
    {
        auto f = reinterpret_cast<F>(HookLibrary::resolve(name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    FakeHookSendKeyboardFunc m_send;
    FakeHookSetKeyStateFunc m_setKeyState;
    FakeHookResetFunc m_reset;
    FakeHookEnabledFunc m_enabled;
};

} // namespace qxtest
