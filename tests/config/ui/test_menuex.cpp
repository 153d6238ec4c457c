// TuiMenuEx: identifiers, what a level shows, keys, placement at the screen
// edges and what a release does.
#include "config/ui/menuex.h"
#include "menutree.h"
#include "shared/lang/uitranslation.h"

#include <QAccessible>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace
{

QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

struct Click {
    QObject *sender = nullptr;
    QString name;
    quint32 id = 0;
    const void *buffer = nullptr;
    qint32 size = -1;
};

class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiTranslation::setCurrent(nullptr);
        m_host = std::make_unique<QWidget>();
        m_host->setGeometry(40, 40, 200, 120);
        m_host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
        menutest::fillFunctionMenu(m_menu);
        menutest::useWindowLook(m_menu);
        QObject::connect(&m_menu, &TuiMenuEx::OnItemsClick, &m_menu,
                         [this](QObject *sender, const QString &name, quint32 id,
                                const void *buffer, qint32 size) {
                             m_clicks.append({sender, name, id, buffer, size});
                         });
    }
    void TearDown() override
    {
        m_menu.closeMenu();
        UiTranslation::setCurrent(nullptr);
    }

    TuiMenuItemsEx *top() const { return m_menu.Items(); }
    TuiMenuItemsEx *level(int topIndex) const { return top()->Items(topIndex)->SubItems(); }

    // The centre of a row on the screen.
    static QPoint rowCentre(TuiMenuItemsEx *lvl, int row)
    {
        TuiMenuBoxItem *r = lvl->rows().at(row);
        return r->mapToGlobal(r->rect().center());
    }

    // Pointer events go in through the window under the pointer, so they take
    // Qt's route for open popups, as real ones do.
    static void pointer(QTest::MouseAction action, TuiMenuItemsEx *lvl, int row)
    {
        QWindow *window = lvl->popup()->windowHandle();
        const QPoint local = window->mapFromGlobal(rowCentre(lvl, row));
        switch (action) {
        case QTest::MouseMove:
            QTest::mouseMove(window, local);
            break;
        default:
            QTest::mouseEvent(action, window, Qt::LeftButton, Qt::NoModifier, local);
            break;
        }
        QCoreApplication::processEvents();
    }

    void hover(TuiMenuItemsEx *lvl, int row) { pointer(QTest::MouseMove, lvl, row); }
    void press(TuiMenuItemsEx *lvl, int row) { pointer(QTest::MousePress, lvl, row); }
    void release(TuiMenuItemsEx *lvl, int row) { pointer(QTest::MouseRelease, lvl, row); }

    void key(int k, const QString &text = QString())
    {
        const auto levels = m_menu.openLevels();
        ASSERT_FALSE(levels.isEmpty());
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(levels.last()->popup(), &event);
        EXPECT_TRUE(event.isAccepted()) << "keys are consumed";
    }

    static int checkedRow(TuiMenuItemsEx *lvl)
    {
        const auto rows = lvl->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i)->IsChecked())
                return i;
        }
        return -1;
    }

    std::unique_ptr<QWidget> m_host;
    TuiMenuEx m_menu;
    QList<Click> m_clicks;
};

} // namespace

TEST(MenuIdentifiers, FollowTheNamingRule)
{
    TuiMenuEx menu;
    TuiMenuItemsEx *items = menu.Items();
    for (int i = 0; i < 3; ++i)
        items->Add();
    EXPECT_EQ(items->Items(0)->ItemID(), 1u);
    EXPECT_EQ(items->Items(2)->ItemID(), 3u);
    EXPECT_EQ(items->Items(2)->Name(), QStringLiteral("Item3"));

    for (int i = 0; i < 8; ++i)
        items->Add();
    TuiMenuItemEx *eleven = items->Items(10);
    ASSERT_EQ(eleven->ItemID(), 11u);
    eleven->SubItems()->Add();
    eleven->SubItems()->Add();
    EXPECT_EQ(eleven->SubItems()->Items(0)->ItemID(), 1101u);
    EXPECT_EQ(eleven->SubItems()->Items(1)->ItemID(), 1102u);
    EXPECT_EQ(eleven->SubItems()->Items(1)->Name(), QStringLiteral("Item2"));
    // Three levels deep: the parent's identifier times 100 again.
    EXPECT_EQ(eleven->SubItems()->Items(1)->SubItems()->Add()->ItemID(), 110201u);
    EXPECT_EQ(items->FindByID(1102), eleven->SubItems()->Items(1));
    EXPECT_EQ(items->FindByID(1103), nullptr);

    // Clearing a level numbers its items from 1 again.
    eleven->SubItems()->Clear();
    EXPECT_EQ(eleven->SubItems()->Count(), 0);
    EXPECT_EQ(eleven->SubItems()->Add()->ItemID(), 1101u);
}

