// The LIGHT page: the LED colour from 33 swatches or a colour picker, the
// brightness and breathing speed, and a picture of the mouse whose logo
// glows in the chosen colour. A colour choice is shown on the mouse at once
// (the LED preview); every change goes into the profile through the
// window's LED working copy (LedCache).
#pragma once

#include "config/models/lightmodels.h"
#include "config/ui/pagecontext.h"

#include <QFrame>
#include <QList>
#include <QPushButton>

#include <array>

class QButtonGroup;
class QLabel;
class QRadioButton;

// A button that shows a colour inside the skin's frame.
class SwatchButton : public QPushButton
{
    Q_OBJECT

public:
    explicit SwatchButton(QWidget *parent = nullptr);
    void setColour(const QColor &colour);
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
};

// The mouse seen from above, its logo in the LED colour with a glow.
class MousePicture : public QWidget
{
    Q_OBJECT

public:
    explicit MousePicture(QWidget *parent = nullptr);
    void setLogoColour(const QColor &colour);
    QColor logoColour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
};

class LightPage : public QFrame
{
    Q_OBJECT

public:
    explicit LightPage(const PageContext &context, QWidget *parent = nullptr);

    void retranslate();
    // Command "SetLED": the profile's brightness, breathing and colour.
    void refresh(const TMouseProfileInfo &profile);
    // The two halves of the command: what the page shows, and the working
    // copy and the profile (which need no page).
    void showLed(const TMouseProfileInfo &profile);
    static void syncLed(const PageContext &context, const TMouseProfileInfo &profile);
    // The working copy's colour to the mouse as the preview. Never part of a
    // refresh: the window sends it when a profile becomes current.
    static void sendPreview(const PageContext &context);
    QList<QWidget *> focusChain() const;

private:
    void Rectangle10Click(int swatch);
    void ComboColorSelectClick();
    // A colour was chosen (swatch or picker): shown, previewed, stored.
    void ComboColorSelectChange(const QColor &colour, bool byUser);
    void RadioLevelCloseChange(int level);
    void RadioSPCloseChange(int speed);
    void showColour(const QColor &colour);
    // LEDConfig := LedCache.
    static void storeLedCache(const PageContext &context, bool byUser);

    PageContext m_context;
    MousePicture *logopath = nullptr;
    QLabel *TextLightColor = nullptr;
    QLabel *TextCustomColor = nullptr;
    QLabel *TextBrightness = nullptr;
    QLabel *TextBreathing = nullptr;
    std::array<SwatchButton *, LightModel::SwatchCount> m_swatches{}; // Rectangle10..42
    SwatchButton *ComboColorSelect = nullptr;
    QLabel *TextColorValue = nullptr;
    std::array<QRadioButton *, 4> RadioLevel{}; // Close, Low, Mid, High
    std::array<QRadioButton *, 4> RadioSP{};
    QButtonGroup *m_levelGroup = nullptr;
    QButtonGroup *m_speedGroup = nullptr;
};
