// The microphone control when no audio server answers: every call fails
// (nothing is muted, nothing hangs) and the caller carries on. The module
// that holds the backend: found beside the program, and a clear reason when
// it cannot serve.
#include "platform/audio/microphonecontrol.h"
#include "platform/audio/pulse/pulsemicrophone.h"
#include "platform/services/adapterfactories.h"

#include "unusablemodules.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

void expectNoMicrophone(MicrophoneControl &mic)
{
    EXPECT_FALSE(mic.isAvailable());
    EXPECT_EQ(mic.isMuted(), std::nullopt);
    EXPECT_FALSE(mic.setMuted(true));
    EXPECT_FALSE(mic.toggleMute());
}

class NoServerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { ::unsetenv("PULSE_SERVER"); }

    void pointAt(const QString &socket)
    {
        ::setenv("PULSE_SERVER", (QStringLiteral("unix:") + socket).toLocal8Bit().constData(), 1);
    }

    QTemporaryDir dir;
};

TEST_F(NoServerTest, NoServerAtTheAddressMeansNoMicrophone)
{
    pointAt(dir.filePath(QStringLiteral("nonexistent")));
    const auto mic = createMicrophoneControl(nullptr);
    ASSERT_TRUE(mic);
    EXPECT_EQ(mic->name(), QStringLiteral("pulse"));
    expectNoMicrophone(*mic);
    // No server was started on our behalf.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nonexistent"))));
}

TEST_F(NoServerTest, AServerThatNeverAnswersIsGivenUpOnAtTheDeadline)
{
    // A listening socket that accepts connections into its backlog but
    // never reads or answers: only the deadline ends the calls.
    const QString path = dir.filePath(QStringLiteral("silent"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = path.toLocal8Bit();
    ASSERT_LT(static_cast<std::size_t>(encoded.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(fd, 16), 0);
    pointAt(path);

    const auto mic = createPulseMicrophoneControl(std::chrono::milliseconds(200));
    expectNoMicrophone(*mic);
    ::close(fd);
}

TEST(MicrophoneModule, IsTakenFromTheFirstPlaceThatHoldsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString why = QStringLiteral("untouched");
    const auto mic = loadMicrophoneModule({dir.filePath(QStringLiteral("libqxpulse.so")),
                                           QStringLiteral(QX_BIN_DIR "/libqxpulse.so")},
                                          &why);
    ASSERT_TRUE(mic) << why.toStdString();
    EXPECT_EQ(mic->name(), QStringLiteral("pulse"));
    EXPECT_EQ(why, QStringLiteral("untouched"));
}

TEST(MicrophoneModule, AModuleThatCannotServeIsReportedWithWhereAndWhy)
{
    const qxtest::UnusableModules unusable(QStringLiteral("libqxpulse.so"));
    ASSERT_TRUE(unusable.isValid());
    const QString &missing = unusable.missing();
    const QString &notALibrary = unusable.notALibrary();
    struct Case {
        const char *what;
        QStringList candidates;
        QStringList reasonNames; // every one must be in the reason
    };
    const Case cases[] = {
        {"no file anywhere",
         {missing, QStringLiteral("libqxpulse-absent.so")},
         {QStringLiteral("libqxpulse.so"), missing, QStringLiteral("libqxpulse-absent.so")}},
        {"a file that is no library",
         {notALibrary},
         {notALibrary, QStringLiteral("cannot be loaded")}},
        // Loads, but has no entry point of ours.
        {"a library of something else",
         {QStringLiteral("libm.so.6")},
         {QStringLiteral("libm.so.6"), QStringLiteral("another version")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString why;
        EXPECT_EQ(loadMicrophoneModule(c.candidates, &why), nullptr);
        EXPECT_TRUE(why.startsWith(QStringLiteral("Microphone mute is not available")))
            << why.toStdString();
        for (const QString &name : c.reasonNames)
            EXPECT_TRUE(why.contains(name)) << name.toStdString() << " / " << why.toStdString();
        EXPECT_FALSE(why.contains(QLatin1Char('\n')));
    }
}

} // namespace
