#include "monitor/frmrecord.h"

#include "ui/skin.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

TFrmRecord::TFrmRecord(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("FrmRecord"));
    setWindowTitle(QStringLiteral("FrmRecord"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(372, 100);

    m_dot = new QLabel(this);
    m_dot->setObjectName(QStringLiteral("RecordDot"));
    m_dot->setFixedSize(15, 15);
    m_title = new QLabel(tr("Recording..."), this);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSize(14);
    m_title->setFont(titleFont);
    m_title->setObjectName(QStringLiteral("RecordTitle"));

    HudMemo1 = new QPlainTextEdit(this);
    HudMemo1->setReadOnly(true);
    HudMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    HudMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HudMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HudMemo1->setFocusPolicy(Qt::NoFocus);
    QFont memoFont = HudMemo1->font();
    memoFont.setPointSize(12);
    HudMemo1->setFont(memoFont);
    HudMemo1->setObjectName(QStringLiteral("RecordMemo"));

    auto *header = new QHBoxLayout;
    header->addWidget(m_dot);
    header->addWidget(m_title, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addLayout(header);
    layout->addWidget(HudMemo1, 1);

    // The recording light: off and red in turn every 0.2 s.
    m_blink.setInterval(200);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_lit = !m_lit;
        m_dot->setProperty("state", m_lit ? QStringLiteral("lit") : QStringLiteral("off"));
        Skin::repolish(m_dot);
    });
    m_blink.start();

    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &TFrmRecord::Timer1Timer);
}

void TFrmRecord::addLine(const QString &line)
{
    HudMemo1->appendPlainText(line);
    // Centre the new line.
    QTextCursor cursor = HudMemo1->textCursor();
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat centred = cursor.blockFormat();
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
}

QStringList TFrmRecord::lines() const
{
    return HudMemo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TFrmRecord::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xA8, 0xB4, 0xB6, 0xFD), 2));
    painter.setBrush(QColor(0x0C, 0x0C, 0x0C, 0xA4));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
}

void TFrmRecord::showEvent(QShowEvent *event)
{
    // Centred, 50 pixels above the bottom of the screen.
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->geometry();
        move(area.x() + qRound((area.width() - width()) / 2.0),
             area.y() + area.height() - height() - 50);
    }
    Timer1.start();
    QWidget::showEvent(event);
}

void TFrmRecord::Timer1Timer()
{
    // Stay on top of whatever window the user brings forward.
    const QWidget *active = QApplication::activeWindow();
    if (active &&
        active->windowTitle().compare(QStringLiteral("FrmRecord"), Qt::CaseInsensitive) == 0)
        return;
    raise();
    show();
}
