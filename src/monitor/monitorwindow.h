// TQXMonMain: the monitor's hidden main window. It holds the tray icon and
// its menu, the About page and the recording overlay; what the monitor does
// is MonitorController's, to which the window passes the user's choices.
#pragma once

#include "monitor/frmrecord.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class MonitorController;
class ProgramConfig;

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;

class TQXMonMain : public QWidget
{
    Q_OBJECT

public:
    // config: the program's config.ini (the website of the About page).
    TQXMonMain(MonitorController &controller, const ProgramConfig &config,
               QWidget *parent = nullptr);
    ~TQXMonMain() override;

    TFrmRecord *recordOverlay() const { return m_overlay; }
    // The text of the last balloon the monitor gave (also without a tray).
    QString lastBalloon() const { return m_lastBalloon; }
    // The user clicked the balloon: the drift balloon opens the window.
    void balloonClicked();

private:
    void applyTexts();
    void buildAboutPage(const QString &website);
    void buildTray();
    void showOverlay();
    void closeOverlay();
    void Config1Click();
    void About1Click();
    void Exit1Click();

    MonitorController &m_controller;
    QPointer<TFrmRecord> m_overlay;
    QPointer<QSystemTrayIcon> TrayIcon1;
    QPointer<QMenu> MyPopupMenu;
    QAction *Config1 = nullptr;
    QAction *About1 = nullptr;
    QAction *Exit1 = nullptr;
    QAction *PauseAppProfiles1 = nullptr; // checkable; absent without a focus watcher
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *TextWeb = nullptr;
    QPushButton *BtnGoWeb = nullptr;
    QPushButton *BtnOK = nullptr;
    QString m_lastBalloon;
    bool m_balloonOpensConfig = false;
};
