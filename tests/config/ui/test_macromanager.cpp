// The macro manager and the naming dialog, with recording driven through the
// fake hook library with exact time stamps.
#include "fakehookkeys.h"
#include "waituntil.h"
#include "whenmodal.h"

#include "config/ui/createmacrodialog.h"
#include "config/ui/macromanager.h"
#include "platform/hooklib/fake/fakehook.h"
#include "platform/hooklib/hooklibrary.h"
#include "shared/device/codec/deviceimage.h"
#include "shared/input/tuihook.h"
#include "shared/lang/uilanguage.h"
#include "shared/lang/uitranslation.h"
#include "ui/messagedialog.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr std::uint32_t VK_A = 0x41;
constexpr std::uint32_t VK_B = 0x42;

using qxtest::TimedKey;

// One action as the test compares it: type, state, first and second byte.
struct Act {
    int type;
    int state;
    int v1;
    int v2;
    bool operator==(const Act &) const = default;
};

void PrintTo(const Act &a, std::ostream *os)
{
    *os << "{" << a.type << "," << a.state << "," << a.v1 << "," << a.v2 << "}";
}

Act down(std::uint32_t vk)
{
    return {4, 1, static_cast<int>(vk), 0};
}
Act up(std::uint32_t vk)
{
    return {4, 0, static_cast<int>(vk), 0};
}
Act wait(int ms)
{
    return {6, 0, ms % 256, ms / 256};
}

std::vector<Act> actionsOf(const TMACROKEYINFO &m)
{
    std::vector<Act> out;
    for (int i = 0; i < m.MacroListCount; ++i)
        out.push_back({m.MacroList[i].nKeyType, m.MacroList[i].nKeyState, m.MacroList[i].VALUE1,
                       m.MacroList[i].VALUE2});
    return out;
}

TMACROKEYINFOLIST listOf(const std::vector<std::vector<Act>> &macros)
{
    TMACROKEYINFOLIST list{};
    list.nMacroInfoCount = static_cast<Word>(macros.size());
    for (std::size_t i = 0; i < macros.size(); ++i) {
        TMACROKEYINFO &m = list.MacroInfos[i];
        TuiMacroClass::SetMacroName(m, QStringLiteral("M%1").arg(i));
        m.Version = 259;
        m.nAutoAddDelay = 1;
        m.MacroListCount = static_cast<Integer>(macros[i].size());
        for (std::size_t a = 0; a < macros[i].size(); ++a) {
            m.MacroList[a].nKeyType = static_cast<Word>(macros[i][a].type);
            m.MacroList[a].nKeyState = static_cast<Word>(macros[i][a].state);
            m.MacroList[a].VALUE1 = static_cast<Byte>(macros[i][a].v1);
            m.MacroList[a].VALUE2 = static_cast<Byte>(macros[i][a].v2);
        }
    }
    return list;
}

// Whether the mouse can take the macro: it encodes into a slot when a button
// plays it (with its repeat record when it loops).
bool deviceAccepts(const TMACROKEYINFO &macro)
{
    auto profile = std::make_unique<TMouseProfileInfo>();
    TBTNFUNCINFO &button = profile->ConfigInfo.ButtonFuncInfo[0];
    button.FunctionType = 4;
    button.DeviceFunction = 17;
    button.MacroKeyInfo = macro;
    button.MacroKeyInfo.nMacroIndex = 0;
    profile->MacroKeyInfoList.nMacroInfoCount = 1;
    profile->MacroKeyInfoList.MacroInfos[0] = button.MacroKeyInfo;
    return EncodeMacroBlock(PrepareDeviceProfile(*profile)).ok();
}

// Acts on the next modal dialog once it is up; records its title and text.
struct Answer {
    QString title;
    QString text;
    bool seen = false;
};

void answerNext(Answer *answer, bool ok)
{
    qxtest::whenModal<TFrmDialog>([answer, ok](TFrmDialog &dialog) {
        answer->seen = true;
        answer->title = dialog.LabelTitle()->text();
        answer->text = dialog.LabelText()->text();
        QTest::mouseClick(ok ? dialog.BTNOK() : dialog.BTNCANCEL(), Qt::LeftButton);
    });
}

class MacroManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiTranslation::setCurrent(nullptr);
        qunsetenv("XDG_SESSION_TYPE");
        qputenv(HookLibrary::OverrideVariable, QX_UIHOOK_FAKE);
        m_window = std::make_unique<TFrmMacro>(hookLibrary());
        ASSERT_TRUE(m_window->hook().DLLLoaded());
        m_keyboard.emplace();
        ASSERT_TRUE(m_keyboard->isValid());
        m_keyboard->reset();
    }
    void TearDown() override
    {
        m_window.reset();
        qunsetenv(HookLibrary::OverrideVariable);
    }

    static std::shared_ptr<HookLibraryHandle> hookLibrary()
    {
        return HookLibraryHandle::load(QString::fromLatin1(TuiHook::LibraryName));
    }

    template <typename T> T *child(const char *name) const
    {
        T *w = m_window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char *name)
    {
        QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton);
    }

    std::vector<std::string> previewTexts() const
    {
        std::vector<std::string> out;
        for (const auto &row : m_window->model().actionModel()->rows())
            out.push_back(row.text.trimmed().toStdString());
        return out;
    }
    TMACROKEYINFO current() const { return *m_window->model().macros().GetCurrentMacroKeyItem(); }

    std::unique_ptr<TFrmMacro> m_window;
    std::optional<qxtest::FakeHookKeyboard> m_keyboard;
};

struct RecordingCase {
    const char *name;
    bool autoDelay;
    bool customDelay;
    int customValue;
    std::vector<TimedKey> keys;
    std::vector<std::string> preview;
    std::vector<Act> actions;
    int autoAddDelay;
};

} // namespace

TEST_F(MacroManagerTest, RecordingsBecomeActions)
{
    const RecordingCase cases[] = {
        {"a with options off",
         false,
         false,
         10,
         {{VK_A, true, 1000}, {VK_A, false, 1080}},
         {"A", "A"},
         {down(VK_A), up(VK_A)},
         0},
        {"real delays, 5 ms raised to 10",
         true,
         false,
         10,
         {{VK_A, true, 1000}, {VK_A, false, 1005}, {VK_B, true, 1305}, {VK_B, false, 1400}},
         {"A", "5", "A", "300", "B", "95", "B"},
         {down(VK_A), wait(10), up(VK_A), wait(300), down(VK_B), wait(95), up(VK_B)},
         1},
        {"custom delay 50",
         true,
         true,
         50,
         {{VK_A, true, 1000}, {VK_A, false, 1700}, {VK_B, true, 1710}},
         {"A", "50", "A", "50", "B"},
         {down(VK_A), wait(50), up(VK_A), wait(50), down(VK_B)},
         1},
        {"12 s gap stored, not previewed",
         true,
         false,
         10,
         {{VK_A, true, 1000}, {VK_A, false, 13000}},
         {"A", "A"},
         {down(VK_A), wait(12000), up(VK_A)},
         1},
        {"held key repeats",
         true,
         false,
         10,
         {{VK_A, true, 1000}, {VK_A, true, 1500}, {VK_A, true, 1533}, {VK_A, false, 2000}},
         {"A", "1000", "A"},
         {down(VK_A), wait(1000), up(VK_A)},
         1},
        {"key held before the recording",
         true,
         false,
         10,
         {{VK_B, false, 1000}, {VK_A, true, 1100}, {VK_A, false, 1200}},
         {"B", "100", "A", "100", "A"},
         {up(VK_B), wait(100), down(VK_A), wait(100), up(VK_A)},
         1},
    };
    for (const RecordingCase &c : cases) {
        SCOPED_TRACE(c.name);
        m_window->load(listOf({{}}), 0, QString());
        child<QCheckBox>("BtnAutoDelay")->setChecked(c.autoDelay);
        child<QCheckBox>("BtnCustomDelay")->setChecked(c.customDelay);
        child<QSpinBox>("NumBoxDelay")->setValue(c.customValue);
        click("BtnMacroStart");
        ASSERT_TRUE(m_window->model().recording());
        // Locked while recording, except Stop.
        EXPECT_FALSE(child<QPushButton>("BTNOK")->isEnabled());
        EXPECT_FALSE(child<QListView>("ListBoxMacroList")->isEnabled());
        EXPECT_TRUE(child<QPushButton>("BtnMacroStop")->isEnabled());
        m_keyboard->sendKeys(c.keys);
        EXPECT_EQ(previewTexts(), c.preview);
        EXPECT_EQ(child<QLabel>("lableTotalActions")->text(), QString::number(c.preview.size()));
        click("BtnMacroStop");
        EXPECT_FALSE(m_window->model().recording());
        EXPECT_TRUE(child<QPushButton>("BTNOK")->isEnabled());
        EXPECT_FALSE(child<QPushButton>("BtnMacroStop")->isEnabled());
        EXPECT_EQ(actionsOf(current()), c.actions);
        EXPECT_EQ(current().nAutoAddDelay, c.autoAddDelay);
        // What the mouse cannot take carries the error sign.
        EXPECT_TRUE(deviceAccepts(current()) || current().HaveErrors != 0);
        quint32 total = 0;
        for (const Act &a : c.actions)
            total += a.type == 6 ? static_cast<quint32>(a.v1 + 256 * a.v2) : 0u;
        EXPECT_EQ(child<QLabel>("LabelAllDelayTime")->text(), QString::number(total));
    }
}

