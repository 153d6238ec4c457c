#include "recordingpointersettings.h"

QString RecordingPointerSettings::name() const
{
    return QStringLiteral("recording");
}

bool RecordingPointerSettings::setMouseAcceleration(int threshold1, int threshold2,
                                                    int acceleration)
{
    return record(Setting::Acceleration, threshold1, threshold2, acceleration);
}

bool RecordingPointerSettings::setMouseSpeed(int speed)
{
    return record(Setting::Speed, speed);
}

bool RecordingPointerSettings::setWheelScrollLines(int lines)
{
    return record(Setting::WheelScrollLines, lines);
}

bool RecordingPointerSettings::setDoubleClickTime(int ms)
{
    return record(Setting::DoubleClickTime, ms);
}

std::vector<RecordingPointerSettings::Call> RecordingPointerSettings::calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

void RecordingPointerSettings::clear()
{
    const std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void RecordingPointerSettings::failSetting(Setting setting)
{
    const std::lock_guard lock(m_mutex);
    m_failing.insert(setting);
}

bool RecordingPointerSettings::record(Setting setting, int a, int b, int c)
{
    const std::lock_guard lock(m_mutex);
    m_calls.push_back({setting, {a, b, c}});
    return m_failing.count(setting) == 0;
}
