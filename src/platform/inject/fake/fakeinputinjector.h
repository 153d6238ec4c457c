// An injector that sends nothing and remembers every call in order with the
// moment it arrived, for tests. Thread-safe.
#pragma once

#include "platform/inject/inputinjector.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

class FakeInputInjector : public InputInjector
{
public:
    enum class Kind { KeyDown, KeyUp, MouseButton, Wheel };

    // KeyDown/KeyUp: value = virtual key, flag = extended.
    // MouseButton: value = button, flag = down. Wheel: value = delta.
    struct Action {
        Kind kind;
        int value;
        bool flag;

        bool operator==(const Action &) const = default;
    };

    struct Call {
        Action action;
        std::chrono::steady_clock::time_point at;
    };

    static Action keyDownAction(int virtualKey, bool extended = false);
    static Action keyUpAction(int virtualKey, bool extended = false);
    static Action buttonAction(int button, bool down);
    static Action wheelAction(int delta);

    QString name() const override;
    bool isAvailable() override;
    QString unavailableReason() override;
    bool keyDown(int virtualKey, bool extended) override;
    bool keyUp(int virtualKey, bool extended) override;
    bool mouseButton(int button, bool down) override;
    bool wheel(int delta) override;

    std::vector<Call> calls() const;
    std::vector<Action> actions() const;
    void clear();
    // While unavailable, calls are still recorded but report failure.
    void setAvailable(bool available);
    // Runs after each call is recorded, on the calling thread and outside
    // the recorder's lock, so it may block (a gate holding the caller).
    void setHook(std::function<void(const Call &)> hook);

private:
    bool record(Action action);

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    bool m_available = true;
    std::function<void(const Call &)> m_hook;
};
