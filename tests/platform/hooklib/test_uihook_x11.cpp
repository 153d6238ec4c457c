// The X11 hook library against a private Xvfb: events synthesised with XTest
// must reach the callback with the Windows codes, flagged as injected, on the
// thread that enabled the hook; a swallowing callback must grab the device.
#include "platform/hooklib/hooklibrary.h"
#include "shared/input/tuihook.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, KeyPress...) clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// A private X server on a display number it picks itself.
class XvfbServer
{
public:
    // False with *why set when the server could not be started.
    bool start(std::string *why)
    {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (exe.isEmpty()) {
            *why = "Xvfb is not installed";
            return false;
        }
        int fds[2];
        if (::pipe(fds) != 0) {
            *why = "pipe failed";
            return false;
        }
        const std::string path = exe.toStdString();
        const std::string fd = std::to_string(fds[1]);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            ::execl(path.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen",
                    "0", "1024x768x24", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            *why = "fork failed";
            return false;
        }
        m_pid = pid;
        // The server writes its display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 20000) > 0) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) {
            *why = "Xvfb did not report a display";
            stop();
            return false;
        }
        m_display = ":" + number;
        return true;
    }

    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

    const std::string &display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

XvfbServer g_server;
std::string g_serverProblem;
bool g_serverStarted = false;

bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

struct KeyEvent {
    std::uintptr_t message;
    KBDLLHOOKSTRUCT record;
    QThread *thread;
};

struct MouseEvent {
    std::uintptr_t message;
    MSLLHOOKSTRUCT record;
};

// What the callbacks saw; the callbacks may run on another thread.
struct Collector {
    std::mutex mutex;
    std::vector<KeyEvent> keys;
    std::vector<MouseEvent> mice;
    std::function<bool(const KBDLLHOOKSTRUCT &)> blockKey;

    std::size_t keyCount()
    {
        std::lock_guard lock(mutex);
        return keys.size();
    }
    std::size_t buttonCount()
    {
        std::lock_guard lock(mutex);
        std::size_t n = 0;
        for (const MouseEvent &e : mice)
            n += e.message != WM_MOUSEMOVE;
        return n;
    }
};

void keyCallback(void *context, std::int32_t, std::uintptr_t message, void *event, bool *blocked)
{
    auto *c = static_cast<Collector *>(context);
    const auto &record = *static_cast<KBDLLHOOKSTRUCT *>(event);
    std::lock_guard lock(c->mutex);
    c->keys.push_back({message, record, QThread::currentThread()});
    if (c->blockKey)
        *blocked = c->blockKey(record);
}

void mouseCallback(void *context, std::int32_t, std::uintptr_t message, void *event, bool *)
{
    auto *c = static_cast<Collector *>(context);
    std::lock_guard lock(c->mutex);
    c->mice.push_back({message, *static_cast<MSLLHOOKSTRUCT *>(event)});
}

class X11HookTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { g_serverStarted = g_server.start(&g_serverProblem); }
    static void TearDownTestSuite() { g_server.stop(); }

    void SetUp() override
    {
        if (!g_serverStarted && g_serverProblem == "Xvfb is not installed")
            GTEST_SKIP() << "Xvfb is not installed; the X11 hook library cannot be tested";
        ASSERT_TRUE(g_serverStarted) << g_serverProblem;
        qputenv("DISPLAY", QByteArray::fromStdString(g_server.display()));
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        qputenv(HookLibrary::OverrideVariable, QX_UIHOOK_X11);
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        int opcode = 0;
        int event = 0;
        int error = 0;
        ASSERT_TRUE(XQueryExtension(m_display, "XInputExtension", &opcode, &event, &error))
            << "the X server lacks XInputExtension";
        ASSERT_TRUE(XQueryExtension(m_display, "XTEST", &opcode, &event, &error))
            << "the X server lacks XTEST";
    }

    void TearDown() override
    {
        while (HookLibrary::referenceCount() > 0)
            HookLibrary::FreeHookLibrary();
        qunsetenv(HookLibrary::OverrideVariable);
        if (m_display)
            XCloseDisplay(m_display);
    }

    void loadPlugin()
    {
        ASSERT_EQ(HookLibrary::LoadHookLibrary(QStringLiteral("uiHook.dll")),
                  HookLibrary::LoadResult::Loaded)
            << HookLibrary::lastError().toStdString();
    }

    unsigned keycode(KeySym sym) { return XKeysymToKeycode(m_display, sym); }

    void tap(KeySym sym)
    {
        press(sym);
        release(sym);
    }
    void press(KeySym sym) { XTestFakeKeyEvent(m_display, keycode(sym), True, CurrentTime); }
    void release(KeySym sym) { XTestFakeKeyEvent(m_display, keycode(sym), False, CurrentTime); }
    void click(unsigned button)
    {
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    }
    void sync() { XSync(m_display, False); }

    // Whether another client can take the keyboard now (and leaves it).
    bool keyboardFree()
    {
        const int result = XGrabKeyboard(m_display, DefaultRootWindow(m_display), False,
                                         GrabModeAsync, GrabModeAsync, CurrentTime);
        if (result == GrabSuccess)
            XUngrabKeyboard(m_display, CurrentTime);
        sync();
        return result == GrabSuccess;
    }

    Display *m_display = nullptr;
};

