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

    QString error;
    QString warning;
    session->registry = openPlatformRegistry(&error, &warning);
    if (!session->registry) {
        code = fail(IoError, tr("Cannot open the settings store: %1").arg(error));
        return nullptr;
    }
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
