// qxmouse-sim: the simulated mouse daemon and its command line.
//
//   qxmouse-sim serve [--socket PATH] [--state FILE] [--latency-us N]
//   qxmouse-sim press N | unplug-after N | corrupt-next N | drop-next | dump |
//               log | clear-log | state | unplug | plug | stop [--socket PATH]
//   qxmouse-sim --help | --version
//
// Exit codes: 0 done, 1 usage (or a command the mouse refused), 2 the daemon
// is not reachable.
#include "platform/hid/sim/simhidbackend.h"
#include "platform/hid/sim/simsocket.h"
#include "sim/simdaemon.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <map>
#include <optional>

namespace
{

using Clock = std::chrono::steady_clock;
using SimProtocol::Command;

constexpr int ExitOk = 0;
constexpr int ExitUsage = 1;
constexpr int ExitUnreachable = 2;
// Commands are answered at once (they do not wait for the device's
// latency); this only bounds a daemon that hangs.
constexpr std::chrono::seconds ReplyTimeout{10};
constexpr long long MaxLatencyMicroseconds = 600'000'000; // ten minutes

QString tr(const char *text)
{
    return QCoreApplication::translate("qxmouse-sim", text);
}

void printLine(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

QString usageText()
{
    return tr("Usage: qxmouse-sim serve [--socket PATH] [--state FILE] [--latency-us N]\n"
              "       qxmouse-sim press N | unplug-after N | corrupt-next N | drop-next |\n"
              "                   dump | log | clear-log | state | unplug | plug | stop\n"
              "                   [--socket PATH]\n"
              "       qxmouse-sim --help | --version");
}

int usage(const QString &problem = QString())
{
    if (!problem.isEmpty())
        printLine(stderr, QStringLiteral("qxmouse-sim: ") + problem);
    printLine(stderr, usageText());
    return ExitUsage;
}

// --help and --version answer alone, whatever else is given.
std::optional<int> answerHelpOrVersion(const QStringList &all)
{
    for (qsizetype i = 1; i < all.size(); ++i) {
        if (all[i] == QLatin1String("--help") || all[i] == QLatin1String("-h")) {
            printLine(stdout, tr("The simulated Vantor mouse, served on a local socket.") +
                                  QLatin1Char('\n') + usageText());
            return ExitOk;
        }
        if (all[i] == QLatin1String("--version")) {
            printLine(stdout, QStringLiteral("qxmouse-sim " QX_VERSION));
            return ExitOk;
        }
    }
    return std::nullopt;
}

struct Arguments {
    QString command;
    QStringList positional;
    std::map<QString, QString> options;
};

// Options may stand anywhere after the program name, as "--name value" or
// "--name=value".
std::optional<Arguments> parseArguments(const QStringList &all, QString *problem)
{
    static const QStringList Known = {QStringLiteral("--socket"), QStringLiteral("--state"),
                                      QStringLiteral("--latency-us")};
    Arguments parsed;
    for (qsizetype i = 1; i < all.size(); ++i) {
        const QString &arg = all[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            if (parsed.command.isEmpty())
                parsed.command = arg;
            else
                parsed.positional << arg;
            continue;
        }
        QString name = arg;
        QString value;
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        if (equals > 0) {
            name = arg.left(equals);
            value = arg.mid(equals + 1);
        } else if (Known.contains(name)) {
            if (i + 1 >= all.size()) {
                *problem = tr("The option %1 needs a value.").arg(name);
                return std::nullopt;
            }
            value = all[++i];
        }
        if (!Known.contains(name)) {
            *problem = tr("Unknown option %1.").arg(arg);
            return std::nullopt;
        }
        if (value.isEmpty()) {
            *problem = tr("The option %1 needs a value.").arg(name);
            return std::nullopt;
        }
        parsed.options[name] = value;
    }
    return parsed;
}

QString socketPath(const Arguments &args, QString *problem)
{
    const auto given = args.options.find(QStringLiteral("--socket"));
    if (given != args.options.end())
        return given->second;
    QString why;
    const QString path = simDefaultSocketPath(&why);
    if (path.isEmpty())
        *problem = tr("No folder for the default socket: %1").arg(why);
    return path;
}

int serve(const Arguments &args)
{
    if (!args.positional.isEmpty())
        return usage(tr("serve takes no further arguments."));
    QString problem;
    SimDaemonOptions options;
    options.socketPath = socketPath(args, &problem);
    if (options.socketPath.isEmpty())
        return usage(problem);
    if (const auto state = args.options.find(QStringLiteral("--state"));
        state != args.options.end())
        options.statePath = state->second;
    if (const auto latency = args.options.find(QStringLiteral("--latency-us"));
        latency != args.options.end()) {
        bool ok = false;
        const long long value = latency->second.toLongLong(&ok);
        if (!ok || value < 0 || value > MaxLatencyMicroseconds)
            return usage(tr("--latency-us takes a number of microseconds from 0 to %1.")
                             .arg(MaxLatencyMicroseconds));
        options.latency = std::chrono::microseconds(value);
    }
    return runSimDaemon(options);
}

QString refusalText(const std::string &reason)
{
    if (reason == "unplugged")
        return tr("The simulated mouse is unplugged; plug it in first.");
    if (reason == "no-such-button")
        return tr("The mouse has no such button (0 to 9).");
    return QString::fromStdString(reason);
}

int runCommand(const Arguments &args, Command command, std::uint8_t argument)
{
    QString problem;
    const QString path = socketPath(args, &problem);
    if (path.isEmpty()) {
        printLine(stderr, QStringLiteral("qxmouse-sim: ") + problem);
        return ExitUnreachable;
    }
    const auto unreachable = [&](int error) {
        printLine(stderr, QStringLiteral("qxmouse-sim: ") +
                              tr("The simulated mouse at %1 is not reachable: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(error))));
        return ExitUnreachable;
    };

    SimProtocol::ClientConnection connection;
    int error = 0;
    if (!connection.connect(QFile::encodeName(path).toStdString(), Clock::now() + ReplyTimeout,
                            &error))
        return unreachable(error);
    if (!connection.send(SimProtocol::CommandRequest{command, argument},
                         Clock::now() + ReplyTimeout, &error))
        return unreachable(error);

    for (;;) {
        SimProtocol::Reply reply;
        const auto status = connection.receive(reply, Clock::now() + ReplyTimeout, &error);
        if (status != SimProtocol::ClientConnection::Status::Received)
            return unreachable(status == SimProtocol::ClientConnection::Status::TimedOut ? ETIMEDOUT
                               : status == SimProtocol::ClientConnection::Status::Failed
                                   ? error
                                   : ECONNRESET);
        if (const auto *output = std::get_if<SimProtocol::Output>(&reply)) {
            std::fwrite(output->text.data(), 1, output->text.size(), stdout);
            continue;
        }
        const auto *done = std::get_if<SimProtocol::Done>(&reply);
        if (!done)
            return unreachable(EPROTO);
        std::fflush(stdout);
        if (done->status == SimProtocol::DoneStatus::Refused) {
            printLine(stderr, QStringLiteral("qxmouse-sim: ") + refusalText(done->message));
            return ExitUsage;
        }
        if (done->status == SimProtocol::DoneStatus::Failed)
            printLine(stderr,
                      QStringLiteral("qxmouse-sim: ") + QString::fromStdString(done->message));
        if (command == Command::Stop) {
            // Return once the daemon has really gone, so that a new one can
            // start on the same socket right away.
            while (connection.receive(reply, Clock::now() + ReplyTimeout, &error) ==
                   SimProtocol::ClientConnection::Status::Received) {
            }
        }
        return done->status == SimProtocol::DoneStatus::Ok ? ExitOk : ExitUsage;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (const std::optional<int> answered = answerHelpOrVersion(QCoreApplication::arguments()))
        return *answered;
    QString problem;
    const auto args = parseArguments(QCoreApplication::arguments(), &problem);
    if (!args)
        return usage(problem);
    if (args->command.isEmpty())
        return usage();

    if (args->command == QLatin1String("serve"))
        return serve(*args);

    static const std::map<QString, Command> Commands = {
        {QStringLiteral("press"), Command::Press},
        {QStringLiteral("dump"), Command::Dump},
        {QStringLiteral("log"), Command::Log},
        {QStringLiteral("clear-log"), Command::ClearLog},
        {QStringLiteral("state"), Command::State},
        {QStringLiteral("unplug"), Command::Unplug},
        {QStringLiteral("plug"), Command::Plug},
        {QStringLiteral("stop"), Command::Stop},
        {QStringLiteral("unplug-after"), Command::UnplugAfter},
        {QStringLiteral("corrupt-next"), Command::CorruptNext},
        {QStringLiteral("drop-next"), Command::DropNext},
    };
    const auto found = Commands.find(args->command);
    if (found == Commands.end())
        return usage(tr("Unknown command %1.").arg(args->command));
    for (const char *serveOnly : {"--state", "--latency-us"})
        if (args->options.contains(QLatin1String(serveOnly)))
            return usage(tr("The option %1 belongs to serve.").arg(QLatin1String(serveOnly)));

    std::uint8_t argument = 0;
    if (found->second == Command::Press) {
        bool ok = false;
        const int button = args->positional.size() == 1 ? args->positional[0].toInt(&ok) : -1;
        if (!ok || button < 0 || button >= 10)
            return usage(tr("press takes one button number from 0 to 9."));
        argument = static_cast<std::uint8_t>(button);
    } else if (found->second == Command::UnplugAfter) {
        bool ok = false;
        const int count = args->positional.size() == 1 ? args->positional[0].toInt(&ok) : -1;
        if (!ok || count < 1 || count > 255)
            return usage(tr("unplug-after takes one number of set reports from 1 to 255."));
        argument = static_cast<std::uint8_t>(count);
    } else if (found->second == Command::CorruptNext) {
        bool ok = false;
        const int offset = args->positional.size() == 1 ? args->positional[0].toInt(&ok) : -1;
        if (!ok || offset < 0 || offset > 255)
            return usage(tr("corrupt-next takes one byte offset from 0 to 255."));
        argument = static_cast<std::uint8_t>(offset);
    } else if (!args->positional.isEmpty()) {
        return usage(tr("%1 takes no further arguments.").arg(args->command));
    }
    return runCommand(*args, found->second, argument);
}
