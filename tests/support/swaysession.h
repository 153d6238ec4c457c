// A sway compositor on its headless backend in a private runtime folder, for
// tests and benchmarks of Wayland watchers: Qt Wayland windows as
// applications, swaymsg to move the focus.
#pragma once

#include "waituntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace qxtest
{

// Sway refuses to run as root; in a root container it runs as nobody, whose
// runtime folder root can still reach.
constexpr uid_t Nobody = 65534;

class SwaySession
{
public:
    // windowProgram: a Qt program that opens one window, given the app id
    // and the title as its two arguments.
    explicit SwaySession(QString windowProgram) : m_windowProgram(std::move(windowProgram)) {}

    // Empty when sway is up, else why not.
    QString start()
    {
        const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
        if (sway.isEmpty())
            return QStringLiteral("sway is not installed (Debian package sway)");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString run = m_dir.filePath(QStringLiteral("run"));
        QDir().mkpath(run);
        ::chmod(QFile::encodeName(run).constData(), 0700);
        // The compositor says where it listens once its start-up is done.
        QFile config(run + QStringLiteral("/config"));
        if (!config.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the sway configuration");
        config.write("xwayland disable\n"
                     "exec sh -c 'printf \"%s\\n%s\\n\" \"$WAYLAND_DISPLAY\" \"$SWAYSOCK\" "
                     ">\"$XDG_RUNTIME_DIR/ready.part\" && "
                     "mv \"$XDG_RUNTIME_DIR/ready.part\" \"$XDG_RUNTIME_DIR/ready\"'\n");
        config.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        environment.insert(QStringLiteral("HOME"), run);
        environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        m_sway.setProcessEnvironment(environment);
        m_sway.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_sway.setStandardOutputFile(QProcess::nullDevice());
        QStringList arguments{sway, QStringLiteral("-c"), config.fileName()};
        if (::geteuid() == 0) {
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                return QStringLiteral("running as root, and setpriv is missing to run sway as "
                                      "another user");
            // nobody passes through the private parent folder into its own.
            if (::chmod(QFile::encodeName(m_dir.path()).constData(), 0711) != 0 ||
                ::chown(QFile::encodeName(run).constData(), Nobody, Nobody) != 0 ||
                ::chown(QFile::encodeName(config.fileName()).constData(), Nobody, Nobody) != 0)
                return QStringLiteral("cannot hand the runtime folder to nobody");
            arguments =
                QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups")} +
                arguments;
            m_sway.setProgram(setpriv);
        } else {
            m_sway.setProgram(arguments.takeFirst());
        }
        m_sway.setArguments(arguments);
        m_sway.start();
        if (!m_sway.waitForStarted())
            return QStringLiteral("sway did not start");
        QFile ready(run + QStringLiteral("/ready"));
        if (!qxtest::waitUntil(
                [&] { return ready.exists() || m_sway.state() == QProcess::NotRunning; }) ||
            !ready.open(QIODevice::ReadOnly))
            return QStringLiteral("sway did not come up (see its messages above)");
        const QList<QByteArray> lines = ready.readAll().split('\n');
        if (lines.size() < 2 || lines[0].isEmpty() || lines[1].isEmpty())
            return QStringLiteral("sway did not say where it listens");
        m_runtimeDir = run;
        m_waylandDisplay = QString::fromLocal8Bit(lines[0]);
        m_swaySocket = QString::fromLocal8Bit(lines[1]);
        return {};
    }

    ~SwaySession()
    {
        for (const auto &window : m_windows) {
            window->kill();
            window->waitForFinished();
        }
        stop();
    }

    void stop()
    {
        if (m_sway.state() != QProcess::NotRunning) {
            m_sway.terminate();
            if (!m_sway.waitForFinished())
                m_sway.kill();
            m_sway.waitForFinished();
        }
    }

    // This process talks to the compositor from now on.
    void enter() const
    {
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir).constData(), 1);
        ::setenv("WAYLAND_DISPLAY", QFile::encodeName(m_waylandDisplay).constData(), 1);
    }

    // Opens a window of application appId; the handle closes it.
    QProcess *openWindow(const QString &appId, const QString &title)
    {
        auto window = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
        window->setProcessEnvironment(environment);
        window->setProcessChannelMode(QProcess::ForwardedChannels);
        window->start(m_windowProgram, {appId, title});
        m_windows.push_back(std::move(window));
        return m_windows.back().get();
    }

    // Runs swaymsg; true when sway accepted the command.
    bool command(const QString &text) const
    {
        QProcess swaymsg;
        swaymsg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        swaymsg.setStandardOutputFile(QProcess::nullDevice());
        swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-s"), m_swaySocket, text});
        return swaymsg.waitForFinished() && swaymsg.exitStatus() == QProcess::NormalExit &&
               swaymsg.exitCode() == 0;
    }

    const QString &swaySocket() const { return m_swaySocket; }

private:
    QString m_windowProgram;
    QTemporaryDir m_dir;
    QProcess m_sway;
    QString m_runtimeDir, m_waylandDisplay, m_swaySocket;
    std::vector<std::unique_ptr<QProcess>> m_windows;
};

} // namespace qxtest
