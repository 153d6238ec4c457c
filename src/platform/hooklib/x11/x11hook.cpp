// The X11 hook library. It watches every key and button of the desktop
// through the X Input 2 raw events of the master devices (which the server
// delivers whatever window has the focus and whoever grabs), turns them into
// the Windows low-level records and calls the registered callback.
//
// Threading: Enable opens a private X connection and watches its socket with
// a QSocketNotifier created on the calling thread, so the callback runs on
// the thread that enabled the hook, from that thread's Qt event loop. Enable
// and Disable of one kind are to be called on one thread.
//
// Swallowing: X delivers an event to the focused window before any observer
// sees it, so an event cannot be withdrawn once seen. When the callback
// swallows a key, the keyboard is grabbed, and every later key goes to this
// library only, until the callback lets a key other than a modifier pass or
// the hook is disabled. The mouse works the same way with the pointer grab
// (moves neither start nor end it). The key that starts the swallowing has
// already reached the focused window. The grab is held by a second
// connection: the server does not send raw events to the client that holds
// a core grab, but does send them to every other client (X Input 2.1 on).
#include "platform/hooklib/uihookabi.h"
#include "platform/hooklib/x11/x11keymap.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace
{

enum class Kind { Keyboard, Mouse };

// Each of these is said once per process.
enum Notice {
    NoticeWayland,
    NoticeNoEventLoop,
    NoticeNoDisplay,
    NoticeNoXInput,
    NoticeCount,
};

std::array<std::atomic<bool>, NoticeCount> g_said{};

void sayOnce(Notice notice)
{
    if (g_said[static_cast<std::size_t>(notice)].exchange(true))
        return;
    QString text;
    switch (notice) {
    case NoticeWayland:
        text = QCoreApplication::translate(
            "uiHook", "Global keyboard and mouse capture is not available in a Wayland session.");
        break;
    case NoticeNoEventLoop:
        text = QCoreApplication::translate(
            "uiHook", "The keyboard and mouse hook needs a thread with a Qt event loop.");
        break;
    case NoticeNoDisplay:
        text = QCoreApplication::translate(
            "uiHook", "Cannot open the X display; global keyboard and mouse capture is off.");
        break;
    case NoticeNoXInput:
        text = QCoreApplication::translate("uiHook", "The X server lacks X Input 2; global "
                                                     "keyboard and mouse capture is off.");
        break;
    case NoticeCount:
        return;
    }
    qWarning().noquote() << text;
}

bool waylandSession()
{
    const char *type = std::getenv("XDG_SESSION_TYPE");
    if (type && std::strcmp(type, "wayland") == 0)
        return true;
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland && *wayland;
}

// Xlib's default error handler ends the process; requests that may fail run
// under this trap instead.
std::atomic<int> g_trappedError{0};

int trapError(Display *, XErrorEvent *error)
{
    g_trappedError = error->error_code;
    return 0;
}

class ErrorTrap
{
public:
    explicit ErrorTrap(Display *display) : m_display(display)
    {
        XSync(m_display, False);
        g_trappedError = 0;
        m_previous = XSetErrorHandler(trapError);
    }
    ~ErrorTrap() { XSetErrorHandler(m_previous); }
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;

    // Error code of the requests made since construction; 0 = none.
    int finish()
    {
        XSync(m_display, False);
        return g_trappedError.exchange(0);
    }

private:
    Display *m_display;
    XErrorHandler m_previous = nullptr;
};

struct Connection {
    Kind kind = Kind::Keyboard;
    Display *display = nullptr;
    Window root = 0;
    int xiOpcode = 0;
    HookCallback callback = nullptr;
    void *context = nullptr;
    QSocketNotifier *notifier = nullptr;
    Display *grabDisplay = nullptr; // holds the grab; its events are dropped
    bool canGrab = false;           // raw events keep coming during grabs
    std::atomic<bool> active{true};
    std::vector<int> xtestDevices; // events from these were synthesised
    bool grabbed = false;
    Atom numLockAtom = None;
    bool xkb = false;
    std::array<std::atomic<bool>, 256> keys{}; // X keycodes held down
    bool motionPending = false;
    Time motionTime = 0;
    bool motionInjected = false;

    ~Connection()
    {
        if (notifier) {
            // deleteLater: the notifier may be the one whose signal is running.
            if (notifier->thread() == QThread::currentThread())
                notifier->setEnabled(false);
            notifier->deleteLater();
        }
        // Closing the grabbing connection ends its grab.
        if (grabDisplay)
            XCloseDisplay(grabDisplay);
        if (display)
            XCloseDisplay(display);
    }
};

std::mutex g_mutex;
std::shared_ptr<Connection> g_keyboard;
std::shared_ptr<Connection> g_mouse;

std::shared_ptr<Connection> &slot(Kind kind)
{
    return kind == Kind::Keyboard ? g_keyboard : g_mouse;
}

void findXtestDevices(Connection &c)
{
    c.xtestDevices.clear();
    ErrorTrap trap(c.display);
    int count = 0;
    XIDeviceInfo *devices = XIQueryDevice(c.display, XIAllDevices, &count);
    for (int i = 0; devices && i < count; ++i) {
        const XIDeviceInfo &d = devices[i];
        const bool slave = d.use == XISlaveKeyboard || d.use == XISlavePointer;
        if (slave && d.name && std::strstr(d.name, "XTEST"))
            c.xtestDevices.push_back(d.deviceid);
    }
    if (devices)
        XIFreeDeviceInfo(devices);
    trap.finish();
}

bool injected(const Connection &c, int sourceId)
{
    for (int id : c.xtestDevices) {
        if (id == sourceId)
            return true;
    }
    return false;
}

bool numLockOn(Connection &c)
{
    if (!c.xkb || c.numLockAtom == None)
        return false;
    Bool on = False;
    if (!XkbGetNamedIndicator(c.display, c.numLockAtom, nullptr, &on, nullptr, nullptr))
        return false;
    return on == True;
}

bool vkDown(const Connection &c, std::uint32_t vk)
{
    for (unsigned keycode : X11Keymap::x11KeycodesForVk(vk)) {
        if (keycode < c.keys.size() && c.keys[keycode])
            return true;
    }
    return false;
}

bool isModifierVk(std::uint32_t vk)
{
    switch (vk) {
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3:
    case 0xA4:
    case 0xA5:
    case 0x5B:
    case 0x5C:
        return true;
    default:
        return false;
    }
}

// The grabbing connection receives the grabbed core events; nobody reads them.
void dropGrabEvents(Connection &c)
{
    if (!c.grabDisplay)
        return;
    while (XPending(c.grabDisplay) > 0) {
        XEvent event;
        XNextEvent(c.grabDisplay, &event);
    }
}

void grab(Connection &c)
{
    if (!c.canGrab)
        return;
    if (!c.grabDisplay)
        c.grabDisplay = XOpenDisplay(DisplayString(c.display));
    if (!c.grabDisplay)
        return;
    const Window root = DefaultRootWindow(c.grabDisplay);
    int result = GrabNotViewable;
    if (c.kind == Kind::Keyboard)
        result =
            XGrabKeyboard(c.grabDisplay, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    else
        result = XGrabPointer(c.grabDisplay, root, False,
                              static_cast<unsigned>(ButtonPressMask | ButtonReleaseMask),
                              GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    // Another client's grab wins; the next swallowed event tries again.
    c.grabbed = result == GrabSuccess;
}

void ungrab(Connection &c)
{
    if (c.kind == Kind::Keyboard)
        XUngrabKeyboard(c.grabDisplay, CurrentTime);
    else
        XUngrabPointer(c.grabDisplay, CurrentTime);
    XFlush(c.grabDisplay);
    dropGrabEvents(c);
    c.grabbed = false;
}

// keepsGrab: events whose verdict must not end a running grab (modifier
// keys pass while a combination is captured; moves are never swallowed).
void followVerdict(Connection &c, bool blocked, bool keepsGrab)
{
    if (blocked && !c.grabbed)
        grab(c);
    else if (!blocked && c.grabbed && !keepsGrab)
        ungrab(c);
}

void handleKey(Connection &c, const XIRawEvent &event, bool down)
{
    const auto keycode = static_cast<unsigned>(event.detail);
    const bool keypad =
        keycode >= 71 + X11Keymap::KeycodeOffset && keycode <= 83 + X11Keymap::KeycodeOffset;
    const X11Keymap::WindowsKey key =
        X11Keymap::windowsKeyForX11Keycode(keycode, keypad && numLockOn(c));
    if (key.vkCode == 0) {
        // No Windows counterpart: not reported, but still tracked.
        if (keycode < c.keys.size())
            c.keys[keycode] = down;
        return;
    }

    const bool alt = vkDown(c, 0xA4) || vkDown(c, 0xA5);
    const bool ctrl = vkDown(c, 0xA2) || vkDown(c, 0xA3);
    const bool altKey = key.vkCode == 0xA4 || key.vkCode == 0xA5;
    KBDLLHOOKSTRUCT record{};
    record.vkCode = key.vkCode;
    record.scanCode = key.scanCode;
    record.flags = (key.extended ? LLKHF_EXTENDED : 0u) | (down ? 0u : LLKHF_UP) |
                   (injected(c, event.sourceid) ? LLKHF_INJECTED : 0u) |
                   (alt || (altKey && down) ? LLKHF_ALTDOWN : 0u);
    record.time = static_cast<std::uint32_t>(event.time);
    // Windows reports keys typed with Alt (and Alt itself) as system keys.
    const bool system = !ctrl && (alt || altKey);
    const std::uint32_t message =
        down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);

    bool blocked = false;
    c.callback(c.context, static_cast<std::int32_t>(HC_ACTION), message, &record, &blocked);
    // The key state the callback saw is the one before this event.
    if (keycode < c.keys.size())
        c.keys[keycode] = down;
    if (c.active)
        followVerdict(c, blocked, isModifierVk(key.vkCode));
}

void pointerPosition(Connection &c, POINT &pt)
{
    Window rootReturn = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned mask = 0;
    if (XQueryPointer(c.display, c.root, &rootReturn, &child, &rootX, &rootY, &winX, &winY,
                      &mask)) {
        pt.x = rootX;
        pt.y = rootY;
    }
}

void deliverMouse(Connection &c, std::uint32_t message, std::uint32_t mouseData, Time time,
                  bool isInjected)
{
    MSLLHOOKSTRUCT record{};
    pointerPosition(c, record.pt);
    record.mouseData = mouseData;
    record.flags = isInjected ? LLMHF_INJECTED : 0u;
    record.time = static_cast<std::uint32_t>(time);
    bool blocked = false;
    c.callback(c.context, static_cast<std::int32_t>(HC_ACTION), message, &record, &blocked);
    if (c.active)
        followVerdict(c, blocked, message == WM_MOUSEMOVE);
}

// Moves arrive far faster than buttons; the moves read in one go become one
// move at the pointer's position after them.
void flushMotion(Connection &c)
{
    if (!c.motionPending)
        return;
    c.motionPending = false;
    deliverMouse(c, WM_MOUSEMOVE, 0, c.motionTime, c.motionInjected);
}

std::uint32_t highWord(int value)
{
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(value)) << 16;
}

void handleButton(Connection &c, const XIRawEvent &event, bool down)
{
    flushMotion(c);
    if (!c.active)
        return;
    std::uint32_t message = 0;
    std::uint32_t mouseData = 0;
    switch (event.detail) {
    case 1:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case 2:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    case 3:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case 4: // wheel away from the user: positive on Windows
    case 5:
    case 6: // horizontal wheel, left: negative
    case 7:
        // A wheel step is a press and a release; the press is the step.
        if (!down)
            return;
        message = event.detail <= 5 ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL;
        mouseData = highWord(event.detail == 4 || event.detail == 7 ? WHEEL_DELTA : -WHEEL_DELTA);
        break;
    case 8:
    case 9:
        message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        mouseData = highWord(event.detail == 8 ? XBUTTON1 : XBUTTON2);
        break;
    default:
        return;
    }
    deliverMouse(c, message, mouseData, event.time, injected(c, event.sourceid));
}

void handleMotion(Connection &c, const XIRawEvent &event)
{
    // Scroll valuators move nothing on the screen.
    const bool moves = (event.valuators.mask_len > 0) && (XIMaskIsSet(event.valuators.mask, 0) ||
                                                          XIMaskIsSet(event.valuators.mask, 1));
    if (!moves)
        return;
    c.motionPending = true;
    c.motionTime = event.time;
    c.motionInjected = injected(c, event.sourceid);
}

void handleEvent(Connection &c, XEvent &event)
{
    XGenericEventCookie &cookie = event.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != c.xiOpcode)
        return;
    if (!XGetEventData(c.display, &cookie))
        return;
    switch (cookie.evtype) {
    case XI_RawKeyPress:
    case XI_RawKeyRelease:
        if (c.kind == Kind::Keyboard)
            handleKey(c, *static_cast<const XIRawEvent *>(cookie.data),
                      cookie.evtype == XI_RawKeyPress);
        break;
    case XI_RawButtonPress:
    case XI_RawButtonRelease:
        if (c.kind == Kind::Mouse)
            handleButton(c, *static_cast<const XIRawEvent *>(cookie.data),
                         cookie.evtype == XI_RawButtonPress);
        break;
    case XI_RawMotion:
        if (c.kind == Kind::Mouse)
            handleMotion(c, *static_cast<const XIRawEvent *>(cookie.data));
        break;
    case XI_HierarchyChanged:
        findXtestDevices(c);
        break;
    default:
        break;
    }
    XFreeEventData(c.display, &cookie);
}

