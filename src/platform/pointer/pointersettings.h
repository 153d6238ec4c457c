// The desktop's pointer settings: acceleration, pointer speed, wheel scroll
// lines and double-click time. Each call reports whether the desktop took
// the value. Implementations are called from worker threads (the pointer
// settings of an apply are given on one) and must be thread-safe.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class PointerSettingsAdapter
{
public:
    virtual ~PointerSettingsAdapter() = default;

    // Short name of the backend, for messages.
    virtual QString name() const = 0;

    // Two speed thresholds and the acceleration factor (0, 1 or 2; 0 = off).
    virtual bool setMouseAcceleration(int threshold1, int threshold2, int acceleration) = 0;
    // Pointer speed, 1 (slowest) to 20.
    virtual bool setMouseSpeed(int speed) = 0;
    // Lines scrolled per wheel notch.
    virtual bool setWheelScrollLines(int lines) = 0;
    // Longest time between the two clicks of a double click.
    virtual bool setDoubleClickTime(int ms) = 0;

    // Translated sentences naming what this desktop offers no setting for;
    // the setters of those report false. Shown to the user once.
    virtual QStringList unsupported() const = 0;
    // What the desktop holds now, as (setting, value) in the desktop's terms.
    virtual QList<std::pair<QString, QString>> currentValues() = 0;
    // Puts back the values the suite's first changes replaced and forgets
    // them; *restored (if given) counts them. False when one could not be
    // put back (it stays recorded).
    virtual bool restorePrevious(int *restored) = 0;
};
