// The single-key and combination dialogs: capture through the fake hook
// library with exact time stamps, swallowing, the texts in both modifier
// orders, results copied out whatever the button, and capture of the
// dialog's own keys where the hook cannot see the desktop.
#include "fakehookkeys.h"
#include "whenmodal.h"

#include "config/ui/keycapturedialogs.h"
#include "platform/hooklib/fake/fakehook.h"
#include "platform/hooklib/hooklibrary.h"
#include "shared/lang/uitranslation.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace
{

constexpr std::uint32_t VK_A = 0x41, VK_S = 0x53, VK_F5 = 0x74, VK_LSHIFT = 0xA0,
                        VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4;

class KeyCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiTranslation::setCurrent(nullptr);
        qunsetenv("XDG_SESSION_TYPE");
        qputenv(HookLibrary::OverrideVariable, QX_UIHOOK_FAKE);
        m_library = HookLibraryHandle::load(QString::fromLatin1(TuiHook::LibraryName));
        ASSERT_TRUE(m_library->isLoaded());
        m_keyboard.emplace();
        ASSERT_TRUE(m_keyboard->isValid());
        m_keyboard->reset();
    }
    void TearDown() override
    {
        m_library.reset();
        qunsetenv(HookLibrary::OverrideVariable);
    }

    // Runs show(dialog) modally; while it is up, act(dialog) and then a
    // click on OK or Cancel.
    template <typename Dialog> void whileOpen(std::function<void(Dialog &)> act, bool ok)
    {
        qxtest::whenModal<Dialog>([act, ok](Dialog &dialog) {
            act(dialog);
            QTest::mouseClick(ok ? dialog.BTNOK() : dialog.BTNCANCEL(), Qt::LeftButton);
        });
    }

    std::shared_ptr<HookLibraryHandle> m_library;
    std::optional<qxtest::FakeHookKeyboard> m_keyboard;
};

} // namespace

