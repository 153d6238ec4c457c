#include "ui/skinpicture.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cstring>

namespace SkinPicture
{

namespace
{

constexpr char Magic[4] = {'Q', 'X', 'P', '1'};
constexpr qsizetype HeaderSize = 16;
constexpr quint32 MaxSide = 8192;
// The header's kinds of pixels: with transparency, or opaque (then read as
// RGB32, which needs no look for transparent pixels when it is shown).
constexpr quint32 Translucent = 0;
constexpr quint32 Opaque = 1;

bool isOpaque(const QImage &pixels)
{
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

} // namespace

QImage render(const QString &svgPath, QSize size, qreal dpr)
{
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid() || size.isEmpty() || dpr <= 0)
        return {};
    QImage image((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

QByteArray toRaw(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const quint32 header[3] = {quint32(pixels.width()), quint32(pixels.height()),
                               isOpaque(pixels) ? Opaque : Translucent};
    QByteArray raw(Magic, sizeof Magic);
    raw.append(reinterpret_cast<const char *>(header), sizeof header);
    for (int y = 0; y < pixels.height(); ++y)
        raw.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), pixels.width() * 4);
    return raw;
}

QImage fromRaw(const QByteArray &raw, qreal dpr)
{
    if (raw.size() < HeaderSize || std::memcmp(raw.constData(), Magic, sizeof Magic) != 0)
        return {};
    quint32 header[3];
    std::memcpy(header, raw.constData() + sizeof Magic, sizeof header);
    const quint32 *size = header;
    if (size[0] == 0 || size[1] == 0 || size[0] > MaxSide || size[1] > MaxSide ||
        header[2] > Opaque || raw.size() != HeaderSize + qsizetype(size[0]) * size[1] * 4)
        return {};
    // Opaque premultiplied pixels are RGB32 pixels as they stand.
    const QImage::Format format =
        header[2] == Opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    // The image reads the bytes where they are and lets them go with it.
    auto *kept = new QByteArray(raw);
    QImage image(
        reinterpret_cast<const uchar *>(kept->constData() + HeaderSize), int(size[0]), int(size[1]),
        int(size[0]) * 4, format, [](void *bytes) { delete static_cast<QByteArray *>(bytes); },
        kept);
    image.setDevicePixelRatio(dpr);
    return image;
}

QString rawFileName(const QString &name, QSize size, qreal dpr)
{
    return QStringLiteral("%1-%2x%3@%4x.raw")
        .arg(name)
        .arg(size.width())
        .arg(size.height())
        .arg(QString::number(dpr, 'g', 3));
}

} // namespace SkinPicture
