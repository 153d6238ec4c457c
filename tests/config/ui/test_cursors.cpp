// The program's cursors and the .cur files they come from.
#include "config/ui/cursors.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

QImage samplePicture()
{
    QImage image(16, 24, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 15, y * 10, 200, (x + y) % 3 == 0 ? 0 : 255));
    }
    return image;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(CursorFile, WrittenPictureReadsBackWithItsHotSpot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.cur"));
    const QImage picture = samplePicture();
    ASSERT_TRUE(writeCursorFile(path, picture, QPoint(5, 7)));
    const auto read = readCursorFile(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->hotSpot, QPoint(5, 7));
    ASSERT_EQ(read->image.size(), picture.size());
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb want = picture.pixel(x, y);
            const QRgb got = read->image.pixel(x, y);
            ASSERT_EQ(qAlpha(got), qAlpha(want)) << x << "," << y;
            if (qAlpha(want) != 0) {
                ASSERT_EQ(got, want) << x << "," << y;
            }
        }
    }
    EXPECT_FALSE(writeCursorFile(path, QImage(300, 300, QImage::Format_ARGB32), QPoint()))
        << "the format holds at most 256 x 256";
}

TEST(CursorFile, DamagedFilesAreRejected)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.cur"));
    ASSERT_TRUE(writeCursorFile(good, samplePicture(), QPoint(1, 1)));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    QByteArray icon = bytes;
    icon[2] = 1; // an icon, not a cursor
    QByteArray noEntries = bytes;
    noEntries[4] = 0;
    const struct {
        const char *what;
        QByteArray content;
    } cases[] = {
        {"empty", QByteArray()},
        {"header only", bytes.left(6)},
        {"directory cut", bytes.left(12)},
        {"picture cut", bytes.left(60)},
        {"icon type", icon},
        {"no entries", noEntries},
        {"text", QByteArray("not a cursor at all, just words")},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.what) + QStringLiteral(".cur"));
        writeFile(path, c.content);
        EXPECT_FALSE(readCursorFile(path).has_value()) << c.what;
    }
    EXPECT_FALSE(readCursorFile(dir.filePath(QStringLiteral("missing.cur"))).has_value());
}

TEST(ProgramCursors, ShippedCursorsReplaceArrowAndHand)
{
    // The cursors the build draws next to the programs.
    const QString folder = QStringLiteral(QX_BIN_DIR);
    const auto hand = readCursorFile(folder + QStringLiteral("/images/hand.cur"));
    const auto arrow = readCursorFile(folder + QStringLiteral("/images/attack.cur"));
    ASSERT_TRUE(hand && arrow);
    EXPECT_EQ(hand->image.size(), QSize(32, 32));
    EXPECT_EQ(hand->hotSpot, QPoint(14, 1));
    EXPECT_EQ(arrow->hotSpot, QPoint(1, 1));
    EXPECT_GT(qAlpha(arrow->image.pixel(4, 10)), 0) << "the arrow is drawn at its blade";
    EXPECT_EQ(qAlpha(arrow->image.pixel(30, 2)), 0) << "and transparent beside it";

    QWidget window;
    auto *button = new QPushButton(QStringLiteral("Apply"), &window);
    button->setCursor(Qt::PointingHandCursor);
    auto *plain = new QPushButton(QStringLiteral("Plain"), &window);
    plain->move(0, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    LoadCursors(folder);
    EXPECT_TRUE(hasProgramCursor(Qt::PointingHandCursor));
    EXPECT_TRUE(hasProgramCursor(Qt::ArrowCursor));
    EXPECT_EQ(button->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(button->cursor().hotSpot(), QPoint(14, 1));
    EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor) << "windows show the program's arrow";
    EXPECT_EQ(window.cursor().hotSpot(), QPoint(1, 1));
    EXPECT_FALSE(plain->testAttribute(Qt::WA_SetCursor)) << "children inherit the arrow";

    // Widgets made or changed later get them too.
    QPushButton later(QStringLiteral("Later"));
    later.setCursor(Qt::PointingHandCursor);
    EXPECT_EQ(later.cursor().shape(), Qt::BitmapCursor);
    later.setCursor(Qt::IBeamCursor);
    EXPECT_EQ(later.cursor().shape(), Qt::IBeamCursor) << "other shapes are left alone";
    EXPECT_EQ(programCursor(Qt::WaitCursor).shape(), Qt::WaitCursor);
}

TEST(ProgramCursors, MissingFilesLeaveTheShapes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("images")));
    // Only the arrow is there.
    ASSERT_TRUE(writeCursorFile(dir.filePath(QStringLiteral("images/attack.cur")), samplePicture(),
                                QPoint(2, 3)));
    QPushButton button(QStringLiteral("Apply"));
    button.setCursor(Qt::PointingHandCursor);

    LoadCursors(dir.path());
    EXPECT_FALSE(hasProgramCursor(Qt::PointingHandCursor));
    EXPECT_TRUE(hasProgramCursor(Qt::ArrowCursor));
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(programCursor(Qt::PointingHandCursor).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(programCursor(Qt::ArrowCursor).hotSpot(), QPoint(2, 3));

    // Neither file: both shapes stay plain.
    LoadCursors(dir.filePath(QStringLiteral("nowhere")));
    EXPECT_FALSE(hasProgramCursor(Qt::ArrowCursor));
    QWidget window;
    window.show();
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}
