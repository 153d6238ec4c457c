#include "recordinginjector.h"

#include <QCoreApplication>

RecordingInjector::Action RecordingInjector::keyDownAction(int virtualKey, bool extended)
{
    return {Kind::KeyDown, virtualKey, extended};
}

RecordingInjector::Action RecordingInjector::keyUpAction(int virtualKey, bool extended)
{
    return {Kind::KeyUp, virtualKey, extended};
}

RecordingInjector::Action RecordingInjector::buttonAction(int button, bool down)
{
    return {Kind::MouseButton, button, down};
}

RecordingInjector::Action RecordingInjector::wheelAction(int delta)
{
    return {Kind::Wheel, delta, false};
}

QString RecordingInjector::name() const
{
    return QStringLiteral("recording");
}

bool RecordingInjector::isAvailable()
{
    std::lock_guard lock(m_mutex);
    return m_available;
}

QString RecordingInjector::unavailableReason()
{
    std::lock_guard lock(m_mutex);
    return m_available
               ? QString()
               : QCoreApplication::translate("InputInjector", "Synthesised input is switched off");
}

bool RecordingInjector::keyDown(int virtualKey, bool extended)
{
    return record(keyDownAction(virtualKey, extended));
}

bool RecordingInjector::keyUp(int virtualKey, bool extended)
{
    return record(keyUpAction(virtualKey, extended));
}

bool RecordingInjector::mouseButton(int button, bool down)
{
    return record(buttonAction(button, down));
}

bool RecordingInjector::wheel(int delta)
{
    return record(wheelAction(delta));
}

std::vector<RecordingInjector::Call> RecordingInjector::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<RecordingInjector::Action> RecordingInjector::actions() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Action> result;
    result.reserve(m_calls.size());
    for (const Call &call : m_calls)
        result.push_back(call.action);
    return result;
}

void RecordingInjector::clear()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void RecordingInjector::setAvailable(bool available)
{
    std::lock_guard lock(m_mutex);
    m_available = available;
}

void RecordingInjector::setHook(std::function<void(const Call &)> hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

bool RecordingInjector::record(Action action)
{
    Call call{action, std::chrono::steady_clock::now()};
    std::function<void(const Call &)> hook;
    bool available = false;
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(call);
        hook = m_hook;
        available = m_available;
    }
    if (hook)
        hook(call);
    return available;
}
