// The MAIN page: the nine assignment buttons over the picture of the mouse,
// the button function menu with its macro submenu, and the pointer controls
// (pointer speed, acceleration, scroll lines, double-click time with its
// test picture, polling rate). Handlers read their control, change the
// current profile through the profile session and refresh.
#pragma once

#include "config/ui/pagecontext.h"

#include <QList>
#include <QObject>

#include <array>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QVariantAnimation;
class QWidget;
class TuiMenuItemEx;

class MainPage : public QObject
{
    Q_OBJECT

public:
    explicit MainPage(const PageContext &context, QObject *parent = nullptr);

    QWidget *widget() const { return m_page; }
    QList<QWidget *> focusChain() const;
    void retranslate();

    // The refresh commands "SetButton", "SetMouseParam" and "SetReport".
    // They change nothing outside the window.
    void refreshButtons();
    void refreshMouseParam();
    void refreshReport();
    // The double-click time to the desktop and to the window's own double
    // clicks: on every change of its track, and from the window when a
    // profile becomes current.
    void giveDoubleClickTime(int ms);

    // --- assignment ----------------------------------------------------------
    // Opens the function menu for assignment button tag (0..8) at the pointer.
    void BtnSet1Click(int tag);
    // A leaf of the function menu was chosen.
    void uiMenuEx1ItemsClick(quint32 menuItemID);
    void ApplyMenuChoice(int id);
    void SetButtonCaption(int k, int id);
    void SetButtonHint(int k);
    void RefreshMacroMenu();
    // The macro submenu, then the captions of all nine buttons.
    void RefreshButtonCaptions();
    // Message 7038: the monitor put a recorded macro into the profile.
    void macroRecorded();

    QPushButton *assignmentButton(int k) const;

    // --- pointer -------------------------------------------------------------
    QSlider *TrackPointSpeed = nullptr;
    QSlider *TrackAccele = nullptr;
    QSlider *TrackScrollSpeed = nullptr;
    QSlider *TrackMouseDBClick = nullptr;
    std::array<QRadioButton *, 4> RadioPolling{}; // Radio125 .. Radio1000
    void TrackScrollSpeedChange(QSlider *track);
    void Radio125Change(int tag, bool checked);
    // The quiet line that says once what the desktop's pointer settings
    // cannot take; empty until then.
    QString pointerNote() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildButtons();
    QWidget *buildPointer();
    void buildMenu();
    const TMouseProfileInfo &profile() const;
    void runMacroManager(int k);
    void warnMacroLimit();
    // Why the pointer note is shown: the platform's notice (no pointer
    // settings here) or the desktop refusing the double-click time.
    enum class PointerNote { None, Notice, Refused };
    void notePointerOnce(PointerNote kind);
    QString pointerNoteText() const;
    void tabToCheckedRate();
    void showTrackValue(QSlider *track);

    PageContext m_context;
    QWidget *m_page = nullptr;
    std::array<QPushButton *, 9> BtnSet{};
    std::array<QLabel *, 9> m_markers{};
    QLabel *TextButtons = nullptr;
    QLabel *TextPointSpeed = nullptr;
    QLabel *TextAcceleration = nullptr;
    QLabel *TextScrollSpeed = nullptr;
    QLabel *TextDBSpeed = nullptr;
    QLabel *TextPollingRate = nullptr;
    QLabel *ValuePointSpeed = nullptr;
    QLabel *ValueAcceleration = nullptr;
    QLabel *ValueScrollSpeed = nullptr;
    QLabel *ValueDBSpeed = nullptr;
    QLabel *TextPointerNote = nullptr;
    QButtonGroup *RadioGroupPolling = nullptr;
    QWidget *ListBoxMouseTest = nullptr;
    PointerNote m_pointerNote = PointerNote::None;
};
