// A qxmouse-sim daemon started as a user would, and our programs run against
// it, for end-to-end tests and benchmarks. The socket is given explicitly;
// the programs reach the daemon through QXMOUSE_DEVICE=sim:<socket>.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace qxtest
{

struct ProgramRun {
    int code = -1;
    QString out;
    QString err;
};

// Runs bin/program to its end (bounded, as a guard against a hang).
inline ProgramRun runProgram(const QString &bin, const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(bin + QLatin1Char('/') + program, args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class SimDaemon
{
public:
    SimDaemon(QString bin, QString socket) : m_bin(std::move(bin)), m_socket(std::move(socket)) {}
    ~SimDaemon() { stop(); }
    SimDaemon(const SimDaemon &) = delete;
    SimDaemon &operator=(const SimDaemon &) = delete;

    // Starts the daemon with a per-transfer latency; false when it did not
    // come up.
    bool start(int latencyUs = 0)
    {
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(m_bin + QStringLiteral("/qxmouse-sim"),
                       {QStringLiteral("serve"), QStringLiteral("--socket"), m_socket,
                        QStringLiteral("--latency-us"), QString::number(latencyUs)});
        return m_daemon.waitForReadyRead(10000) && m_daemon.readLine().startsWith("serving");
    }
    void stop()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        sim({QStringLiteral("stop")});
        if (!m_daemon.waitForFinished(10000)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }

    QString spec() const { return QStringLiteral("sim:") + m_socket; }
    ProgramRun sim(QStringList args) const
    {
        args << QStringLiteral("--socket") << m_socket;
        return runProgram(m_bin, QStringLiteral("qxmouse-sim"), args);
    }
    // The host's reports to the mouse ("set" lines without the word), in order.
    QStringList setReports() const
    {
        QStringList sets;
        for (const QString &line : sim({QStringLiteral("log")}).out.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("set ")))
                sets << line.mid(4);
        return sets;
    }
    // Every transfer of the log (set, get; not the mouse's input reports).
    int transfers() const
    {
        int n = 0;
        for (const QString &line : sim({QStringLiteral("log")}).out.split(QLatin1Char('\n')))
            n += line.startsWith(QStringLiteral("set ")) || line.startsWith(QStringLiteral("get "));
        return n;
    }
    bool clearLog() const { return sim({QStringLiteral("clear-log")}).code == 0; }

private:
    QString m_bin;
    QString m_socket;
    QProcess m_daemon;
};

} // namespace qxtest
