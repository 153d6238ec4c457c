#include "cli/clisession.h"

#include <QCoreApplication>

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

PlatformScope::PlatformScope(PlatformServices &services, const std::vector<PlatformNotice> &notices)
{
    g_platform = &services;
    g_notices = &notices;
}

PlatformScope::~PlatformScope()
{
    g_platform = nullptr;
    g_notices = nullptr;
}

void Session::applyStoredLanguage()
{
    const QString code =
        language->GetLanguageShortIDByIndex(dm->FAllProfileSettingInfo.CurrentLanguage);
    language->setLang(code.isEmpty() ? QStringLiteral("en") : code);
}

void Session::save()
{
    dm->SaveBackToCurrentProfileInfo();
    dm->SaveBackAllProfileSettingInfo();
    dm->SaveCurrentProfileInfoToRegistry();
    dm->SaveBackAllProfileInfo();
    dm->SaveBackAllProfileInfoToFile();
    dm->SaveProfileGroupSettingInfoToRegistry();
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
        session->dm = std::make_unique<TDM>(*session->registry);
    } catch (const std::exception &e) {
        code =
            fail(IoError, tr("Cannot load the profiles: %1").arg(QString::fromLocal8Bit(e.what())));
        return nullptr;
    }
    session->applyStoredLanguage();
    return session;
}

} // namespace Cli
