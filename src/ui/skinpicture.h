// Our SVG pictures as pixels: drawn once for a size and device pixel ratio,
// and kept in a plain form that the build puts into the program, so that
// the window's first frame copies pixels instead of drawing vectors.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace SkinPicture
{

// The picture at `svgPath` drawn into `size` (device-independent pixels)
// for `dpr`, on transparent; null when the file is not a picture.
QImage render(const QString &svgPath, QSize size, qreal dpr);

// The stored form: a short header (size, opaque or not) and the
// premultiplied ARGB pixels.
QByteArray toRaw(const QImage &image);
// Null when `raw` is not in the stored form.
QImage fromRaw(const QByteArray &raw, qreal dpr);

// The file name of the stored form of picture `name` at `size` and `dpr`.
QString rawFileName(const QString &name, QSize size, qreal dpr);

} // namespace SkinPicture
