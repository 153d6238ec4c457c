// Every program of the suite, run as a user would: --help explains it and
// ends with 0 without touching anything, --version names it and the version.
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace
{

struct Answer {
    int code = -1;
    QString out;
    QString err;
};

Answer run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(QX_BIN_DIR "/") + program, args);
    // A guard against a program that waits for something instead of answering.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(ProgramOptions, EveryProgramAnswersHelpAndVersion)
{
    // The windows need no display for this.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const char *programs[] = {"qxcfg", "qxmon", "qxctl", "qxmouse-sim", "qxmouse-uhid"};
    for (const char *name : programs) {
        const QString program = QString::fromLatin1(name);
        SCOPED_TRACE(name);
        for (const QString &help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const Answer asked = run(program, {help});
            EXPECT_EQ(asked.code, 0) << asked.err.toStdString();
            EXPECT_TRUE(asked.out.contains(QStringLiteral("Usage:")) && asked.out.contains(program))
                << asked.out.toStdString();
            EXPECT_FALSE(asked.err.contains(QStringLiteral("nknown option")))
                << asked.err.toStdString();
        }
        const Answer version = run(program, {QStringLiteral("--version")});
        EXPECT_EQ(version.code, 0) << version.err.toStdString();
        EXPECT_EQ(version.out, program + QStringLiteral(" " QX_VERSION "\n"));
    }
}

} // namespace
