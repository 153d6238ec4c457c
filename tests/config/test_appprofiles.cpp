// The Applications dialog: rules added by typing and by picking a running
// application, changed, removed, the pause switch; what OK and Cancel leave
// in the store; keyboard and screen-reader use; the language switch; and
// the window's button that opens it.
#include "config/ui/appprofilesdialog.h"
#include "mainwindowfixture.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "shared/appprofiles/appprofilerules.h"
#include "shared/lang/uilanguage.h"
#include "taborder.h"
#include "ui/skin.h"
#include "whenmodal.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Texts in failure messages as text.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace
{

using Rules = QList<AppProfileRule>;

const QString RunningReason =
    QStringLiteral("This desktop does not say which window has the focus");

class AppProfilesDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        m_rules.setRule(QStringLiteral("alpha"), 0);
        m_rules.setRule(QStringLiteral("beta"), 1);
    }

    void open(RunningApplications running = {})
    {
        m_dialog = std::make_unique<AppProfilesDialog>(m_store, m_rules.load(), std::move(running));
        m_dialog->show();
        QApplication::setActiveWindow(m_dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    }

    template <typename T> T *child(const char *name) const
    {
        T *w = m_dialog->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QComboBox *idBox() const { return child<QComboBox>("BoxAppId"); }
    QTreeView *list() const { return child<QTreeView>("ListRules"); }

    // What the list shows, row by row: id and profile name.
    QStringList shown() const
    {
        QStringList rows;
        QAbstractItemModel *model = list()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            rows << model->index(r, 0).data().toString() + u'=' +
                        model->index(r, 1).data().toString();
        return rows;
    }

    void typeAndAdd(const QString &id, int profile)
    {
        child<QComboBox>("BoxNewProfile")->setCurrentIndex(profile);
        idBox()->setFocus();
        idBox()->clearEditText();
        QTest::keyClicks(idBox(), id);
        QTest::keyClick(idBox(), Qt::Key_Return);
    }

    void select(int row) { list()->setCurrentIndex(list()->model()->index(row, 0)); }

    // A screen reader's action on the widget; a button's press ends a
    // moment later (as its click is shown), so the test waits for `done`.
    static void doAction(QWidget *widget, const QString &action, const std::function<bool()> &done)
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(iface, nullptr);
        QAccessibleActionInterface *actions = iface->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(action)) << action.toStdString();
        actions->doAction(action);
        EXPECT_TRUE(QTest::qWaitFor(done)) << widget->objectName().toStdString();
    }

    // A click on the check box's own square (the box is as wide as the
    // dialog, its text much shorter).
    static void clickCheck(QCheckBox *box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    FakeRegistryStore m_store;
    AppProfileRules m_rules{m_store};
    std::unique_ptr<AppProfilesDialog> m_dialog;
};

TEST_F(AppProfilesDialogTest, TypedIdsAreAddedOrRefusedWithTheirReason)
{
    open();
    EXPECT_EQ(shown(), (QStringList{u"alpha=Profile 1"_qs, u"beta=Profile 2"_qs}));

    struct Case {
        QString typed;
        AppIdProblem problem;
    };
    const Case refused[] = {
        {QString(), AppIdProblem::Empty},
        {u"two words"_qs, AppIdProblem::BadCharacter},
        {u"a/b"_qs, AppIdProblem::BadCharacter},
        {QString(AppProfileRules::MaxIdLength + 1, u'x'), AppIdProblem::TooLong},
        {u"qxcfg"_qs, AppIdProblem::ConfigurationWindow},
        {u"QXCFG"_qs, AppIdProblem::ConfigurationWindow},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.typed.toStdString());
        typeAndAdd(c.typed, 1);
        EXPECT_EQ(m_dialog->problem(), AppProfileRules::problemText(c.problem));
        EXPECT_FALSE(m_dialog->problem().isEmpty());
        EXPECT_TRUE(child<QLabel>("LabelProblem")->isVisible());
        // The text stays for correcting; nothing was added.
        EXPECT_EQ(idBox()->currentText(), c.typed);
        EXPECT_EQ(m_dialog->model().rowCount(), 2);
    }

    // Typing again clears the reason; a good id is added in order, chosen,
    // and the box is emptied for the next one.
    typeAndAdd(u"  Gimp-2.10 "_qs, 1);
    EXPECT_TRUE(m_dialog->problem().isEmpty());
    EXPECT_TRUE(idBox()->currentText().isEmpty());
    EXPECT_EQ(shown(), (QStringList{u"alpha=Profile 1"_qs, u"beta=Profile 2"_qs,
                                    u"Gimp-2.10=Profile 2"_qs}));
    EXPECT_EQ(m_dialog->selectedRow(), 2);
    // The same id in another case changes that rule instead of adding one.
    typeAndAdd(u"BETA"_qs, 0);
    EXPECT_EQ(shown(), (QStringList{u"alpha=Profile 1"_qs, u"BETA=Profile 1"_qs,
                                    u"Gimp-2.10=Profile 2"_qs}));
    EXPECT_EQ(m_dialog->selectedRow(), 1);
    EXPECT_EQ(child<QComboBox>("BoxRuleProfile")->currentIndex(), 0);
}