TEST(MenuIdentifiers, NamesAreComparedIgnoringCase)
{
    TuiMenuEx menu;
    TuiMenuItemsEx *items = menu.Items();
    items->Add(QStringLiteral("Item1"));
    items->Add(QStringLiteral("item3"));
    TuiMenuItemEx *added = items->Add();
    EXPECT_EQ(added->Name(), QStringLiteral("Item2"));
    EXPECT_EQ(added->ItemID(), 2u);
    // Named items keep their name and take the smallest free identifier.
    EXPECT_EQ(items->Items(0)->ItemID(), 1u);
    EXPECT_EQ(items->Items(1)->ItemID(), 2u) << "item3 was the second named item";
    TuiMenuItemEx *named = items->Add(QStringLiteral("Extra"));
    EXPECT_EQ(named->Name(), QStringLiteral("Extra"));
    EXPECT_EQ(named->ItemID(), 3u);
}

TEST_F(MenuTest, ShowsTranslatedRowsWithTheSelectedItemChecked)
{
    UiTranslation::setCurrent(std::make_shared<UiTranslationTable>(
        QStringList{QStringLiteral("Basic=基本功能"), QStringLiteral("Copy=复制")}));
    m_menu.ShowMainMenu(802, m_host.get(), vgPlacementBottom);
    ASSERT_TRUE(top()->isOpen());
    const auto rows = top()->rows();
    ASSERT_EQ(rows.size(), 18);
    EXPECT_EQ(rows.at(7)->text(), QStringLiteral("基本功能")) << "captions are translated";
    EXPECT_EQ(rows.at(0)->text(), QStringLiteral("Click"));
    EXPECT_EQ(top()->Items(7)->Caption(), QStringLiteral("Basic")) << "the item keeps its source";
    for (TuiMenuBoxItem *row : rows)
        EXPECT_EQ(row->height(), 30);
    EXPECT_TRUE(rows.at(7)->IsExtender());
    EXPECT_FALSE(rows.at(6)->IsExtender());
    EXPECT_EQ(checkedRow(top()), -1) << "802 is not on the top level";
    const QMargins margins = m_menu.Parameters().BGMargins;
    EXPECT_EQ(top()->popup()->height(), 18 * 30 + margins.top() + margins.bottom());
    // Placed under the target.
    EXPECT_EQ(top()->popup()->geometry().topLeft(), m_host->mapToGlobal(QPoint(0, 120)));

    hover(top(), 7);
    ASSERT_TRUE(level(7)->isOpen()) << "a row with sub-items opens its level";
    EXPECT_EQ(checkedRow(level(7)), 1) << "802 is the second sub-item";
    EXPECT_TRUE(level(7)->rows().at(1)->IsSelected());
    EXPECT_EQ(level(7)->rows().at(1)->text(), QStringLiteral("复制"));
    EXPECT_EQ(level(7)->popup()->x(), top()->popup()->geometry().right() + 1)
        << "opens to the right";
    EXPECT_EQ(level(7)->popup()->y(), top()->rows().at(7)->mapToGlobal(QPoint(0, 0)).y());

    // Screen readers see menu items with their shown text and state.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(level(7)->rows().at(1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::MenuItem);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("复制"));
    EXPECT_TRUE(a->state().checked);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(rows.at(7))->state().hasPopup);

    // Moving to a row without sub-items closes the open sub-level.
    hover(top(), 2);
    EXPECT_FALSE(level(7)->isOpen());
    EXPECT_TRUE(rows.at(2)->IsSelected());
    EXPECT_FALSE(rows.at(7)->IsSelected());

    // A later show without an identifier keeps 802; a new language shows.
    m_menu.closeMenu();
    UiTranslation::setCurrent(nullptr);
    m_menu.ShowMainMenu(m_host.get(), vgPlacementBottom);
    EXPECT_EQ(m_menu.SelectionID(), 802u);
    EXPECT_EQ(top()->rows().at(7)->text(), QStringLiteral("Basic"));
    hover(top(), 7);
    EXPECT_EQ(checkedRow(level(7)), 1);
}

