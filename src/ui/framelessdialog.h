// What the suite's frameless dialogs share: their place over the owner,
// moving them by their background, their texts following the language, and
// the warning picture.
#pragma once

#include <QDialog>
#include <QPixmap>

class QHBoxLayout;
class QMouseEvent;
class QWidget;

// A modal dialog without a title bar, drawn by the skin. A left press on the
// background moves it, it opens centred on its owner's window, and a
// language change sets its texts again.
class FramelessDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FramelessDialog(QWidget *parent = nullptr);

protected:
    // Sets the dialog's translated texts; called on every language change.
    // Subclasses call it themselves once their controls exist.
    virtual void translateTexts() {}

    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

namespace DialogFrame
{

// The row of OK and Cancel under a dialog: centred, a gap between them.
QHBoxLayout *okCancelRow(QWidget *ok, QWidget *cancel);
// The small dialogs' part of the dark skin for the dialog named objectName
// (graphite panel, red accent, its title, texts and push buttons), followed
// by extra rules of the dialog's own.
QString skin(const QString &objectName, const QString &extra = {});
// Centres `dialog` on its parent's window, or on the primary screen.
void centreOnOwner(QWidget *dialog);
// True where a loaded hook library sees every key of the desktop: not in a
// Wayland session, which hides other windows' keys from it.
bool systemWideCapture(bool hookLoaded);
// The warning picture (red triangle) at size x size logical pixels.
QPixmap warningPixmap(int size, qreal ratio);

} // namespace DialogFrame
