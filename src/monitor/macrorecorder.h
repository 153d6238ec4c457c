// Recording a macro from the user's mouse actions, as the "Macro Record"
// button does: buttons and wheel steps with the pauses between them, at most
// 127 actions. ProfileSession::storeRecordedMacro stores the finished macro.
#pragma once

#include "shared/records/records.h"

#include <QString>
#include <QStringList>

class MacroRecorder
{
public:
    static constexpr int MaxRecordedActions = 127;
    static constexpr int MaxPauseMs = 8000;

    // Clears the macro: no actions, delays between actions on.
    void start();
    // One event of the hook's mouse-macro mode: MacroType 1 a button or wheel
    // step (button 1..5, 6 wheel down, 7 wheel up; state 1 pressed, 0
    // released), MacroType 0 the milliseconds since the previous mouse event
    // in text. Returns the overlay lines the event added, untranslated parts
    // already translated.
    QStringList onHookEvent(int macroType, int button, int state, const QString &macroKeyString);

    const TMACROKEYINFO &macro() const { return m_macro; }
    int accumulatedPause() const { return m_pause; }

private:
    QStringList append(const TMACROKEY &action, const QString &line);

    TMACROKEYINFO m_macro = zeroedRecord<TMACROKEYINFO>();
    bool m_firstButtonSeen = false;
    int m_pause = 0;
};