TEST_F(MenuTest, RowHeightsAndWidthFollowTheParameters)
{
    // Without custom parameters a level's rows are 40 high.
    m_menu.setUseCustomMenuParams(false);
    m_menu.ShowMainMenu(1, m_host.get(), vgPlacementBottom);
    EXPECT_EQ(top()->rows().at(0)->height(), 40);
    EXPECT_EQ(checkedRow(top()), 0);
    m_menu.closeMenu();

    // Custom parameters: at least 20; an item's own height wins.
    m_menu.setUseCustomMenuParams(true);
    m_menu.Parameters().ItemHeight = 12;
    top()->Items(3)->setItemHeight(44);
    m_menu.ShowMainMenu(1, m_host.get(), vgPlacementBottom);
    EXPECT_EQ(top()->rows().at(0)->height(), 20);
    EXPECT_EQ(top()->rows().at(3)->height(), 44);

    // Width: the longest caption plus 100 and the margins.
    const QFontMetrics metrics(m_menu.Parameters().ItemFont);
    int longest = 0;
    for (TuiMenuBoxItem *row : top()->rows())
        longest = std::max(longest, metrics.horizontalAdvance(row->text()));
    const QMargins margins = m_menu.Parameters().BGMargins;
    EXPECT_EQ(top()->popup()->width(), longest + 100 + margins.left() + margins.right());
    top()->ItemSetMaxSize(longest + 300);
    EXPECT_EQ(top()->popup()->width(), longest + 300);
    top()->ItemSetMaxSize(10);
    EXPECT_EQ(top()->popup()->width(), longest + 300) << "never narrower";
    m_menu.closeMenu();

    m_menu.Parameters().CustomWidth = longest + 333;
    m_menu.Parameters().CustomHeight = 222;
    m_menu.ShowMainMenu(1, m_host.get(), vgPlacementBottom);
    EXPECT_EQ(top()->popup()->size(), QSize(longest + 333, 222));
}