TEST_F(X11HookTest, KeysArriveWithWindowsCodesAndTheInjectedFlag)
{
    loadPlugin();
    Collector collector;
    HookLibrary::enableKeyboardHook(&keyCallback, &collector);

    struct Expected {
        KeySym sym;
        std::uint32_t vk;
        bool extended;
    };
    const Expected keys[] = {
        {XK_a, 0x41, false},       {XK_Home, 0x24, true},   {XK_Control_R, 0xA3, true},
        {XK_KP_Enter, 0x0D, true}, {XK_F5, 0x74, false},    {XK_Super_L, 0x5B, true},
        {XK_Shift_R, 0xA1, false}, {XK_Delete, 0x2E, true}, {XK_KP_Divide, 0x6F, true},
    };
    for (const Expected &k : keys) {
        ASSERT_NE(keycode(k.sym), 0u) << "no keycode for keysym " << k.sym;
        tap(k.sym);
    }
    sync();
    const std::size_t want = 2 * std::size(keys);
    ASSERT_TRUE(waitFor([&] { return collector.keyCount() >= want; }))
        << "saw " << collector.keyCount() << " of " << want << " key events";

    std::lock_guard lock(collector.mutex);
    ASSERT_EQ(collector.keys.size(), want);
    for (std::size_t i = 0; i < want; ++i) {
        const Expected &k = keys[i / 2];
        const KeyEvent &e = collector.keys[i];
        const bool down = i % 2 == 0;
        SCOPED_TRACE("key " + std::to_string(i / 2) + (down ? " down" : " up"));
        EXPECT_EQ(e.record.vkCode, k.vk);
        EXPECT_EQ((e.record.flags & LLKHF_EXTENDED) != 0, k.extended);
        EXPECT_EQ((e.record.flags & LLKHF_UP) == 0, down);
        EXPECT_NE(e.record.flags & LLKHF_INJECTED, 0u);
        EXPECT_EQ(e.message, down ? WM_KEYDOWN : WM_KEYUP);
        EXPECT_EQ(e.thread, QThread::currentThread());
        if (i > 0) {
            EXPECT_GE(e.record.time, collector.keys[i - 1].record.time);
        }
    }
    EXPECT_EQ(collector.keys[0].record.scanCode, 0x1Eu);
}

TEST_F(X11HookTest, ButtonsWheelAndMovesArriveAsWindowsMouseMessages)
{
    loadPlugin();
    Collector collector;
    HookLibrary::enableMouseHook(&mouseCallback, &collector);

    XTestFakeMotionEvent(m_display, -1, 300, 200, CurrentTime);
    click(1);
    click(4); // wheel away from the user
    click(5);
    click(9); // forward
    click(3);
    sync();
    ASSERT_TRUE(waitFor([&] { return collector.buttonCount() >= 8; }))
        << "saw " << collector.buttonCount() << " button events";

    struct Expected {
        std::uintptr_t message;
        std::int16_t high;
    };
    const Expected expected[] = {
        {WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0}, {WM_MOUSEWHEEL, 120}, {WM_MOUSEWHEEL, -120},
        {WM_XBUTTONDOWN, 2}, {WM_XBUTTONUP, 2}, {WM_RBUTTONDOWN, 0},  {WM_RBUTTONUP, 0},
    };
    std::lock_guard lock(collector.mutex);
    ASSERT_FALSE(collector.mice.empty());
    EXPECT_EQ(collector.mice.front().message, WM_MOUSEMOVE);
    std::vector<MouseEvent> buttons;
    for (const MouseEvent &e : collector.mice) {
        EXPECT_EQ(e.record.flags & LLMHF_INJECTED, LLMHF_INJECTED);
        if (e.message != WM_MOUSEMOVE)
            buttons.push_back(e);
    }
    ASSERT_EQ(buttons.size(), std::size(expected));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE("button event " + std::to_string(i));
        EXPECT_EQ(buttons[i].message, expected[i].message);
        EXPECT_EQ(static_cast<std::int16_t>(buttons[i].record.mouseData >> 16), expected[i].high);
        EXPECT_EQ(buttons[i].record.pt.x, 300);
        EXPECT_EQ(buttons[i].record.pt.y, 200);
    }
}

TEST_F(X11HookTest, SwallowingGrabsTheKeyboardUntilAKeyPassesOrTheHookEnds)
{
    loadPlugin();
    Collector collector;
    collector.blockKey = [](const KBDLLHOOKSTRUCT &k) {
        return k.vkCode != 0x42;
    };
    HookLibrary::enableKeyboardHook(&keyCallback, &collector);
    ASSERT_TRUE(keyboardFree());

    tap(XK_a);
    sync();
    ASSERT_TRUE(waitFor([&] { return collector.keyCount() >= 2; }));
    EXPECT_FALSE(keyboardFree()) << "a swallowed key must grab the keyboard";

    // A key that the callback lets pass ends the swallowing.
    tap(XK_b);
    sync();
    ASSERT_TRUE(waitFor([&] { return collector.keyCount() >= 4; }));
    EXPECT_TRUE(keyboardFree());

    tap(XK_a);
    sync();
    ASSERT_TRUE(waitFor([&] { return collector.keyCount() >= 6; }));
    EXPECT_FALSE(keyboardFree());
    HookLibrary::disableKeyboardHook();
    EXPECT_TRUE(waitFor([&] { return keyboardFree(); }));
}

