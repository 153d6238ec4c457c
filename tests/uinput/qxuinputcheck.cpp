// Checks key synthesis through /dev/uinput as a desktop would see it: the
// virtual keyboard is read back through libevdev. Runs inside the virtual
// machine of scripts/uinput-vm-test.sh.
//
//   qxuinput-check play [NODE]   plays the test macro with the real macro
//                                player through the uinput backend (NODE:
//                                /dev/uinput) and reads it back
//   qxuinput-check put-macro IN.json OUT.json
//                                the profile of IN.json with the test macro
//                                as its first macro (for qxctl import, so
//                                that the monitor plays it)
//   qxuinput-check read [--timeout-ms MS] [--ready FILE]
//                                waits for the monitor's virtual keyboard,
//                                grabs it (then creates FILE) and reads the
//                                test macro's reports
//
// play and read print the device, the codes it declares, then one line per
// input report in the order read:
//   report <n> gap_ms=<since the report before> asked_ms=<the macro's pause> <EVENT:value>...
// and a last line "played completed=<0|1> reports=<n>" or "read reports=<n>".
// The checks (order, pauses present) and the figures are the caller's.
//
// Exit: 0 done, 2 the backend is unavailable (the reason is printed), 1
// anything else failed.
#include "macrotesthelpers.h"
#include "platform/inject/uinput/uinputinjector.h"
#include "shared/macros/macroplayer.h"
#include "shared/profiles/profilejson.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <libevdev/libevdev.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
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

// Waits (at most timeoutMs) for the device named name to appear, opened.
libevdev *waitForDeviceNamed(const char *name, int timeoutMs, std::string *node)
{
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch >= 0)
        ::inotify_add_watch(watch, "/dev/input", IN_CREATE | IN_ATTRIB);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    libevdev *dev = nullptr;
    while (!(dev = openDeviceNamed(name, node))) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || watch < 0)
            break;
        pollfd fd{watch, POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left));
        char drained[4096];
        while (::read(watch, drained, sizeof drained) > 0) {
        }
    }
    if (watch >= 0)
        ::close(watch);
    return dev;
}

// Grabs the device (no console types its keys) with time stamps on the
// clock the player waits on, and says what it is.
void takeDevice(libevdev *dev, const std::string &node)
{
    libevdev_set_clock_id(dev, CLOCK_MONOTONIC);
    libevdev_grab(dev, LIBEVDEV_GRAB);
    std::printf("device %s name=\"%s\" bus=0x%x id=%04x:%04x\n", node.c_str(),
                libevdev_get_name(dev), static_cast<unsigned>(libevdev_get_id_bustype(dev)),
                static_cast<unsigned>(libevdev_get_id_vendor(dev)),
                static_cast<unsigned>(libevdev_get_id_product(dev)));
    const std::pair<unsigned, unsigned> codes[] = {
        {EV_KEY, KEY_A},      {EV_KEY, KEY_KPENTER}, {EV_KEY, KEY_F24},         {EV_KEY, BTN_LEFT},
        {EV_KEY, BTN_MIDDLE}, {EV_REL, REL_WHEEL},   {EV_REL, REL_WHEEL_HI_RES}};
    for (const auto &[type, code] : codes)
        std::printf("declares %s=%d\n", libevdev_event_code_get_name(type, code),
                    libevdev_has_event_code(dev, type, code));
}

void releaseDevice(libevdev *dev)
{
    libevdev_grab(dev, LIBEVDEV_UNGRAB);
    const int fd = libevdev_get_fd(dev);
    libevdev_free(dev);
    ::close(fd);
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

    // Waits until count reports are in or timeoutMs is over.
    void waitFor(std::size_t count, int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_reports.size() >= count; });
    }

    std::vector<Report> stop()
    {
        if (m_thread.joinable()) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_stop[1], &byte, 1);
            m_thread.join();
            ::close(m_stop[0]);
            ::close(m_stop[1]);
        }
        std::lock_guard lock(m_mutex);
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
            {
                std::lock_guard lock(m_mutex);
                m_reports.push_back(m_pending);
            }
            m_arrived.notify_all();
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
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Report> m_reports;
    Report m_pending;
    bool m_dropped = false;
};

