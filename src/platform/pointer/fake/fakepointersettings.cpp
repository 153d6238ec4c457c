#include "platform/pointer/fake/fakepointersettings.h"

QString FakePointerSettings::name() const
{
    return QStringLiteral("recording");
}

bool FakePointerSettings::setMouseAcceleration(int threshold1, int threshold2, int acceleration)
{
    return record(Setting::Acceleration, threshold1, threshold2, acceleration);
}

bool FakePointerSettings::setMouseSpeed(int speed)
{
    return record(Setting::Speed, speed);
}

bool FakePointerSettings::setWheelScrollLines(int lines)
{
    return record(Setting::WheelScrollLines, lines);
}

bool FakePointerSettings::setDoubleClickTime(int ms)
{
    return record(Setting::DoubleClickTime, ms);
}

std::vector<FakePointerSettings::Call> FakePointerSettings::calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

void FakePointerSettings::clear()
{
    const std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void FakePointerSettings::failSetting(Setting setting)
{
    const std::lock_guard lock(m_mutex);
    m_failing.insert(setting);
}

bool FakePointerSettings::record(Setting setting, int a, int b, int c)
{
    const std::lock_guard lock(m_mutex);
    m_calls.push_back({setting, {a, b, c}});
    return m_failing.count(setting) == 0;
}
