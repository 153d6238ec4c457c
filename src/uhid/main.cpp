// qxmouse-uhid: the simulated mouse as a real HID device through the kernel's
// UHID driver (Linux only), for testing the hidraw path without hardware.
//
//   qxmouse-uhid serve [--socket PATH] [--background]
//   qxmouse-uhid --socket PATH press N | log | clear-log | dump | state |
//                fault none|short|wrong|silent | unplug-after N | unplug |
//                plug | stop
//   qxmouse-uhid --help | --version
//
// serve creates the device, prints "ready /dev/hidrawN" once its node exists
// and then takes command lines from stdin and from clients of the socket.
// Each command is answered by its output lines and one status line, "ok" or
// "error: why"; the client prints the output, the reason on stderr, and
// exits with 0 or 1. --background returns once the device is ready and
// leaves the daemon running (stdin is then not read).
//
// Exit codes: 0 done, 1 usage or a refused command, 2 /dev/uhid or the
// daemon not reachable, or the device did not come up.
#include "platform/ipc/unixsocket.h"
#include "uhid/uhidmouse.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int ExitOk = 0;
constexpr int ExitUsage = 1;
constexpr int ExitUnreachable = 2;
// The kernel binds the device and makes its node within milliseconds; this
// only bounds a kernel that never does.
constexpr std::chrono::seconds ReadyTimeout{10};
constexpr std::chrono::seconds ClientTimeout{30};
constexpr std::size_t MaxCommandLine = 4096;

void printError(const std::string &text)
{
    std::fprintf(stderr, "qxmouse-uhid: %s\n", text.c_str());
    std::fflush(stderr);
}

// On stderr after a mistake, on stdout when asked for with --help.
int usage(const std::string &problem = {}, std::FILE *stream = stderr)
{
    if (!problem.empty())
        printError(problem);
    std::fprintf(stream,
                 "Usage: qxmouse-uhid serve [--socket PATH] [--background]\n"
                 "       qxmouse-uhid --socket PATH press N | log | clear-log | dump | state |\n"
                 "                    fault none|short|wrong|silent | unplug-after N |\n"
                 "                    unplug | plug | stop\n"
                 "       qxmouse-uhid --help | --version\n");
    return ExitUsage;
}

std::string errnoText(int error)
{
    return std::strerror(error);
}

bool writeAll(int fd, const void *data, std::size_t size)
{
    const auto *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The hidraw node whose HID device carries this uniq, or empty.
std::string findHidrawNode(const std::string &uniq)
{
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir("/sys/class/hidraw"), ::closedir);
    if (!dir)
        return {};
    const std::string wanted = "HID_UNIQ=" + uniq;
    while (const dirent *entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.rfind("hidraw", 0) != 0)
            continue;
        std::ifstream uevent("/sys/class/hidraw/" + name + "/device/uevent");
        std::string line;
        while (std::getline(uevent, line))
            if (line == wanted)
                return "/dev/" + name;
    }
    return {};
}

struct Client {
    int fd = -1;
    std::string input;
    Clock::time_point started;
};

class Server
{
public:
    Server(int uhid, int listener, int signals, bool readStdin)
        : m_uniq("qxmouse-uhid-" + std::to_string(::getpid())), m_uhid(uhid), m_listener(listener),
          m_signals(signals), m_readStdin(readStdin)
    {
        m_mouse.setUniq(m_uniq);
    }

    ~Server()
    {
        for (auto &[fd, client] : m_clients)
            ::close(fd);
    }

    // Creates the device and waits for its node. Empty on success.
    std::string plugIn()
    {
        if (!send({m_mouse.create()}))
            return "cannot create the device: " + errnoText(errno);
        return waitForNode();
    }

    const std::string &node() const { return m_node; }

