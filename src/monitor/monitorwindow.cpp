#include "monitor/monitorwindow.h"

#include "ui/messagedialog.h"
#include "ui/skin.h"

#include "monitor/monitorcontroller.h"
#include "platform/ipc/windowmessenger.h"
#include "shared/common/programconfig.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>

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
    // The hook library is looked for once, at start, where no box may stand
    // in the way: the tray says it, or stderr when there is no tray.
    connect(&m_controller, &MonitorController::hookMessage, this,
            [this](const QString &text, const QString &) {
                m_balloonOpensConfig = false;
                m_lastBalloon = text;
                if (TrayIcon1)
                    TrayIcon1->showMessage(tr("Vantor Gaming Mouse Monitor"), text,
                                           QSystemTrayIcon::Warning);
                else
                    std::fprintf(stderr, "qxmon: %s\n", qPrintable(text));
            });
    // Clicking the balloon opens the window, where Apply puts the saved
    // profiles back.
    connect(&m_controller, &MonitorController::mouseDiffers, this, [this] {
        m_balloonOpensConfig = true;
        m_lastBalloon = tr("The mouse holds other settings than the saved profiles");
        if (TrayIcon1)
            TrayIcon1->showMessage(tr("Vantor Gaming Mouse Monitor"), m_lastBalloon,
                                   QSystemTrayIcon::Information);
    });
    // An answer to the user's own choice, in the suite's message dialog.
    connect(&m_controller, &MonitorController::configStartFailed, this,
            [](const QString &text) { ShowDialog(tr("Warning"), text); });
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
    if (PauseAppProfiles1)
        PauseAppProfiles1->setText(tr("Pause Application Profiles"));
    Label1->setText(tr("Hardware & Software Information:"));
    Label2->setText(tr("Hardware Core:1.00.00"));
    Label3->setText(tr("Software Core:1.00.00"));
    Label4->setText(tr("Software Update Website:"));
    BtnGoWeb->setAccessibleName(tr("OPEN"));
    BtnGoWeb->setToolTip(tr("OPEN"));
    BtnOK->setText(tr("OK"));
}

void TQXMonMain::buildAboutPage(const QString &website)
{
    setAttribute(Qt::WA_StyledBackground);
    const auto labelWith = [this](const char *role) {
        auto *label = new QLabel(this);
        label->setProperty("role", QString::fromLatin1(role));
        return label;
    };
    Label1 = labelWith("heading");
    Label2 = labelWith("caption");
    Label3 = labelWith("caption");
    Label4 = labelWith("heading");
    // The maker's website is a setting: [About] Website in config.ini.
    TextWeb = labelWith("value");
    TextWeb->setText(website);
    TextWeb->setTextInteractionFlags(Qt::TextSelectableByMouse);
    BtnGoWeb = new QPushButton(this);
    BtnGoWeb->setProperty("role", QStringLiteral("picture"));
    BtnGoWeb->setIcon(Skin::icon(QStringLiteral("go")));
    BtnGoWeb->setIconSize(QSize(18, 18));
    BtnGoWeb->setFixedSize(26, 26);
    BtnGoWeb->setEnabled(!website.isEmpty());
    connect(BtnGoWeb, &QPushButton::clicked, this,
            [website] { QDesktopServices::openUrl(QUrl::fromUserInput(website)); });
    BtnOK = new QPushButton(this);
    BtnOK->setProperty("role", QStringLiteral("primary"));
    BtnOK->setMinimumWidth(96);
    connect(BtnOK, &QPushButton::clicked, this, &QWidget::hide);

    auto *logo = new QLabel(this);
    logo->setPixmap(Skin::icon(QStringLiteral("logo")).pixmap(QSize(48, 48)));
    auto *brand = labelWith("brand");
    brand->setText(QStringLiteral("VANTOR"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 28, 22);
    layout->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(logo);
    head->addWidget(brand, 1);
    layout->addLayout(head);
    layout->addSpacing(10);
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
    if (m_controller.appProfiles()) {
        PauseAppProfiles1 = MyPopupMenu->addAction(QString());
        PauseAppProfiles1->setCheckable(true);
        // A click and the accessible action both trigger; the store holds the
        // switch, which qxctl and the window change too.
        connect(PauseAppProfiles1, &QAction::triggered, this,
                [this](bool checked) { m_controller.setAppProfilesPaused(checked); });
        connect(MyPopupMenu, &QMenu::aboutToShow, this,
                [this] { PauseAppProfiles1->setChecked(m_controller.appProfilesPaused()); });
        PauseAppProfiles1->setChecked(m_controller.appProfilesPaused());
    }
    Exit1 = MyPopupMenu->addAction(QString(), this, &TQXMonMain::Exit1Click);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // The monitor still does its work; "Config" stays reachable through
        // qxcfg itself.
        qCWarning(lcMonitor).noquote()
            << tr("No system tray is available: the monitor runs without its tray icon.");
        return;
    }
    TrayIcon1 = new QSystemTrayIcon(Skin::icon(QStringLiteral("logo")), this);
    TrayIcon1->setContextMenu(MyPopupMenu);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    Config1Click();
            });
    connect(TrayIcon1, &QSystemTrayIcon::messageClicked, this, &TQXMonMain::balloonClicked);
    TrayIcon1->show();
}

void TQXMonMain::balloonClicked()
{
    if (std::exchange(m_balloonOpensConfig, false))
        Config1Click();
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
