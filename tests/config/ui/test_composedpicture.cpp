// A picture kept as the pixels it made over what lay beneath: a later paint
// copies them only when that copy is what drawing would give.
#include "ui/composedpicture.h"

#include <QFile>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QTemporaryDir>
#include <QThreadPool>

#include <functional>

#include <gtest/gtest.h>

namespace
{

// The mouse with its numbers: shapes, gradients and text.
const QString Svg = QStringLiteral(QX_SOURCE_DIR "/data/images/mousebuttons.svg");
const QRect Area(0, 0, 90, 135);

struct Backdrop {
    QImage::Format format = QImage::Format_RGB32;
    qreal dpr = 1;
    QPoint offset{13, 7};
    QColor top{26, 27, 32};
    // The painter's font, when not the application's: the text of the
    // picture takes what it does not set from it.
    QString fontFamily;
};

// A canvas painted the way a window's parents paint beneath the picture.
QImage canvas(const Backdrop &b)
{
    QImage image(QSize(120, 160) * b.dpr, b.format);
    image.setDevicePixelRatio(b.dpr);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, 160);
    gradient.setColorAt(0, b.top);
    gradient.setColorAt(1, QColor(17, 18, 22));
    painter.fillRect(QRect(0, 0, 120, 160), gradient);
    return image;
}

Backdrop changed(void (*change)(Backdrop &))
{
    Backdrop b;
    change(b);
    return b;
}

// Paints `picture` over a fresh canvas at the backdrop's offset and returns
// the canvas.
QImage paintOver(Skin::ComposedPicture &picture, const Backdrop &b,
                 const QRegion &exposed = QRegion(Area))
{
    QImage image = canvas(b);
    QPainter painter(&image);
    painter.translate(b.offset);
    if (!b.fontFamily.isEmpty())
        painter.setFont(QFont(b.fontFamily));
    picture.paint(painter, Area, exposed);
    return image;
}

// What drawing alone gives.
QImage drawn(const Backdrop &b, const QString &svg = Svg)
{
    Skin::ComposedPicture picture(svg, QString());
    return paintOver(picture, b);
}

QImage paintKeptAndWait(const QString &svg, const QString &kept, const Backdrop &b, bool *copied)
{
    Skin::ComposedPicture picture(svg, kept);
    const QImage image = paintOver(picture, b);
    *copied = picture.lastPaintCopied();
    QThreadPool::globalInstance()->waitForDone();
    return image;
}

TEST(ComposedPicture, TheKeptPixelsAreWhatDrawingGivesAndAreCopiedNextTime)
{
    const struct {
        const char *name;
        Backdrop backdrop;
    } cases[] = {
        {"window pixels", {}},
        {"pixel ratio 2", changed([](Backdrop &b) {
             b.dpr = 2;
             b.offset = {5, 9};
         })},
        {"premultiplied", changed([](Backdrop &b) {
             b.format = QImage::Format_ARGB32_Premultiplied;
             b.offset = {0, 0};
         })},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString kept = dir.filePath(QStringLiteral("cache/picture.pixels"));
        const QImage expected = drawn(c.backdrop);

        bool copied = true;
        EXPECT_EQ(paintKeptAndWait(Svg, kept, c.backdrop, &copied), expected);
        EXPECT_FALSE(copied);
        ASSERT_TRUE(QFile::exists(kept));

        EXPECT_EQ(paintKeptAndWait(Svg, kept, c.backdrop, &copied), expected);
        EXPECT_TRUE(copied);

        // The copy is what is shown: spoil the kept pixels (the last bytes
        // of the file) and the spoiled ones appear.
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(file.size() - 4));
        file.write("\xff\x00\x00\xff", 4);
        file.close();
        const QImage spoiled = paintKeptAndWait(Svg, kept, c.backdrop, &copied);
        EXPECT_TRUE(copied);
        EXPECT_NE(spoiled, expected);
    }
}

