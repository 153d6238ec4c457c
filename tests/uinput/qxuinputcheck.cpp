// Plays one macro through the uinput backend with the real macro player and
// reads the virtual keyboard back through libevdev, as a desktop would. Runs
// inside the virtual machine of scripts/uinput-vm-test.sh.
//
// Prints one line per input report the device sent, in the order read:
//   report <n> gap_ms=<since the report before> asked_ms=<the macro's pause> <EVENT:value>...
// and a last line "played completed=<0|1> reports=<n>". The checks (order,
// pauses present) and the figures are the caller's.
//
// Exit: 0 played and read, 2 the backend is unavailable (the reason is
// printed), 1 anything else failed.
#include "macrotesthelpers.h"
#include "platform/inject/uinput/uinputinjector.h"
#include "shared/macros/macroplayer.h"

#include <QCoreApplication>
#include <QTimer>

#include <libevdev/libevdev.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace macrotest;

namespace
{

// Hang guard only: the macro plays in about a second.
constexpr int PatienceMs = 60000;

// One macro step: the pause the macro asks for before it, and the action.
struct Step {
    unsigned pauseMs;
    TMACROKEY action;
};

TMACROKEY wheel(Byte index)
{
    return action(MacroKeyWheel, 0, index == 6 ? 1 : 255, index);
}

// Letters with Shift, a keypad digit, Enter, an OEM key, a mouse button,
// the wheel both ways, the mouse's back button (played as the browser key)
// and a sided modifier, with pauses of several lengths between them.
std::vector<Step> macroSteps()
{
    return {
        {0, keyDown(0xA0)},    {30, keyDown('V')},  {20, keyUp('V')},     {0, keyUp(0xA0)},
        {40, keyDown('A')},    {15, keyUp('A')},    {25, keyDown('N')},   {10, keyUp('N')},
        {60, keyDown('T')},    {10, keyUp('T')},    {35, keyDown('O')},   {20, keyUp('O')},
        {45, keyDown('R')},    {10, keyUp('R')},    {50, keyDown(0x61)},  {10, keyUp(0x61)},
        {30, keyDown(0x0D)},   {10, keyUp(0x0D)},   {25, keyDown(0xBA)},  {10, keyUp(0xBA)},
        {40, mouseDown(1, 1)}, {30, mouseUp(1, 1)}, {20, wheel(7)},       {20, wheel(6)},
        {30, mouseDown(8, 4)}, {10, mouseUp(8, 4)}, {100, keyDown(0xA3)}, {15, keyUp(0xA3)},
    };
}

TMACROKEYINFO macroOf(const std::vector<Step> &steps)
{
    std::vector<TMACROKEY> actions;
    for (const Step &step : steps) {
        if (step.pauseMs > 0)
            actions.push_back(delay(step.pauseMs));
        actions.push_back(step.action);
    }
    return macroWith(QStringLiteral("uinput check"), actions);
}

struct Report {
    long long atUs = 0;
    std::string events;
};

// The event node of the device named name, opened; null when there is none.
libevdev *openDeviceNamed(const char *name, std::string *node)
{
    DIR *dir = ::opendir("/dev/input");
    if (!dir)
        return nullptr;
    libevdev *found = nullptr;
    while (dirent *entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, "event", 5) != 0)
            continue;
        const std::string path = std::string("/dev/input/") + entry->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        libevdev *dev = nullptr;
        if (libevdev_new_from_fd(fd, &dev) == 0 && std::strcmp(libevdev_get_name(dev), name) == 0) {
            found = dev;
            *node = path;
            break;
        }
        if (dev)
            libevdev_free(dev);
        ::close(fd);
    }
    ::closedir(dir);
    return found;
}

// Collects the device's reports on its own thread until told to stop, then
// takes what is still queued.
class Reader
{
public:
    explicit Reader(libevdev *dev) : m_dev(dev)
    {
        if (::pipe2(m_stop, O_CLOEXEC) != 0)
            m_stop[0] = m_stop[1] = -1;
        m_thread = std::thread([this] { run(); });
    }
    ~Reader() { stop(); }

    std::vector<Report> stop()
    {
        if (m_thread.joinable()) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_stop[1], &byte, 1);
            m_thread.join();
            ::close(m_stop[0]);
            ::close(m_stop[1]);
        }
        return m_reports;
    }

    bool dropped() const { return m_dropped; }

