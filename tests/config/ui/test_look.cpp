// Pictures of the open function menu (with a sub-level) and of the message
// dialog in each shipped language, for review: they are written to
// $QX_SCREENSHOT_DIR when set (else a temporary folder), and checked for
// size and for the skin's colours where rows and buttons are drawn.
#include "config/ui/menuex.h"
#include "menutree.h"
#include "shared/lang/uilanguage.h"
#include "shared/lang/uitranslation.h"
#include "ui/messagedialog.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

namespace
{

QString outputFolder(QTemporaryDir &temp)
{
    const QString wanted = qEnvironmentVariable("QX_SCREENSHOT_DIR");
    if (!wanted.isEmpty() && QDir().mkpath(wanted))
        return wanted;
    return temp.path();
}

// The pixel looks red: the gradient under the pointer.
bool reddish(QRgb p)
{
    return qRed(p) > 90 && qRed(p) > 2 * qGreen(p) && qRed(p) > 2 * qBlue(p);
}

struct Language {
    const char *code;
    const char *file;
    const char *menuFont;
};

// Test names and listings show the language, not the structure's bytes.
[[maybe_unused]] void PrintTo(const Language &language, std::ostream *os)
{
    *os << language.file;
}

class LookTest : public ::testing::TestWithParam<Language>
{
protected:
    void SetUp() override
    {
        m_language = std::make_unique<TuiLanguage>(QStringLiteral(QX_BIN_DIR "/ui.local"), nullptr);
        ASSERT_GE(m_language->languageCount(), 3) << "ui.local is built next to the programs";
        m_language->setLang(QString::fromLatin1(GetParam().code));
        UiTranslation::installTranslator();
        m_folder = outputFolder(m_temp);
    }
    void TearDown() override { UiTranslation::setCurrent(nullptr); }

    QString save(const QImage &image, const char *what) const
    {
        const QString path = QDir(m_folder).filePath(
            QStringLiteral("%1-%2.png")
                .arg(QString::fromLatin1(what), QString::fromLatin1(GetParam().file)));
        EXPECT_TRUE(image.save(path));
        std::printf("screenshot: %s\n", qPrintable(path));
        return path;
    }

    std::unique_ptr<TuiLanguage> m_language;
    QTemporaryDir m_temp;
    QString m_folder;
};

} // namespace

TEST_P(LookTest, OpenMenuWithSubLevel)
{
    QWidget host;
    host.setStyleSheet(QStringLiteral("background: #141417;"));
    host.setGeometry(20, 20, 760, 560);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    TuiMenuEx menu;
    menutest::fillFunctionMenu(menu);
    menutest::useWindowLook(menu);
    menu.Parameters().ItemFont.setFamily(QString::fromUtf8(GetParam().menuFont));
    menu.ShowMainMenu(1003, &host, vgPlacementBottom, QRect(40, 10, 10, 10));
    TuiMenuItemsEx *top = menu.Items();
    ASSERT_TRUE(top->isOpen());

    // Point at "Media" so that its level opens with "Previous" checked.
    TuiMenuBoxItem *media = top->rows().at(9);
    QWindow *window = top->popup()->windowHandle();
    QTest::mouseMove(window, window->mapFromGlobal(media->mapToGlobal(media->rect().center())));
    QCoreApplication::processEvents();
    TuiMenuItemsEx *sub = top->Items(9)->SubItems();
    ASSERT_TRUE(sub->isOpen());
    TuiMenuBoxItem *hovered = sub->rows().at(4);
    QWindow *subWindow = sub->popup()->windowHandle();
    QTest::mouseMove(subWindow,
                     subWindow->mapFromGlobal(hovered->mapToGlobal(hovered->rect().center())));
    QCoreApplication::processEvents();

    const QRect area =
        top->popup()->geometry().united(sub->popup()->geometry()).adjusted(-12, -12, 12, 12);
    QImage shot(area.size(), QImage::Format_ARGB32);
    shot.fill(QColor(0x14, 0x14, 0x17));
    {
        QPainter painter(&shot);
        for (TuiMenuItemsEx *level : {top, sub})
            painter.drawPixmap(level->popup()->geometry().topLeft() - area.topLeft(),
                               level->popup()->grab());
    }
    save(shot, "menu");

    // The hovered row carries the red gradient; its neighbours are black.
    const QPoint hoveredAt =
        hovered->mapToGlobal(QPoint(hovered->width() - 6, hovered->height() / 2)) - area.topLeft();
    EXPECT_TRUE(reddish(shot.pixel(hoveredAt)));
    const QPoint neighbourAt = hoveredAt + QPoint(0, hovered->height());
    EXPECT_FALSE(reddish(shot.pixel(neighbourAt)));
    // Every caption fits its row.
    for (TuiMenuItemsEx *level : {top, sub}) {
        for (TuiMenuBoxItem *row : level->rows()) {
            const int room = row->width() - 2 * row->height();
            EXPECT_LE(row->fontMetrics().horizontalAdvance(row->text()), room)
                << qPrintable(row->text());
        }
    }
    menu.closeMenu();
}

TEST_P(LookTest, MessageDialog)
{
    QWidget main;
    main.setGeometry(0, 0, 800, 638);
    main.show();
    TFrmDialog dialog(&main);
    dialog.LabelTitle()->setText(UiTranslation::translate(QStringLiteral("Warning!")));
    dialog.LabelText()->setText(UiTranslation::translate(
        QStringLiteral("Please connect your mouse device before apply new settings!")));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.BTNOK()->setFocus();
    QCoreApplication::processEvents();
    const QImage shot = dialog.grab().toImage();
    save(shot, "dialog");
    EXPECT_EQ(shot.size(), QSize(478, 292) * dialog.devicePixelRatio());

    // The text is not cut: it fits the label's height when wrapped.
    QLabel *text = dialog.LabelText();
    const QRect needed = text->fontMetrics().boundingRect(
        text->contentsRect(), Qt::TextWordWrap | Qt::AlignLeft, text->text());
    EXPECT_LE(needed.height(), text->contentsRect().height());
    for (QPushButton *button : {dialog.BTNOK(), dialog.BTNCANCEL()})
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width());
    // The warning icon is drawn in red.
    const QImage icon = dialog.Btnimage()->pixmap().toImage();
    EXPECT_TRUE(reddish(icon.pixel(icon.width() * 3 / 10, icon.height() * 72 / 100)));
}

INSTANTIATE_TEST_SUITE_P(Languages, LookTest,
                         ::testing::Values(Language{"0409", "en", "Verdana"},
                                           Language{"0804", "zh-CN", "黑体"},
                                           Language{"0404", "zh-TW", "黑体"}),
                         [](const auto &language) {
                             std::string name = language.param.file;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