TEST_F(MenuTest, KeysMoveTheSelectionAndAreConsumed)
{
    m_menu.ShowMainMenu(3, m_host.get(), vgPlacementBottom);
    ASSERT_EQ(top()->ItemIndex(), 2) << "the selected identifier's row";
    const struct {
        int key;
        QString text;
        int expected;
    } cases[] = {
        {Qt::Key_Down, {}, 3},
        {Qt::Key_Right, {}, 4},
        {Qt::Key_Up, {}, 3},
        {Qt::Key_Left, {}, 2},
        {Qt::Key_End, {}, 17},
        {Qt::Key_Down, {}, 17}, // stays on the last row
        {Qt::Key_Home, {}, 0},
        {Qt::Key_Up, {}, 0},
        {Qt::Key_M, QStringLiteral("m"), 2},  // "Middle Button", upper-cased compare
        {Qt::Key_D, QStringLiteral("D"), 11}, // "DPI Switch", the first D
        {Qt::Key_Z, QStringLiteral("z"), 11}, // no caption: selection stays
    };
    for (const auto &c : cases) {
        key(c.key, c.text);
        EXPECT_EQ(top()->ItemIndex(), c.expected) << "key " << c.key;
        EXPECT_TRUE(top()->rows().at(c.expected)->IsSelected());
    }
    EXPECT_TRUE(top()->isOpen());
    EXPECT_TRUE(m_clicks.isEmpty()) << "selection keys execute nothing";
    EXPECT_FALSE(level(7)->isOpen()) << "selection keys open no sub-level";

    // Return opens a sub-level with its first row selected; Escape leaves it.
    key(Qt::Key_Home);
    for (int i = 0; i < 7; ++i)
        key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(level(7)->isOpen());
    EXPECT_EQ(level(7)->ItemIndex(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_FALSE(level(7)->isOpen());
    EXPECT_TRUE(top()->isOpen());
    // Opened again, the level keeps its row; Return on a leaf runs it.
    key(Qt::Key_Return);
    EXPECT_EQ(level(7)->ItemIndex(), 1);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_FALSE(m_menu.isOpen());
    ASSERT_EQ(m_clicks.size(), 1);
    EXPECT_EQ(m_clicks.at(0).id, 803u);
}

TEST_F(MenuTest, SubLevelFlipsLeftAtTheScreenEdge)
{
    const QRect screen = screenArea();
    // A target near the right edge: the top level fits, its sub-level not.
    m_host->setGeometry(screen.right() - 330, 40, 200, 100);
    QCoreApplication::processEvents();
    m_menu.ShowMainMenu(802, m_host.get(), vgPlacementBottom);
    const QRect topRect = top()->popup()->geometry();
    ASSERT_LE(topRect.right(), screen.right());
    hover(top(), 7);
    ASSERT_TRUE(level(7)->isOpen());
    const QRect subRect = level(7)->popup()->geometry();
    EXPECT_EQ(subRect.right() + 1, topRect.left()) << "opens on the left side of its parent";
    EXPECT_GE(subRect.left(), screen.left());

    // Away from the edge it opens to the right.
    m_menu.closeMenu();
    m_host->setGeometry(screen.left() + 10, 40, 200, 100);
    QCoreApplication::processEvents();
    m_menu.ShowMainMenu(802, m_host.get(), vgPlacementBottom);
    hover(top(), 7);
    EXPECT_EQ(level(7)->popup()->x(), top()->popup()->geometry().right() + 1);

    // The top level itself moves left of its anchor when it would cross.
    m_menu.closeMenu();
    m_host->setGeometry(screen.right() - 60, 40, 50, 50);
    QCoreApplication::processEvents();
    m_menu.ShowMainMenu(802, m_host.get(), vgPlacementRight);
    EXPECT_LE(top()->popup()->geometry().right(), screen.right());
    EXPECT_EQ(top()->popup()->geometry().right() + 1, m_host->geometry().left());
}

TEST_F(MenuTest, TallMenuIsCutToTheScreen)
{
    const QRect screen = screenArea();
    TuiMenuItemsEx *macros = level(10);
    const int rowsNeeded = screen.height() / 30 + 10;
    for (int i = macros->Count(); i < rowsNeeded; ++i)
        macros->Add()->setCaption(QStringLiteral("Macro #%1").arg(i));
    m_menu.ShowMainMenu(m_host.get(), vgPlacementBottom);
    hover(top(), 10);
    ASSERT_TRUE(macros->isOpen());
    const QRect rect = macros->popup()->geometry();
    EXPECT_EQ(rect.height(), screen.height());
    EXPECT_TRUE(screen.contains(rect)) << "moved up to stay on the screen";

    // The last row can still be reached: it scrolls into view.
    key(Qt::Key_End);
    TuiMenuBoxItem *last = macros->rows().last();
    const QPoint lastCentre = last->mapToGlobal(last->rect().center());
    EXPECT_TRUE(rect.contains(lastCentre));
    release(macros, macros->Count() - 1);
    ASSERT_EQ(m_clicks.size(), 0) << "release without a press on that row";
    EXPECT_FALSE(m_menu.isOpen());
}

TEST_F(MenuTest, ReleaseOnALeafExecutesWithTheFunctionBuffer)
{
    QByteArray block("function-data", 13);
    int askedIndex = -1;
    m_menu.setFunctionManager([&](int index) {
        askedIndex = index;
        return TuiMenuEx::FunctionBuffer{block.data(), quint32(block.size())};
    });
    m_menu.setFunctionItemIndex(2);

    m_menu.ShowMainMenu(1, m_host.get(), vgPlacementBottom);
    hover(top(), 9);
    ASSERT_TRUE(level(9)->isOpen());
    hover(level(9), 4);
    press(level(9), 4);
    EXPECT_TRUE(level(9)->rows().at(4)->isPressed());
    release(level(9), 4);

    EXPECT_FALSE(m_menu.isOpen()) << "every level closes";
    EXPECT_FALSE(level(9)->isOpen());
    ASSERT_EQ(m_clicks.size(), 1);
    EXPECT_EQ(m_clicks.at(0).id, 1005u);
    EXPECT_EQ(m_clicks.at(0).name, QStringLiteral("Item5"));
    EXPECT_EQ(m_clicks.at(0).sender, level(9)->Items(4));
    EXPECT_EQ(m_clicks.at(0).buffer, block.data());
    EXPECT_EQ(m_clicks.at(0).size, 13);
    EXPECT_EQ(askedIndex, 2);
    EXPECT_EQ(top()->ItemIndex(), -1) << "other levels forget their row";
    EXPECT_EQ(level(9)->ItemIndex(), 4);

    // Without a function item the click carries no buffer.
    m_menu.setFunctionItemIndex(-1);
    m_menu.ShowMainMenu(1, m_host.get(), vgPlacementBottom);
    press(top(), 0);
    release(top(), 0);
    ASSERT_EQ(m_clicks.size(), 2);
    EXPECT_EQ(m_clicks.at(1).id, 1u);
    EXPECT_EQ(m_clicks.at(1).buffer, nullptr);
    EXPECT_EQ(m_clicks.at(1).size, 0);
}

TEST_F(MenuTest, ReleaseRules)
{
    // On a row with sub-items: nothing runs and the menu stays open.
    m_menu.ShowMainMenu(1, m_host.get(), vgPlacementBottom);
    hover(top(), 7);
    press(top(), 7);
    release(top(), 7);
    EXPECT_TRUE(top()->isOpen());
    EXPECT_TRUE(level(7)->isOpen());
    EXPECT_TRUE(m_clicks.isEmpty());

    // Pressed on one row, released on another: the menu closes, nothing runs.
    press(top(), 3);
    release(top(), 4);
    EXPECT_FALSE(m_menu.isOpen());
    EXPECT_TRUE(m_clicks.isEmpty());

    // A press outside every level closes the menu.
    m_menu.ShowMainMenu(1, m_host.get(), vgPlacementBottom);
    QWindow *window = top()->popup()->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(-30, -30));
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_menu.isOpen());
    EXPECT_TRUE(m_clicks.isEmpty());

    // An item's own handler runs instead of the menu's event.
    int ownRuns = 0;
    QObject *ownSender = nullptr;
    top()->Items(17)->setOnClick([&](QObject *sender, const void *, qint32) {
        ++ownRuns;
        ownSender = sender;
    });
    m_menu.ShowMainMenu(1, m_host.get(), vgPlacementBottom);
    press(top(), 17);
    release(top(), 17);
    EXPECT_EQ(ownRuns, 1);
    EXPECT_EQ(ownSender, top()->Items(17));
    EXPECT_TRUE(m_clicks.isEmpty());

    // A disabled item runs nothing.
    top()->Items(0)->setEnabled(false);
    m_menu.ShowMainMenu(1, m_host.get(), vgPlacementBottom);
    press(top(), 0);
    release(top(), 0);
    EXPECT_TRUE(m_clicks.isEmpty());
}

