// qxuhid-check: the device paths that qxctl does not reach, run inside the
// test machine against the UHID mouse (and on the host against qxmouse-sim,
// for the reference). The backend comes from QXMOUSE_DEVICE as in every
// program.
//
//   qxuhid-check reader [--timeout-ms N] [-- PROGRAM ARGS...]
//     The monitor's reader path: input readers on the vendor collection
//     through TuiHIDData, each report handed to the main thread through
//     OnData, then the monitor's dispatch rule (report 7's one-hot mask ->
//     key index through ButtonMaskTable -> FunctionIndex of that entry of
//     the current profile). PROGRAM (e.g. the press of a button) runs once
//     the readers are open. Ends after the first report that names a key or
//     a profile; prints what the monitor would run.
//   qxuhid-check sizes
//     Writes and reads back memory in every feature report size, up to the
//     4096-byte report, and prints one line per size.
//
// Exit codes: 0 done, 1 a check failed, 2 no device or no reader, 3 timeout
// or the device was lost.
#include "platform/hid/hidbackend.h"
#include "platform/registry/registrystore.h"
#include "platform/services/adapterfactories.h"
#include "shared/common/programconfig.h"
#include "shared/device/codec/devicepackets.h"
#include "shared/device/link/devicelink.h"
#include "shared/device/link/tuihiddata.h"
#include "shared/profiles/profilemanager.h"
#include "shared/records/catalogue.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace
{

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// What the monitor makes of one input report of the vendor collection.
struct DispatchOutcome {
    std::optional<int> keyIndex;
    std::optional<int> profile; // report 8: 0 or 1
};

DispatchOutcome dispatchReport(quint8 reportId, const QByteArray &data)
{
    DispatchOutcome outcome;
    if (data.size() != 7)
        return outcome;
    const auto byte = [&](int i) {
        return static_cast<Byte>(data[i]);
    };
    if (reportId == 7) {
        for (int n = 0; n < ButtonMaskRows; ++n) {
            const auto &row = ButtonMaskTable[static_cast<std::size_t>(n)];
            if (row[1] == byte(0) && row[2] == byte(1) && row[3] == byte(2)) {
                outcome.keyIndex = n;
                break;
            }
        }
    } else if (reportId == 8 && byte(0) == 1 && byte(1) <= 1) {
        outcome.profile = byte(1);
    }
    return outcome;
}

const char *monitorAction(int functionIndex)
{
    switch (functionIndex) {
    case 28:
        return "mute-microphone";
    case 31:
        return "play-macro";
    case 32:
        return "toggle-recording";
    default:
        return "none";
    }
}

std::shared_ptr<HidBackend> backendOrNull()
{
    QString error;
    std::shared_ptr<HidBackend> backend =
        createHidBackend(hidBackendSpec(QString(), qEnvironmentVariable("QXMOUSE_DEVICE")), &error);
    if (!backend)
        out() << "error: " << error << Qt::endl;
    return backend;
}

int runReader(QCoreApplication &app, const QStringList &args)
{
    int timeoutMs = 20000;
    QStringList then;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--timeout-ms") && i + 1 < args.size()) {
            timeoutMs = args[++i].toInt();
        } else if (args[i] == QLatin1String("--")) {
            then = args.mid(i + 1);
            break;
        } else {
            out() << "error: unknown argument " << args[i] << Qt::endl;
            return 1;
        }
    }

    QString why;
    std::unique_ptr<RegistryStore> registry = openPlatformRegistry(&why);
    if (!registry) {
        out() << "error: " << why << Qt::endl;
        return 1;
    }
    TDM::Environment environment;
    environment.documentsFolder =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    TDM dm(*registry, environment);
    std::shared_ptr<HidBackend> backend = backendOrNull();
    if (!backend)
        return 2;

    TuiHIDData hid(backend, ProgramConfig::load().hidFilter());
    int code = 3;
    QObject::connect(
        &hid, &TuiHIDData::OnData,
        [&](const QString &deviceId, const QString &path, quint8 reportId, const QByteArray &data) {
            out() << "report id=" << reportId << " data=" << data.toHex() << " device=" << deviceId
                  << " path=" << path << Qt::endl;
            const DispatchOutcome outcome = dispatchReport(reportId, data);
            if (outcome.profile) {
                out() << "profile=" << *outcome.profile << Qt::endl;
            } else if (outcome.keyIndex) {
                const int key = *outcome.keyIndex;
                out() << "key_index=" << key;
                if (key < ButtonEntryCount) {
                    const int function =
                        dm.FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[key].FunctionIndex;
                    const char *caption = catalogueCaption(function);
                    out() << " function_index=" << function
                          << " function=" << (caption ? caption : "?")
                          << " action=" << monitorAction(function);
                }
                out() << Qt::endl;
            } else {
                return; // the monitor ignores it; keep reading
            }
            code = 0;
            app.quit();
        });
    // Emitted on the reader thread: queued to this one through the context.
    QObject::connect(&hid, &TuiHIDData::OnDeviceNotConnected, &app,
                     [&](const QString &, const QString &path) {
                         out() << "device_lost path=" << path << Qt::endl;
                         app.quit();
                     });

    hid.HidFindAndReadDevice(VantorMouseUsageAndPage, QStringLiteral("*"));
    const int readers = hid.runningReaders();
    out() << "readers=" << readers << Qt::endl;
    if (readers == 0)
        return 2;

    QProcess program;
    if (!then.isEmpty()) {
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        QObject::connect(&program, &QProcess::finished,
                         [&](int exitCode) { out() << "then_exit=" << exitCode << Qt::endl; });
        program.start(then.first(), then.mid(1));
    }
    QTimer::singleShot(timeoutMs, &app, [&] {
        out() << "timeout" << Qt::endl;
        app.quit();
    });
    app.exec();
    hid.HidStopRead();
    if (program.state() != QProcess::NotRunning && !program.waitForFinished(10000))
        program.kill();
    return code;
}