void dispatch(const std::weak_ptr<Connection> &weak)
{
    // Held for the whole run: a callback may disable this very hook.
    const std::shared_ptr<Connection> c = weak.lock();
    if (!c)
        return;
    while (c->active) {
        if (XPending(c->display) > 0) {
            XEvent event;
            XNextEvent(c->display, &event);
            handleEvent(*c, event);
            continue;
        }
        if (!c->motionPending)
            break;
        // Reading the pointer position may queue further events.
        flushMotion(*c);
    }
    if (c->active)
        dropGrabEvents(*c);
}

std::shared_ptr<Connection> open(Kind kind, HookCallback callback, void *context)
{
    if (waylandSession()) {
        sayOnce(NoticeWayland);
        return nullptr;
    }
    if (!QCoreApplication::instance() ||
        !QAbstractEventDispatcher::instance(QThread::currentThread())) {
        sayOnce(NoticeNoEventLoop);
        return nullptr;
    }
    auto c = std::make_shared<Connection>();
    c->kind = kind;
    c->callback = callback;
    c->context = context;
    c->display = XOpenDisplay(nullptr);
    if (!c->display) {
        sayOnce(NoticeNoDisplay);
        return nullptr;
    }
    c->root = DefaultRootWindow(c->display);
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(c->display, "XInputExtension", &c->xiOpcode, &event, &error) ||
        XIQueryVersion(c->display, &major, &minor) != Success) {
        sayOnce(NoticeNoXInput);
        return nullptr;
    }
    c->canGrab = major > 2 || (major == 2 && minor >= 1);

    unsigned char rawBits[XIMaskLen(XI_LASTEVENT)] = {};
    unsigned char hierarchyBits[XIMaskLen(XI_LASTEVENT)] = {};
    if (kind == Kind::Keyboard) {
        XISetMask(rawBits, XI_RawKeyPress);
        XISetMask(rawBits, XI_RawKeyRelease);
    } else {
        XISetMask(rawBits, XI_RawButtonPress);
        XISetMask(rawBits, XI_RawButtonRelease);
        XISetMask(rawBits, XI_RawMotion);
    }
    XISetMask(hierarchyBits, XI_HierarchyChanged);
    XIEventMask masks[2];
    // Master devices: one event per key or button; sourceid names the
    // physical (or XTEST) device behind it.
    masks[0].deviceid = XIAllMasterDevices;
    masks[0].mask_len = sizeof(rawBits);
    masks[0].mask = rawBits;
    masks[1].deviceid = XIAllDevices;
    masks[1].mask_len = sizeof(hierarchyBits);
    masks[1].mask = hierarchyBits;
    {
        ErrorTrap trap(c->display);
        XISelectEvents(c->display, c->root, masks, 2);
        if (trap.finish() != 0) {
            sayOnce(NoticeNoXInput);
            return nullptr;
        }
    }
    findXtestDevices(*c);

    if (kind == Kind::Keyboard) {
        int xkbOpcode = 0;
        int xkbEvent = 0;
        int xkbError = 0;
        int xkbMajor = XkbMajorVersion;
        int xkbMinor = XkbMinorVersion;
        c->xkb =
            XkbQueryExtension(c->display, &xkbOpcode, &xkbEvent, &xkbError, &xkbMajor, &xkbMinor);
        c->numLockAtom = XInternAtom(c->display, "Num Lock", False);
        char keymap[32] = {};
        XQueryKeymap(c->display, keymap);
        for (unsigned k = 0; k < c->keys.size(); ++k)
            c->keys[k] = (static_cast<unsigned char>(keymap[k / 8]) >> (k % 8)) & 1;
    }
    XSync(c->display, False);

    c->notifier = new QSocketNotifier(ConnectionNumber(c->display), QSocketNotifier::Read);
    std::weak_ptr<Connection> weak = c;
    QObject::connect(c->notifier, &QSocketNotifier::activated, c->notifier,
                     [weak] { dispatch(weak); });
    // Events may already sit in Xlib's queue, where the socket shows nothing.
    QMetaObject::invokeMethod(
        c->notifier, [weak] { dispatch(weak); }, Qt::QueuedConnection);
    return c;
}

