#include "ui/composedpicture.h"

#include "shared/common/privatefiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QtEndian>

#include <cstring>

namespace Skin
{

namespace
{

const QByteArray Magic = QByteArrayLiteral("QXCOMPOSED1\n");

// Where the painter's pixels are, when it paints straight into an image:
// the image and the device rectangle `rect` covers in it. Null when the
// paint goes elsewhere, is turned or clipped, or does not fall on whole
// pixels.
QImage *pixelsUnder(QPainter &painter, const QRect &rect, const QRegion &exposed, QRect *deviceRect)
{
    QPaintEngine *engine = painter.paintEngine();
    QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image || !(QRegion(rect) - exposed).isEmpty() ||
        painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    const QTransform transform = painter.deviceTransform();
    if (image->depth() != 32 || transform.type() > QTransform::TxScale ||
        transform.m11() != transform.m22())
        return nullptr;
    const QRectF mapped = transform.mapRect(QRectF(rect));
    const QRect pixels = mapped.toAlignedRect();
    if (QRectF(pixels) != mapped || !image->rect().contains(pixels))
        return nullptr;
    *deviceRect = pixels;
    return image;
}

// The kept file: the magic, the context, then the pixels beneath and the
// pixels made, each `height` rows of `width` 32-bit pixels.
QByteArray keptFile(const QByteArray &context, const QImage &beneath, const QImage &made)
{
    QByteArray out = Magic;
    const quint32 length = qToBigEndian(quint32(context.size()));
    out.append(reinterpret_cast<const char *>(&length), sizeof length);
    out += context;
    for (const QImage *image : {&beneath, &made})
        for (int y = 0; y < image->height(); ++y)
            out.append(reinterpret_cast<const char *>(image->constScanLine(y)),
                       qsizetype(image->width()) * 4);
    return out;
}

qsizetype keptSize(const QByteArray &context, const QRect &pixels)
{
    return Magic.size() + qsizetype(sizeof(quint32)) + context.size() +
           2 * qsizetype(pixels.width()) * 4 * pixels.height();
}

// Where the pixels made start in `kept`, when it holds `context` and the
// pixels beneath equal those at `pixels` in `image`; -1 otherwise.
qsizetype madeOffset(const QByteArray &kept, const QByteArray &context, const QImage &image,
                     const QRect &pixels)
{
    const qsizetype header = Magic.size() + qsizetype(sizeof(quint32));
    const qsizetype row = qsizetype(pixels.width()) * 4;
    const qsizetype plane = row * pixels.height();
    if (kept.size() != keptSize(context, pixels) || !kept.startsWith(Magic))
        return -1;
    quint32 length = 0;
    std::memcpy(&length, kept.constData() + Magic.size(), sizeof length);
    if (qFromBigEndian(length) != quint32(context.size()) ||
        std::memcmp(kept.constData() + header, context.constData(), size_t(context.size())) != 0)
        return -1;
    const char *beneath = kept.constData() + header + context.size();
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *line = image.constScanLine(pixels.top() + y) + qsizetype(pixels.left()) * 4;
        if (std::memcmp(line, beneath + y * row, size_t(row)) != 0)
            return -1;
    }
    return header + context.size() + plane;
}

void keep(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    PrivateFiles::writeFile(file, bytes, nullptr);
}

} // namespace

ComposedPicture::ComposedPicture(QString svgPath, QString cacheFile)
    : m_svgPath(std::move(svgPath)), m_cacheFile(std::move(cacheFile))
{
}

ComposedPicture::~ComposedPicture() = default;

void ComposedPicture::draw(QPainter &painter, const QRect &rect)
{
    if (!m_renderer)
        m_renderer = std::make_unique<QSvgRenderer>(m_svgPath);
    m_renderer->render(&painter, QRectF(rect));
}

// Everything the drawing's pixels depend on besides the pixels beneath: the
// picture, Qt, the installed fonts, the painter's font (the picture's text
// takes what it does not set from it), its hints, the device pixels.
QByteArray ComposedPicture::context(const QPainter &painter, const QImage &image,
                                    const QRect &pixels) const
{
    if (m_svgDigest.isEmpty()) {
        QFile svg(m_svgPath);
        if (!svg.open(QIODevice::ReadOnly))
            return {};
        m_svgDigest = QCryptographicHash::hash(svg.readAll(), QCryptographicHash::Sha256).toHex();
    }
    QCryptographicHash fonts(QCryptographicHash::Sha256);
    for (const QString &family : QFontDatabase::families())
        fonts.addData(
            QByteArrayView(reinterpret_cast<const char *>(family.utf16()), family.size() * 2));
    const QFont &font = painter.font();
    const QTransform transform = painter.deviceTransform();
    return QByteArray("qt ") + qVersion() + " svg " + m_svgDigest + " fonts " +
           fonts.result().toHex() + " font " + font.toString().toUtf8() + " (" +
           font.families().join(QLatin1Char(',')).toUtf8() + ") hints " +
           QByteArray::number(int(painter.renderHints())) + " format " +
           QByteArray::number(int(image.format())) + " size " + QByteArray::number(pixels.width()) +
           'x' + QByteArray::number(pixels.height()) + " scale " +
           QByteArray::number(transform.m11(), 'g', 17);
}

void ComposedPicture::paint(QPainter &painter, const QRect &rect, const QRegion &exposed)
{
    m_copied = false;
    QRect pixels;
    QImage *image = m_cacheFile.isEmpty() ? nullptr : pixelsUnder(painter, rect, exposed, &pixels);
    const double scale = painter.deviceTransform().m11();
    const QByteArray context = image ? this->context(painter, *image, pixels) : QByteArray();
    if (context.isEmpty()) {
        draw(painter, rect);
        return;
    }

    // Only a file of the very size is looked at, mapped rather than read:
    // its pages come straight from the file cache. The file is only ever
    // replaced, never rewritten in place, so the mapping stays whole.
    QFile file(m_cacheFile);
    const qsizetype size = keptSize(context, pixels);
    const uchar *mapped = file.open(QIODevice::ReadOnly) && file.size() == size
                              ? file.map(0, size, QFileDevice::MapPrivateOption)
                              : nullptr;
    const QByteArray kept =
        mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size)
               : QByteArray();
    const qsizetype offset = madeOffset(kept, context, *image, pixels);
    if (offset >= 0) {
        // Device pixels one for one: undo the pixel ratio, then copy.
        painter.save();
        painter.setWorldTransform(QTransform::fromScale(1 / scale, 1 / scale));
        const QTransform device = painter.deviceTransform();
        if (device.type() <= QTransform::TxTranslate) {
            const QImage made(reinterpret_cast<const uchar *>(kept.constData() + offset),
                              pixels.width(), pixels.height(), qsizetype(pixels.width()) * 4,
                              image->format());
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPointF(pixels.topLeft()) - QPointF(device.dx(), device.dy()), made);
            m_copied = true;
        }
        painter.restore();
        if (m_copied)
            return;
    }

    const QImage beneath = image->copy(pixels);
    draw(painter, rect);
    const QImage made = image->copy(pixels);
    QThreadPool::globalInstance()->start([path = m_cacheFile, context, beneath, made] {
        keep(path, keptFile(context, beneath, made));
    });
}

} // namespace Skin
