// Base of the desktop backends: each names the settings it owns ("keys"),
// reads and writes them as text, and leaves recording the replaced values
// and restoring them to this class.
#pragma once

#include "platform/pointer/pointersettings.h"
#include "platform/pointer/previousvalues.h"

#include <mutex>
#include <optional>

class NativePointerSettings : public PointerSettingsAdapter
{
public:
    // Finds the level of the triple; a triple of no level sets nothing.
    bool setMouseAcceleration(int threshold1, int threshold2, int acceleration) final;
    QList<std::pair<QString, QString>> currentValues() override;
    bool restorePrevious(int *restored) override;

protected:
    explicit NativePointerSettings(PointerPreviousValues previous);

    // Acceleration level 0..3.
    virtual bool setAccelerationLevel(int level) = 0;
    virtual QStringList nativeKeys() const = 0;
    // nullopt when the value cannot be read; backends whose "not set" is a
    // state of its own give it as an empty text (and write "" to return to it).
    virtual std::optional<QString> readNative(const QString &key) = 0;
    virtual bool writeNative(const QString &key, const QString &value) = 0;

    // Writes the value, first recording what the key held if the suite has
    // not changed it before. A value that cannot be read or recorded is not
    // replaced: the user could not get it back.
    bool change(const QString &key, const QString &value);

    // Held by every public call: backends are used from worker threads.
    std::recursive_mutex m_mutex;

private:
    PointerPreviousValues m_previous;
};