TEST_F(KeyCaptureTest, SingleKeyTakesEveryKeyAndBlocksNone)
{
    struct Case {
        const char *name;
        TSINGLEKEYINFO start;
        QString shownAtStart;
        std::vector<qxtest::TimedKey> keys;
        QString shown;
        TSINGLEKEYINFO key;
    };
    const Case cases[] = {
        {"key 0 shows nothing", {0, 0}, QString(), {}, QString(), {0, 0}},
        {"stored key", {VK_F5, 0}, u"F5"_qs, {}, u"F5"_qs, {VK_F5, 0}},
        {"shift then A",
         {0, 0},
         QString(),
         {{VK_LSHIFT, true, 10}, {VK_LSHIFT, false, 20}, {VK_A, true, 30}, {VK_A, false, 40}},
         u"A"_qs,
         {VK_A, 0}},
        {"shift released last",
         {0, 0},
         QString(),
         {{VK_LSHIFT, true, 10}, {VK_A, true, 20}, {VK_A, false, 30}, {VK_LSHIFT, false, 40}},
         u"L SHIFT"_qs,
         {VK_LSHIFT, 0}},
        {"extended key",
         {0, 0},
         QString(),
         {{VK_RCONTROL, true, 10, true}},
         u"R CTRL"_qs,
         {VK_RCONTROL, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSINGLEKEYINFO key = c.start;
        whileOpen<TFrmSingleKey>(
            [&](TFrmSingleKey &dialog) {
                EXPECT_EQ(dialog.size(), QSize(478, 292));
                EXPECT_TRUE(dialog.systemWideCapture());
                EXPECT_FALSE(dialog.LabelLocal()->isVisibleTo(&dialog));
                EXPECT_EQ(dialog.TextSingle()->text(), c.shownAtStart);
                EXPECT_TRUE(m_keyboard->keyboardHookEnabled());
                for (int result : m_keyboard->sendKeys(c.keys))
                    EXPECT_EQ(result, FakeHookPassed);
                EXPECT_EQ(dialog.TextSingle()->text(), c.shown);
            },
            true);
        EXPECT_EQ(ShowSingleKeyDialog(key, m_library), 1);
        EXPECT_EQ(key.nKeyValue1, c.key.nKeyValue1);
        EXPECT_EQ(key.nKey1Extended, c.key.nKey1Extended);
        // Capture ends with the dialog.
        EXPECT_FALSE(m_keyboard->keyboardHookEnabled());
    }

    // Cancel still copies the key out; the result says not to use it.
    TSINGLEKEYINFO key{VK_F5, 0};
    whileOpen<TFrmSingleKey>(
        [&](TFrmSingleKey &) {
            m_keyboard->sendKeys({{VK_S, true, 5}});
        },
        false);
    EXPECT_EQ(ShowSingleKeyDialog(key, m_library), 2);
    EXPECT_EQ(key.nKeyValue1, VK_S);
}

TEST_F(KeyCaptureTest, CombinationSwallowsKeysAndKeepsBothModifierOrders)
{
    // Ctrl and Shift held, F5 pressed: swallowed; the modifiers pass.
    TCOMBOKEYINFO combo{};
    whileOpen<TFrmCombo>(
        [&](TFrmCombo &dialog) {
            EXPECT_EQ(dialog.size(), QSize(478, 292));
            EXPECT_TRUE(dialog.TextCombo()->text().isEmpty());
            EXPECT_EQ(m_keyboard->sendKeys({{VK_LCONTROL, true, 100}, {VK_LSHIFT, true, 110}}),
                      (std::vector<int>{FakeHookPassed, FakeHookPassed}));
            EXPECT_EQ(m_keyboard->sendKeys({{VK_F5, true, 200}, {VK_F5, false, 260}}),
                      (std::vector<int>{FakeHookBlocked, FakeHookPassed}));
            EXPECT_EQ(dialog.TextCombo()->text(), u"Ctrl+Shift+F5"_qs);
        },
        true);
    EXPECT_EQ(ShowComboKeyDialog(combo, m_library), 1);
    EXPECT_EQ(combo.nModifier, 6);
    EXPECT_EQ(combo.nKeyValue1, VK_F5);
    EXPECT_EQ(combo.nKeyValue2, 0);
    EXPECT_FALSE(m_keyboard->keyboardHookEnabled());

    // Reopened, the stored combination reads Alt, Ctrl, Shift, WIN.
    whileOpen<TFrmCombo>(
        [&](TFrmCombo &dialog) { EXPECT_EQ(dialog.TextCombo()->text(), u"Ctrl+Shift+F5"_qs); },
        true);
    EXPECT_EQ(ShowComboKeyDialog(combo, m_library), 1);

    // Alt+Ctrl+A is captured as Ctrl+Alt+A and reopens as Alt+Ctrl+A.
    m_keyboard->setKeyState(VK_LSHIFT, false);
    m_keyboard->setKeyState(VK_LCONTROL, true);
    m_keyboard->setKeyState(VK_LMENU, true);
    whileOpen<TFrmCombo>(
        [&](TFrmCombo &dialog) {
            m_keyboard->sendKeys({{VK_A, true, 5000}});
            EXPECT_EQ(dialog.TextCombo()->text(), u"Ctrl+Alt+A"_qs);
        },
        true);
    EXPECT_EQ(ShowComboKeyDialog(combo, m_library), 1);
    EXPECT_EQ(combo.nModifier, 3);
    whileOpen<TFrmCombo>(
        [&](TFrmCombo &dialog) { EXPECT_EQ(dialog.TextCombo()->text(), u"Alt+Ctrl+A"_qs); }, true);
    EXPECT_EQ(ShowComboKeyDialog(combo, m_library), 1);

    // Two keys within 100 ms make one combination; Cancel still copies it out.
    m_keyboard->setKeyState(VK_LCONTROL, false);
    m_keyboard->setKeyState(VK_LMENU, false);
    whileOpen<TFrmCombo>(
        [&](TFrmCombo &dialog) {
            m_keyboard->sendKeys({{VK_A, true, 9000}, {VK_S, true, 9050}});
            EXPECT_EQ(dialog.TextCombo()->text(), u"A+S"_qs);
        },
        false);
    EXPECT_EQ(ShowComboKeyDialog(combo, m_library), 2);
    EXPECT_EQ(combo.nKeyValue1, VK_A);
    EXPECT_EQ(combo.nKeyValue2, VK_S);
    EXPECT_EQ(combo.nModifier, 0);
}

// Without a hook that sees the desktop the dialogs say so and take the keys
// typed into themselves, by the same rules.
TEST_F(KeyCaptureTest, WithoutSystemWideCaptureTheDialogsOwnKeysAreCaptured)
{
    for (const bool wayland : {true, false}) {
        SCOPED_TRACE(wayland ? "Wayland session" : "no hook library");
        std::shared_ptr<HookLibraryHandle> library;
        if (wayland) {
            qputenv("XDG_SESSION_TYPE", "wayland");
            library = m_library;
        } else {
            m_library.reset(); // the last reference: the library goes away
            ASSERT_FALSE(HookLibrary::isLoaded());
            qputenv(HookLibrary::OverrideVariable, "/nonexistent/libuiHook.so");
            library = HookLibraryHandle::load(QString::fromLatin1(TuiHook::LibraryName));
        }

        TFrmSingleKey single(library);
        single.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&single));
        EXPECT_FALSE(single.systemWideCapture());
        EXPECT_TRUE(single.LabelLocal()->isVisible());
        EXPECT_FALSE(single.LabelLocal()->text().isEmpty());
        EXPECT_EQ(single.hookMessage().isEmpty(), wayland);
        QTest::keyClick(&single, Qt::Key_F5);
        EXPECT_EQ(single.TextSingle()->text(), u"F5"_qs);
        EXPECT_EQ(single.key().nKeyValue1, VK_F5);
        single.done(TFrmSingleKey::ResultOK);

        TFrmCombo combo(library);
        combo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
        EXPECT_TRUE(combo.LabelLocal()->isVisible());
        QTest::keyClick(&combo, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(combo.TextCombo()->text(), u"Ctrl+Alt+A"_qs);
        EXPECT_EQ(combo.combo().nModifier, 3);
        EXPECT_EQ(combo.combo().nKeyValue1, VK_A);
        // The OK button has the focus; a swallowed Return does not press it.
        QTest::keyClick(&combo, Qt::Key_Return);
        EXPECT_TRUE(combo.isVisible());
        combo.done(TFrmCombo::ResultCancel);
        qunsetenv("XDG_SESSION_TYPE");
        qputenv(HookLibrary::OverrideVariable, QX_UIHOOK_FAKE);
    }
}

// Every key is captured, so the keyboard's way out is a chord no capture
// keeps: Ctrl+Return is OK, Ctrl+Backspace is Cancel, and the dialog says so.
TEST_F(KeyCaptureTest, CtrlReturnConfirmsAndCtrlBackspaceCancelsWithoutBeingCaptured)
{
    constexpr std::uint32_t VK_RETURN = 0x0D, VK_BACK = 0x08;
    struct Case {
        const char *name;
        std::vector<qxtest::TimedKey> keys;
        int result;
        TSINGLEKEYINFO key;
    };
    const Case singles[] = {
        {"Ctrl+Return keeps the key shown",
         {{VK_LCONTROL, true, 10}, {VK_RETURN, true, 20}, {VK_RETURN, false, 30}},
         1,
         {VK_F5, 0}},
        {"a captured key, then Ctrl+Return",
         {{VK_A, true, 10},
          {VK_A, false, 20},
          {VK_RCONTROL, true, 30, true},
          {VK_RETURN, true, 40}},
         1,
         {VK_A, 0}},
        {"Ctrl+Backspace cancels",
         {{VK_S, true, 10}, {VK_S, false, 20}, {VK_LCONTROL, true, 30}, {VK_BACK, true, 40}},
         2,
         {VK_S, 0}},
        {"Return alone is a key",
         {{VK_RETURN, true, 10}, {VK_RETURN, false, 20}},
         1,
         {VK_RETURN, 0}},
    };
    for (const Case &c : singles) {
        SCOPED_TRACE(c.name);
        m_keyboard->reset();
        TSINGLEKEYINFO key{VK_F5, 0};
        const bool closesItself = c.key.nKeyValue1 != VK_RETURN;
        qxtest::whenModal<TFrmSingleKey>([&](TFrmSingleKey &dialog) {
            EXPECT_TRUE(dialog.LabelKeys()->isVisible());
            EXPECT_EQ(dialog.LabelKeys()->text(), u"Ctrl+Enter: OK    Ctrl+Backspace: Cancel"_qs);
            m_keyboard->sendKeys(c.keys);
            if (!closesItself)
                QTest::mouseClick(dialog.BTNOK(), Qt::LeftButton);
        });
        EXPECT_EQ(ShowSingleKeyDialog(key, m_library), c.result);
        EXPECT_EQ(key.nKeyValue1, c.key.nKeyValue1);
        EXPECT_FALSE(m_keyboard->keyboardHookEnabled());
    }

    // The combination dialog: Ctrl+Return is not taken as a combination.
    m_keyboard->reset();
    TCOMBOKEYINFO combo{VK_F5, 0, 0, 0, 6};
    qxtest::whenModal<TFrmCombo>([&](TFrmCombo &dialog) {
        m_keyboard->sendKeys({{VK_LMENU, true, 10}, {VK_A, true, 20}, {VK_A, false, 30}});
        m_keyboard->sendKeys({{VK_LMENU, false, 40}});
        EXPECT_EQ(dialog.TextCombo()->text(), u"Alt+A"_qs);
        m_keyboard->sendKeys({{VK_LCONTROL, true, 1000}, {VK_RETURN, true, 1010}});
    });
    EXPECT_EQ(ShowComboKeyDialog(combo, m_library), 1);
    EXPECT_EQ(combo.nKeyValue1, VK_A);
    EXPECT_EQ(combo.nModifier, 1);
    m_keyboard->reset();
    qxtest::whenModal<TFrmCombo>([&](TFrmCombo &) {
        m_keyboard->sendKeys({{VK_LCONTROL, true, 10}, {VK_BACK, true, 20}});
    });
    EXPECT_EQ(ShowComboKeyDialog(combo, m_library), 2);
    EXPECT_EQ(combo.nKeyValue1, VK_A);

    // The same from the dialog's own keys where the desktop is not seen.
    qputenv("XDG_SESSION_TYPE", "wayland");
    m_keyboard->reset();
    TSINGLEKEYINFO key{VK_F5, 0};
    qxtest::whenModal<TFrmSingleKey>([&](TFrmSingleKey &dialog) {
        EXPECT_FALSE(dialog.systemWideCapture());
        QTest::keyClick(&dialog, Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_EQ(ShowSingleKeyDialog(key, m_library), 1);
    EXPECT_EQ(key.nKeyValue1, VK_F5);
    qxtest::whenModal<TFrmCombo>([&](TFrmCombo &dialog) {
        QTest::keyClick(&dialog, Qt::Key_Backspace, Qt::ControlModifier);
    });
    EXPECT_EQ(ShowComboKeyDialog(combo, m_library), 2);
    EXPECT_EQ(combo.nKeyValue1, VK_A);
    qunsetenv("XDG_SESSION_TYPE");
}
