// The microphone control against a private PulseAudio server started by
// tests/support/start-private-pulse.sh; pactl reads the state back as the
// desktop's sound settings would.
#include "platform/audio/microphonecontrol.h"
#include "platform/services/adapterfactories.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{

// Hang guard only.
constexpr int PatienceMs = 30000;

QString scriptPath()
{
    return QStringLiteral(QX_SUPPORT_DIR "/start-private-pulse.sh");
}

// One private server for the life of the object.
class PrivatePulse
{
public:
    ~PrivatePulse() { stop(); }

    bool start(const QStringList &options)
    {
        m_script.setProgram(QStringLiteral("bash"));
        m_script.setArguments(QStringList{scriptPath()} + options);
        m_script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Standard input stays an open pipe: closing it stops the server.
        m_script.start(QIODevice::ReadWrite);
        if (!m_script.waitForStarted(PatienceMs))
            return false;
        while (!m_script.canReadLine()) {
            if (!m_script.waitForReadyRead(PatienceMs))
                return false;
        }
        m_address = QString::fromUtf8(m_script.readLine().trimmed());
        return m_address.startsWith(QStringLiteral("unix:"));
    }

    // Stops the server; true when the script cleaned up and ended normally.
    bool stop()
    {
        if (m_script.state() == QProcess::NotRunning)
            return m_script.exitStatus() == QProcess::NormalExit && m_script.exitCode() == 0;
        m_script.closeWriteChannel();
        if (!m_script.waitForFinished(PatienceMs)) {
            m_script.kill();
            m_script.waitForFinished(PatienceMs);
            return false;
        }
        return m_script.exitStatus() == QProcess::NormalExit && m_script.exitCode() == 0;
    }

    QString address() const { return m_address; }

    // Runs pactl against this server; its standard output, or nothing when
    // it failed.
    std::optional<QString> pactl(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), m_address);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("pactl"), arguments);
        if (!process.waitForFinished(PatienceMs) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // The mute state of a source as the server reports it.
    std::optional<bool> sourceMuted(const QString &source) const
    {
        const auto out = pactl({QStringLiteral("get-source-mute"), source});
        if (!out)
            return std::nullopt;
        if (*out == QStringLiteral("Mute: yes"))
            return true;
        if (*out == QStringLiteral("Mute: no"))
            return false;
        return std::nullopt;
    }

private:
    QProcess m_script;
    QString m_address;
};

class PulseMicrophoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            GTEST_SKIP() << "pulseaudio is not installed (Debian package pulseaudio)";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
            << "pactl is missing (Debian package pulseaudio-utils)";
    }

    void startServer(const QStringList &options)
    {
        ASSERT_TRUE(server.start(options)) << "the private pulse server did not start";
        ::setenv("PULSE_SERVER", server.address().toLocal8Bit().constData(), 1);
    }

    void TearDown() override { ::unsetenv("PULSE_SERVER"); }

    PrivatePulse server;
};

TEST_F(PulseMicrophoneTest, ToggleFlipsTheDefaultSourceAndTwoTogglesRestoreIt)
{
    startServer({});
    QString why;
    const auto mic = createMicrophoneControl(&why);
    ASSERT_TRUE(mic) << why.toStdString();
    EXPECT_EQ(mic->name(), QStringLiteral("pulse"));
    EXPECT_TRUE(mic->isAvailable());
    const QString qxmic = QStringLiteral("qxmic");
    ASSERT_EQ(server.sourceMuted(qxmic), false);
    EXPECT_EQ(mic->isMuted(), false);

    ASSERT_TRUE(mic->toggleMute());
    EXPECT_EQ(server.sourceMuted(qxmic), true);
    EXPECT_EQ(mic->isMuted(), true);

    ASSERT_TRUE(mic->toggleMute());
    EXPECT_EQ(server.sourceMuted(qxmic), false);
    EXPECT_EQ(mic->isMuted(), false);

    // Setting is absolute, not a toggle.
    for (bool muted : {true, true, false, false}) {
        ASSERT_TRUE(mic->setMuted(muted));
        EXPECT_EQ(server.sourceMuted(qxmic), muted);
    }

    // Each call acts on whatever source is the default at that moment.
    ASSERT_TRUE(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                              QStringLiteral("source_name=othermic")}));
    ASSERT_TRUE(server.pactl({QStringLiteral("set-default-source"), QStringLiteral("othermic")}));
    ASSERT_TRUE(mic->toggleMute());
    EXPECT_EQ(server.sourceMuted(QStringLiteral("othermic")), true);
    EXPECT_EQ(server.sourceMuted(qxmic), false);

    // The helper really stops the server and its address stops answering.
    EXPECT_TRUE(server.stop());
    EXPECT_FALSE(server.pactl({QStringLiteral("info")}));
    EXPECT_FALSE(mic->toggleMute());
}

TEST_F(PulseMicrophoneTest, WithoutAMicrophoneNothingChanges)
{
    // Only an output: the server's default source is that output's monitor.
    startServer({QStringLiteral("--no-source")});
    ASSERT_EQ(server.pactl({QStringLiteral("get-default-source")}),
              QStringLiteral("qxsink.monitor"));
    const auto mic = createMicrophoneControl(nullptr);
    ASSERT_TRUE(mic);
    EXPECT_FALSE(mic->isAvailable());
    EXPECT_EQ(mic->isMuted(), std::nullopt);
    EXPECT_FALSE(mic->toggleMute());
    EXPECT_FALSE(mic->setMuted(true));
    EXPECT_EQ(server.sourceMuted(QStringLiteral("qxsink.monitor")), false);
}

} // namespace
