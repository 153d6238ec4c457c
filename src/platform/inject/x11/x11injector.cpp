#include "platform/inject/x11/x11injector.h"
#include "platform/inject/openonceinjector.h"
#include "platform/inject/x11/x11keymap.h"

#include <QCoreApplication>

#include <cstdlib>

// Xlib defines macros (Bool, Status, None...) that clash with Qt names, so
// it comes after every Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{

class X11InputInjector : public OpenOnceInjector
{
public:
    X11InputInjector() = default;
    ~X11InputInjector() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    X11InputInjector(const X11InputInjector &) = delete;
    X11InputInjector &operator=(const X11InputInjector &) = delete;

    QString name() const override { return QStringLiteral("x11"); }

    bool keyDown(int virtualKey, bool extended) override { return key(virtualKey, extended, true); }
    bool keyUp(int virtualKey, bool extended) override { return key(virtualKey, extended, false); }

    bool mouseButton(int button, bool down) override
    {
        // X numbers the middle button 2 and the right one 3.
        unsigned int xButton = 0;
        switch (button) {
        case InjectLeftButton:
            xButton = 1;
            break;
        case InjectRightButton:
            xButton = 3;
            break;
        case InjectMiddleButton:
            xButton = 2;
            break;
        default:
            return false;
        }
        std::lock_guard lock(mutex());
        if (!ensureOpen())
            return false;
        const bool sent =
            XTestFakeButtonEvent(m_display, xButton, down ? True : False, CurrentTime);
        XFlush(m_display);
        return sent;
    }

    bool wheel(int delta) override
    {
        if (delta == 0)
            return true;
        // X reports wheel notches as clicks of buttons 4 (up) and 5 (down).
        const unsigned int xButton = delta > 0 ? 4 : 5;
        const int notches = (std::abs(delta) + InjectWheelNotch - 1) / InjectWheelNotch;
        std::lock_guard lock(mutex());
        if (!ensureOpen())
            return false;
        bool sent = true;
        for (int i = 0; i < notches; ++i) {
            sent = XTestFakeButtonEvent(m_display, xButton, True, CurrentTime) && sent;
            sent = XTestFakeButtonEvent(m_display, xButton, False, CurrentTime) && sent;
        }
        XFlush(m_display);
        return sent;
    }

private:
    bool key(int virtualKey, bool extended, bool down)
    {
        const KeySym keysym = x11KeysymForVirtualKey(virtualKey, extended);
        if (keysym == 0)
            return false;
        std::lock_guard lock(mutex());
        if (!ensureOpen())
            return false;
        // Keycode 0 would be a protocol error, which Xlib answers by ending
        // the process; a keysym missing from the keymap is simply not sent.
        const KeyCode keycode = XKeysymToKeycode(m_display, keysym);
        if (keycode == 0)
            return false;
        const bool sent = XTestFakeKeyEvent(m_display, keycode, down ? True : False, CurrentTime);
        XFlush(m_display);
        return sent;
    }

    bool open(QString *reason) override
    {
        const char *name = std::getenv("DISPLAY");
        m_display = XOpenDisplay(nullptr);
        if (!m_display) {
            *reason = QCoreApplication::translate("InputInjector",
                                                  "Cannot open the X display \"%1\"; macros "
                                                  "cannot be played")
                          .arg(QString::fromLocal8Bit(name ? name : ""));
            return false;
        }
        int eventBase = 0;
        int errorBase = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor)) {
            XCloseDisplay(m_display);
            m_display = nullptr;
            *reason = QCoreApplication::translate(
                "InputInjector",
                "The X server does not allow synthesised input (XTest); macros cannot be played");
            return false;
        }
        return true;
    }

    Display *m_display = nullptr;
};

} // namespace

std::unique_ptr<InputInjector> createX11InputInjector()
{
    return std::make_unique<X11InputInjector>();
}
