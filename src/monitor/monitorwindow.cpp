#include "monitor/monitorwindow.h"

#include "monitor/monitorcontroller.h"
#include "platform/ipc/windowmessenger.h"
#include "shared/common/programconfig.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

namespace
{

// The tray picture: a small mouse outline, drawn so the monitor needs no
// image file to start.
QIcon trayIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xE0, 0x20, 0x20), 2));
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    painter.drawRoundedRect(QRectF(8, 3, 16, 26), 8, 8);
    painter.drawLine(QPointF(16, 4), QPointF(16, 13));
    return QIcon(pixmap);
}

} // namespace

TQXMonMain::TQXMonMain(MonitorController &controller, const ProgramConfig &config, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool), m_controller(controller)
{
    setObjectName(QStringLiteral("QXMonMain"));
    setWindowTitle(QString::fromLatin1(MonitorCaption));
    resize(504, 400);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    buildAboutPage(config.website());
    buildTray();
    applyTexts();

    connect(&m_controller, &MonitorController::languageApplied, this, &TQXMonMain::applyTexts);
    connect(&m_controller, &MonitorController::recordingStarted, this, &TQXMonMain::showOverlay);
    connect(&m_controller, &MonitorController::recordingStopped, this, &TQXMonMain::closeOverlay);
    connect(&m_controller, &MonitorController::recordedLines, this,
            [this](const QStringList &lines) {
                if (m_overlay)
                    for (const QString &line : lines)
                        m_overlay->addLine(line);
            });
    // Modal, as the hook component expects.
    connect(&m_controller, &MonitorController::hookMessage, this,
            [](const QString &text, const QString &caption) {
                QMessageBox::critical(nullptr, caption, text);
            });
    connect(&m_controller, &MonitorController::configStartFailed, this,
            [this](const QString &text) {
                if (TrayIcon1)
                    TrayIcon1->showMessage(tr("Vantor Gaming Mouse Monitor"), text,
                                           QSystemTrayIcon::Warning);
            });
}

TQXMonMain::~TQXMonMain() = default;

void TQXMonMain::applyTexts()
{
    QApplication::setApplicationDisplayName(tr("Vantor Gaming Mouse Monitor"));
    if (TrayIcon1)
        TrayIcon1->setToolTip(tr("Vantor Gaming Mouse Driver"));
    if (Config1) {
        Config1->setText(tr("Config"));
        About1->setText(tr("About"));
        Exit1->setText(tr("Exit"));
    }
    Label1->setText(tr("Hardware & Software Information:"));
    Label2->setText(tr("Hardware Core:1.00.00"));
    Label3->setText(tr("Software Core:1.00.00"));
    Label4->setText(tr("Software Update Website:"));
    BtnOK->setText(tr("OK"));
}

void TQXMonMain::buildAboutPage(const QString &website)
{
    auto *layout = new QVBoxLayout(this);
    QFont bold = font();
    bold.setBold(true);
    Label1 = new QLabel(this);
    Label1->setFont(bold);
    Label2 = new QLabel(this);
    Label3 = new QLabel(this);
    Label4 = new QLabel(this);
    Label4->setFont(bold);
    // The maker's website is a setting: [About] Website in config.ini.
    TextWeb = new QLabel(website, this);
    BtnGoWeb = new QPushButton(this);
    BtnGoWeb->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    BtnGoWeb->setEnabled(!website.isEmpty());
    connect(BtnGoWeb, &QPushButton::clicked, this,
            [website] { QDesktopServices::openUrl(QUrl::fromUserInput(website)); });
    BtnOK = new QPushButton(this);
    connect(BtnOK, &QPushButton::clicked, this, &QWidget::hide);

    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    layout->addSpacing(12);
    layout->addWidget(Label4);
    auto *web = new QHBoxLayout;
    web->addWidget(TextWeb, 1);
    web->addWidget(BtnGoWeb);
    layout->addLayout(web);
    layout->addStretch(1);
    layout->addWidget(BtnOK, 0, Qt::AlignRight);
}

void TQXMonMain::buildTray()
{
    MyPopupMenu = new QMenu(this);
    Config1 = MyPopupMenu->addAction(QString(), this, &TQXMonMain::Config1Click);
    About1 = MyPopupMenu->addAction(QString(), this, &TQXMonMain::About1Click);
    Exit1 = MyPopupMenu->addAction(QString(), this, &TQXMonMain::Exit1Click);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // The monitor still does its work; "Config" stays reachable through
        // qxcfg itself.
        qCWarning(lcMonitor).noquote()
            << tr("No system tray is available: the monitor runs without its tray icon.");
        return;
    }
    TrayIcon1 = new QSystemTrayIcon(trayIcon(), this);
    TrayIcon1->setContextMenu(MyPopupMenu);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    Config1Click();
            });
    TrayIcon1->show();
}

void TQXMonMain::showOverlay()
{
    m_overlay = new TFrmRecord;
    m_overlay->setAttribute(Qt::WA_DeleteOnClose);
    m_overlay->show();
}

void TQXMonMain::closeOverlay()
{
    if (m_overlay)
        m_overlay->close();
}

// --- tray menu ---------------------------------------------------------------

void TQXMonMain::Config1Click()
{
    m_controller.openConfig();
}

void TQXMonMain::About1Click()
{
    show();
    QCoreApplication::processEvents();
    QThread::msleep(50);
    raise();
    activateWindow();
}

void TQXMonMain::Exit1Click()
{
    m_controller.exitMonitor();
}
