#include "config/ui/cursors.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QVariant>
#include <QWidget>
#include <QtEndian>

#include <array>

namespace
{

constexpr char PlainShapeProperty[] = "_qx_plainCursorShape";

struct LoadedCursors {
    std::optional<QCursor> arrow;
    std::optional<QCursor> hand;
};

LoadedCursors &loaded()
{
    static LoadedCursors cursors;
    return cursors;
}

// Puts the program's pictures in place of the plain shapes, as widgets are
// polished or change their cursor.
class CursorSwapper : public QObject
{
public:
    using QObject::QObject;

    // A widget that shows one of the program's pictures remembers the plain
    // shape it asked for, so that loading again can swap or restore it.
    static void apply(QWidget *widget, bool reloading = false)
    {
        const LoadedCursors &c = loaded();
        const QVariant asked = widget->property(PlainShapeProperty);
        const bool own = widget->testAttribute(Qt::WA_SetCursor);
        Qt::CursorShape shape = widget->cursor().shape();
        if (shape == Qt::BitmapCursor && asked.isValid()) {
            if (!reloading)
                return; // already shows the program's picture
            shape = Qt::CursorShape(asked.toInt());
        } else if (shape == Qt::BitmapCursor) {
            return; // a picture of the widget's own
        }
        const std::optional<QCursor> *picture = nullptr;
        if (own && shape == Qt::PointingHandCursor)
            picture = &c.hand;
        else if (shape == Qt::ArrowCursor && (own || widget->isWindow()))
            picture = &c.arrow;
        if (!picture)
            return;
        if (picture->has_value()) {
            widget->setProperty(PlainShapeProperty, int(shape));
            widget->setCursor(**picture);
        } else if (asked.isValid()) {
            widget->setProperty(PlainShapeProperty, QVariant());
            widget->setCursor(shape);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Polish || type == QEvent::CursorChange) && watched->isWidgetType())
            apply(static_cast<QWidget *>(watched));
        return false;
    }
};

std::optional<QCursor> loadCursor(const QString &path)
{
    const auto file = readCursorFile(path);
    if (!file)
        return std::nullopt;
    return QCursor(QPixmap::fromImage(file->image), file->hotSpot.x(), file->hotSpot.y());
}

constexpr int DirHeaderSize = 6;
constexpr int DirEntrySize = 16;

} // namespace

void LoadCursors(const QString &programFolder)
{
    const QDir images(QDir(programFolder).filePath(QStringLiteral("images")));
    LoadedCursors &c = loaded();
    c.hand = loadCursor(images.filePath(QStringLiteral("hand.cur")));
    c.arrow = loadCursor(images.filePath(QStringLiteral("attack.cur")));
    if (!qApp)
        return;
    static CursorSwapper *swapper = nullptr;
    if (!swapper) {
        swapper = new CursorSwapper(qApp);
        qApp->installEventFilter(swapper);
    }
    const auto widgets = QApplication::allWidgets();
    for (QWidget *w : widgets)
        CursorSwapper::apply(w, true);
}

QCursor programCursor(Qt::CursorShape shape)
{
    const LoadedCursors &c = loaded();
    if (shape == Qt::ArrowCursor && c.arrow)
        return *c.arrow;
    if (shape == Qt::PointingHandCursor && c.hand)
        return *c.hand;
    return QCursor(shape);
}

bool hasProgramCursor(Qt::CursorShape shape)
{
    const LoadedCursors &c = loaded();
    return (shape == Qt::ArrowCursor && c.arrow) || (shape == Qt::PointingHandCursor && c.hand);
}

std::optional<CursorImage> readCursorFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(DirHeaderSize);
    if (head.size() != DirHeaderSize)
        return std::nullopt;
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    const quint16 reserved = qFromLittleEndian<quint16>(h);
    const quint16 type = qFromLittleEndian<quint16>(h + 2);
    const quint16 count = qFromLittleEndian<quint16>(h + 4);
    if (reserved != 0 || type != 2 || count == 0)
        return std::nullopt;
    const QByteArray entries = file.read(qint64(count) * DirEntrySize);
    if (entries.size() != count * DirEntrySize)
        return std::nullopt;
    file.close();

    // The hot spot lives in the directory, where Qt's reader does not look.
    int best = 0;
    int bestWidth = -1;
    QPoint hotSpot;
    for (int i = 0; i < count; ++i) {
        const auto *e = reinterpret_cast<const uchar *>(entries.constData()) + i * DirEntrySize;
        const int width = e[0] == 0 ? 256 : e[0];
        if (width > bestWidth) {
            bestWidth = width;
            best = i;
            hotSpot = QPoint(qFromLittleEndian<quint16>(e + 4), qFromLittleEndian<quint16>(e + 6));
        }
    }

    QImageReader reader(path, "cur");
    if (count > 1 && !reader.jumpToImage(best))
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (!image.rect().contains(hotSpot))
        hotSpot = QPoint(0, 0);
    return CursorImage{image.convertToFormat(QImage::Format_ARGB32), hotSpot};
}

bool writeCursorFile(const QString &path, const QImage &source, QPoint hotSpot)
{
    if (source.isNull() || source.width() > 256 || source.height() > 256)
        return false;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    const int maskStride = ((w + 31) / 32) * 4;
    const quint32 pixelBytes = quint32(w * h * 4);
    const quint32 maskBytes = quint32(maskStride * h);
    const quint32 dibBytes = 40 + pixelBytes + maskBytes;

    QByteArray out;
    auto put16 = [&out](quint16 v) {
        std::array<uchar, 2> b{};
        qToLittleEndian(v, b.data());
        out.append(reinterpret_cast<const char *>(b.data()), 2);
    };
    auto put32 = [&out](quint32 v) {
        std::array<uchar, 4> b{};
        qToLittleEndian(v, b.data());
        out.append(reinterpret_cast<const char *>(b.data()), 4);
    };
    // Directory: one cursor picture.
    put16(0);
    put16(2);
    put16(1);
    out.append(char(w == 256 ? 0 : w));
    out.append(char(h == 256 ? 0 : h));
    out.append(char(0)); // colour count
    out.append(char(0)); // reserved
    put16(quint16(hotSpot.x()));
    put16(quint16(hotSpot.y()));
    put32(dibBytes);
    put32(DirHeaderSize + DirEntrySize);
    // Bitmap header: the height counts the picture and its mask.
    put32(40);
    put32(quint32(w));
    put32(quint32(h * 2));
    put16(1);
    put16(32);
    put32(0);
    put32(pixelBytes + maskBytes);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    // Pixels bottom-up in BGRA order, then the mask (set = transparent).
    QByteArray mask(qsizetype(maskBytes), '\0');
    for (int y = h - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        const int maskRow = h - 1 - y;
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            out.append(char(qBlue(p)));
            out.append(char(qGreen(p)));
            out.append(char(qRed(p)));
            out.append(char(qAlpha(p)));
            if (qAlpha(p) == 0)
                mask[maskRow * maskStride + x / 8] =
                    char(uchar(mask[maskRow * maskStride + x / 8]) | (0x80 >> (x % 8)));
        }
    }
    out.append(mask);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(out) == out.size() && file.flush();
}