TEST(ComposedPicture, AnythingElseBeneathOrAroundIsDrawnAfresh)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("picture.pixels"));
    const QString svg = dir.filePath(QStringLiteral("picture.svg"));
    ASSERT_TRUE(QFile::copy(Svg, svg));
    const Backdrop usual;
    bool copied = false;
    paintKeptAndWait(svg, kept, usual, &copied);
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();

    const auto writeKept = [&](const QByteArray &bytes) {
        QFile out(kept);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    const struct {
        const char *name;
        Backdrop backdrop;
        QByteArray keptBytes;
    } cases[] = {
        {"another colour beneath", changed([](Backdrop &b) { b.top = QColor(40, 10, 10); }), good},
        {"moved down a pixel", changed([](Backdrop &b) {
             b.offset = {13, 8};
         }),
         good},
        {"another pixel ratio", changed([](Backdrop &b) { b.dpr = 2; }), good},
        {"another pixel format",
         changed([](Backdrop &b) { b.format = QImage::Format_ARGB32_Premultiplied; }), good},
        {"another painter font",
         changed([](Backdrop &b) { b.fontFamily = QStringLiteral("Noto Sans CJK SC"); }), good},
        {"cut short", usual, good.left(good.size() - 1)},
        {"one byte more", usual, good + 'x'},
        {"not ours", usual, QByteArray(good.size(), 'x')},
        {"empty", usual, QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeKept(c.keptBytes);
        EXPECT_EQ(paintKeptAndWait(svg, kept, c.backdrop, &copied), drawn(c.backdrop, svg));
        EXPECT_FALSE(copied);
        // What was drawn is kept for the next time.
        EXPECT_EQ(paintKeptAndWait(svg, kept, c.backdrop, &copied), drawn(c.backdrop, svg));
        EXPECT_TRUE(copied);
    }

    // Another picture at the same path.
    writeKept(good);
    QFile picture(svg);
    ASSERT_TRUE(picture.open(QIODevice::Append));
    picture.write("\n<!-- changed -->\n");
    picture.close();
    EXPECT_EQ(paintKeptAndWait(svg, kept, usual, &copied), drawn(usual, svg));
    EXPECT_FALSE(copied);
}

TEST(ComposedPicture, OnlyWholeStraightPaintsIntoPixelsAreCopied)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("picture.pixels"));
    const Backdrop usual;
    bool copied = false;
    paintKeptAndWait(Svg, kept, usual, &copied);
    Skin::ComposedPicture picture(Svg, kept);

    // Part of it exposed.
    const QRegion half(QRect(0, 0, 45, 135));
    QImage expected = canvas(usual);
    {
        QPainter painter(&expected);
        painter.translate(usual.offset);
        painter.setClipRegion(half);
        Skin::ComposedPicture plain(Svg, QString());
        plain.paint(painter, Area, half);
    }
    QImage image = canvas(usual);
    {
        QPainter painter(&image);
        painter.translate(usual.offset);
        painter.setClipRegion(half);
        picture.paint(painter, Area, half);
    }
    EXPECT_FALSE(picture.lastPaintCopied());
    EXPECT_EQ(image, expected);

    // Turned, half transparent, or into a pixmap.
    const std::function<void(QPainter &)> setups[] = {
        [](QPainter &p) { p.rotate(3); },
        [](QPainter &p) { p.setOpacity(0.5); },
        [](QPainter &p) { p.translate(0.5, 0); },
    };
    for (const auto &setup : setups) {
        QImage target = canvas(usual);
        QPainter painter(&target);
        painter.translate(usual.offset);
        setup(painter);
        picture.paint(painter, Area, QRegion(Area));
        EXPECT_FALSE(picture.lastPaintCopied());
    }
    QPixmap pixmap(120, 160);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    picture.paint(painter, Area, QRegion(Area));
    EXPECT_FALSE(picture.lastPaintCopied());
}

} // namespace