TEST_F(AppProfilesDialogTest, RunningApplicationsArePickedByIdAndTheConfigurationWindowIsNotOffered)
{
    int asked = 0;
    RunningApplications running;
    running.list = [&] {
        ++asked;
        return QList<FocusedApplication>{
            {{u"Navigator"_qs, u"firefox"_qs}, u"Mozilla Firefox"_qs},
            {{u"qxcfg"_qs, u"qxcfg"_qs}, u"Mouse Config"_qs},
            {{u"org.gnome.Nautilus"_qs}, QString()},
            {{u"firefox"_qs}, u"Second window"_qs},
        };
    };
    open(running);
    EXPECT_EQ(asked, 1);
    QComboBox *box = idBox();
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), u"Navigator \u2014 Mozilla Firefox"_qs);
    EXPECT_EQ(box->itemText(2), u"org.gnome.Nautilus"_qs);
    EXPECT_TRUE(box->currentText().isEmpty());
    EXPECT_FALSE(child<QLabel>("LabelUnavailable")->isVisible());

    // Down in the box picks the first, then the second application: the id
    // alone goes into the box.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), u"Navigator"_qs);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), u"firefox"_qs);
    child<QComboBox>("BoxNewProfile")->setCurrentIndex(1);
    QTest::mouseClick(child<QPushButton>("BtnAdd"), Qt::LeftButton);
    EXPECT_EQ(shown(),
              (QStringList{u"alpha=Profile 1"_qs, u"beta=Profile 2"_qs, u"firefox=Profile 2"_qs}));

    // Picked from the open list with the mouse's way (activation of a row).
    box->setCurrentIndex(2);
    emit box->activated(2);
    EXPECT_EQ(box->currentText(), u"org.gnome.Nautilus"_qs);
}

