#include "ui/skin.h"

#include "ui/fontmap.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QStyle>
#include <QWidget>

namespace Skin
{

bool apply(QApplication &app)
{
    QFile file(QStringLiteral(":/images/skin.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    app.setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

void applyLanguageFont(QApplication &app, const QString &languageCode)
{
    QFont font = QApplication::font();
    font.setFamilies(FontMap::windowFamilies(languageCode));
    font.setPixelSize(12);
    app.setFont(font);
}

QString imagePath(const QString &name)
{
    return QStringLiteral(":/images/%1.svg").arg(name);
}

QIcon icon(const QString &name)
{
    return QIcon(imagePath(name));
}

void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace Skin