    // Serves until stop, a signal or the loss of /dev/uhid. The exit code.
    int run()
    {
        while (!m_stop) {
            std::vector<pollfd> fds;
            fds.push_back({m_uhid, POLLIN, 0});
            fds.push_back({m_signals, POLLIN, 0});
            if (m_listener >= 0)
                fds.push_back({m_listener, POLLIN, 0});
            if (m_readStdin)
                fds.push_back({STDIN_FILENO, POLLIN, 0});
            for (const auto &[fd, client] : m_clients)
                fds.push_back({fd, POLLIN, 0});
            const int ready = ::poll(fds.data(), fds.size(), m_clients.empty() ? -1 : 1000);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                printError("poll: " + errnoText(errno));
                return ExitUnreachable;
            }
            for (const pollfd &p : fds) {
                if (p.revents == 0)
                    continue;
                if (p.fd == m_uhid) {
                    if (!readKernelEvent())
                        return ExitUnreachable;
                } else if (p.fd == m_signals) {
                    m_stop = true;
                } else if (p.fd == m_listener) {
                    acceptClient();
                } else if (p.fd == STDIN_FILENO && m_readStdin) {
                    readStdin();
                } else {
                    readClient(p.fd);
                }
            }
            dropStaleClients();
        }
        if (m_mouse.plugged())
            send({m_mouse.destroy()});
        return ExitOk;
    }

private:
    bool send(const std::vector<uhid_event> &events)
    {
        for (const uhid_event &event : events)
            if (!writeAll(m_uhid, &event, sizeof event))
                return false;
        return true;
    }

    // One event from the kernel; false when /dev/uhid failed.
    bool readKernelEvent()
    {
        uhid_event event;
        std::memset(&event, 0, sizeof event);
        const ssize_t n = ::read(m_uhid, &event, sizeof event);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                return true;
            printError("reading /dev/uhid: " + errnoText(errno));
            return false;
        }
        if (event.type == UHID_START)
            m_started = true;
        const UhidReaction reaction = m_mouse.handle(event, static_cast<std::size_t>(n));
        if (!reaction.diagnostic.empty())
            printError(reaction.diagnostic);
        if (!send(reaction.events)) {
            printError("writing /dev/uhid: " + errnoText(errno));
            return false;
        }
        if (reaction.destroyed)
            forgetNode();
        return true;
    }

    void forgetNode()
    {
        m_started = false;
        m_node.clear();
    }

    // Answers kernel requests meanwhile, so that the kernel's own probing
    // of the new device is served.
    std::string waitForNode()
    {
        const Clock::time_point deadline = Clock::now() + ReadyTimeout;
        while (Clock::now() < deadline) {
            if (m_started) {
                m_node = findHidrawNode(m_uniq);
                if (!m_node.empty())
                    return {};
            }
            pollfd p{m_uhid, POLLIN, 0};
            const int ready = ::poll(&p, 1, 10);
            if (ready < 0 && errno != EINTR)
                return "poll: " + errnoText(errno);
            if (ready > 0 && !readKernelEvent())
                return "the kernel dropped the device";
        }
        return "the device's hidraw node did not appear";
    }

    // Runs one command; the answer, status line included.
    std::string execute(const std::string &line)
    {
        UhidCommandResult result = m_mouse.command(line);
        if (!send(result.reaction.events)) {
            result.ok = false;
            result.error = "writing /dev/uhid: " + errnoText(errno);
        } else if (result.reaction.destroyed) {
            forgetNode();
        } else if (m_mouse.plugged() && m_node.empty()) {
            // plug: answered once the node is there, so that the next
            // program finds the mouse.
            const std::string problem = waitForNode();
            if (!problem.empty()) {
                result.ok = false;
                result.error = problem;
            }
        }
        if (result.stop)
            m_stop = true;
        std::string answer;
        for (const std::string &out : result.lines)
            answer += out + '\n';
        answer += result.ok ? "ok\n" : "error: " + result.error + '\n';
        return answer;
    }

    void acceptClient()
    {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        m_clients[fd] = Client{fd, {}, Clock::now()};
    }

    void readClient(int fd)
    {
        Client &client = m_clients[fd];
        char buffer[1024];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n > 0)
            client.input.append(buffer, static_cast<std::size_t>(n));
        const std::size_t newline = client.input.find('\n');
        if (newline == std::string::npos && n > 0 && client.input.size() <= MaxCommandLine)
            return;
        std::string answer;
        if (newline != std::string::npos)
            answer = execute(client.input.substr(0, newline));
        else if (client.input.size() > MaxCommandLine)
            answer = "error: command line too long\n";
        // A client that left before its line was complete gets nothing.
        if (!answer.empty()) {
            // The answer may be long (log, dump): write it whole.
            const int flags = ::fcntl(fd, F_GETFL);
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            timeval timeout{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            writeAll(fd, answer.data(), answer.size());
        }
        ::close(fd);
        m_clients.erase(fd);
    }

    void dropStaleClients()
    {
        const Clock::time_point now = Clock::now();
        for (auto it = m_clients.begin(); it != m_clients.end();) {
            if (now - it->second.started > ClientTimeout) {
                ::close(it->first);
                it = m_clients.erase(it);
            } else {
                ++it;
            }
        }
    }

    void readStdin()
    {
        char buffer[1024];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) {
            m_readStdin = false;
            // Without a socket nobody else can give commands.
            if (m_listener < 0)
                m_stop = true;
            return;
        }
        m_stdinLine.append(buffer, static_cast<std::size_t>(n));
        std::size_t newline;
        while ((newline = m_stdinLine.find('\n')) != std::string::npos) {
            const std::string line = m_stdinLine.substr(0, newline);
            m_stdinLine.erase(0, newline + 1);
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            const std::string answer = execute(line);
            std::fwrite(answer.data(), 1, answer.size(), stdout);
            std::fflush(stdout);
        }
        if (m_stdinLine.size() > MaxCommandLine)
            m_stdinLine.clear();
    }

    UhidMouse m_mouse;
    std::string m_uniq;
    int m_uhid;
    int m_listener;
    int m_signals;
    bool m_readStdin;
    bool m_started = false;
    bool m_stop = false;
    std::string m_node;
    std::string m_stdinLine;
    std::map<int, Client> m_clients;
};

