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

QString skin(const QString &objectName, const QString &extra)
{
    static const QString Rules = QStringLiteral(R"(
#@ {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1b1b1f, stop:1 #0b0b0d);
    border: 1px solid #7a0e1c;
}
#@ QLabel { color: #e6e6ea; background: transparent; }
#@ QLabel#LabelTitle {
    color: #ffffff;
    border-bottom: 2px solid qlineargradient(x1:0, y1:0, x2:1, y2:0,
        stop:0 transparent, stop:0.5 #d41a30, stop:1 transparent);
    padding-bottom: 6px;
}
#@ QPushButton {
    color: #f0f0f2;
    min-width: 108px;
    min-height: 34px;
    border: 1px solid #5a0c16;
    border-radius: 3px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2a2a30, stop:1 #141417);
}
#@ QPushButton:hover, #@ QPushButton:focus {
    border-color: #d41a30;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #d41a30, stop:1 #6e0814);
}
)");
    return QString(Rules).replace(u'@', objectName) + QString(extra).replace(u'@', objectName);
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