TEST_F(MacroManagerTest, RecordingStopsAt127RowsAndActions)
{
    m_window->load(listOf({{}}), 0, QString());
    click("BtnMacroStart");
    std::vector<TimedKey> keys;
    for (std::uint32_t i = 0; i < 60; ++i) {
        keys.push_back({VK_A + i % 2, true, 1000 + i * 100});
        keys.push_back({VK_A + i % 2, false, 1050 + i * 100});
    }
    m_keyboard->sendKeys(keys);
    EXPECT_EQ(m_window->model().actionModel()->rowCount(), 127);
    EXPECT_TRUE(m_window->model().reachedMax());
    EXPECT_FALSE(child<QWidget>("LayoutActionsFull")->isHidden());
    click("BtnMacroStop");
    EXPECT_EQ(current().MacroListCount, 127);
    EXPECT_EQ(current().HaveErrors, 0) << "the cut falls on a release";
    EXPECT_TRUE(deviceAccepts(current()));
    TMACROKEYINFO looping = current();
    looping.nLoopCount = 255;
    EXPECT_TRUE(deviceAccepts(looping)) << "127 actions and the repeat record fill the slot";
    // A new recording hides the mark again.
    click("BtnMacroStart");
    EXPECT_TRUE(child<QWidget>("LayoutActionsFull")->isHidden());
    click("BtnMacroStop");
}

TEST_F(MacroManagerTest, RecordAfterInsertsAfterTheSelectedActionAndKeepsTheHeader)
{
    TMACROKEYINFOLIST list =
        listOf({{down(VK_B), wait(20), up(VK_B), wait(30), down(VK_B), up(VK_B)}});
    list.MacroInfos[0].nLoopCount = 3;
    m_window->load(list, 0, QString());
    child<QTableView>("ListBoxMacroKey")->selectRow(3);
    click("BSBTNInsertAction");
    ASSERT_TRUE(m_window->model().recording());
    m_keyboard->sendKeys({{VK_A, true, 1000}, {VK_A, false, 1040}});
    EXPECT_EQ(previewTexts(),
              (std::vector<std::string>{"B", "20", "B", "30", "A", "40", "A", "B", "B"}));
    click("BtnMacroStop");
    EXPECT_EQ(actionsOf(current()),
              (std::vector<Act>{down(VK_B), wait(20), up(VK_B), wait(30), down(VK_A), wait(40),
                                up(VK_A), down(VK_B), up(VK_B)}));
    EXPECT_EQ(current().nLoopCount, 3);
    EXPECT_EQ(current().nAutoAddDelay, 1);
}

TEST_F(MacroManagerTest, RecordAfterStopsWhereTheMouseDoes)
{
    // 126 actions and a repeat count: one action more fills the mouse's slot.
    std::vector<Act> actions;
    for (int i = 0; i < 63; ++i) {
        actions.push_back(down(VK_B));
        actions.push_back(up(VK_B));
    }
    TMACROKEYINFOLIST list = listOf({actions});
    list.MacroInfos[0].nLoopCount = 2;
    m_window->load(list, 0, QString());
    child<QTableView>("ListBoxMacroKey")->selectRow(125);
    click("BSBTNInsertAction");
    m_keyboard->sendKeys({{VK_A, true, 1000}, {VK_A, false, 1040}});
    click("BtnMacroStop");
    EXPECT_EQ(current().MacroListCount, 127);
    EXPECT_EQ(current().nLoopCount, 2);
    EXPECT_TRUE(deviceAccepts(current()));
}

