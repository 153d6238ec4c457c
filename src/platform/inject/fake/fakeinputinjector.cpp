#include "platform/inject/fake/fakeinputinjector.h"

#include <QCoreApplication>

FakeInputInjector::Action FakeInputInjector::keyDownAction(int virtualKey, bool extended)
{
    return {Kind::KeyDown, virtualKey, extended};
}

FakeInputInjector::Action FakeInputInjector::keyUpAction(int virtualKey, bool extended)
{
    return {Kind::KeyUp, virtualKey, extended};
}

FakeInputInjector::Action FakeInputInjector::buttonAction(int button, bool down)
{
    return {Kind::MouseButton, button, down};
}

FakeInputInjector::Action FakeInputInjector::wheelAction(int delta)
{
    return {Kind::Wheel, delta, false};
}

QString FakeInputInjector::name() const
{
    return QStringLiteral("recording");
}

bool FakeInputInjector::isAvailable()
{
    std::lock_guard lock(m_mutex);
    return m_available;
}

QString FakeInputInjector::unavailableReason()
{
    std::lock_guard lock(m_mutex);
    return m_available
               ? QString()
               : QCoreApplication::translate("InputInjector", "Synthesised input is switched off");
}

bool FakeInputInjector::keyDown(int virtualKey, bool extended)
{
    return record(keyDownAction(virtualKey, extended));
}

bool FakeInputInjector::keyUp(int virtualKey, bool extended)
{
    return record(keyUpAction(virtualKey, extended));
}

bool FakeInputInjector::mouseButton(int button, bool down)
{
    return record(buttonAction(button, down));
}

bool FakeInputInjector::wheel(int delta)
{
    return record(wheelAction(delta));
}

std::vector<FakeInputInjector::Call> FakeInputInjector::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<FakeInputInjector::Action> FakeInputInjector::actions() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Action> result;
    result.reserve(m_calls.size());
    for (const Call &call : m_calls)
        result.push_back(call.action);
    return result;
}

void FakeInputInjector::clear()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void FakeInputInjector::setAvailable(bool available)
{
    std::lock_guard lock(m_mutex);
    m_available = available;
}

void FakeInputInjector::setHook(std::function<void(const Call &)> hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

bool FakeInputInjector::record(Action action)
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
