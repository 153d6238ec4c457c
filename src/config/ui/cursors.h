// The program's own cursors: "images/hand.cur" for the pointing hand and
// "images/attack.cur" for the arrow, and the .cur file format they use.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>

// Loads the two cursor files from `programFolder` and makes them the
// program's arrow and pointing-hand cursors: every window then shows the
// arrow, and every widget that asks for Qt::PointingHandCursor (or sets
// Qt::ArrowCursor) gets the program's picture instead. A file that cannot be
// loaded leaves its shape as it is. Needs a QApplication.
void LoadCursors(const QString &programFolder);

// The program's cursor for `shape`: the loaded picture for the arrow and the
// pointing hand, else the plain shape.
QCursor programCursor(Qt::CursorShape shape);
bool hasProgramCursor(Qt::CursorShape shape);

// A Windows cursor file (.cur): the largest picture and its hot spot.
struct CursorImage {
    QImage image;
    QPoint hotSpot;
};
std::optional<CursorImage> readCursorFile(const QString &path);
// Writes one 32-bit picture (at most 256 x 256) with its hot spot.
bool writeCursorFile(const QString &path, const QImage &image, QPoint hotSpot);