TEST_F(MacroManagerTest, EditToolsActOnTheSelectedAction)
{
    struct Case {
        const char *tool;
        int row;
        std::vector<Act> expected;
    };
    const std::vector<Act> start = {down(VK_A), wait(20), up(VK_A), down(VK_B)};
    const Case cases[] = {
        {"BSBTNDeleteAction", 1, {down(VK_A), up(VK_A), down(VK_B)}},
        {"BSBTNMoveUpAction", 2, {down(VK_A), up(VK_A), wait(20), down(VK_B)}},
        {"BSBTNMoveDownAction", 0, {wait(20), down(VK_A), up(VK_A), down(VK_B)}},
        {"BSBTNCutAction", 3, {down(VK_A), wait(20), up(VK_A)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        m_window->load(listOf({start}), 0, QString());
        child<QTableView>("ListBoxMacroKey")->selectRow(c.row);
        click(c.tool);
        EXPECT_EQ(actionsOf(current()), c.expected);
    }
    // Copy the delay, paste it before the last key.
    m_window->load(listOf({start}), 0, QString());
    auto *view = child<QTableView>("ListBoxMacroKey");
    view->selectRow(1);
    click("BSBTNCopyAction");
    view->selectRow(3);
    click("BSBTNPasteAction");
    EXPECT_EQ(actionsOf(current()),
              (std::vector<Act>{down(VK_A), wait(20), up(VK_A), wait(20), down(VK_B)}));
    // B stays pressed: the macro is marked faulty, and its row shows it.
    EXPECT_EQ(current().HaveErrors, 1);
    EXPECT_TRUE(
        m_window->model().macroListModel()->index(0).data(MacroListModel::HasErrorsRole).toBool());
}

TEST_F(MacroManagerTest, DelayEditorClampsTo10Through65535)
{
    m_window->load(listOf({{down(VK_A), wait(20), up(VK_A)}}), 0, QString());
    MacroActionModel *model = m_window->model().actionModel();
    const struct {
        int typed;
        int stored;
    } cases[] = {{5, 10}, {70000, 65535}, {1234, 1234}};
    for (const auto &c : cases) {
        ASSERT_TRUE(
            model->setData(model->index(1, MacroActionModel::TimeColumn), c.typed, Qt::EditRole));
        EXPECT_EQ(actionsOf(current())[1], wait(c.stored)) << c.typed;
        EXPECT_EQ(model->index(1, MacroActionModel::TimeColumn).data().toString(),
                  QString::number(c.stored));
    }
    // Key rows have no delay to edit.
    EXPECT_FALSE(model->setData(model->index(0, MacroActionModel::TimeColumn), 50, Qt::EditRole));
}

// Typed into the row's own editor: a value below the minimum is stored as
// 10, not dropped as an unfinished entry.
TEST_F(MacroManagerTest, DelayTypedBelowTheMinimumIsStoredAs10)
{
    m_window->load(listOf({{down(VK_A), wait(20), up(VK_A)}}), 0, QString());
    auto *view = child<QTableView>("ListBoxMacroKey");
    const QModelIndex cell =
        m_window->model().actionModel()->index(1, MacroActionModel::TimeColumn);
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto *box = view->findChild<QSpinBox *>(QStringLiteral("TextEditDelay"));
    ASSERT_NE(box, nullptr);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("5"));
    QTest::keyClick(box, Qt::Key_Return);
    // The view commits the editor's value from its event loop.
    ASSERT_TRUE(qxtest::waitUntil([&] { return actionsOf(current())[1] == wait(10); }));
    EXPECT_EQ(cell.data().toString(), QStringLiteral("10"));
}

TEST_F(MacroManagerTest, NewAtTwentyMacrosWarnsAndDeleteAsksFirst)
{
    m_window->load(listOf(std::vector<std::vector<Act>>(20)), 5, QString());
    Answer warning;
    answerNext(&warning, true);
    m_window->newMacro();
    EXPECT_TRUE(warning.seen);
    EXPECT_EQ(warning.title, QStringLiteral("Warning"));
    EXPECT_EQ(warning.text, QStringLiteral("You can create macros shall not exceed 20 ."));
    EXPECT_EQ(m_window->model().macros().MacroListCount(), 20);

    EXPECT_TRUE(child<QPushButton>("BSBTNDELETEMACRO")->isEnabled());
    Answer ask;
    answerNext(&ask, false);
    click("BSBTNDELETEMACRO");
    EXPECT_EQ(ask.title, QStringLiteral("Delete"));
    EXPECT_EQ(ask.text, QStringLiteral("Are your sure you want to delete this macro?"));
    EXPECT_EQ(m_window->model().macros().MacroListCount(), 20);
    answerNext(&ask, true);
    click("BSBTNDELETEMACRO");
    EXPECT_EQ(m_window->model().macros().MacroListCount(), 19);
    EXPECT_EQ(m_window->model().macros().IndexOfMacroName(QStringLiteral("M5")), -1);

    // Row 0 selected through the list: Delete is off.
    child<QListView>("ListBoxMacroList")
        ->setCurrentIndex(m_window->model().macroListModel()->index(0));
    EXPECT_FALSE(child<QPushButton>("BSBTNDELETEMACRO")->isEnabled());
}

TEST_F(MacroManagerTest, NewMacroThroughTheNamingDialog)
{
    QTemporaryDir dir;
    m_window->load(listOf({{}, {}}), 0, dir.path());
    qxtest::whenModal<TFrmCreat>([](TFrmCreat &dialog) {
        // The name box holds the focus from the start.
        ASSERT_EQ(dialog.focusWidget(), dialog.TextboxMacroName());
        QTest::keyClicks(dialog.focusWidget(), QStringLiteral("Jump"));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    });
    m_window->show();
    m_window->newMacro();
    EXPECT_EQ(m_window->model().macros().MacroListCount(), 3);
    EXPECT_EQ(m_window->model().currentMacro(), 2);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Jump.macro"))));
}

TEST_F(MacroManagerTest, ShowMacroManagerOkSavesEveryFileCancelAsksAndDiscards)
{
    QTemporaryDir dir;
    TMACROKEYINFOLIST list = listOf({{down(VK_A), up(VK_A)}, {}, {}});
    int index = -1;
    bool needUpdate = true;
    // Opening with -1 makes macro 0 current; OK without change.
    qxtest::whenModal<TFrmMacro>([](TFrmMacro &w) {
        EXPECT_EQ(w.model().currentMacro(), 0);
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("BTNOK")), Qt::LeftButton);
    });
    EXPECT_EQ(ShowMacroManager(list, index, dir.path(), needUpdate, hookLibrary()), 1);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(needUpdate);
    for (const char *name : {"M0", "M1", "M2"}) {
        QFile f(dir.filePath(QStringLiteral("%1.macro").arg(QLatin1String(name))));
        EXPECT_EQ(f.size(), 892) << name;
    }

    // Cancel asks; "Cancel" in the question stays, "OK" leaves unchanged.
    const TMACROKEYINFOLIST before = list;
    Answer first;
    Answer second;
    qxtest::whenModal<TFrmMacro>([&](TFrmMacro &w) {
        w.model().applyTool(MacroManagerModel::EditTool::Delete);
        answerNext(&first, false);
        w.cancelClicked();
        EXPECT_TRUE(w.isVisible());
        answerNext(&second, true);
        w.cancelClicked();
    });
    EXPECT_EQ(ShowMacroManager(list, index, dir.path(), needUpdate, hookLibrary()), 2);
    EXPECT_EQ(second.text, QStringLiteral("Do you want to leave macro manager without saving?"));
    EXPECT_EQ(std::memcmp(&before, &list, sizeof list), 0);
}

