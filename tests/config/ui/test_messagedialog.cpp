// ShowDialog: texts, results, size and place.
#include "shared/lang/uitranslation.h"
#include "ui/messagedialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace
{

struct Seen {
    QString title;
    QString text;
    QString ok;
    QString cancel;
    QStringList allTexts;
    QRect geometry;
    bool modal = false;
};

// Runs ShowDialog and, once the dialog is up, looks at it and acts on it.
int runDialog(const QString &title, const QString &text, const QString &third, QWidget *parent,
              const std::function<void(TFrmDialog *)> &act, Seen *seen)
{
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TFrmDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog";
            return;
        }
        seen->title = dialog->LabelTitle()->text();
        seen->text = dialog->LabelText()->text();
        seen->ok = dialog->BTNOK()->text();
        seen->cancel = dialog->BTNCANCEL()->text();
        const auto labels = dialog->findChildren<QLabel *>();
        for (const QLabel *label : labels)
            seen->allTexts << label->text();
        seen->geometry = dialog->geometry();
        seen->modal = dialog->isModal();
        act(dialog);
    });
    return ShowDialog(title, text, third, parent);
}

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiTranslation::setCurrent(nullptr);
        m_main.setGeometry(100, 60, 800, 638);
        m_main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_main));
    }
    void TearDown() override { UiTranslation::setCurrent(nullptr); }

    QWidget m_main;
};

} // namespace

TEST_F(DialogTest, ReturnsOneForOkAndTwoForCancelOrClose)
{
    const struct {
        const char *what;
        std::function<void(TFrmDialog *)> act;
        int expected;
    } cases[] = {
        {"OK", [](TFrmDialog *d) { QTest::mouseClick(d->BTNOK(), Qt::LeftButton); }, 1},
        {"Cancel", [](TFrmDialog *d) { QTest::mouseClick(d->BTNCANCEL(), Qt::LeftButton); }, 2},
        {"Escape", [](TFrmDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }, 2},
        {"closed", [](TFrmDialog *d) { d->close(); }, 2},
        {"Return", [](TFrmDialog *d) { QTest::keyClick(d, Qt::Key_Return); }, 1},
    };
    for (const auto &c : cases) {
        Seen seen;
        const int result = runDialog(QStringLiteral("Delete"),
                                     QStringLiteral("Are your sure you want to delete this macro?"),
                                     QStringLiteral("never shown"), &m_main, c.act, &seen);
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_EQ(seen.title, QStringLiteral("Delete"));
        EXPECT_EQ(seen.text, QStringLiteral("Are your sure you want to delete this macro?"));
        EXPECT_FALSE(seen.allTexts.contains(QStringLiteral("never shown")));
        EXPECT_TRUE(seen.modal);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog is gone";
    }
}

TEST_F(DialogTest, SizeAndPlaceOverTheMainWindow)
{
    Seen seen;
    runDialog(
        QStringLiteral("Warning!"), QStringLiteral("x"), QString(), &m_main,
        [](TFrmDialog *d) { d->reject(); }, &seen);
    EXPECT_EQ(seen.geometry.size(), QSize(478, 292));
    const QPoint centre = m_main.frameGeometry().center();
    EXPECT_LE((seen.geometry.center() - centre).manhattanLength(), 1);

    // Without a parent it finds the visible main window.
    m_main.activateWindow();
    runDialog(
        QStringLiteral("Warning!"), QStringLiteral("x"), QString(), nullptr,
        [](TFrmDialog *d) { d->reject(); }, &seen);
    EXPECT_LE((seen.geometry.center() - centre).manhattanLength(), 1);
}

TEST_F(DialogTest, ButtonsAreTranslated)
{
    UiTranslation::setCurrent(std::make_shared<UiTranslationTable>(
        QStringList{QStringLiteral("OK=确定"), QStringLiteral("Cancel=取消")}));
    UiTranslation::installTranslator();
    Seen seen;
    runDialog(
        QStringLiteral("警告！"), QStringLiteral("请先连接鼠标"), QString(), &m_main,
        [](TFrmDialog *d) { d->reject(); }, &seen);
    EXPECT_EQ(seen.ok, QStringLiteral("确定"));
    EXPECT_EQ(seen.cancel, QStringLiteral("取消"));

    // A language switch while it is open re-translates the buttons.
    TFrmDialog dialog(&m_main);
    UiTranslation::setCurrent(nullptr);
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&dialog, &change);
    EXPECT_EQ(dialog.BTNOK()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.BTNCANCEL()->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(dialog.Btnimage()->pixmap().isNull()) << "the warning icon is drawn";
}
