#include "cli/clisession.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace Cli
{

QString tr(const char *text)
{
    return QCoreApplication::translate("qxctl", text);
}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int fail(ExitCode code, const QString &message)
{
    err() << QStringLiteral("qxctl: ") << message << Qt::endl;
    return code;
}

int usage(const QString &message)
{
    return fail(UsageError, message + QLatin1Char('\n') + tr("Try 'qxctl --help'."));
}

void printJson(QJsonObject document)
{
    document[QStringLiteral("schema")] = JsonSchemaVersion;
    out() << QJsonDocument(document).toJson(QJsonDocument::Indented);
    out().flush();
}

bool takeJsonFlag(QStringList &args)
{
    return args.removeAll(QStringLiteral("--json")) > 0;
}

// Decimal, or hexadecimal with 0x.
std::optional<int> parseNumber(const QString &text)
{
    bool ok = false;
    const int value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                          ? text.mid(2).toInt(&ok, 16)
                          : text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

namespace
{

ProgramStart *g_start = nullptr;
TuiLanguage *g_language = nullptr;
MouseLink *g_mouse = nullptr;

} // namespace

PlatformServices &platform()
{
    Q_ASSERT(g_start);
    return g_start->services();
}

const std::vector<PlatformNotice> &platformNotices()
{
    Q_ASSERT(g_start);
    return g_start->platformNotices();
}

const ProgramConfig &programConfig()
{
    Q_ASSERT(g_start);
    return g_start->config();
}

MouseLink &mouse()
{
    Q_ASSERT(g_mouse);
    return *g_mouse;
}

PlatformScope::PlatformScope(ProgramStart &start, TuiLanguage &language)
{
    g_start = &start;
    g_language = &language;
    m_mouse = std::make_unique<MouseLink>(
        start.services().hidBackend, start.config().hidFilter(),
        noticeText(start.platformNotices(), PlatformNotice::Topic::Hid));
    g_mouse = m_mouse.get();
}

PlatformScope::~PlatformScope()
{
    g_start = nullptr;
    g_language = nullptr;
    g_mouse = nullptr;
}

ExitCode exitCodeOf(SessionResult result)
{
    switch (result) {
    case SessionResult::Done:
        return Success;
    case SessionResult::OutOfRange:
    case SessionResult::LastLevel:
    case SessionResult::LinkedAxes:
    case SessionResult::NoSuchLocation:
    case SessionResult::UnknownLanguage:
    case SessionResult::VersionIncorrect:
    case SessionResult::FileTooLarge:
    case SessionResult::ProfileRefused:
    case SessionResult::EncodingError:
        return Refused;
    case SessionResult::NoMouse:
    case SessionResult::SwitchedWithoutMouse:
        return NoMouse;
    case SessionResult::Cancelled:
    case SessionResult::NoPermission:
    case SessionResult::FileUnreadable:
    case SessionResult::MouseUnreachable:
    case SessionResult::DeviceError:
    case SessionResult::StorageFailed:
    case SessionResult::FilesNotSaved:
        break;
    }
    return IoError;
}

int finish(const SessionOutcome &outcome)
{
    if (outcome.ok())
        return Success;
    return fail(exitCodeOf(outcome.result), resultText(outcome));
}

void Session::applyStoredLanguage()
{
    ::applyStoredLanguage(*language, *profiles);
}

std::unique_ptr<Session> openSession(int &code)
{
    Q_ASSERT(g_start && g_language);
    if (!g_start->openSession(*g_language)) {
        code = fail(static_cast<ExitCode>(g_start->exitCode()), g_start->errorText());
        return nullptr;
    }
    for (const QString &notice : g_start->takeNotices())
        err() << QStringLiteral("qxctl: ") << notice << Qt::endl;
    auto session = std::make_unique<Session>();
    session->registry = platform().registry.get();
    session->language = g_language;
    session->profiles = &g_start->session();
    session->profiles->setMouse(&mouse());
    return session;
}

} // namespace Cli
