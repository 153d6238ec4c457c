#include "ui/framelessdialog.h"

#include "ui/skin.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QWidget>
#include <QWindow>

FramelessDialog::FramelessDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_StyledBackground);
    setModal(true);
}

void FramelessDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        translateTexts();
    QDialog::changeEvent(event);
}

void FramelessDialog::mousePressEvent(QMouseEvent *event)
{
    // No title bar: the background is where the dialog is taken to move it.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QDialog::mousePressEvent(event);
}

void FramelessDialog::showEvent(QShowEvent *event)
{
    DialogFrame::centreOnOwner(this);
    QDialog::showEvent(event);
}

namespace DialogFrame
{

QHBoxLayout *okCancelRow(QWidget *ok, QWidget *cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addSpacing(24);
    row->addWidget(cancel);
    row->addStretch(1);
    return row;
}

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

QPixmap warningPixmap(int size, qreal ratio)
{
    QSvgRenderer renderer(Skin::imagePath(QStringLiteral("iconwarning")));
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
