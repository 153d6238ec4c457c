#include "platform/pointer/nativepointersettings.h"

#include "platform/pointer/pointermapping.h"

NativePointerSettings::NativePointerSettings(PointerPreviousValues previous)
    : m_previous(std::move(previous))
{
}

bool NativePointerSettings::setMouseAcceleration(int threshold1, int threshold2, int acceleration)
{
    const std::optional<int> level =
        pointermapping::levelOfAcceleration(threshold1, threshold2, acceleration);
    return level && setAccelerationLevel(*level);
}

bool NativePointerSettings::change(const QString &key, const QString &value)
{
    std::lock_guard lock(m_mutex);
    if (!m_previous.contains(name(), key)) {
        const std::optional<QString> before = readNative(key);
        if (!before)
            return false;
        if (*before == value)
            return true;
        if (!m_previous.remember(name(), key, *before))
            return false;
    }
    return writeNative(key, value);
}

QList<std::pair<QString, QString>> NativePointerSettings::currentValues()
{
    std::lock_guard lock(m_mutex);
    QList<std::pair<QString, QString>> values;
    for (const QString &key : nativeKeys())
        values.append({key, readNative(key).value_or(QStringLiteral("?"))});
    return values;
}

bool NativePointerSettings::restorePrevious(int *restored)
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    bool ok = true;
    const QMap<QString, QString> recorded = m_previous.recorded(name());
    for (auto it = recorded.cbegin(); it != recorded.cend(); ++it) {
        // A value that could not be put back stays recorded for another try.
        if (writeNative(it.key(), it.value()) && m_previous.forget(name(), it.key()))
            ++count;
        else
            ok = false;
    }
    if (restored)
        *restored = count;
    return ok;
}
