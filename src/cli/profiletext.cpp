#include "cli/profiletext.h"

#include "shared/macros/uimacroclass.h"
#include "shared/profiles/profilemanager.h"
#include "shared/records/catalogue.h"
#include "shared/records/keycode.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTextStream>

namespace ProfileText
{

namespace
{

QString tr(const char *text, int n = -1)
{
    return QCoreApplication::translate("qxctl", text, nullptr, n);
}

// Key descriptions and captions are shown translated; the source texts are
// the table's own.
QString keyText(unsigned vk, int extended)
{
    return tr(VKCodeToKeyDescription(vk, extended).c_str());
}

QString hexColor(const TLEDCONFIG &led)
{
    return QStringLiteral("%1%2%3")
        .arg(led.R, 2, 16, QLatin1Char('0'))
        .arg(led.G, 2, 16, QLatin1Char('0'))
        .arg(led.B, 2, 16, QLatin1Char('0'))
        .toUpper();
}

const char *const LevelNames[] = {
    QT_TRANSLATE_NOOP("qxctl", "off"), QT_TRANSLATE_NOOP("qxctl", "low"),
    QT_TRANSLATE_NOOP("qxctl", "middle"), QT_TRANSLATE_NOOP("qxctl", "high")};

QString levelName(int level)
{
    if (level >= 0 && level <= 3)
        return tr(LevelNames[level]);
    return QString::number(level);
}

int usedMacroCount(const TMouseProfileInfo &profile)
{
    return std::min<int>(profile.MacroKeyInfoList.nMacroInfoCount, MacroListSlots);
}

} // namespace

QString comboText(const TCOMBOKEYINFO &combo)
{
    QString text =
        QString::fromStdString(ModifierToText(static_cast<std::uint8_t>(combo.nModifier)));
    text += keyText(combo.nKeyValue1, combo.nKey1Extended);
    if (combo.nKeyValue2 != 0)
        text += QLatin1Char('+') + keyText(combo.nKeyValue2, combo.nKey2Extended);
    return text;
}

QString buttonFunction(const TMouseProfileInfo &profile, int pos)
{
    const TBTNFUNCINFO &entry = profile.ConfigInfo.ButtonFuncInfo[pos];
    const Integer command = entry.MenuCommand;
    if (command >= FirstMacroItemCommand && entry.FunctionType == FunctionTypeMacro)
        return tr("Macro") + QStringLiteral(": ") + TuiMacroClass::MacroName(entry.MacroKeyInfo);
    if (command == SingleKeyCommand)
        return tr("Single Key") + QStringLiteral(": ") +
               keyText(entry.SingleKeyInfo.nKeyValue1, entry.SingleKeyInfo.nKey1Extended);
    if (command == ComboKeyCommand)
        return tr("Combo Key") + QStringLiteral(": ") + comboText(entry.ComboKeyInfo);
    if (const char *caption = menuItemCaption(command))
        return tr(caption);
    if (const char *caption = catalogueCaption(entry.FunctionIndex))
        return tr(caption);
    return tr("(not set)");
}

QJsonObject toJson(const TDM &dm)
{
    const TMouseProfileInfo &p = dm.FCurrentProfileInfo;
    const TMOUSECONFIGINFO &c = p.ConfigInfo;
    QJsonObject root;
    root[QStringLiteral("memoryLocation")] = dm.FProfileGroupIndex;
    root[QStringLiteral("storedProfile")] = dm.FProfileIndex;

    QJsonArray buttons;
    for (int pos = 0; pos < 9; ++pos) {
        const TBTNFUNCINFO &e = c.ButtonFuncInfo[pos];
        QJsonObject b;
        b[QStringLiteral("position")] = pos;
        b[QStringLiteral("function")] = buttonFunction(p, pos);
        b[QStringLiteral("menuCommand")] = e.MenuCommand;
        b[QStringLiteral("functionIndex")] = e.FunctionIndex;
        b[QStringLiteral("deviceFunction")] = e.DeviceFunction;
        buttons.append(b);
    }
    root[QStringLiteral("buttons")] = buttons;

    QJsonArray dpi;
    for (int k = 0; k < 4; ++k) {
        QJsonObject level;
        level[QStringLiteral("level")] = k + 1;
        level[QStringLiteral("x")] = c.CPIState[k].CPIX;
        level[QStringLiteral("y")] = c.CPIState[k].CPIY;
        level[QStringLiteral("enabled")] = c.CPIState[k].Enabled == 1;
        level[QStringLiteral("linkXY")] = c.UseDiffentXY[k] == 1;
        dpi.append(level);
    }
    root[QStringLiteral("dpiLevels")] = dpi;
    root[QStringLiteral("currentDpiLevel")] = c.CurrentCPIIndex + 1;
    root[QStringLiteral("pollingRate")] = c.ReportRate;
    root[QStringLiteral("pointerSpeed")] = c.PointerSpeed;
    root[QStringLiteral("acceleration")] = c.PointerAcceleration;
    root[QStringLiteral("scrollLines")] = c.VWheelSpeed;
    root[QStringLiteral("doubleClickTime")] = c.DoubleClickSpeed;

    QJsonObject led;
    led[QStringLiteral("color")] = hexColor(c.LEDConfig);
    led[QStringLiteral("brightness")] = c.LEDConfig.BRIGHT_LEVEL;
    led[QStringLiteral("breathing")] = c.LEDConfig.BREATH_SPEED;
    root[QStringLiteral("led")] = led;

    QJsonArray macros;
    for (int k = 0; k < usedMacroCount(p); ++k) {
        const TMACROKEYINFO &m = p.MacroKeyInfoList.MacroInfos[k];
        QJsonObject macro;
        macro[QStringLiteral("index")] = k;
        macro[QStringLiteral("menuCommand")] = FirstMacroItemCommand + k;
        macro[QStringLiteral("name")] = TuiMacroClass::MacroName(m);
        macro[QStringLiteral("actions")] = m.MacroListCount;
        macro[QStringLiteral("repeat")] = m.nLoopCount;
        macro[QStringLiteral("errors")] = m.HaveErrors ? m.ErrorCount : 0;
        macros.append(macro);
    }
    root[QStringLiteral("macros")] = macros;
    return root;
}

QString toText(const TDM &dm)
{
    const TMouseProfileInfo &p = dm.FCurrentProfileInfo;
    const TMOUSECONFIGINFO &c = p.ConfigInfo;
    QString out;
    QTextStream s(&out);
    s << tr("Memory location: %1 (profile %2)")
             .arg(dm.FProfileGroupIndex + 1)
             .arg(dm.FProfileIndex + 1)
      << '\n';
    s << tr("Buttons:") << '\n';
    for (int pos = 0; pos < 9; ++pos)
        s << QStringLiteral("  %1  %2\n").arg(pos).arg(buttonFunction(p, pos));
    s << tr("DPI levels (current: %1):").arg(c.CurrentCPIIndex + 1) << '\n';
    for (int k = 0; k < 4; ++k) {
        const TCPISTATE &st = c.CPIState[k];
        s << QStringLiteral("  DPI%1  X %2  Y %3  %4%5\n")
                 .arg(k + 1)
                 .arg(st.CPIX)
                 .arg(st.CPIY)
                 .arg(st.Enabled == 1 ? tr("on") : tr("off"))
                 .arg(c.UseDiffentXY[k] == 1 ? QStringLiteral(", ") + tr("Link XY") : QString());
    }
    s << tr("Polling rate: %1 Hz").arg(c.ReportRate) << '\n';
    s << tr("Pointer speed: %1").arg(c.PointerSpeed) << '\n';
    s << tr("Acceleration: %1").arg(c.PointerAcceleration) << '\n';
    s << tr("Scroll lines: %1").arg(c.VWheelSpeed) << '\n';
    s << tr("Double-click time: %1 ms").arg(c.DoubleClickSpeed) << '\n';
    s << tr("LED: colour %1, brightness %2, breathing %3")
             .arg(hexColor(c.LEDConfig), levelName(c.LEDConfig.BRIGHT_LEVEL),
                  levelName(c.LEDConfig.BREATH_SPEED))
      << '\n';
    s << tr("Macros:") << '\n';
    if (usedMacroCount(p) == 0)
        s << QStringLiteral("  ") << tr("(none)") << '\n';
    for (int k = 0; k < usedMacroCount(p); ++k) {
        const TMACROKEYINFO &m = p.MacroKeyInfoList.MacroInfos[k];
        s << QStringLiteral("  %1  %2  ")
                 .arg(FirstMacroItemCommand + k)
                 .arg(TuiMacroClass::MacroName(m))
          << tr("%n action(s)", m.MacroListCount);
        if (m.nLoopCount > 0)
            s << QStringLiteral(", ") << tr("repeat %1").arg(m.nLoopCount);
        if (m.HaveErrors)
            s << QStringLiteral(", ") << tr("%n error(s)", m.ErrorCount);
        s << '\n';
    }
    return out;
}

} // namespace ProfileText
