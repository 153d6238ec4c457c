#include "ui/skin.h"

#include "ui/fontmap.h"
#include "ui/skinpicture.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QResource>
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

QPixmap picture(const QString &name, QSize size, qreal dpr)
{
    const QResource drawn(QStringLiteral(":/images/prerendered/") +
                          SkinPicture::rawFileName(name, size, dpr));
    QImage image;
    if (drawn.isValid())
        image = SkinPicture::fromRaw(drawn.uncompressedData(), dpr);
    if (image.isNull())
        image = SkinPicture::render(imagePath(name), size, dpr);
    return QPixmap::fromImage(std::move(image));
}

const QPixmap &CachedPicture::at(QSize size, qreal dpr)
{
    if (m_pixels.isNull() || m_pixels.devicePixelRatio() != dpr ||
        m_pixels.deviceIndependentSize() != QSizeF(size))
        m_pixels = picture(m_name, size, dpr);
    return m_pixels;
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