private:
    void run()
    {
        const int fd = libevdev_get_fd(m_dev);
        bool stopping = false;
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (!stopping && ::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents & POLLIN)
                stopping = true;
            // Everything that is queued now; once stopping, that is the last.
            for (;;) {
                input_event ev{};
                const int rc = libevdev_next_event(m_dev, LIBEVDEV_READ_FLAG_NORMAL, &ev);
                if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                    m_dropped = true;
                    continue;
                }
                if (rc != LIBEVDEV_READ_STATUS_SUCCESS)
                    break;
                take(ev);
            }
            if (stopping)
                return;
        }
    }

    void take(const input_event &ev)
    {
        if (ev.type == EV_SYN && ev.code == SYN_REPORT) {
            m_pending.atUs = static_cast<long long>(ev.input_event_sec) * 1000000 +
                             static_cast<long long>(ev.input_event_usec);
            m_reports.push_back(m_pending);
            m_pending = Report{};
            return;
        }
        if (ev.type == EV_MSC)
            return;
        if (!m_pending.events.empty())
            m_pending.events += ' ';
        const char *name = libevdev_event_code_get_name(ev.type, ev.code);
        m_pending.events += name ? name : "?";
        m_pending.events += ':' + std::to_string(ev.value);
    }

    libevdev *m_dev;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
    std::vector<Report> m_reports;
    Report m_pending;
    bool m_dropped = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *devicePath = argc > 1 ? argv[1] : "/dev/uinput";

    std::shared_ptr<InputInjector> injector = createUinputInputInjector(devicePath);
    if (!injector->isAvailable()) {
        std::printf("unavailable: %s\n", qPrintable(injector->unavailableReason()));
        return 2;
    }
    std::string node;
    libevdev *dev = openDeviceNamed(UinputDeviceName, &node);
    if (!dev) {
        std::printf("no event node carries the name \"%s\"\n", UinputDeviceName);
        return 1;
    }
    // Time stamps on the clock the player waits on; this reader alone gets
    // the keys (no console types them).
    libevdev_set_clock_id(dev, CLOCK_MONOTONIC);
    libevdev_grab(dev, LIBEVDEV_GRAB);
    std::printf("device %s name=\"%s\" bus=0x%x id=%04x:%04x\n", node.c_str(),
                libevdev_get_name(dev), static_cast<unsigned>(libevdev_get_id_bustype(dev)),
                static_cast<unsigned>(libevdev_get_id_vendor(dev)),
                static_cast<unsigned>(libevdev_get_id_product(dev)));
    for (const auto &[type, code] :
         std::vector<std::pair<unsigned, unsigned>>{{EV_KEY, KEY_A},
                                                    {EV_KEY, KEY_KPENTER},
                                                    {EV_KEY, KEY_F24},
                                                    {EV_KEY, BTN_LEFT},
                                                    {EV_KEY, BTN_MIDDLE},
                                                    {EV_REL, REL_WHEEL},
                                                    {EV_REL, REL_WHEEL_HI_RES}})
        std::printf("declares %s=%d\n", libevdev_event_code_get_name(type, code),
                    libevdev_has_event_code(dev, type, code));

    const std::vector<Step> steps = macroSteps();
    bool completed = false;
    {
        Reader reader(dev);
        MacroPlayer player(injector);
        QObject::connect(&player, &MacroPlayer::finished, &app, [&](bool done) {
            completed = done;
            app.quit();
        });
        QTimer::singleShot(PatienceMs, &app, [&] { app.exit(1); });
        player.play(macroOf(steps));
        const int loop = app.exec();
        const std::vector<Report> reports = reader.stop();
        if (reader.dropped())
            std::printf("events were dropped (SYN_DROPPED)\n");
        for (std::size_t i = 0; i < reports.size(); ++i) {
            const double gapMs =
                i == 0 ? 0.0 : static_cast<double>(reports[i].atUs - reports[i - 1].atUs) / 1000.0;
            const unsigned asked = i < steps.size() ? steps[i].pauseMs : 0;
            std::printf("report %zu gap_ms=%.3f asked_ms=%u %s\n", i, gapMs, asked,
                        reports[i].events.c_str());
        }
        std::printf("played completed=%d reports=%zu loop=%d\n", completed ? 1 : 0, reports.size(),
                    loop);
    }
    libevdev_grab(dev, LIBEVDEV_UNGRAB);
    const int fd = libevdev_get_fd(dev);
    libevdev_free(dev);
    ::close(fd);
    return completed ? 0 : 1;
}
