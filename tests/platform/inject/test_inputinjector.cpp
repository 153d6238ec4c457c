// The virtual-key to keysym table, the choice of backend by session, the XTest
// module and the uinput backend where they cannot work.
#include "platform/inject/inputinjector.h"
#include "platform/inject/uinput/uinputinjector.h"
#include "platform/inject/x11/x11keymap.h"
#include "platform/inject/xtestmodule.h"
#include "platform/services/adapterfactories.h"

#include "moduleentry.h"
#include "unusablemodules.h"

#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{

struct KeyCase {
    int virtualKey;
    bool extended;
    std::uint32_t keysym;
};

TEST(X11KeyMap, VirtualKeysMapToTheKeysOfAUsLayout)
{
    const KeyCase cases[] = {
        // Letters give the unshifted letter, digits the digit row.
        {'A', false, XK_a},
        {'Z', false, XK_z},
        {'0', false, XK_0},
        {'9', false, XK_9},
        // Function keys up to F24.
        {0x70, false, XK_F1},
        {0x7B, false, XK_F12},
        {0x87, false, XK_F24},
        // Keypad.
        {0x60, false, XK_KP_0},
        {0x69, false, XK_KP_9},
        {0x6A, false, XK_KP_Multiply},
        {0x6B, false, XK_KP_Add},
        {0x6D, false, XK_KP_Subtract},
        {0x6E, false, XK_KP_Decimal},
        {0x6F, true, XK_KP_Divide},
        {0x90, false, XK_Num_Lock},
        // Enter: the extended one is the keypad's.
        {0x0D, false, XK_Return},
        {0x0D, true, XK_KP_Enter},
        // Navigation keys are the dedicated keys with or without the flag.
        {0x25, false, XK_Left},
        {0x25, true, XK_Left},
        {0x26, false, XK_Up},
        {0x27, true, XK_Right},
        {0x28, false, XK_Down},
        {0x21, false, XK_Prior},
        {0x22, true, XK_Next},
        {0x23, false, XK_End},
        {0x24, true, XK_Home},
        {0x2D, false, XK_Insert},
        {0x2E, true, XK_Delete},
        // Modifiers, generic and sided.
        {0x10, false, XK_Shift_L},
        {0x11, false, XK_Control_L},
        {0x11, true, XK_Control_R},
        {0x12, false, XK_Alt_L},
        {0x12, true, XK_Alt_R},
        {0xA0, false, XK_Shift_L},
        {0xA1, false, XK_Shift_R},
        {0xA2, false, XK_Control_L},
        {0xA3, true, XK_Control_R},
        {0xA4, false, XK_Alt_L},
        {0xA5, true, XK_Alt_R},
        {0x5B, true, XK_Super_L},
        {0x5C, true, XK_Super_R},
        {0x5D, true, XK_Menu},
        {0x14, false, XK_Caps_Lock},
        // Editing and system keys.
        {0x08, false, XK_BackSpace},
        {0x09, false, XK_Tab},
        {0x1B, false, XK_Escape},
        {0x20, false, XK_space},
        {0x13, false, XK_Pause},
        {0x2C, false, XK_Print},
        {0x91, false, XK_Scroll_Lock},
        // Punctuation of the US layout.
        {0xBA, false, XK_semicolon},
        {0xBB, false, XK_equal},
        {0xBC, false, XK_comma},
        {0xBD, false, XK_minus},
        {0xBE, false, XK_period},
        {0xBF, false, XK_slash},
        {0xC0, false, XK_grave},
        {0xDB, false, XK_bracketleft},
        {0xDC, false, XK_backslash},
        {0xDD, false, XK_bracketright},
        {0xDE, false, XK_apostrophe},
        {0xE2, false, XK_less},
        // Browser and media keys.
        {0xA6, true, XF86XK_Back},
        {0xA7, true, XF86XK_Forward},
        {0xA8, true, XF86XK_Refresh},
        {0xAA, true, XF86XK_Search},
        {0xAC, true, XF86XK_HomePage},
        {0xAD, true, XF86XK_AudioMute},
        {0xAE, true, XF86XK_AudioLowerVolume},
        {0xAF, true, XF86XK_AudioRaiseVolume},
        {0xB0, true, XF86XK_AudioNext},
        {0xB1, true, XF86XK_AudioPrev},
        {0xB2, true, XF86XK_AudioStop},
        {0xB3, true, XF86XK_AudioPlay},
        {0xB4, true, XF86XK_Mail},
        {0xB7, true, XF86XK_Calculator},
        // No key: mouse-button codes, unassigned codes, out of range.
        {0x00, false, 0},
        {0x01, false, 0},
        {0x05, false, 0},
        {0x07, false, 0},
        {0x3A, false, 0},
        {0xFF, false, 0},
        {-1, false, 0},
        {0x141, false, 0},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "virtual key 0x" << std::hex << c.virtualKey
                                        << (c.extended ? " extended" : ""));
        EXPECT_EQ(x11KeysymForVirtualKey(c.virtualKey, c.extended), c.keysym);
    }
}

