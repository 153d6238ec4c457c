// A pointer settings backend that changes nothing and remembers every call in
// order, for tests and dry runs. Calls may come from several threads.
#pragma once

#include "platform/pointer/pointersettings.h"

#include <mutex>
#include <set>
#include <vector>

class FakePointerSettings : public PointerSettingsAdapter
{
public:
    enum class Setting { Acceleration, Speed, WheelScrollLines, DoubleClickTime };

    struct Call {
        Setting setting;
        // Acceleration: threshold1, threshold2, acceleration; the others use
        // the first value only.
        int values[3];

        bool operator==(const Call &) const = default;
    };

    QString name() const override;
    bool setMouseAcceleration(int threshold1, int threshold2, int acceleration) override;
    bool setMouseSpeed(int speed) override;
    bool setWheelScrollLines(int lines) override;
    bool setDoubleClickTime(int ms) override;
    QStringList unsupported() const override;
    // The last value given for each setting, named like the enum.
    QList<std::pair<QString, QString>> currentValues() override;
    // Counts the calls; restores nothing.
    bool restorePrevious(int *restored) override;
    int restoreCalls() const;

    // Every call so far, in the order they arrived (failed ones included).
    std::vector<Call> calls() const;
    void clear();
    // Makes every later call of that setting report failure (it is still
    // recorded), as a desktop refusing a value would; `unsupported` names it
    // unless the refusal is a silent one.
    void failSetting(Setting setting, bool named = true);

private:
    bool record(Setting setting, int a, int b = 0, int c = 0);

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::set<Setting> m_failing;
    std::set<Setting> m_named;
    int m_restoreCalls = 0;
};
