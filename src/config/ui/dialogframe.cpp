#include "config/ui/dialogframe.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QWidget>
#include <QWindow>

namespace DialogFrame
{

void centreOnOwner(QWidget *dialog)
{
    QRect area;
    if (QWidget *owner = dialog->parentWidget())
        area = owner->window()->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        dialog->move(area.center() - dialog->rect().center());
}

void moveByBackground(QWidget *dialog, QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && dialog->windowHandle())
        dialog->windowHandle()->startSystemMove();
}

QPixmap warningPixmap(int size, qreal ratio)
{
    QSvgRenderer renderer(QStringLiteral(":/qxcfg/images/iconwarning.svg"));
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

bool systemWideCapture(bool hookLoaded)
{
    if (!hookLoaded)
        return false;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    return qEnvironmentVariable("XDG_SESSION_TYPE") != QLatin1String("wayland");
}

} // namespace DialogFrame