void disable(Kind kind)
{
    std::shared_ptr<Connection> old;
    {
        std::lock_guard lock(g_mutex);
        old.swap(slot(kind));
    }
    if (old)
        old->active = false;
    // Closed here, or when a running dispatch lets go of it.
}

void enable(Kind kind, HookCallback callback, void *context)
{
    disable(kind);
    if (!callback)
        return;
    std::shared_ptr<Connection> c = open(kind, callback, context);
    std::lock_guard lock(g_mutex);
    slot(kind) = std::move(c);
}

std::int32_t queryKeyState(std::uint32_t vk)
{
    {
        std::lock_guard lock(g_mutex);
        if (g_keyboard)
            return vkDown(*g_keyboard, vk) ? 1 : 0;
    }
    if (waylandSession())
        return 0;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    char keymap[32] = {};
    XQueryKeymap(display, keymap);
    XCloseDisplay(display);
    for (unsigned keycode : X11Keymap::x11KeycodesForVk(vk)) {
        if (keycode < 256 &&
            ((static_cast<unsigned char>(keymap[keycode / 8]) >> (keycode % 8)) & 1))
            return 1;
    }
    return 0;
}

} // namespace

UIHOOK_EXPORT std::int32_t EnableKeyboardHook(HookCallback callback, void *context, std::uint32_t)
{
    enable(Kind::Keyboard, callback, context);
    std::lock_guard lock(g_mutex);
    return g_keyboard ? 1 : 0;
}

UIHOOK_EXPORT std::int32_t DisableKeyboardHook()
{
    disable(Kind::Keyboard);
    return 1;
}

UIHOOK_EXPORT std::int32_t EnableMouseHook(HookCallback callback, void *context, std::uint32_t)
{
    enable(Kind::Mouse, callback, context);
    std::lock_guard lock(g_mutex);
    return g_mouse ? 1 : 0;
}

UIHOOK_EXPORT std::int32_t DisableMouseHook()
{
    disable(Kind::Mouse);
    return 1;
}

UIHOOK_EXPORT std::int32_t GetHookKeyState(std::uint32_t vkCode)
{
    return queryKeyState(vkCode);
}