// Sets environment variables for one test and puts them back afterwards.
class EnvironmentGuard
{
public:
    void set(const char *name, const char *value)
    {
        remember(name);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvironmentGuard()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    void remember(const char *name)
    {
        const char *old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

void expectEveryCallFails(InputInjector &injector)
{
    EXPECT_FALSE(injector.isAvailable());
    EXPECT_FALSE(injector.unavailableReason().isEmpty());
    EXPECT_FALSE(injector.keyDown('A', false));
    EXPECT_FALSE(injector.keyUp('A', false));
    EXPECT_FALSE(injector.mouseButton(InjectLeftButton, true));
    EXPECT_FALSE(injector.wheel(InjectWheelNotch));
}

// Every variable the choice reads, unset unless a case sets it.
void clearSession(EnvironmentGuard &env)
{
    for (const char *name : {"QXMOUSE_INJECTOR", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        env.set(name, nullptr);
}

TEST(InputInjectorFactory, TheSessionAndTheOverrideChooseTheBackend)
{
    struct Session {
        const char *what;
        const char *override;
        const char *display;
        const char *wayland;
        const char *sessionType;
        const char *backend;
    };
    // No X server listens on display :64999, so XTest is missing there.
    const Session sessions[] = {
        {"Wayland only", nullptr, nullptr, "wayland-0", nullptr, "uinput"},
        {"Wayland by session type", nullptr, nullptr, nullptr, "wayland", "uinput"},
        {"no display at all (a console)", nullptr, nullptr, nullptr, nullptr, "uinput"},
        {"empty DISPLAY", nullptr, "", nullptr, "x11", "uinput"},
        {"X11 session without an X server", nullptr, ":64999", nullptr, "x11", "uinput"},
        {"Wayland with XWayland gone", nullptr, ":64999", "wayland-0", "wayland", "uinput"},
        {"override xtest under Wayland", "xtest", nullptr, "wayland-0", nullptr, "x11"},
        {"override uinput on X11", "uinput", ":64999", nullptr, "x11", "uinput"},
        {"override none on X11", "none", ":64999", nullptr, "x11", "none"},
    };
    for (const Session &s : sessions) {
        SCOPED_TRACE(s.what);
        EnvironmentGuard env;
        clearSession(env);
        env.set("QXMOUSE_INJECTOR", s.override);
        env.set("DISPLAY", s.display);
        env.set("WAYLAND_DISPLAY", s.wayland);
        env.set("XDG_SESSION_TYPE", s.sessionType);
        const auto injector = createInputInjector(nullptr);
        ASSERT_TRUE(injector);
        EXPECT_EQ(injector->name().toStdString(), s.backend);
    }
}

TEST(InputInjectorFactory, AnOverrideThatRulesInputOutSaysWhyAndEveryCallFails)
{
    struct Case {
        const char *override;
        const char *reasonMentions;
    };
    const Case cases[] = {
        {"none", "QXMOUSE_INJECTOR is none"},
        {"sendinput", "\"sendinput\""},
        {"XTEST", "\"XTEST\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.override);
        EnvironmentGuard env;
        clearSession(env);
        env.set("QXMOUSE_INJECTOR", c.override);
        QString why;
        const auto injector = createInputInjector(&why);
        ASSERT_TRUE(injector);
        EXPECT_EQ(injector->name(), QStringLiteral("none"));
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.reasonMentions))) << why.toStdString();
        EXPECT_EQ(injector->unavailableReason(), why);
        expectEveryCallFails(*injector);
    }
}

TEST(InputInjectorFactory, AnXDisplayThatCannotBeOpenedMakesTheX11InjectorUnavailable)
{
    EnvironmentGuard env;
    clearSession(env);
    env.set("QXMOUSE_INJECTOR", "xtest");
    // No server listens on this display number.
    env.set("DISPLAY", ":64999");
    QString why;
    const auto injector = createInputInjector(&why);
    ASSERT_TRUE(injector);
    EXPECT_EQ(injector->name(), QStringLiteral("x11"));
    // Nothing is known before the display is first used.
    EXPECT_TRUE(why.isEmpty());
    expectEveryCallFails(*injector);
    EXPECT_TRUE(injector->unavailableReason().contains(QStringLiteral(":64999")));
}

constexpr const char *XTestModuleFile = QX_BIN_DIR "/libqxxtest.so";

TEST(XTestModule, AModuleThatCannotServeLeavesAnUnavailableX11InjectorThatSaysWhy)
{
    const qxtest::UnusableModules unusable(QStringLiteral("libqxxtest.so"));
    ASSERT_TRUE(unusable.isValid());
    const qxtest::ModuleReasonTexts texts = {QStringLiteral("The XTest module cannot be loaded ("),
                                             QStringLiteral("The XTest module "),
                                             QStringLiteral("; macros cannot be played")};
    for (const qxtest::UnusableModule &c : unusable.cases(QStringLiteral(QX_OTHER_MODULES))) {
        SCOPED_TRACE(c.what);
        const auto injector = loadXTestModule(c.candidates);
        ASSERT_TRUE(injector);
        EXPECT_EQ(injector->name(), QStringLiteral("x11"));
        expectEveryCallFails(*injector);
        qxtest::expectModuleReason(injector->unavailableReason(), c, texts);
    }

    // The first candidate that loads serves: the real injector, which only
    // finds on first use that no server listens on its display.
    EnvironmentGuard env;
    env.set("DISPLAY", ":64999");
    const auto injector = loadXTestModule({unusable.missing(), QString::fromUtf8(XTestModuleFile)});
    expectEveryCallFails(*injector);
    EXPECT_TRUE(injector->unavailableReason().contains(QStringLiteral(":64999")))
        << injector->unavailableReason().toStdString();
}

TEST(XTestModule, AnswersOnlyItsOwnVersion)
{
    qxtest::expectModuleAnswersOnlyItsVersion<InputInjector>(
        XTestModuleFile, XTestModule::CreateSymbol, XTestModule::Version,
        "_Z22createX11InputInjectorv", QStringLiteral("x11"));
}

TEST(UinputInjector, ANodeThatCannotServeMakesItUnavailableWithTheReason)
{
    struct Case {
        const char *what;
        const char *path;
        const char *reasonMentions;
    };
    const Case cases[] = {
        // No uinput node (module missing, no static node): what to install.
        {"missing node", "/nonexistent/qx/uinput", "61-vantor-mouse-uinput.rules"},
        // A node that is no uinput device refuses the setup: the error is said.
        {"not a uinput device", "/dev/null", "/dev/null"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto injector = createUinputInputInjector(c.path);
        EXPECT_EQ(injector->name(), QStringLiteral("uinput"));
        expectEveryCallFails(*injector);
        const QString reason = injector->unavailableReason();
        EXPECT_TRUE(reason.contains(QString::fromLatin1(c.reasonMentions))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QString::fromLatin1(c.path))) << reason.toStdString();
    }
}

} // namespace
