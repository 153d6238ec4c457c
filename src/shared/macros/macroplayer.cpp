#include "shared/macros/macroplayer.h"

#include "platform/inject/inputinjector.h"
#include "shared/macros/uimacroclass.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace
{

using Clock = std::chrono::steady_clock;

// The mouse's back and forward buttons are played as the browser keys.
constexpr int BrowserBackKey = 166;
constexpr int BrowserForwardKey = 167;

// The recorder stores a step toward the user (negative delta) as 6 and one
// away from the user as 7, so 6 plays back as a notch down.
constexpr int WheelDownIndex = 6;
constexpr int WheelUpIndex = 7;

struct MacroPlayerStep {
    enum Kind { Key, Button, Wheel } kind;
    int code;      // virtual key, button or wheel delta
    bool extended; // keys only
    bool down;     // keys and buttons
};

// What one action does, or nothing for actions that are skipped.
std::optional<MacroPlayerStep> decode(const TMACROKEY &action)
{
    // Only 1 and 0 are press and release; anything else is not trusted to
    // mean either.
    const bool knownState = action.nKeyState == 0 || action.nKeyState == 1;
    const bool down = action.nKeyState == 1;
    switch (action.nKeyType) {
    case MacroKeyKeyboard:
        // The stored extended flag is not passed on: a key is played by its
        // virtual key alone (no scan code, no flags), as these macros have
        // always played. It only costs the right Ctrl/Alt and keypad Enter.
        if (!knownState)
            return std::nullopt;
        return MacroPlayerStep{MacroPlayerStep::Key, action.nKeyValue, false, down};
    case MacroKeyMouseButton:
        if (!knownState)
            return std::nullopt;
        switch (action.MouseKey_Index) {
        case 1:
            return MacroPlayerStep{MacroPlayerStep::Button, InjectLeftButton, false, down};
        case 2:
            return MacroPlayerStep{MacroPlayerStep::Button, InjectRightButton, false, down};
        case 3:
            return MacroPlayerStep{MacroPlayerStep::Button, InjectMiddleButton, false, down};
        case 4:
            return MacroPlayerStep{MacroPlayerStep::Key, BrowserBackKey, true, down};
        case 5:
            return MacroPlayerStep{MacroPlayerStep::Key, BrowserForwardKey, true, down};
        default:
            return std::nullopt;
        }
    case MacroKeyWheel:
        if (action.WHEEL_Index == WheelDownIndex)
            return MacroPlayerStep{MacroPlayerStep::Wheel, -InjectWheelNotch, false, false};
        if (action.WHEEL_Index == WheelUpIndex)
            return MacroPlayerStep{MacroPlayerStep::Wheel, InjectWheelNotch, false, false};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

MacroPlayer::MacroPlayer(std::shared_ptr<InputInjector> injector, QObject *parent)
    : QObject(parent), m_injector(std::move(injector))
{
    m_worker = std::thread([this] { run(); });
}

MacroPlayer::~MacroPlayer()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_worker.join();
}

void MacroPlayer::play(const TMACROKEYINFO &macro)
{
    if (macro.MacroListCount <= 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(Job{m_nextId++, macro});
    }
    m_wake.notify_all();
}

void MacroPlayer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopBefore = m_nextId;
        m_queue.clear();
    }
    m_wake.notify_all();
}

bool MacroPlayer::isBusy() const
{
    std::lock_guard lock(m_mutex);
    return m_playing || !m_queue.empty();
}

bool MacroPlayer::cancelled(std::uint64_t id) const
{
    return m_quit || id < m_stopBefore;
}

void MacroPlayer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_quit)
            return;
        const Job job = m_queue.front();
        m_queue.pop_front();
        m_playing = true;
        lock.unlock();

        emit started();
        const bool completed = playMacro(job);

        lock.lock();
        m_playing = false;
        const bool quitting = m_quit;
        lock.unlock();
        // A playback cut short by destruction reports to no one.
        if (!quitting)
            emit finished(completed);
        lock.lock();
    }
}

bool MacroPlayer::playMacro(const Job &job)
{
    const TMACROKEYINFO &macro = job.macro;
    const int count = std::clamp<int>(macro.MacroListCount, 0, MaxMacroActions);

    // A pause runs from the end of the action before it to the start of the
    // action after it, so every gap is at least the recorded delay. Pauses in
    // a row add up to one deadline and the wait is for a deadline on the
    // steady clock, so neither wake-ups nor a stop request lengthen it.
    Clock::time_point due = Clock::now();
    const auto waitForDue = [&] {
        std::unique_lock lock(m_mutex);
        // True when the playback was stopped instead.
        return m_wake.wait_until(lock, due, [&] { return cancelled(job.id); });
    };

    std::vector<Held> held;
    bool stopped = false;
    for (int i = 0; i < count && !stopped; ++i) {
        const TMACROKEY &action = macro.MacroList[i];
        if (action.nKeyType == MacroKeyDelay) {
            due += std::chrono::milliseconds(action.DELAY_L + 256 * action.DELAY_H);
            continue;
        }
        const std::optional<MacroPlayerStep> step = decode(action);
        if (!step)
            continue;
        if (waitForDue()) {
            stopped = true;
            break;
        }
        switch (step->kind) {
        case MacroPlayerStep::Key:
            press(held, Held{true, step->code, step->extended}, step->down);
            break;
        case MacroPlayerStep::Button:
            press(held, Held{false, step->code, false}, step->down);
            break;
        case MacroPlayerStep::Wheel:
            m_injector->wheel(step->code);
            break;
        }
        due = Clock::now();
    }
    // A pause at the end still separates this playback from the next one.
    if (!stopped && waitForDue())
        stopped = true;
    // Nothing the macro pressed stays pressed after it, whether it was cut
    // short or simply ended without the release.
    releaseAll(held);
    return !stopped;
}

void MacroPlayer::press(std::vector<Held> &held, const Held &input, bool down)
{
    const auto same = [&](const Held &h) {
        return h.isKey == input.isKey && h.code == input.code;
    };
    if (down) {
        const bool sent = input.isKey ? m_injector->keyDown(input.code, input.extended)
                                      : m_injector->mouseButton(input.code, true);
        if (sent && std::none_of(held.begin(), held.end(), same))
            held.push_back(input);
        return;
    }
    if (input.isKey)
        m_injector->keyUp(input.code, input.extended);
    else
        m_injector->mouseButton(input.code, false);
    held.erase(std::remove_if(held.begin(), held.end(), same), held.end());
}

void MacroPlayer::releaseAll(std::vector<Held> &held)
{
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        if (it->isKey)
            m_injector->keyUp(it->code, it->extended);
        else
            m_injector->mouseButton(it->code, false);
    }
    held.clear();
}
