// An SVG picture drawn over what lies beneath it, kept on disk as the
// pixels that drawing made.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QImage;
class QPainter;
class QRect;
class QRegion;
class QSvgRenderer;

namespace Skin
{

// Drawing an SVG picture with text costs the window's first frame its
// parsing, its fonts and their outlines. The pixels a drawing makes depend
// only on the pixels beneath it, the picture, its size in device pixels, Qt,
// the fonts and the painter's font; all of these are kept with the pixels, and a later paint
// over the same pixels beneath, in the same context, copies them instead of
// drawing. The copy is therefore what drawing would give, pixel for pixel.
//
// Only a whole, unturned paint straight into pixels (the window's backing
// store) is copied or kept; anything else is drawn as always. The file is
// written on a worker thread, atomically.
class ComposedPicture
{
public:
    // `cacheFile` empty: nothing is kept, the picture is drawn every time.
    ComposedPicture(QString svgPath, QString cacheFile);
    ~ComposedPicture();
    ComposedPicture(const ComposedPicture &) = delete;
    ComposedPicture &operator=(const ComposedPicture &) = delete;

    // Paints the picture stretched over `rect` with `painter`, whose paint
    // event asked for `exposed`.
    void paint(QPainter &painter, const QRect &rect, const QRegion &exposed);

    // Whether the last paint copied kept pixels rather than drawing.
    bool lastPaintCopied() const { return m_copied; }

private:
    void draw(QPainter &painter, const QRect &rect);
    QByteArray context(const QPainter &painter, const QImage &image, const QRect &pixels) const;

    QString m_svgPath;
    QString m_cacheFile;
    std::unique_ptr<QSvgRenderer> m_renderer; // made on the first drawing
    bool m_copied = false;
};

} // namespace Skin
