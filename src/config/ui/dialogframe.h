// What the configuration program's frameless dialogs share: their place over
// the owner, moving them by their background, and the warning picture.
#pragma once

#include <QPixmap>

class QMouseEvent;
class QWidget;

namespace DialogFrame
{

// Centres `dialog` on its parent's window, or on the primary screen.
void centreOnOwner(QWidget *dialog);
// No title bar: a left press on the background moves the window.
void moveByBackground(QWidget *dialog, QMouseEvent *event);
// True where a loaded hook library sees every key of the desktop: not in a
// Wayland session, which hides other windows' keys from it.
bool systemWideCapture(bool hookLoaded);
// The warning picture (red triangle) at size x size logical pixels.
QPixmap warningPixmap(int size, qreal ratio);

} // namespace DialogFrame