TEST_F(MenuTest, CheckedStateAndRebuiltRows)
{
    top()->SetItemCheckedState(4, true);
    top()->SetItemCheckedState(99, true); // ignored
    top()->SetItemCheckedState(-1, true); // ignored
    m_menu.ShowMainMenu(1, m_host.get(), vgPlacementBottom);
    EXPECT_TRUE(top()->rows().at(4)->IsChecked());
    EXPECT_TRUE(top()->rows().at(0)->IsChecked());
    top()->SetItemCheckedState(4, false);
    top()->UpdateMenuState();
    EXPECT_FALSE(top()->rows().at(4)->IsChecked());
    m_menu.closeMenu();

    // Rows follow the items on the next show.
    level(10)->Clear();
    level(10)->Add()->setCaption(QStringLiteral("Macro Manager"));
    m_menu.ShowMainMenu(1101, m_host.get(), vgPlacementBottom);
    hover(top(), 10);
    ASSERT_EQ(level(10)->rows().size(), 1);
    EXPECT_TRUE(level(10)->rows().at(0)->IsChecked());
}

TEST_F(MenuTest, PopupsDieWithTheirWindow)
{
    m_menu.ShowMainMenu(1, m_host.get(), vgPlacementBottom);
    hover(top(), 7);
    ASSERT_TRUE(level(7)->isOpen());
    m_host.reset();
    EXPECT_EQ(top()->popup(), nullptr);
    EXPECT_TRUE(top()->rows().isEmpty());
    EXPECT_FALSE(m_menu.isOpen());

    // The menu shows again over a new window.
    QWidget other;
    other.setGeometry(60, 60, 100, 100);
    other.show();
    m_menu.ShowMainMenu(1, &other, vgPlacementBottom);
    EXPECT_TRUE(top()->isOpen());
    EXPECT_EQ(top()->rows().size(), 18);
}