int listenOn(const std::string &path)
{
    const auto found = UnixSocket::address(path);
    if (!found) {
        printError("socket path too long: " + path);
        return -1;
    }
    const sockaddr_un &address = *found;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        printError("socket: " + errnoText(errno));
        return -1;
    }
    // A socket left by a daemon that died is replaced; a live one is not.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        printError("another qxmouse-uhid serves " + path);
        ::close(fd);
        return -1;
    }
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        printError("cannot listen on " + path + ": " + errnoText(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

int serve(const std::string &socketPath, bool background)
{
    // The ready line goes through this pipe when the daemon runs on in
    // the background; the parent only waits for it.
    int readyPipe[2] = {-1, -1};
    if (background) {
        if (::pipe2(readyPipe, O_CLOEXEC) != 0) {
            printError("pipe: " + errnoText(errno));
            return ExitUnreachable;
        }
        const pid_t child = ::fork();
        if (child < 0) {
            printError("fork: " + errnoText(errno));
            return ExitUnreachable;
        }
        if (child > 0) {
            ::close(readyPipe[1]);
            std::string line;
            char c;
            while (::read(readyPipe[0], &c, 1) == 1 && c != '\n')
                line += c;
            ::close(readyPipe[0]);
            if (line.rfind("ready ", 0) != 0) {
                int status = 0;
                ::waitpid(child, &status, 0);
                return ExitUnreachable;
            }
            std::printf("%s\n", line.c_str());
            return ExitOk;
        }
        ::close(readyPipe[0]);
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
    }

    const int uhid = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (uhid < 0) {
        printError("cannot open /dev/uhid: " + errnoText(errno));
        return ExitUnreachable;
    }
    const int listener = socketPath.empty() ? -1 : listenOn(socketPath);
    if (!socketPath.empty() && listener < 0)
        return ExitUnreachable;

    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &mask, nullptr);
    const int signals = ::signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
    ::signal(SIGPIPE, SIG_IGN);

    int code = ExitOk;
    {
        Server server(uhid, listener, signals, !background);
        const std::string problem = server.plugIn();
        if (!problem.empty()) {
            printError(problem);
            code = ExitUnreachable;
        } else {
            const std::string ready = "ready " + server.node() + '\n';
            if (background) {
                writeAll(readyPipe[1], ready.data(), ready.size());
                ::close(readyPipe[1]);
                readyPipe[1] = -1;
            } else {
                std::fwrite(ready.data(), 1, ready.size(), stdout);
                std::fflush(stdout);
            }
            code = server.run();
        }
    }
    if (readyPipe[1] >= 0)
        ::close(readyPipe[1]);
    if (listener >= 0) {
        ::close(listener);
        ::unlink(socketPath.c_str());
    }
    ::close(signals);
    ::close(uhid); // destroys the device if it still exists
    return code;
}

int client(const std::string &socketPath, const std::string &line)
{
    const auto found = UnixSocket::address(socketPath);
    if (!found)
        return usage("socket path too long: " + socketPath);
    const sockaddr_un &address = *found;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address)) {
        printError("cannot reach the daemon at " + socketPath + ": " + errnoText(errno));
        if (fd >= 0)
            ::close(fd);
        return ExitUnreachable;
    }
    // Commands that wait for the kernel (plug) answer within seconds.
    timeval timeout{static_cast<time_t>(ClientTimeout.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const std::string request = line + '\n';
    if (!writeAll(fd, request.data(), request.size())) {
        printError("cannot send to the daemon: " + errnoText(errno));
        ::close(fd);
        return ExitUnreachable;
    }
    std::string answer;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // The last line is the status.
    if (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    const std::size_t cut = answer.rfind('\n');
    const std::string status = cut == std::string::npos ? answer : answer.substr(cut + 1);
    const std::string output = cut == std::string::npos ? std::string() : answer.substr(0, cut + 1);
    std::fwrite(output.data(), 1, output.size(), stdout);
    if (status == "ok")
        return ExitOk;
    if (status.rfind("error: ", 0) == 0) {
        printError(status.substr(7));
        return ExitUsage;
    }
    printError("the daemon gave no answer");
    return ExitUnreachable;
}

} // namespace

int main(int argc, char **argv)
{
    std::string socketPath;
    bool background = false;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--socket" && i + 1 < argc)
            socketPath = argv[++i];
        else if (arg.rfind("--socket=", 0) == 0)
            socketPath = arg.substr(9);
        else if (arg == "--background")
            background = true;
        else if (arg == "--help" || arg == "-h") {
            std::printf("The simulated Vantor mouse as a kernel HID device (UHID).\n");
            usage({}, stdout);
            return ExitOk;
        } else if (arg == "--version") {
            std::printf("qxmouse-uhid %s\n", QX_VERSION);
            return ExitOk;
        } else if (arg.rfind("--", 0) == 0)
            return usage("unknown option " + arg);
        else
            words.push_back(arg);
    }
    if (words.empty())
        return usage();
    if (words.front() == "serve") {
        if (words.size() != 1)
            return usage("serve takes no arguments");
        if (background && socketPath.empty())
            return usage("--background needs --socket: nothing could reach the daemon");
        return serve(socketPath, background);
    }
    if (background)
        return usage("--background belongs to serve");
    if (socketPath.empty())
        return usage("commands need --socket PATH");
    std::string line;
    for (const std::string &w : words)
        line += (line.empty() ? "" : " ") + w;
    return client(socketPath, line);
}
