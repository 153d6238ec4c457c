#include "ui/fontmap.h"

#include <QHash>

namespace FontMap
{

QStringList installedFamilies(const QString &windowsFamily)
{
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")}},
        {QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")}},
        {QStringLiteral("Arial"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")}},
        {QStringLiteral("Segoe UI"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")}},
        // 黑体 (SimHei): a plain sans serif for Simplified Chinese.
        {QStringLiteral("黑体"),
         {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK TC"),
          QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("SimHei"),
         {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")}},
        // 楷体_GB2312 is a brush style; Noto has none, so the serif CJK face
        // is the nearest, then the sans.
        {QStringLiteral("楷体_GB2312"),
         {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("微軟正黑體"),
         {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("DejaVu Sans")}},
    };
    const auto it = table.constFind(windowsFamily);
    return it == table.constEnd() ? QStringList{windowsFamily} : *it;
}

QString menuFontAfterLanguageBox(const QString &languageCode, const QString &current)
{
    if (languageCode == QLatin1String("0409"))
        return QStringLiteral("Verdana");
    if (languageCode == QLatin1String("0804") || languageCode == QLatin1String("0404"))
        return QStringLiteral("黑体");
    return current;
}

QString menuFontOnLanguageChanged(const QString &languageCode, const QString &current)
{
    if (languageCode == QLatin1String("0804"))
        return QStringLiteral("黑体");
    if (languageCode == QLatin1String("0409"))
        return QStringLiteral("Tahoma");
    return current;
}

} // namespace FontMap

namespace FontMap
{

QStringList windowFamilies(const QString &languageCode)
{
    if (languageCode == QLatin1String("0804"))
        return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")};
    if (languageCode == QLatin1String("0404"))
        return {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("DejaVu Sans")};
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")};
}

} // namespace FontMap
