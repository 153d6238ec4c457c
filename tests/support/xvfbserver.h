// A private Xvfb server for one test: started on a free display number,
// DISPLAY pointed at it, stopped again at the end.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <string>

namespace qxtest
{

class XvfbServer
{
public:
    // Hang guard only.
    static constexpr int PatienceMs = 30000;

    static bool installed() { return !program().isEmpty(); }

    // False with *error set when the server did not come up.
    bool start(std::string *error)
    {
        // -displayfd: the server picks a free display number and prints it.
        m_server.setProgram(program());
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                               QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("640x480x24")});
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start();
        if (!m_server.waitForStarted(PatienceMs)) {
            *error = "Xvfb did not start";
            return false;
        }
        while (!m_server.canReadLine()) {
            if (!m_server.waitForReadyRead(PatienceMs)) {
                *error = "Xvfb printed no display";
                return false;
            }
        }
        bool ok = false;
        const int number = m_server.readLine().trimmed().toInt(&ok);
        if (!ok) {
            *error = "Xvfb printed no display number";
            return false;
        }
        m_displayName = ":" + std::to_string(number);
        ::setenv("DISPLAY", m_displayName.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        return true;
    }

    ~XvfbServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(PatienceMs))
                m_server.kill();
            m_server.waitForFinished(PatienceMs);
        }
        ::unsetenv("DISPLAY");
    }

    const std::string &displayName() const { return m_displayName; }

private:
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("Xvfb")); }

    QProcess m_server;
    std::string m_displayName;
};

} // namespace qxtest
