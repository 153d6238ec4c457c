#include "app/programstart.h"

#include "platform/registry/registrystore.h"
#include "shared/common/programdata.h"
#include "shared/lang/localetable.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/otherconfig.h"
#include "shared/session/profilesession.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("ProgramStart", text);
}

} // namespace

ProgramStart::ProgramStart()
{
    ProgramData::setSearchFolders(
        ProgramData::defaultSearchFolders(qEnvironmentVariable("QX_DATA_DIR")));
    LocaleTable::setUserLocale(LocaleTable::localeFromPosix(qEnvironmentVariable("LC_ALL"),
                                                            qEnvironmentVariable("LC_MESSAGES"),
                                                            qEnvironmentVariable("LANG")));
}

ProgramStart::~ProgramStart() = default;

void ProgramStart::logPlatformNotices(const char *program) const
{
    for (const PlatformNotice &notice : m_platformNotices)
        if (notice.topic != PlatformNotice::Topic::Registry)
            std::fprintf(stderr, "%s: %s\n", program, qPrintable(notice.text));
}

ProgramStart::Outcome ProgramStart::fail(int exitCode, const QString &text)
{
    m_exitCode = exitCode;
    m_error = text;
    return Outcome::Failed;
}

ProgramStart::Outcome ProgramStart::begin(const ProgramStartOptions &options)
{
    if (!options.instanceName.isEmpty()) {
        m_lock.emplace(options.instanceName);
        switch (m_lock->tryLock()) {
        case InstanceLock::Outcome::Locked:
            break;
        case InstanceLock::Outcome::HeldElsewhere:
            return Outcome::AlreadyRunning;
        case InstanceLock::Outcome::Failed:
            return fail(
                LockFailed,
                tr("Cannot make sure that only one instance runs: %1").arg(m_lock->errorString()));
        }
    }

    PlatformOptions platform = options.platform;
    // Plasma's watcher has KWin run a script of ours, found among our data.
    if (platform.focusWatcher && platform.kwinFocusScript.isEmpty())
        platform.kwinFocusScript =
            ProgramData::locate(QStringLiteral("kwin/vantor-mouse-focus.js"));
    m_services = createPlatformServices(platform, &m_platformNotices);
    m_config = ProgramConfig::load();
    m_documentsFolder = options.documentsFolder.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                            : options.documentsFolder;

    // A repaired settings store concerns the user's data; what this desktop
    // cannot do stays in the platform notices, said where it matters.
    const QString repaired = noticeText(m_platformNotices, PlatformNotice::Topic::Registry);
    if (!repaired.isEmpty())
        m_notices << repaired;
    if (m_config.path().isEmpty())
        m_notices << tr("config.ini is missing: the default settings are used.");
    return Outcome::Ready;
}

std::optional<int> ProgramStart::beginOrExit(const ProgramStartOptions &options)
{
    switch (begin(options)) {
    case Outcome::Ready:
        return std::nullopt;
    case Outcome::AlreadyRunning:
        return 0;
    case Outcome::Failed:
        break;
    }
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(m_error));
    return m_exitCode;
}

bool ProgramStart::openSession(TuiLanguage &language)
{
    if (m_session)
        return true;
    if (language.languageCount() == 0)
        m_notices << tr("The language file ui.local is missing: texts are shown in English.");
    if (!m_services.registry) {
        fail(StorageFailed, tr("Cannot open the settings store: %1").arg(m_services.registryError));
        return false;
    }
    TDM::Environment environment;
    environment.otherConfig = OtherConfig::fromConfig(m_config);
    environment.documentsFolder = m_documentsFolder;
    // A stored language index the language list lacks is replaced by the default.
    // The list is fixed once the component has loaded it.
    const int languages = static_cast<int>(language.languageCodes().size());
    environment.languageCount = [languages] {
        return languages;
    };
    try {
        m_session = std::make_unique<ProfileSession>(*m_services.registry, environment);
    } catch (const std::exception &e) {
        fail(StorageFailed, tr("Cannot load the profiles: %1").arg(resultText(e)));
        return false;
    }
    m_notices << m_session->takeNotices();
    applyStoredLanguage(language, *m_session);
    return true;
}

QStringList ProgramStart::takeNotices()
{
    QStringList notices;
    notices.swap(m_notices);
    return notices;
}

void applyStoredLanguage(TuiLanguage &language, const ProfileSession &session)
{
    const QString code =
        language.GetLanguageShortIDByIndex(session.dm().FAllProfileSettingInfo.CurrentLanguage);
    language.setLang(code.isEmpty() ? QStringLiteral("en") : code);
}