// The reports with the gap before each and the pause the macro asked for.
void printReports(const Reader &reader, const std::vector<Report> &reports)
{
    const std::vector<Step> steps = macroSteps();
    if (reader.dropped())
        std::printf("events were dropped (SYN_DROPPED)\n");
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const double gapMs =
            i == 0 ? 0.0 : static_cast<double>(reports[i].atUs - reports[i - 1].atUs) / 1000.0;
        const unsigned asked = i < steps.size() ? steps[i].pauseMs : 0;
        std::printf("report %zu gap_ms=%.3f asked_ms=%u %s\n", i, gapMs, asked,
                    reports[i].events.c_str());
    }
}

int play(QCoreApplication &app, const char *devicePath)
{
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
    takeDevice(dev, node);
    bool completed = false;
    {
        Reader reader(dev);
        MacroPlayer player(injector);
        QObject::connect(&player, &MacroPlayer::finished, &app, [&](bool done) {
            completed = done;
            app.quit();
        });
        QTimer::singleShot(PatienceMs, &app, [&] { app.exit(1); });
        player.play(macroOf(macroSteps()));
        app.exec();
        const std::vector<Report> reports = reader.stop();
        printReports(reader, reports);
        std::printf("played completed=%d reports=%zu\n", completed ? 1 : 0, reports.size());
    }
    releaseDevice(dev);
    return completed ? 0 : 1;
}

int putMacro(const QString &in, const QString &out)
{
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("cannot read %s\n", qPrintable(in));
        return 1;
    }
    TMouseProfileInfo profile{};
    ProfileJson::Refusal refusal;
    if (!ProfileJson::fromBytes(file.readAll(), profile, &refusal)) {
        std::printf("%s: %s\n", qPrintable(in), qPrintable(refusal.text()));
        return 1;
    }
    profile.MacroKeyInfoList.MacroInfos[0] = macroOf(macroSteps());
    QSaveFile save(out);
    if (!save.open(QIODevice::WriteOnly) || save.write(ProfileJson::toBytes(profile)) < 0 ||
        !save.commit()) {
        std::printf("cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

int read(int timeoutMs, const QString &readyFile)
{
    std::string node;
    libevdev *dev = waitForDeviceNamed(UinputDeviceName, timeoutMs, &node);
    if (!dev) {
        std::printf("no event node carries the name \"%s\"\n", UinputDeviceName);
        return 1;
    }
    takeDevice(dev, node);
    const std::size_t expected = macroSteps().size();
    std::size_t count = 0;
    {
        Reader reader(dev);
        if (!readyFile.isEmpty()) {
            QSaveFile ready(readyFile);
            if (!ready.open(QIODevice::WriteOnly) || !ready.commit())
                std::printf("cannot write %s\n", qPrintable(readyFile));
        }
        reader.waitFor(expected, timeoutMs);
        const std::vector<Report> reports = reader.stop();
        printReports(reader, reports);
        count = reports.size();
        std::printf("read reports=%zu\n", count);
    }
    releaseDevice(dev);
    return count >= expected ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("play") && args.size() <= 2)
        return play(app, args.size() == 2 ? argv[2] : "/dev/uinput");
    if (command == QLatin1String("put-macro") && args.size() == 3)
        return putMacro(args[1], args[2]);
    if (command == QLatin1String("read")) {
        int timeoutMs = PatienceMs;
        QString ready;
        for (int i = 1; i + 1 < args.size(); i += 2) {
            if (args[i] == QLatin1String("--timeout-ms"))
                timeoutMs = args[i + 1].toInt();
            else if (args[i] == QLatin1String("--ready"))
                ready = args[i + 1];
        }
        return read(timeoutMs, ready);
    }
    std::fprintf(stderr, "usage: qxuinput-check play [NODE] | put-macro IN.json OUT.json | "
                         "read [--timeout-ms MS] [--ready FILE]\n");
    return 1;
}