TEST(CreateMacroDialog, CutsTheNameTo50AndWritesAn892ByteFileWithVersion259)
{
    UiTranslation::setCurrent(nullptr);
    QTemporaryDir dir;
    const QString sixty = QString(60, QLatin1Char('x'));
    qxtest::whenModal<TFrmCreat>([&](TFrmCreat &d) {
        d.TextboxMacroName()->setText(sixty);
        QTest::mouseClick(d.BTNOK(), Qt::LeftButton);
    });
    QString name;
    EXPECT_EQ(ShowCreateMacroDialog(name, dir.path()), 1);
    EXPECT_EQ(name, sixty.left(50));
    QFile file(dir.filePath(sixty.left(50) + QStringLiteral(".macro")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 892);
    TMACROKEYINFO expected{};
    TuiMacroClass::SetMacroName(expected, sixty);
    expected.Version = 259;
    EXPECT_EQ(std::memcmp(bytes.constData(), &expected, 892), 0);

    // Cancel returns no name.
    qxtest::whenModal<TFrmCreat>([](TFrmCreat &d) {
        d.TextboxMacroName()->setText(QStringLiteral("Other"));
        QTest::mouseClick(d.BTNCANCEL(), Qt::LeftButton);
    });
    EXPECT_EQ(ShowCreateMacroDialog(name, dir.path()), 2);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Other.macro"))));
}

TEST(MacroManagerWithoutHook, RecordsTheKeysThatReachTheWindow)
{
    UiTranslation::setCurrent(nullptr);
    qputenv(HookLibrary::OverrideVariable, "/nonexistent/libuiHook.so");
    {
        TFrmMacro window(HookLibraryHandle::load(QString::fromLatin1(TuiHook::LibraryName)));
        EXPECT_FALSE(window.systemWideCapture());
        EXPECT_FALSE(window.hookMessage().isEmpty());
        window.load(listOf({{}}), 0, QString());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.startRecording();
        auto *notice = window.findChild<QLabel *>(QStringLiteral("LabelLocalRecording"));
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->toolTip(), window.hookMessage());
        QWidget *target = window.findChild<QPushButton *>(QStringLiteral("BtnMacroStop"));
        QTest::keyPress(target, Qt::Key_A, Qt::NoModifier, 10);
        QTest::keyRelease(target, Qt::Key_A, Qt::NoModifier, 10);
        window.stopRecording();
        EXPECT_FALSE(notice->isVisible());
        const auto macro = *window.model().macros().GetCurrentMacroKeyItem();
        ASSERT_GE(macro.MacroListCount, 2);
        EXPECT_EQ(macro.MacroList[0].nKeyType, 4);
        EXPECT_EQ(macro.MacroList[0].nKeyValue, VK_A);
        EXPECT_EQ(macro.MacroList[0].nKeyState, 1);
        EXPECT_EQ(macro.MacroList[macro.MacroListCount - 1].nKeyState, 0);
    }
    qunsetenv(HookLibrary::OverrideVariable);
}

