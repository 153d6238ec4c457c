#include "monitor/macrorecorder.h"

#include <QCoreApplication>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("TFrmRecord", text);
}

TMACROKEY action(Word type, Word state, Byte first, Byte second)
{
    TMACROKEY key{};
    key.nKeyType = type;
    key.nKeyState = state;
    key.VALUE1 = first;
    key.VALUE2 = second;
    return key;
}

} // namespace

void MacroRecorder::start()
{
    m_macro = zeroedRecord<TMACROKEYINFO>();
    m_macro.MacroListCount = 0;
    m_macro.nAutoAddDelay = 1;
    m_firstButtonSeen = false;
    m_pause = 0;
}

QStringList MacroRecorder::append(const TMACROKEY &key, const QString &line)
{
    // The entry at position 127 is written but not kept.
    m_macro.MacroList[m_macro.MacroListCount] = key;
    if (m_macro.MacroListCount < MaxRecordedActions)
        ++m_macro.MacroListCount;
    return {line};
}

QStringList MacroRecorder::onHookEvent(int macroType, int button, int state,
                                       const QString &macroKeyString)
{
    if (m_macro.MacroListCount >= MaxRecordedActions)
        return {};
    QStringList lines;
    if (macroType == 1) {
        if (button >= 1 && button <= 7)
            m_firstButtonSeen = true;
        if (m_pause > 0 && m_macro.MacroListCount > 0)
            lines += append(action(6, 0, static_cast<Byte>(m_pause & 0xFF),
                                   static_cast<Byte>((m_pause >> 8) & 0xFF)),
                            QString::number(m_pause) + tr("ms"));
        m_pause = 0;
        if (m_macro.MacroListCount >= MaxRecordedActions)
            return lines;
        static const char *const ButtonTexts[] = {
            QT_TRANSLATE_NOOP("TFrmRecord", "Mouse Click"),
            QT_TRANSLATE_NOOP("TFrmRecord", "Mouse Right Click"),
            QT_TRANSLATE_NOOP("TFrmRecord", "Mouse Middle Click"),
            QT_TRANSLATE_NOOP("TFrmRecord", "Backward(Mouse)"),
            QT_TRANSLATE_NOOP("TFrmRecord", "Forward(Mouse)"),
        };
        if (button >= 1 && button <= 5) {
            const Byte value = static_cast<Byte>(1 << (button - 1));
            const Word pressed = state == 1 ? 1 : 0;
            lines += append(action(1, pressed, value, static_cast<Byte>(button)),
                            tr(ButtonTexts[button - 1]) + tr(pressed ? "Down" : "Up"));
        } else if (button == 6) {
            lines += append(action(3, 0, 1, 6), tr("Wheel Down(Mouse)"));
        } else if (button == 7) {
            lines += append(action(3, 0, 255, 7), tr("Wheel up(Mouse)"));
        }
        return lines;
    }
    if (macroType == 0 && m_firstButtonSeen && m_macro.MacroListCount > 0) {
        const Word last = m_macro.MacroList[m_macro.MacroListCount - 1].nKeyType;
        if (last == 1 || last == 3) {
            bool ok = false;
            const int ms = macroKeyString.toInt(&ok);
            m_pause += ok ? ms : 0;
            if (m_pause > MaxPauseMs)
                m_pause = 0;
        }
    }
    return lines;
}