int runSizes()
{
    std::shared_ptr<HidBackend> backend = backendOrNull();
    if (!backend)
        return 2;
    TuiHIDData hid(backend, ProgramConfig::load().hidFilter());
    if (!DeviceLink::IsMousePresent(hid)) {
        out() << "error: no mouse" << Qt::endl;
        return 2;
    }
    // Far above both memory locations; the largest write still fits.
    constexpr std::uint16_t Address = 6144;
    int failed = 0;
    for (const std::size_t length : {1u, 8u, 56u, 57u, 1016u, 1017u, 2040u, 2041u, 2048u}) {
        std::vector<std::uint8_t> written(length);
        for (std::size_t i = 0; i < length; ++i)
            written[i] = static_cast<std::uint8_t>(i * 7 + length);
        const std::uint8_t reportId = featureReportFormatFor(ReportDataOffset + length).reportId;
        out() << "size=" << length << " report=" << reportId;
        if (const std::uint32_t c = DeviceLink::WriteDeviceMemory(hid, written, Address)) {
            out() << " write=" << c << Qt::endl;
            ++failed;
            continue;
        }
        std::vector<std::uint8_t> read(length);
        std::uint32_t c = 0;
        for (std::size_t at = 0; at < length && c == 0; at += MaxReadDataLength) {
            const std::size_t n = std::min(MaxReadDataLength, length - at);
            c = DeviceLink::ReadDeviceMemory(hid, std::span(read.data() + at, n),
                                             static_cast<std::uint16_t>(Address + at));
        }
        if (c != 0) {
            out() << " read=" << c << Qt::endl;
            ++failed;
        } else if (read != written) {
            out() << " mismatch" << Qt::endl;
            ++failed;
        } else {
            out() << " ok" << Qt::endl;
        }
    }
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString mode = args.isEmpty() ? QString() : args.takeFirst();
    if (mode == QLatin1String("reader"))
        return runReader(app, args);
    if (mode == QLatin1String("sizes") && args.isEmpty())
        return runSizes();
    std::fprintf(stderr, "Usage: qxuhid-check reader [--timeout-ms N] [-- PROGRAM ARGS...]\n"
                         "       qxuhid-check sizes\n");
    return 1;
}
