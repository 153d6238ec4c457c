#include "cli/clisession.h"

#include "shared/profiles/otherconfig.h"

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

PlatformServices *g_platform = nullptr;
const std::vector<PlatformNotice> *g_notices = nullptr;
const ProgramConfig *g_config = nullptr;
MouseLink *g_mouse = nullptr;

} // namespace

PlatformServices &platform()
{
    Q_ASSERT(g_platform);
    return *g_platform;
}

const std::vector<PlatformNotice> &platformNotices()
{
    Q_ASSERT(g_notices);
    return *g_notices;
}

const ProgramConfig &programConfig()
{
    Q_ASSERT(g_config);
    return *g_config;
}

MouseLink &mouse()
{
    Q_ASSERT(g_mouse);
    return *g_mouse;
}

PlatformScope::PlatformScope(PlatformServices &services, const std::vector<PlatformNotice> &notices,
                             const ProgramConfig &config)
{
    g_platform = &services;
    g_notices = &notices;
    g_config = &config;
    m_mouse = std::make_unique<MouseLink>(services.hidBackend, config.hidFilter(),
                                          noticeText(notices, PlatformNotice::Topic::Hid));
    g_mouse = m_mouse.get();
}

PlatformScope::~PlatformScope()
{
    g_platform = nullptr;
    g_notices = nullptr;
    g_config = nullptr;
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

int finish(const ProfileSession &session, SessionResult result)
{
    if (result == SessionResult::Done)
        return Success;
    return fail(exitCodeOf(result), session.textOf(result));
}

void Session::applyStoredLanguage()
{
    const QString code =
        language->GetLanguageShortIDByIndex(dm().FAllProfileSettingInfo.CurrentLanguage);
    language->setLang(code.isEmpty() ? QStringLiteral("en") : code);
}

std::unique_ptr<Session> openSession(int &code)
{
    auto session = std::make_unique<Session>();
    session->language = std::make_unique<TuiLanguage>();
    // New profiles are named in the user's language until the stored choice
    // is known.
    session->language->setAutoSelect(true);

    session->registry = platform().registry.get();
    if (!session->registry) {
        code =
            fail(IoError, tr("Cannot open the settings store: %1").arg(platform().registryError));
        return nullptr;
    }
    const QString warning = noticeText(platformNotices(), PlatformNotice::Topic::Registry);
    if (!warning.isEmpty())
        err() << QStringLiteral("qxctl: ") << warning << Qt::endl;
    try {
        TDM::Environment environment;
        environment.otherConfig = OtherConfig::fromConfig(programConfig());
        TuiLanguage *language = session->language.get();
        environment.languageCount = [language] {
            return static_cast<int>(language->languageCodes().size());
        };
        session->profiles = std::make_unique<ProfileSession>(*session->registry, environment);
        session->profiles->setMouse(&mouse());
    } catch (const std::exception &e) {
        code = fail(IoError, tr("Cannot load the profiles: %1").arg(resultText(e)));
        return nullptr;
    }
    for (const QString &notice : session->profiles->takeNotices())
        err() << QStringLiteral("qxctl: ") << notice << Qt::endl;
    session->applyStoredLanguage();
    return session;
}

} // namespace Cli