TEST_F(AppProfilesDialogTest, OkStoresExactlyTheEditsAndKeepsWhatAnotherProgramChanged)
{
    open();
    // Another program (qxctl) adds a rule while the dialog is open.
    m_rules.setRule(u"delta"_qs, 1);

    select(1); // beta: Profile 2 -> Profile 1
    child<QComboBox>("BoxRuleProfile")->setCurrentIndex(0);
    select(0); // alpha removed
    QTest::mouseClick(child<QPushButton>("BtnRemove"), Qt::LeftButton);
    typeAndAdd(u"gamma"_qs, 1);
    clickCheck(child<QCheckBox>("CheckPause"));
    EXPECT_EQ(shown(), (QStringList{u"beta=Profile 1"_qs, u"gamma=Profile 2"_qs}));

    // Nothing reached the store before OK.
    AppProfileSettings before = m_rules.load();
    EXPECT_EQ(before.rules, (Rules{{u"alpha"_qs, 0}, {u"beta"_qs, 1}, {u"delta"_qs, 1}}));
    EXPECT_FALSE(before.paused);

    QTest::mouseClick(child<QPushButton>("BTNOK"), Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(m_dialog->isVisible());
    const AppProfileSettings after = m_rules.load();
    EXPECT_EQ(after.rules, (Rules{{u"beta"_qs, 0}, {u"delta"_qs, 1}, {u"gamma"_qs, 1}}));
    EXPECT_TRUE(after.paused);
    // Every write held the store's lock for itself only.
    EXPECT_EQ(m_store.exclusiveLockDepth(), 0);
}

TEST_F(AppProfilesDialogTest, CancelAndEscapeStoreNothing)
{
    // Cancel, Escape in the list and Escape while an id is being typed.
    for (const char *way : {"BTNCANCEL", "ListRules", "BoxAppId"}) {
        SCOPED_TRACE(way);
        const AppProfileSettings before = m_rules.load();
        open();
        select(0);
        QTest::mouseClick(child<QPushButton>("BtnRemove"), Qt::LeftButton);
        typeAndAdd(u"gamma"_qs, 0);
        child<QCheckBox>("CheckPause")->setChecked(true);
        QWidget *target = child<QWidget>(way);
        ASSERT_NE(target, nullptr);
        if (qobject_cast<QPushButton *>(target)) {
            QTest::mouseClick(target, Qt::LeftButton);
        } else {
            target->setFocus();
            QTest::keyClicks(target, u"half"_qs);
            QTest::keyClick(target, Qt::Key_Escape);
        }
        EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
        EXPECT_FALSE(m_dialog->isVisible());
        const AppProfileSettings after = m_rules.load();
        EXPECT_EQ(after.rules, before.rules);
        EXPECT_EQ(after.paused, before.paused);
    }
}

TEST_F(AppProfilesDialogTest, AStoreThatFailsHalfWayKeepsNoEditAndTheDialogStaysOpen)
{
    open();
    const AppProfileSettings before = m_rules.load();
    typeAndAdd(u"gamma"_qs, 1);
    typeAndAdd(u"delta"_qs, 0);
    child<QCheckBox>("CheckPause")->setChecked(true);
    // The first write goes through, the next fails: none of them stays.
    m_store.failWritesAfter(1);
    QTest::mouseClick(child<QPushButton>("BTNOK"), Qt::LeftButton);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_FALSE(m_dialog->problem().isEmpty());
    const AppProfileSettings kept = m_rules.load();
    EXPECT_EQ(kept.rules, before.rules);
    EXPECT_EQ(kept.paused, before.paused);
    EXPECT_EQ(m_store.exclusiveLockDepth(), 0);
    // Once the store takes writes again, OK goes through.
    m_store.setWritable(true);
    QTest::mouseClick(child<QPushButton>("BTNOK"), Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    const AppProfileSettings after = m_rules.load();
    EXPECT_EQ(after.rules.size(), 4);
    EXPECT_TRUE(after.paused);
}

TEST_F(AppProfilesDialogTest, EveryControlWorksFromTheKeyboard)
{
    open();
    // The list has the focus first; Tab walks the controls in order.
    EXPECT_EQ(QApplication::focusWidget(), list());
    select(0);
    EXPECT_EQ(qxtest::tabOrder(),
              (QStringList{u"ListRules"_qs, u"BoxRuleProfile"_qs, u"BtnRemove"_qs, u"BoxAppId"_qs,
                           u"BoxNewProfile"_qs, u"BtnAdd"_qs, u"CheckPause"_qs, u"BTNOK"_qs,
                           u"BTNCANCEL"_qs}));

    // Down in the list chooses beta; Down in its profile box gives it
    // Profile 2 -> stays (last item); Up gives Profile 1.
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(m_dialog->selectedRow(), 1);
    auto *ruleProfile = child<QComboBox>("BoxRuleProfile");
    EXPECT_EQ(ruleProfile->currentIndex(), 1);
    QTest::keyClick(ruleProfile, Qt::Key_Up);
    EXPECT_EQ(m_dialog->model().location(1), 0);
    // Space on Remove removes beta; alpha is chosen next.
    QTest::keyClick(child<QPushButton>("BtnRemove"), Qt::Key_Space);
    EXPECT_EQ(shown(), (QStringList{u"alpha=Profile 1"_qs}));
    EXPECT_EQ(m_dialog->selectedRow(), 0);
    // Typed id, its profile chosen with Down, Return adds (and does not
    // close the dialog).
    auto *newProfile = child<QComboBox>("BoxNewProfile");
    newProfile->setCurrentIndex(0);
    QTest::keyClick(newProfile, Qt::Key_Down);
    idBox()->setFocus();
    QTest::keyClicks(idBox(), u"kate"_qs);
    QTest::keyClick(idBox(), Qt::Key_Return);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(shown(), (QStringList{u"alpha=Profile 1"_qs, u"kate=Profile 2"_qs}));
    // Space on the pause switch, Return elsewhere is OK.
    QTest::keyClick(child<QCheckBox>("CheckPause"), Qt::Key_Space);
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    const AppProfileSettings after = m_rules.load();
    EXPECT_EQ(after.rules, (Rules{{u"alpha"_qs, 0}, {u"kate"_qs, 1}}));
    EXPECT_TRUE(after.paused);
}

TEST_F(AppProfilesDialogTest, EveryControlWorksThroughItsAccessibleAction)
{
    open();
    // Every control is named for a screen reader.
    for (QWidget *w : m_dialog->findChildren<QWidget *>()) {
        if (w->focusPolicy() != Qt::NoFocus && w->isVisible() &&
            w->parentWidget() == m_dialog.get()) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    }

    // A row is chosen through its cell's action.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(list());
    ASSERT_NE(table, nullptr);
    QAccessibleTableInterface *cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    QAccessibleInterface *cell = cells->cellAt(1, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), u"beta"_qs);
    QAccessibleActionInterface *cellActions = cell->actionInterface();
    ASSERT_NE(cellActions, nullptr);
    ASSERT_FALSE(cellActions->actionNames().isEmpty());
    cellActions->doAction(cellActions->actionNames().constFirst());
    EXPECT_EQ(m_dialog->selectedRow(), 1);

    // The profile box opens its list through its action.
    auto *ruleProfile = child<QComboBox>("BoxRuleProfile");
    doAction(ruleProfile, QAccessibleActionInterface::showMenuAction(),
             [&] { return ruleProfile->view()->isVisible(); });
    ruleProfile->hidePopup();

    doAction(child<QPushButton>("BtnRemove"), QAccessibleActionInterface::pressAction(),
             [&] { return m_dialog->model().rowCount() == 1; });
    idBox()->setEditText(u"kate"_qs);
    doAction(child<QPushButton>("BtnAdd"), QAccessibleActionInterface::pressAction(),
             [&] { return m_dialog->model().rowCount() == 2; });
    auto *pause = child<QCheckBox>("CheckPause");
    doAction(pause, QAccessibleActionInterface::toggleAction(), [&] { return pause->isChecked(); });
    EXPECT_EQ(shown(), (QStringList{u"alpha=Profile 1"_qs, u"kate=Profile 1"_qs}));
    doAction(child<QPushButton>("BTNOK"), QAccessibleActionInterface::pressAction(),
             [&] { return !m_dialog->isVisible(); });
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    const AppProfileSettings after = m_rules.load();
    EXPECT_EQ(after.rules, (Rules{{u"alpha"_qs, 0}, {u"kate"_qs, 0}}));
    EXPECT_TRUE(after.paused);

    // Cancel too.
    open();
    doAction(child<QPushButton>("BTNCANCEL"), QAccessibleActionInterface::pressAction(),
             [&] { return !m_dialog->isVisible(); });
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
}

TEST_F(AppProfilesDialogTest, WithoutAWatcherTheDialogSaysSoInOneLine)
{
    RunningApplications running;
    running.unavailableReason = [] {
        return RunningReason;
    };
    open(running);
    auto *line = child<QLabel>("LabelUnavailable");
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), RunningReason);
    EXPECT_LE(line->height(), 2 * line->fontMetrics().lineSpacing() + 2);
    // Rules can still be typed.
    EXPECT_EQ(idBox()->count(), 0);
    typeAndAdd(u"kate"_qs, 0);
    EXPECT_EQ(m_dialog->model().rowCount(), 3);
}

