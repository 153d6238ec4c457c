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

void FakePointerSettings::failSetting(Setting setting, bool named)
{
    const std::lock_guard lock(m_mutex);
    m_failing.insert(setting);
    if (named)
        m_named.insert(setting);
}

bool FakePointerSettings::record(Setting setting, int a, int b, int c)
{
    const std::lock_guard lock(m_mutex);
    m_calls.push_back({setting, {a, b, c}});
    return m_failing.count(setting) == 0;
}

QStringList FakePointerSettings::unsupported() const
{
    // A desktop that refuses a setting names it, as the real backends do.
    static const char *const Reasons[] = {"acceleration is refused", "speed is refused",
                                          "wheel-lines are refused", "double-click is refused"};
    const std::lock_guard lock(m_mutex);
    QStringList reasons;
    for (Setting setting : m_named)
        reasons << QString::fromLatin1(Reasons[int(setting)]);
    return reasons;
}

QList<std::pair<QString, QString>> FakePointerSettings::currentValues()
{
    static const char *const Names[] = {"acceleration", "speed", "wheel-lines", "double-click"};
    const std::lock_guard lock(m_mutex);
    QList<std::pair<QString, QString>> values;
    for (int s = 0; s < 4; ++s) {
        for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it) {
            if (static_cast<int>(it->setting) != s)
                continue;
            values.append({QString::fromLatin1(Names[s]), QString::number(it->values[0])});
            break;
        }
    }
    return values;
}

bool FakePointerSettings::restorePrevious(int *restored)
{
    const std::lock_guard lock(m_mutex);
    ++m_restoreCalls;
    if (restored)
        *restored = 0;
    return true;
}

int FakePointerSettings::restoreCalls() const
{
    const std::lock_guard lock(m_mutex);
    return m_restoreCalls;
}
