// The DPI page: four resolution levels, each with its on/off button, its
// "Link XY" box and vertical X and Y tracks (50..8200 in steps of 50) with
// their value texts. Every change goes through the profile session with the
// rules of ProfileEdits; the page then shows what the profile holds.
#pragma once

#include "config/models/dpimodels.h"
#include "config/ui/pagecontext.h"

#include <QFrame>
#include <QList>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

class DpiPage : public QFrame
{
    Q_OBJECT

public:
    explicit DpiPage(const PageContext &context, QWidget *parent = nullptr);

    void retranslate();
    // Command "SetCPI": shows the profile's levels; values the tracks cannot
    // take are stored back as the tracks show them.
    void refresh(const TMouseProfileInfo &profile);
    // The two halves of the command: the levels shown, and the storing back
    // (which needs no page).
    void showProfile(const TMouseProfileInfo &profile);
    static void storeShownLevels(const PageContext &context, const TMouseProfileInfo &profile);
    QList<QWidget *> focusChain() const;

private:
    // One row of DpiLevelControls.
    struct Level {
        QFrame *panel = nullptr;
        QPushButton *button = nullptr;       // BtnCPIn, checked while the level is on
        QCheckBox *link = nullptr;           // CheckCPIn
        std::array<QSlider *, 2> track{};    // TrackCPInX, TrackCPInY
        std::array<QLabel *, 2> valueText{}; // TxtCPInXNum, TxtCPInYNum
        std::array<QLabel *, 2> axisText{};  // TextCPInX, TextCPInY
    };

    void SetLevelEnabled(int level, bool on);
    void ShowLevel(int level, const DpiLevelView &view);
    void BtnCPI1MouseUp(int level, bool on);
    void CheckCPI1Change(int level, bool checked);
    void TrackCPI1XChange(int level, int axis, int value);
    // While a track is dragged: the texts (and a linked partner) follow.
    void trackMoved(int level, int axis, int value);
    void showCurrentProfile();

    PageContext m_context;
    std::array<Level, DpiModel::Levels> DpiLevelControls{};
};
