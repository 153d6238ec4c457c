// The skin's pictures as pixels: the stored form, and the build's pixels
// against the same picture drawn at run time.
#include "ui/skin.h"
#include "ui/skinpicture.h"

#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace
{

const QString Svg = QStringLiteral(QX_SOURCE_DIR "/data/images/%1.svg");

TEST(SkinPicture, StoredFormGivesBackThePixelsAndTheirKind)
{
    struct Case {
        const char *name;
        QSize size;
        qreal dpr;
        QImage::Format read;
    };
    // The background covers every pixel; the logo leaves some transparent.
    const Case cases[] = {
        {"background", {80, 64}, 1.0, QImage::Format_RGB32},
        {"logo", {40, 32}, 2.0, QImage::Format_ARGB32_Premultiplied},
    };
    for (const Case &c : cases) {
        const QImage drawn = SkinPicture::render(Svg.arg(QLatin1String(c.name)), c.size, c.dpr);
        ASSERT_FALSE(drawn.isNull()) << c.name;
        EXPECT_EQ(drawn.size(), (QSizeF(c.size) * c.dpr).toSize()) << c.name;
        const QImage read = SkinPicture::fromRaw(SkinPicture::toRaw(drawn), c.dpr);
        ASSERT_FALSE(read.isNull()) << c.name;
        EXPECT_EQ(read.format(), c.read) << c.name;
        EXPECT_EQ(read.devicePixelRatio(), c.dpr) << c.name;
        EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn) << c.name;
    }
}

TEST(SkinPicture, MalformedStoredFormsAreRefused)
{
    const QByteArray good =
        SkinPicture::toRaw(SkinPicture::render(Svg.arg(QLatin1String("logo")), {8, 6}, 1.0));
    ASSERT_FALSE(SkinPicture::fromRaw(good, 1.0).isNull());
    QByteArray badMagic = good;
    badMagic[0] = 'X';
    QByteArray badKind = good;
    badKind[12] = 7;
    QByteArray hugeWidth = good;
    hugeWidth[7] = char(0x7f);
    const QByteArray cases[] = {QByteArray(), good.left(10), good.chopped(1), good + "x",
                                badMagic,     badKind,       hugeWidth};
    for (const QByteArray &raw : cases)
        EXPECT_TRUE(SkinPicture::fromRaw(raw, 1.0).isNull()) << raw.size();
}

TEST(SkinPicture, NoPictureNoPixels)
{
    EXPECT_TRUE(SkinPicture::render(QStringLiteral("/nonexistent.svg"), {8, 8}, 1.0).isNull());
    EXPECT_TRUE(SkinPicture::render(Svg.arg(QLatin1String("logo")), {0, 8}, 1.0).isNull());
}

// The pixels the build drew are those the picture gives when drawn now, and
// shown on an opaque surface they equal the picture drawn straight onto it.
TEST(SkinPicture, BuildPixelsEqualThePictureDrawnNow)
{
    for (const qreal dpr : {1.0, 2.0}) {
        const QSize size(800, 638);
        const QPixmap built = Skin::picture(QStringLiteral("background"), size, dpr);
        ASSERT_FALSE(built.isNull()) << dpr;
        EXPECT_EQ(built.devicePixelRatio(), dpr);
        const QImage drawnNow =
            SkinPicture::render(Skin::imagePath(QStringLiteral("background")), size, dpr);
        EXPECT_EQ(built.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), drawnNow)
            << dpr;
    }
    // An odd size has no build pixels: drawn now, at that size.
    const QPixmap odd = Skin::picture(QStringLiteral("background"), {100, 80}, 1.0);
    EXPECT_EQ(odd.size(), QSize(100, 80));

    // The window's surface: the picture drawn straight onto it, as it was,
    // and the pixels copied onto it, as it is now.
    QImage straight(800, 638, QImage::Format_RGB32);
    straight.fill(Qt::black);
    {
        QPainter painter(&straight);
        QSvgRenderer(Skin::imagePath(QStringLiteral("background"))).render(&painter);
    }
    QImage copied(800, 638, QImage::Format_RGB32);
    copied.fill(Qt::black);
    {
        QPainter painter(&copied);
        painter.drawPixmap(0, 0, Skin::picture(QStringLiteral("background"), {800, 638}, 1.0));
    }
    EXPECT_EQ(copied, straight);
}

} // namespace