// Pictures of the manager (a recorded macro, a faulty macro in the list), of
// a recording that reached the limit and of the naming dialog, per language;
// written to $QX_SCREENSHOT_DIR when set. Every button's text fits it.
class MacroManagerLook : public MacroManagerTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(MacroManagerLook, ManagerRecordingAndNamingDialog)
{
    TuiLanguage language(QStringLiteral(QX_BIN_DIR "/ui.local"), nullptr);
    ASSERT_GE(language.languageCount(), 3);
    language.setLang(QString::fromLatin1(GetParam()));
    UiTranslation::installTranslator();
    UiTranslation::notifyLanguageChange();
    QCoreApplication::processEvents();
    QTemporaryDir temp;
    QString folder = qEnvironmentVariable("QX_SCREENSHOT_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = temp.path();
    const auto save = [&](QWidget *w, const char *what) {
        const QString path = QDir(folder).filePath(
            QStringLiteral("%1-%2.png").arg(QLatin1String(what), QLatin1String(GetParam())));
        EXPECT_TRUE(w->grab().save(path));
        std::printf("screenshot: %s\n", qPrintable(path));
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
            if (b->isVisible() && !qobject_cast<QCheckBox *>(b)) {
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width())
                    << qPrintable(b->text());
            }
        }
    };

    TMACROKEYINFOLIST list = listOf({{}, {down(VK_A)}, {down(VK_B), wait(20), up(VK_B)}});
    TuiMacroClass::SetMacroName(list.MacroInfos[0], QStringLiteral("Combo 1"));
    m_window->load(list, 0, QString());
    m_window->model().macros().CheckAllErrors();
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    click("BtnMacroStart");
    m_keyboard->sendKeys(
        {{VK_A, true, 1000}, {VK_A, false, 1120}, {VK_B, true, 1300}, {VK_B, false, 1350}});
    click("BtnMacroStop");
    QCoreApplication::processEvents();
    save(m_window.get(), "macromanager");

    click("BtnMacroStart");
    std::vector<TimedKey> keys;
    for (std::uint32_t i = 0; i < 70; ++i) {
        keys.push_back({VK_A, true, 2000 + i * 100});
        keys.push_back({VK_A, false, 2050 + i * 100});
    }
    m_keyboard->sendKeys(keys);
    QCoreApplication::processEvents();
    EXPECT_TRUE(child<QWidget>("LayoutActionsFull")->isVisible());
    save(m_window.get(), "macromanager-recording");
    click("BtnMacroStop");

    TFrmCreat dialog(temp.path(), m_window.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.TextboxMacroName()->setText(QStringLiteral("Combo 2"));
    save(&dialog, "createmacro");
    UiTranslation::setCurrent(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, MacroManagerLook, ::testing::Values("0409", "0804", "0404"));

TEST_F(MacroManagerTest, KeyboardAndScreenReaderUse)
{
    constexpr std::uint32_t VK_ESCAPE = 0x1B;
    // The second macro carries the error sign (a press without release).
    TMACROKEYINFOLIST macros = listOf({{}, {down(VK_A)}});
    macros.MacroInfos[1].HaveErrors = 1;
    macros.MacroInfos[1].ErrorCount = 1;
    m_window->load(macros, 0, QString());
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));

    // The toggle action of Start and Stop, what a screen reader invokes,
    // records and stops as a click does; Esc stops too and is not recorded.
    auto toggle = [&](const char *name) {
        QAccessibleInterface *iface =
            QAccessible::queryAccessibleInterface(child<QPushButton>(name));
        ASSERT_NE(iface, nullptr);
        QAccessibleActionInterface *actions = iface->actionInterface();
        ASSERT_NE(actions, nullptr);
        actions->doAction(QAccessibleActionInterface::toggleAction());
    };
    toggle("BtnMacroStart");
    ASSERT_TRUE(m_window->model().recording());
    EXPECT_TRUE(child<QPushButton>("BtnMacroStop")->isChecked());
    EXPECT_TRUE(child<QLabel>("LabelStopKey")->isVisible());
    EXPECT_EQ(child<QLabel>("LabelStopKey")->text(), u"Esc stops the recording."_qs);
    m_keyboard->sendKeys({{VK_A, true, 1000},
                          {VK_A, false, 1050},
                          {VK_ESCAPE, true, 1100},
                          {VK_ESCAPE, false, 1150}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_window->model().recording(); }));
    EXPECT_EQ(actionsOf(current()), (std::vector<Act>{down(VK_A), wait(50), up(VK_A)}));
    EXPECT_FALSE(child<QPushButton>("BtnMacroStart")->isChecked());
    EXPECT_FALSE(child<QLabel>("LabelStopKey")->isVisible());
    toggle("BtnMacroStart");
    ASSERT_TRUE(m_window->model().recording());
    m_keyboard->sendKeys({{VK_B, true, 3000}, {VK_B, false, 3020}});
    toggle("BtnMacroStop");
    EXPECT_FALSE(m_window->model().recording());
    EXPECT_EQ(actionsOf(current()), (std::vector<Act>{down(VK_B), wait(20), up(VK_B)}));

    // Tab leaves the action table for the next control.
    auto *table = child<QTableView>("ListBoxMacroKey");
    table->setFocus();
    ASSERT_TRUE(table->hasFocus());
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>("BtnMacroStart"));

    // No two buttons share a name a screen reader reads.
    QStringList names;
    for (QAbstractButton *b : m_window->findChildren<QAbstractButton *>()) {
        const QString name = b->accessibleName().isEmpty() ? b->text() : b->accessibleName();
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names << name;
    }
    EXPECT_TRUE(names.contains(u"Delete macro"_qs));
    EXPECT_TRUE(names.contains(u"Delete action"_qs));

    // The error sign of the faulty second macro is read out.
    QAccessibleInterface *list =
        QAccessible::queryAccessibleInterface(child<QListView>("ListBoxMacroList"));
    ASSERT_NE(list, nullptr);
    QAccessibleTableInterface *cells = list->tableInterface();
    ASSERT_NE(cells, nullptr);
    QAccessibleInterface *faulty = cells->cellAt(1, 0);
    ASSERT_NE(faulty, nullptr);
    EXPECT_EQ(faulty->text(QAccessible::Name), u"M1"_qs);
    EXPECT_EQ(faulty->text(QAccessible::Description),
              u"1 keys pressed without release or released without press"_qs);
    QAccessibleInterface *sound = cells->cellAt(0, 0);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->text(QAccessible::Description).isEmpty());
}
