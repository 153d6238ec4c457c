// The X11 injector against a private Xvfb server: a window of our own, with
// the focus and the pointer, must receive exactly the key and button events
// that the injector synthesises.
#include "platform/inject/inputinjector.h"
#include "platform/services/adapterfactories.h"

#include "xvfbserver.h"

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <poll.h>

// Xlib after Qt: its macros clash with Qt names.
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace
{

// Hang guard only.
constexpr int PatienceMs = 30000;

class X11InjectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qxtest::XvfbServer::installed())
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        std::string error;
        ASSERT_TRUE(m_server.start(&error)) << error;

        m_display = XOpenDisplay(m_server.displayName().c_str());
        ASSERT_NE(m_display, nullptr);
        const Window root = XDefaultRootWindow(m_display);
        m_window = XCreateSimpleWindow(m_display, root, 0, 0, 640, 480, 0, 0, 0);
        XSelectInput(m_display, m_window,
                     KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                         StructureNotifyMask);
        XMapWindow(m_display, m_window);
        XEvent event;
        do {
            ASSERT_TRUE(nextEvent(event)) << "the window was never mapped";
        } while (event.type != MapNotify);
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XWarpPointer(m_display, 0, m_window, 0, 0, 0, 0, 320, 240);
        XSync(m_display, False);
    }

    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    // The next event of the window, waiting at most the hang guard.
    bool nextEvent(XEvent &event)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(PatienceMs);
        while (!XPending(m_display)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fd{XConnectionNumber(m_display), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left.count()));
        }
        XNextEvent(m_display, &event);
        return true;
    }

    // The next key or button event.
    bool nextInputEvent(XEvent &event)
    {
        do {
            if (!nextEvent(event))
                return false;
        } while (event.type != KeyPress && event.type != KeyRelease && event.type != ButtonPress &&
                 event.type != ButtonRelease);
        return true;
    }

    unsigned int keycodeOf(KeySym keysym) { return XKeysymToKeycode(m_display, keysym); }

    qxtest::XvfbServer m_server;
    Display *m_display = nullptr;
    Window m_window = 0;
};

struct Expected {
    int type;
    unsigned int detail; // keycode or button
};

TEST_F(X11InjectorTest, WindowReceivesTheSynthesisedKeysButtonsAndWheel)
{
    QString why;
    const auto injector = createInputInjector(&why);
    ASSERT_TRUE(injector);
    EXPECT_EQ(injector->name(), QStringLiteral("x11"));
    ASSERT_TRUE(injector->isAvailable()) << injector->unavailableReason().toStdString();
    EXPECT_TRUE(injector->unavailableReason().isEmpty());

    const unsigned int a = keycodeOf(XK_a);
    const unsigned int kpEnter = keycodeOf(XK_KP_Enter);
    const unsigned int rightCtrl = keycodeOf(XK_Control_R);
    const unsigned int back = keycodeOf(XF86XK_Back);
    ASSERT_NE(a, 0u);
    ASSERT_NE(kpEnter, 0u);
    ASSERT_NE(rightCtrl, 0u);
    ASSERT_NE(back, 0u) << "the server's keymap has no XF86Back";

    struct Case {
        const char *what;
        std::function<bool()> inject;
        std::vector<Expected> events;
    };
    InputInjector &in = *injector;
    const Case cases[] = {
        {"key A down", [&] { return in.keyDown('A', false); }, {{KeyPress, a}}},
        {"key A up", [&] { return in.keyUp('A', false); }, {{KeyRelease, a}}},
        {"extended Enter down", [&] { return in.keyDown(0x0D, true); }, {{KeyPress, kpEnter}}},
        {"extended Enter up", [&] { return in.keyUp(0x0D, true); }, {{KeyRelease, kpEnter}}},
        {"extended Ctrl down", [&] { return in.keyDown(0x11, true); }, {{KeyPress, rightCtrl}}},
        {"extended Ctrl up", [&] { return in.keyUp(0x11, true); }, {{KeyRelease, rightCtrl}}},
        {"browser back down", [&] { return in.keyDown(0xA6, true); }, {{KeyPress, back}}},
        {"browser back up", [&] { return in.keyUp(0xA6, true); }, {{KeyRelease, back}}},
        {"left press", [&] { return in.mouseButton(InjectLeftButton, true); }, {{ButtonPress, 1}}},
        {"left release",
         [&] { return in.mouseButton(InjectLeftButton, false); },
         {{ButtonRelease, 1}}},
        {"right press",
         [&] { return in.mouseButton(InjectRightButton, true); },
         {{ButtonPress, 3}}},
        {"right release",
         [&] { return in.mouseButton(InjectRightButton, false); },
         {{ButtonRelease, 3}}},
        {"middle press",
         [&] { return in.mouseButton(InjectMiddleButton, true); },
         {{ButtonPress, 2}}},
        {"middle release",
         [&] { return in.mouseButton(InjectMiddleButton, false); },
         {{ButtonRelease, 2}}},
        {"wheel notch down",
         [&] { return in.wheel(-120); },
         {{ButtonPress, 5}, {ButtonRelease, 5}}},
        {"wheel notch up", [&] { return in.wheel(120); }, {{ButtonPress, 4}, {ButtonRelease, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.inject());
        for (const Expected &expected : c.events) {
            XEvent event;
            ASSERT_TRUE(nextInputEvent(event)) << "no event arrived";
            EXPECT_EQ(event.type, expected.type);
            const unsigned int detail = event.type == KeyPress || event.type == KeyRelease
                                            ? event.xkey.keycode
                                            : event.xbutton.button;
            EXPECT_EQ(detail, expected.detail);
        }
    }

    // What has no key or no button sends nothing: the next event is the
    // marker sent after them.
    EXPECT_FALSE(injector->keyDown(0x07, false));
    EXPECT_FALSE(injector->mouseButton(4, true));
    EXPECT_FALSE(injector->mouseButton(0, true));
    ASSERT_TRUE(injector->keyDown('A', false));
    ASSERT_TRUE(injector->keyUp('A', false));
    XEvent event;
    ASSERT_TRUE(nextInputEvent(event));
    EXPECT_EQ(event.type, KeyPress);
    EXPECT_EQ(event.xkey.keycode, a);
}

} // namespace