// The window's button, and the language switch under the open dialog.
class AppProfilesWindowTest : public MainWindowTest
{
};

TEST_F(AppProfilesWindowTest, TheButtonBesideTheProfilesOpensTheDialogWhichFollowsTheLanguage)
{
    // What the window passes in; the reason is asked in the language of the
    // moment.
    m_running.unavailableReason = [this] {
        return m_language->Lang() == u"0804"_qs ? u"0804:"_qs + RunningReason : RunningReason;
    };
    makeWindow();
    m_window->show();
    auto *button = child<QPushButton>("BtnApplications");
    auto *profile2 = child<QPushButton>("BtnProfile2");
    EXPECT_EQ(button->text(), u"Applications…"_qs);
    EXPECT_EQ(button->accessibleName(), u"Applications…"_qs);
    EXPECT_EQ(button->y(), profile2->y());
    EXPECT_GT(button->x(), profile2->geometry().right());
    AppProfileRules(m_registry).setRule(u"alpha"_qs, 1);

    bool seen = false;
    qxtest::whenModal<AppProfilesDialog>([&](AppProfilesDialog &dialog) {
        seen = true;
        auto *title = dialog.findChild<QLabel *>(u"LabelTitle"_qs);
        auto *list = dialog.findChild<QTreeView *>(u"ListRules"_qs);
        auto *remove = dialog.findChild<QPushButton *>(u"BtnRemove"_qs);
        auto *unavailable = dialog.findChild<QLabel *>(u"LabelUnavailable"_qs);
        EXPECT_EQ(title->text(), u"Applications"_qs);
        EXPECT_EQ(unavailable->text(), RunningReason);

        // Another program switches the language while the dialog is open
        // (stored first, as the window reads it back).
        ASSERT_EQ(m_profiles->setLanguage(1), SessionResult::Done);
        m_language->setLang(u"0804"_qs);
        QCoreApplication::processEvents();
        EXPECT_EQ(title->text(), u"应用程序"_qs);
        EXPECT_EQ(dialog.windowTitle(), u"应用程序"_qs);
        EXPECT_EQ(remove->text(), u"移除"_qs);
        EXPECT_EQ(remove->accessibleName(), u"移除"_qs);
        auto *add = dialog.findChild<QPushButton *>(u"BtnAdd"_qs);
        EXPECT_EQ(add->text(), u"添加规则"_qs);
        EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), u"配置"_qs);
        EXPECT_EQ(list->model()->index(0, 1).data().toString(), u"配置 2"_qs);
        EXPECT_EQ(dialog.findChild<QComboBox *>(u"BoxNewProfile"_qs)->itemText(1), u"配置 2"_qs);
        EXPECT_EQ(dialog.findChild<QCheckBox *>(u"CheckPause"_qs)->text(), u"暂停自动切换"_qs);
        // The reason is asked again in the new language.
        EXPECT_EQ(unavailable->text(), u"0804:"_qs + RunningReason);
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width())
                << b->text().toStdString();
        ASSERT_EQ(m_profiles->setLanguage(0), SessionResult::Done);
        m_language->setLang(u"0409"_qs);
        QCoreApplication::processEvents();
        EXPECT_EQ(title->text(), u"Applications"_qs);

        dialog.findChild<QCheckBox *>(u"CheckPause"_qs)->setChecked(true);
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"BTNOK"_qs), Qt::LeftButton);
    });
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(AppProfileRules(m_registry).load().paused);
    // The rules are no part of the profile's working copy.
    EXPECT_FALSE(m_window->state().apply.SettingsChanged);
}

TEST_F(AppProfilesWindowTest, TheButtonIsTranslatedAndItsTextFitsInEveryLanguageUnderTheSkin)
{
    ASSERT_TRUE(Skin::apply(*qApp));
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    makeWindow();
    m_window->show();
    auto *button = child<QPushButton>("BtnApplications");
    // It sits in the bar's row with the bar's gaps on both sides.
    EXPECT_EQ(button->x() - child<QPushButton>("BtnProfile2")->geometry().right(), 9);
    EXPECT_EQ(child<QPushButton>("BtnSave")->x() - button->geometry().right(), 9);
    const QStringList texts = {u"Applications…"_qs, u"应用程序…"_qs, u"應用程式…"_qs};
    for (const int language : {1, 2, 0}) {
        m_window->setLanguageBoxIndex(language);
        EXPECT_EQ(button->text(), texts[language]);
        EXPECT_EQ(button->accessibleName(), texts[language]);
        EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
    }
}

} // namespace