TEST_F(X11HookTest, TheCallbackRunsOnTheThreadThatEnabledTheHook)
{
    loadPlugin();
    Collector collector;
    QThread worker;
    worker.start();
    QObject onWorker;
    onWorker.moveToThread(&worker);
    QMetaObject::invokeMethod(
        &onWorker, [&] { HookLibrary::enableKeyboardHook(&keyCallback, &collector); },
        Qt::BlockingQueuedConnection);

    tap(XK_a);
    sync();
    const bool arrived = waitFor([&] { return collector.keyCount() >= 2; });
    QThread *const mainThread = QThread::currentThread();
    QMetaObject::invokeMethod(
        &onWorker,
        [&] {
            HookLibrary::disableKeyboardHook();
            onWorker.moveToThread(mainThread);
        },
        Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();

    ASSERT_TRUE(arrived);
    std::lock_guard lock(collector.mutex);
    for (const KeyEvent &e : collector.keys)
        EXPECT_EQ(e.thread, &worker);
}

TEST_F(X11HookTest, TheComponentCapturesKeysAndCombinationsFromTheDesktop)
{
    TuiHook hook(HookLibraryHandle::load(QString::fromLatin1(TuiHook::LibraryName)));
    ASSERT_TRUE(hook.DLLLoaded());

    std::vector<QString> singles;
    QObject::connect(&hook, &TuiHook::OnRecordKeyboardSingleKey,
                     [&](quint32, quint32, int state, int, const QString &text, bool &) {
                         singles.push_back(
                             text + (state ? QStringLiteral(" down") : QStringLiteral(" up")));
                     });
    hook.RecordKeyboardSingleKey();
    press(XK_Shift_L);
    tap(XK_a);
    release(XK_Shift_L);
    sync();
    ASSERT_TRUE(waitFor([&] { return singles.size() >= 4; }));
    EXPECT_EQ(singles,
              (std::vector<QString>{QStringLiteral("L SHIFT down"), QStringLiteral("A down"),
                                    QStringLiteral("A up"), QStringLiteral("L SHIFT up")}));
    hook.StopRecordKeyboardSingleKey();

    // The modifiers come from the key state the library keeps.
    std::vector<QString> combos;
    std::vector<quint16> modifiers;
    QObject::connect(
        &hook, &TuiHook::OnRecordKeyboardComboKey,
        [&](quint16, quint16, quint16, quint16, quint16 modifier, const QString &text) {
            combos.push_back(text);
            modifiers.push_back(modifier);
        });
    hook.RecordKeyboardComboKey();
    press(XK_Control_L);
    press(XK_Alt_L);
    tap(XK_F5);
    release(XK_Alt_L);
    release(XK_Control_L);
    sync();
    ASSERT_TRUE(waitFor([&] { return !combos.empty(); }));
    EXPECT_EQ(combos.front(), QStringLiteral("Ctrl+Alt+F5"));
    EXPECT_EQ(modifiers.front(), 3);
    hook.StopRecordKeyboardComboKey();
    EXPECT_TRUE(waitFor([&] { return keyboardFree(); }));
}

std::vector<QString> g_warnings;

void collectWarning(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_warnings.push_back(message);
}

// Needs no X server: in a Wayland session the library refuses at once.
TEST(X11HookWayland, SaysOnceThatGlobalCaptureIsUnavailable)
{
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv(HookLibrary::OverrideVariable, QX_UIHOOK_X11);
    ASSERT_EQ(HookLibrary::LoadHookLibrary(QStringLiteral("uiHook.dll")),
              HookLibrary::LoadResult::Loaded);
    auto enableKeyboard =
        reinterpret_cast<EnableHookFunc>(HookLibrary::resolve(UiHookAbi::EnableKeyboardHook));
    ASSERT_NE(enableKeyboard, nullptr);

    Collector collector;
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
    const std::int32_t first = enableKeyboard(&keyCallback, &collector, 0);
    HookLibrary::enableMouseHook(&mouseCallback, &collector);
    const std::int32_t again = enableKeyboard(&keyCallback, &collector, 0);
    qInstallMessageHandler(previous);

    EXPECT_EQ(first, 0);
    EXPECT_EQ(again, 0);
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_TRUE(g_warnings[0].contains(QStringLiteral("Wayland"))) << g_warnings[0].toStdString();
    EXPECT_FALSE(HookLibrary::keyState(0xA2));

    HookLibrary::FreeHookLibrary();
    qunsetenv(HookLibrary::OverrideVariable);
    qunsetenv("XDG_SESSION_TYPE");
}

} // namespace
