#include "config/models/buttonmodels.h"

#include "shared/records/catalogue.h"
#include "shared/records/keycode.h"

#include <QCoreApplication>

#include <algorithm>

namespace ButtonModels
{

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("TQXCfgMain", text);
}

QString macroName(const TMACROKEYINFO &macro)
{
    return QString::fromStdU16String(readWide(macro.szMacroName));
}

QString macroNumber(const TMACROKEYINFO &macro)
{
    return tr("Macro") + QStringLiteral(" #") + QString::number(macro.nMacroIndex + 1);
}

} // namespace

int DefaultMenuId(int row)
{
    if (row < 0 || row >= FunctionCatalogueCount)
        return -1;
    return FunctionCatalogue[static_cast<std::size_t>(row)].MenuCommand;
}

int shownMenuId(const TBTNFUNCINFO &entry)
{
    return entry.MenuCommand != 0 ? entry.MenuCommand : DefaultMenuId(entry.FunctionIndex);
}

QString menuItemText(int id)
{
    const char *caption = id > 0 ? menuItemCaption(id) : nullptr;
    return caption ? tr(caption) : QString();
}

QString keyText(quint16 vkCode, quint16 extended)
{
    if (vkCode == 0)
        return QString();
    const std::string description = VKCodeToKeyDescription(vkCode, extended);
    return description.empty() ? QString() : tr(description.c_str());
}

namespace
{

// The first key and, when the second key has a description, "+" and it.
QString comboKeys(const TCOMBOKEYINFO &combo)
{
    QString text = keyText(combo.nKeyValue1, combo.nKey1Extended);
    const QString second = keyText(combo.nKeyValue2, combo.nKey2Extended);
    if (!second.isEmpty())
        text += QLatin1Char('+') + second;
    return text;
}

} // namespace

QString comboText(const TCOMBOKEYINFO &combo)
{
    return QString::fromStdString(ModifierToText(static_cast<std::uint8_t>(combo.nModifier))) +
           comboKeys(combo);
}

QString capturedComboText(const TCOMBOKEYINFO &combo)
{
    struct Modifier {
        Word bit;
        const char *text;
    };
    constexpr Modifier order[] = {{2, "Ctrl+"}, {1, "Alt+"}, {8, "Win+"}, {4, "Shift+"}};
    QString text;
    for (const Modifier &m : order)
        if (combo.nModifier & m.bit)
            text += QLatin1String(m.text);
    return text + comboKeys(combo);
}

QString shortCaption(const QString &text)
{
    return text.size() > CaptionLimit ? text.left(9) + QStringLiteral("...") : text;
}

QString buttonCaption(const TBTNFUNCINFO &entry, int id)
{
    QString text = menuItemText(id);
    const int device = entry.FunctionIndex < FunctionCatalogueCount
                           ? FunctionCatalogue[entry.FunctionIndex].DeviceFunction
                           : -1;
    if (id == SingleKeyCommand && device == DeviceSingleKey) {
        const QString key =
            keyText(entry.SingleKeyInfo.nKeyValue1, entry.SingleKeyInfo.nKey1Extended);
        if (!key.isEmpty())
            text = key;
    } else if (id == ComboKeyCommand && device == DeviceKeyCombination) {
        const QString combo = comboText(entry.ComboKeyInfo);
        if (!combo.isEmpty())
            text = shortCaption(combo);
    } else if (id / 100 == MacroMenuCommand) {
        text = macroNumber(entry.MacroKeyInfo);
    }
    return text.isEmpty() ? tr("Default") : text;
}

QString buttonHint(const TBTNFUNCINFO &entry)
{
    switch (entry.DeviceFunction) {
    case DeviceSingleKey:
        return keyText(entry.SingleKeyInfo.nKeyValue1, entry.SingleKeyInfo.nKey1Extended);
    case DeviceKeyCombination:
        return comboText(entry.ComboKeyInfo);
    case DeviceMacro:
        return macroNumber(entry.MacroKeyInfo) + QStringLiteral(" <") +
               macroName(entry.MacroKeyInfo) + QStringLiteral(" >");
    default:
        return QString();
    }
}

QStringList macroMenuCaptions(const TMACROKEYINFOLIST &list)
{
    QStringList captions{tr("Macro Manager")};
    const int count = std::clamp<int>(list.nMacroInfoCount, 0, MacroListSlots);
    for (int i = 0; i < count; ++i) {
        const TMACROKEYINFO &macro = list.MacroInfos[i];
        captions << macroNumber(macro) + QStringLiteral(" <") + macroName(macro) + QLatin1Char('>');
    }
    return captions;
}

} // namespace ButtonModels
