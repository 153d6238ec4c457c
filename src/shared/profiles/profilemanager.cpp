#include "shared/profiles/profilemanager.h"

#include "shared/common/privatefiles.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/profiles/profileerror.h"
#include "shared/profiles/profilefileformat.h"
#include "shared/profiles/profilepaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

QString fromWide(const std::u16string &text)
{
    return QString::fromStdU16String(text);
}

QString registryKeyPath()
{
    return QString::fromUtf16(ProfileDefaults::RegistryKeyPath);
}

// A stored profile-set record the manager can work with: complete, with its
// memory location and the profiles it shows in range, and a value name and a
// known place (registry or file) for every stored profile: a store without
// them could never be loaded or saved.
bool isUsableProfileSettingGroup(const QByteArray &stream)
{
    if (stream.size() < static_cast<qsizetype>(sizeof(TProfileSettingGroup)))
        return false;
    const auto group = ProfileDefaults::recordFromStream<TProfileSettingGroup>(stream);
    if (!TDM::IsProfileGroupIndexInRange(group.CurrentProfileGroup))
        return false;
    for (const Integer profile : group.ProfileIndexOfProfileGroup) {
        if (profile < 0 || profile >= StoredProfileCount)
            return false;
    }
    for (const TPROFILESLOTINFO &slot : group.ProfileSettingList) {
        if (readWide(slot.FileName).empty() || slot.StoreInFile > 1)
            return false;
    }
    return true;
}

bool isUsableAllSettingInfo(const QByteArray &stream)
{
    return stream.size() >= static_cast<qsizetype>(sizeof(TALLGAMESINFO));
}

// <Documents>/Gaming Mouse Vantor, whether it exists or not; empty without a
// documents folder.
QString profileFolderPath(const QString &documents)
{
    if (documents.isEmpty())
        return {};
    return QDir::toNativeSeparators(ProfilePaths::withTrailingSeparator(documents) +
                                    QString::fromUtf16(ProfileDefaults::ProfileFolderName));
}

// Whether the user took the owner's write permission away (checked by the
// mode, not by access(): root may write anyway, but the user said no).
bool isWriteProtected(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isSymLink() && !(info.permissions() & QFileDevice::WriteOwner);
}

// Folders and profile files made by earlier versions were open to every
// local user. Only what lies in our own profile folder is narrowed: a slot
// may point anywhere, and the user's other folders are not ours to change.
void restrictOwnFolders(const TProfileSettingGroup &group, const QString &documents)
{
    const QString own = profileFolderPath(documents);
    if (own.isEmpty() || !QFileInfo(own).isDir())
        return;
    const QString root = QDir::cleanPath(QDir::fromNativeSeparators(own));
    auto isOurs = [&](const QString &path) {
        const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
        return clean == root || clean.startsWith(root + QLatin1Char('/'));
    };
    // What the user made read-only keeps its mode: narrowing it would be a
    // change the user did not ask for.
    auto narrow = [](const QString &path) {
        if (!isWriteProtected(path))
            PrivateFiles::restrictToOwner(path);
    };
    narrow(own);
    for (const TPROFILESLOTINFO &slot : group.ProfileSettingList) {
        const QString filePath = fromWide(readWide(slot.FilePath));
        const QString file =
            ProfilePaths::withTrailingSeparator(filePath) + fromWide(readWide(slot.FileName));
        for (const QString &path : {filePath, fromWide(readWide(slot.MacroPath)), file}) {
            if (!path.isEmpty() && isOurs(path))
                narrow(path);
        }
    }
}

// A profile record as the system writes it: whole, version 259. A longer
// file is no record either: its extra bytes would travel into every copy.
bool isWholeProfile(const QByteArray &bytes)
{
    if (bytes.size() != static_cast<qsizetype>(sizeof(TMouseProfileInfo)))
        return false;
    Integer version = 0;
    std::memcpy(&version, bytes.constData(), sizeof version);
    return version == ProfileRecordVersion;
}

QString numberList(const QList<int> &numbers)
{
    QStringList texts;
    for (const int n : numbers)
        texts << QString::number(n);
    return texts.join(QStringLiteral(", "));
}

} // namespace

TDM::TDM(RegistryStore &registry, QObject *parent) : TDM(registry, Environment{}, parent) {}

TDM::TDM(RegistryStore &registry, Environment environment, QObject *parent)
    : QObject(parent), m_registry(registry), m_environment(std::move(environment))
{
    if (!m_environment.osDefaultLang)
        m_environment.osDefaultLang = [] {
            return TuiLanguage::GetOSDefaultLang();
        };
    if (!m_environment.profileUid)
        m_environment.profileUid = [] {
            return MakeProfileUID();
        };

    std::memset(&FAllProfileSettingInfo, 0, sizeof FAllProfileSettingInfo);
    std::memset(&FProfileSettingGroup, 0, sizeof FProfileSettingGroup);
    std::memset(&FCurrentProfileInfo, 0, sizeof FCurrentProfileInfo);
    std::memset(&FRecordMacroInfo, 0, sizeof FRecordMacroInfo);

    uiProfileAllSettingInfo = makeStore(QStringLiteral("uiProfileAllSettingInfo"));
    uiProfileGame1 = makeStore(QStringLiteral("uiProfileGame1"));
    uiProfileGame2 = makeStore(QStringLiteral("uiProfileGame2"));
    uiProfileGame3 = makeStore(QStringLiteral("uiProfileGame3"));
    uiProfileGame4 = makeStore(QStringLiteral("uiProfileGame4"));
    uiProfileGame5 = makeStore(QStringLiteral("uiProfileGame5"));
    uiProfileSettingGroup = makeStore(QStringLiteral("uiProfileSettingGroup"));
    uiProfileRecordMacroInfo = makeStore(QStringLiteral("uiProfileRecordMacroInfo"));

    uiProfileAllSettingInfo->setOnRestoreToDefault(
        [this](QByteArray &s) { uiProfileAllSettingInfoRestoreToDefault(s); });
    for (TuiProfile *game :
         {uiProfileGame1, uiProfileGame2, uiProfileGame3, uiProfileGame4, uiProfileGame5})
        game->setOnRestoreToDefault([this](QByteArray &s) { uiProfileGame1RestoreToDefault(s); });
    uiProfileSettingGroup->setOnRestoreToDefault(
        [this](QByteArray &s) { uiProfileSettingGroupRestoreToDefault(s); });

    DataModuleCreate();
}

TDM::~TDM() = default;

TuiProfile *TDM::makeStore(const QString &objectName)
{
    auto *store = new TuiProfile(m_registry, this);
    store->setObjectName(objectName);
    return store;
}

// --- creation ----------------------------------------------------------------

void TDM::DataModuleCreate()
{
    FProfileGroupIndex = 0;
    InitProfileSettingGroup();
    restrictOwnFolders(FProfileSettingGroup, m_environment.documentsFolder);
    InitAllSettingInfo();
    InitProfileStores();
    MouseUsageAndPage = VantorMouseUsageAndPage;
    ReadOtherConfig(FOtherConfig);
}

void TDM::InitProfileSettingGroup()
{
    uiProfileSettingGroup->setRootKey(RegistryRoot::CurrentUser);
    uiProfileSettingGroup->setFileName(
        QString::fromUtf16(ProfileDefaults::ProfileSettingGroupValueName));
    uiProfileSettingGroup->setKeyPath(registryKeyPath());
    uiProfileSettingGroup->writeRecord(zeroedRecord<TProfileSettingGroup>());
    loadSettingGroupOrDefaults();
}

void TDM::InitAllSettingInfo()
{
    uiProfileAllSettingInfo->setRootKey(RegistryRoot::CurrentUser);
    uiProfileAllSettingInfo->setFileName(
        QString::fromUtf16(ProfileDefaults::AllSettingInfoValueName));
    uiProfileAllSettingInfo->setKeyPath(registryKeyPath());
    uiProfileAllSettingInfo->writeRecord(FAllProfileSettingInfo);
    loadAllSettingInfoOrDefaults();

    uiProfileRecordMacroInfo->setRootKey(RegistryRoot::CurrentUser);
    uiProfileRecordMacroInfo->setFileName(
        QString::fromUtf16(ProfileDefaults::RecordMacroInfoValueName));
    uiProfileRecordMacroInfo->setKeyPath(registryKeyPath());
    uiProfileRecordMacroInfo->writeRecord(FRecordMacroInfo);
}

void TDM::InitProfileStores()
{
    TuiProfile *games[StoredProfileCount] = {uiProfileGame1, uiProfileGame2, uiProfileGame3,
                                             uiProfileGame4, uiProfileGame5};
    for (int i = 0; i < StoredProfileCount; ++i) {
        const TPROFILESLOTINFO &slot = FProfileSettingGroup.ProfileSettingList[i];
        TuiProfile *store = games[i];
        FProfileGroup[static_cast<std::size_t>(i)] = store;
        store->setRootKey(RegistryRoot::CurrentUser);
        store->setFileName(fromWide(readWide(slot.FileName)));
        store->setFilePath(fromWide(readWide(slot.FilePath)));
        store->setKeyPath(registryKeyPath());
        store->writeRecord(zeroedRecord<TMouseProfileInfo>());
    }

    // Finishes a save of the files that was cut short and removes what it
    // left; the files are then one set, checked once for every profile.
    m_files = loadProfileFiles();
    const bool fromFiles = takeNewerProfileFiles();
    for (int i = 0; i < StoredProfileCount && !fromFiles; ++i) {
        const TPROFILESLOTINFO &slot = FProfileSettingGroup.ProfileSettingList[i];
        TuiProfile *store = games[i];
        if (slot.StoreInFile == 0) {
            LoadStoredProfileFromRegistry(i, true);
        } else {
            const QString file =
                ProfilePaths::withTrailingSeparator(fromWide(readWide(slot.FilePath))) +
                fromWide(readWide(slot.FileName));
            if (!QFileInfo(file).isFile()) {
                store->RestoreToDefault();
                store->SaveStreamToFile(file);
            } else if (!store->LoadStreamFromFile()) {
                store->RestoreToDefault();
                store->SaveStreamToFile();
            }
        }
    }
    m_files.reset();
    reportRecoveries();
    SwitchToProfileGroup(FProfileGroupIndex);
}

void TDM::loadSettingGroupOrDefaults()
{
    // A value of the wrong type is damaged like one that is not a record.
    const bool malformed = hasMalformedType(uiProfileSettingGroup->FileName());
    const bool loaded = !malformed && uiProfileSettingGroup->LoadStreamFromRegistry();
    if (!loaded || !isUsableProfileSettingGroup(uiProfileSettingGroup->stream())) {
        // A damaged record is rebuilt from scratch, as on a first start.
        if (loaded)
            uiProfileSettingGroup->writeRecord(zeroedRecord<TProfileSettingGroup>());
        uiProfileSettingGroup->RestoreToDefault();
        uiProfileSettingGroup->SaveStreamToRegistry();
        if (loaded || malformed)
            m_notices << tr("The stored profile set (memory location, profiles shown, file "
                            "places) could not be read; its factory settings were stored "
                            "instead.");
    }
    uiProfileSettingGroup->readRecord(FProfileSettingGroup);
    takeProfileSettingGroupIndexes();
}

void TDM::loadAllSettingInfoOrDefaults()
{
    const bool malformed = hasMalformedType(uiProfileAllSettingInfo->FileName());
    const bool loaded = !malformed && uiProfileAllSettingInfo->LoadStreamFromRegistry();
    if (!loaded || !isUsableAllSettingInfo(uiProfileAllSettingInfo->stream())) {
        if (loaded)
            uiProfileAllSettingInfo->writeRecord(zeroedRecord<TALLGAMESINFO>());
        uiProfileAllSettingInfo->RestoreToDefault();
        uiProfileAllSettingInfo->SaveStreamToRegistry();
        if (loaded || malformed)
            m_notices << tr("The stored settings (current profile, language) could not be read; "
                            "their factory settings were stored instead.");
    }
    uiProfileAllSettingInfo->readRecord(FAllProfileSettingInfo);
    checkAllSettingInfoRanges();
}

// Fields with a fixed range: a value outside it is replaced by its default
// and the record saved, so the repair is reported once.
void TDM::checkAllSettingInfoRanges()
{
    QByteArray defaults(static_cast<qsizetype>(sizeof(TALLGAMESINFO)), '\0');
    ProfileDefaults::restoreAllSettingInfoStream(defaults, m_environment.osDefaultLang());
    const auto fallback = ProfileDefaults::recordFromStream<TALLGAMESINFO>(defaults);
    bool repaired = false;
    if (FAllProfileSettingInfo.CurrentGame >= StoredProfileCount) {
        m_notices << tr("The stored current profile %1 is out of range; %2 was stored instead.")
                         .arg(FAllProfileSettingInfo.CurrentGame)
                         .arg(fallback.CurrentGame);
        FAllProfileSettingInfo.CurrentGame = fallback.CurrentGame;
        repaired = true;
    }
    const int languages = m_environment.languageCount ? m_environment.languageCount() : 0;
    if (languages > 0 && FAllProfileSettingInfo.CurrentLanguage >= languages) {
        m_notices << tr("The stored language %1 is not in the language list; %2 was stored "
                        "instead.")
                         .arg(FAllProfileSettingInfo.CurrentLanguage)
                         .arg(fallback.CurrentLanguage);
        FAllProfileSettingInfo.CurrentLanguage = fallback.CurrentLanguage;
        repaired = true;
    }
    if (repaired) {
        uiProfileAllSettingInfo->writeRecord(FAllProfileSettingInfo);
        uiProfileAllSettingInfo->SaveStreamToRegistry();
    }
}

bool TDM::hasMalformedType(const QString &valueName) const
{
    try {
        const auto type =
            m_registry.valueType(RegistryRoot::CurrentUser, registryKeyPath(), valueName);
        return type.has_value() && *type != RegistryValueType::Binary;
    } catch (const RegistryError &) {
        return true; // a type this program does not know
    }
}

QByteArray TDM::defaultProfileStream()
{
    QByteArray stream(static_cast<qsizetype>(sizeof(TMouseProfileInfo)), '\0');
    uiProfileGame1RestoreToDefault(stream);
    return stream;
}

QStringList TDM::profileFilePaths() const
{
    QStringList paths;
    for (int i = 0; i < StoredProfileCount; ++i) {
        const TuiProfile *store = FProfileGroup[static_cast<std::size_t>(i)];
        paths << (store->FilePath().isEmpty() ? QString() : store->FilePath() + store->FileName());
    }
    return paths;
}

QString TDM::manifestPath() const
{
    // The manifest lies beside the files it vouches for: the folder the set
    // names for them, which another program of the user may have chosen
    // under a documents folder other than this one's.
    QString folder;
    for (int i = 0; i < StoredProfileCount && folder.isEmpty(); ++i)
        folder = FProfileGroup[static_cast<std::size_t>(i)]->FilePath();
    if (folder.isEmpty())
        folder = profileFolderPath(m_environment.documentsFolder);
    return folder.isEmpty() ? QString()
                            : ProfilePaths::withTrailingSeparator(folder) +
                                  QString::fromLatin1(ProfileFileSet::ManifestName);
}

ProfileFileSet::Loaded TDM::loadProfileFiles() const
{
    return ProfileFileSet::load(manifestPath(), profileFilePaths(), MaxProfileFileSize,
                                m_environment.replaceFile);
}

quint32 TDM::storedRevision() const
{
    try {
        return m_registry
            .readDword(RegistryRoot::CurrentUser, registryKeyPath(),
                       QString::fromUtf16(ProfileDefaults::ProfilesRevisionValueName))
            .value_or(0);
    } catch (const RegistryError &) {
        return 0; // a damaged counter proves nothing
    }
}

QByteArray TDM::goodProfileFile(int index, FileProblem *why)
{
    *why = FileProblem::None;
    if (profileFilePaths().at(index).isEmpty()) {
        *why = FileProblem::NoFile;
        return {};
    }
    const ProfileFileSet::Loaded files = m_files ? *m_files : loadProfileFiles();
    const auto i = static_cast<std::size_t>(index);
    switch (files.states.at(i)) {
    case ProfileFileSet::FileState::Good:
        if (isWholeProfile(files.bytes.at(i)))
            return files.bytes.at(i);
        break;
    case ProfileFileSet::FileState::Missing:
        *why = FileProblem::Missing;
        return {};
    case ProfileFileSet::FileState::NotInSet:
        // The manifest does not know the file: nothing proves which save
        // wrote it.
    case ProfileFileSet::FileState::Damaged:
    case ProfileFileSet::FileState::Unreadable:
        break;
    }
    *why = FileProblem::Damaged;
    return {};
}

bool TDM::takeNewerProfileFiles()
{
    const quint32 stored = storedRevision();
    if (!m_files || !m_files->complete() || m_files->revision <= stored)
        return false;
    for (int i = 0; i < StoredProfileCount; ++i) {
        if (FProfileSettingGroup.ProfileSettingList[i].StoreInFile != 0 ||
            !isWholeProfile(m_files->bytes.at(static_cast<std::size_t>(i))))
            return false;
    }
    for (int i = 0; i < StoredProfileCount; ++i) {
        TuiProfile *store = FProfileGroup[static_cast<std::size_t>(i)];
        const QByteArray &bytes = m_files->bytes.at(static_cast<std::size_t>(i));
        store->setSize(bytes.size());
        store->Write(bytes.constData(), static_cast<int>(bytes.size()));
    }
    try {
        RegistryTransaction transaction(m_registry);
        for (int i = 0; i < StoredProfileCount; ++i)
            FProfileGroup[static_cast<std::size_t>(i)]->SaveStreamToRegistry();
        m_registry.writeDword(RegistryRoot::CurrentUser, registryKeyPath(),
                              QString::fromUtf16(ProfileDefaults::ProfilesRevisionValueName),
                              m_files->revision);
        transaction.commit();
    } catch (const RegistryError &) {
        // A store that cannot be written (a full disk) still shows the newer
        // profiles; the next save that can be made stores them.
    }
    m_notices << tr("The settings store was older than the profile files (save %1, the files: "
                    "save %2); stored profiles 1 to 5 were taken from the files in %3.")
                     .arg(stored)
                     .arg(m_files->revision)
                     .arg(QDir::toNativeSeparators(
                         profileFolderPath(m_environment.documentsFolder)));
    return true;
}

void TDM::reportRecoveries()
{
    const Recoveries found = std::exchange(m_recoveries, Recoveries{});
    QStringList parts;
    if (!found.fromFile.isEmpty())
        parts << tr("Stored profiles recovered from their files in %1: %2.")
                     .arg(
                         QDir::toNativeSeparators(profileFolderPath(m_environment.documentsFolder)),
                         numberList(found.fromFile));
    if (!found.missing.isEmpty())
        parts << tr("Stored profiles given the factory settings because their files are "
                    "missing: %1.")
                     .arg(numberList(found.missing));
    if (!found.damaged.isEmpty())
        parts << tr("Stored profiles given the factory settings because their files are "
                    "damaged or from another save: %1.")
                     .arg(numberList(found.damaged));
    if (!found.noFile.isEmpty())
        parts << tr("Stored profiles that could not be read and were given the factory "
                    "settings: %1.")
                     .arg(numberList(found.noFile));
    if (!parts.isEmpty())
        m_notices << parts.join(QLatin1Char(' '));
}

void TDM::LoadStoredProfileFromRegistry(int index, bool atStart)
{
    if (index < 0 || index >= StoredProfileCount)
        return;
    TuiProfile *store = FProfileGroup[static_cast<std::size_t>(index)];
    const int number = index + 1;
    const qsizetype full = static_cast<qsizetype>(sizeof(TMouseProfileInfo));

    enum class State { Loaded, Missing, Malformed, Short };
    State state = State::Missing;
    if (hasMalformedType(store->FileName())) {
        state = State::Malformed;
    } else {
        if (store->LoadStreamFromRegistry()) {
            const QByteArray &value = store->stream();
            Integer version = 0;
            if (value.size() >= static_cast<qsizetype>(sizeof(Integer)))
                std::memcpy(&version, value.constData(), sizeof version);
            if (version != ProfileRecordVersion)
                state = State::Malformed;
            else
                state = value.size() < full ? State::Short : State::Loaded;
        }
    }
    if (state == State::Loaded || (state == State::Missing && !atStart))
        return; // a missing value later: the store keeps what it holds

    FileProblem problem = FileProblem::None;
    const QByteArray fromFile = goodProfileFile(index, &problem);
    const QString file = profileFilePaths().at(index);
    if (!fromFile.isEmpty()) {
        const qsizetype had = store->stream().size();
        store->setSize(full);
        store->Write(fromFile.constData(), static_cast<int>(fromFile.size()));
        store->SaveStreamToRegistry();
        if (state == State::Short)
            m_notices << tr("Stored profile %1 was incomplete (%2 of %3 bytes); it was taken "
                            "from its file %4.")
                             .arg(number)
                             .arg(had)
                             .arg(full)
                             .arg(QDir::toNativeSeparators(file));
        else
            m_recoveries.fromFile << number;
    } else if (state == State::Short) {
        QByteArray whole = defaultProfileStream();
        const QByteArray value = store->stream();
        std::memcpy(whole.data(), value.constData(), static_cast<std::size_t>(value.size()));
        store->Write(whole.constData(), static_cast<int>(whole.size()));
        store->SaveStreamToRegistry();
        m_notices << tr("Stored profile %1 was incomplete (%2 of %3 bytes); the rest was taken "
                        "from the factory settings.")
                         .arg(number)
                         .arg(value.size())
                         .arg(full);
    } else {
        const QByteArray defaults = defaultProfileStream();
        store->setSize(full);
        store->Write(defaults.constData(), static_cast<int>(defaults.size()));
        // A missing value on a first start (no file either, no manifest)
        // gets the defaults silently, saved on the next save. Anything else
        // is a repair: said once, and saved at once so that it stays said.
        const bool listed = m_files && m_files->hasManifest;
        if (state == State::Malformed || problem == FileProblem::Damaged ||
            (problem == FileProblem::Missing && listed)) {
            store->SaveStreamToRegistry();
            QList<int> &list = problem == FileProblem::Missing   ? m_recoveries.missing
                               : problem == FileProblem::Damaged ? m_recoveries.damaged
                                                                 : m_recoveries.noFile;
            list << number;
        }
    }
    if (!m_files)
        reportRecoveries();
}

QStringList TDM::takeNotices()
{
    QStringList notices;
    notices.swap(m_notices);
    return notices;
}

void TDM::takeProfileSettingGroupIndexes()
{
    // In range: the record was checked when it was loaded.
    FProfileGroupIndex = FProfileSettingGroup.CurrentProfileGroup;
    FProfileIndex = FProfileSettingGroup.ProfileIndexOfProfileGroup[FProfileGroupIndex];
}

QString TDM::GetProfileFolder() const
{
    const QString &documents = m_environment.documentsFolder;
    const QString folder = profileFolderPath(documents);
    if (folder.isEmpty())
        throw ProfileStorageError(ProfileStorageError::tr("There is no documents folder."));
    // The documents folder may not exist yet on a fresh Linux account.
    if (!QDir().mkpath(documents))
        throw ProfileStorageError(ProfileStorageError::tr("The folder %1 cannot be created.")
                                      .arg(QDir::toNativeSeparators(documents)));
    if (!ProfilePaths::ensureFolderOneLevel(folder))
        throw ProfileStorageError(
            ProfileStorageError::tr("The folder %1 cannot be created.").arg(folder));
    return folder;
}

// --- defaults ----------------------------------------------------------------

void TDM::uiProfileAllSettingInfoRestoreToDefault(QByteArray &AStream)
{
    ProfileDefaults::restoreAllSettingInfoStream(AStream, m_environment.osDefaultLang());
}

void TDM::uiProfileGame1RestoreToDefault(QByteArray &AStream)
{
    QString name = QCoreApplication::translate("Profiles", "User Recorded");
    if (name.isEmpty())
        name = QStringLiteral("User Recorded");
    ProfileDefaults::restoreProfileStream(AStream, m_environment.profileUid(), name);
}

void TDM::uiProfileSettingGroupRestoreToDefault(QByteArray &AStream)
{
    ProfileDefaults::restoreProfileSettingGroupStream(AStream, GetProfileFolder());
}

// --- switching ---------------------------------------------------------------

bool TDM::IsProfileGroupIndexInRange(Integer AProfileGroupIndex)
{
    return AProfileGroupIndex >= 0 && AProfileGroupIndex < 2;
}

bool TDM::SwitchToProfileGroup(Integer AProfileGroupIndex)
{
    if (!IsProfileGroupIndexInRange(AProfileGroupIndex))
        return false;
    FProfileSettingGroup.CurrentProfileGroup = AProfileGroupIndex;
    FProfileGroupIndex = AProfileGroupIndex;
    FProfileIndex = FProfileSettingGroup.ProfileIndexOfProfileGroup[AProfileGroupIndex];
    SwitchToProfile(FProfileIndex);
    return true;
}

bool TDM::SwitchToProfile(Integer AProfileIndex)
{
    if (AProfileIndex < 0 || AProfileIndex >= StoredProfileCount)
        return false;
    FProfileIndex = AProfileIndex;
    FProfileGroup[static_cast<std::size_t>(AProfileIndex)]->readRecord(FCurrentProfileInfo);
    FAllProfileSettingInfo.CurrentGame = static_cast<Word>(AProfileIndex);
    return true;
}

TuiProfile *TDM::currentProfileStore() const
{
    // FProfileIndex is public; never index past the stores.
    if (FProfileIndex < 0 || FProfileIndex >= StoredProfileCount)
        throw ProfileStorageError(
            ProfileStorageError::tr("There is no stored profile %1.").arg(FProfileIndex));
    return FProfileGroup[static_cast<std::size_t>(FProfileIndex)];
}

// --- reading -------------------------------------------------------------------

bool TDM::ReadProfileInfo(TMouseProfileInfo &AProfileInfo, Integer AProfileIndex) const
{
    if (AProfileIndex < 0 || AProfileIndex >= StoredProfileCount)
        return false;
    FProfileGroup[static_cast<std::size_t>(AProfileIndex)]->readRecord(AProfileInfo);
    return true;
}

void TDM::LoadCurrentProfileInfoFromFile(const QString &AFile)
{
    TuiProfile *store = currentProfileStore();
    store->LoadStreamFromFile(AFile);
    // A longer file's extra bytes are not part of the record: kept, they
    // would make every later registry value and profile file that long.
    store->keepFirst(static_cast<qsizetype>(sizeof(TMouseProfileInfo)));
    store->readRecord(FCurrentProfileInfo);
}

void TDM::LoadCurrentProfileInfo(const TMouseProfileInfo &ARecord)
{
    TuiProfile *store = currentProfileStore();
    store->keepFirst(static_cast<qsizetype>(sizeof(TMouseProfileInfo)));
    store->writeRecord(ARecord);
    FCurrentProfileInfo = ARecord;
}

void TDM::LoadCurrentProfileInfoFromRegistry()
{
    TuiProfile *store = currentProfileStore();
    store->LoadStreamFromRegistry();
    store->readRecord(FCurrentProfileInfo);
}

void TDM::LoadProfileGroupSettingInfoFromRegistry()
{
    loadSettingGroupOrDefaults();
}

void TDM::LoadAllProfileInfoFromRegistry()
{
    loadAllSettingInfoOrDefaults();
}

void TDM::LoadRecordMacroInfoFromRegistry()
{
    uiProfileRecordMacroInfo->LoadStreamFromRegistry();
    uiProfileRecordMacroInfo->readRecord(FRecordMacroInfo);
}

// --- writing back and saving ---------------------------------------------------

void TDM::SaveBackToCurrentProfileInfo()
{
    currentProfileStore()->writeRecord(FCurrentProfileInfo);
}

void TDM::SaveCurrentProfileInfoToRegistry()
{
    SaveBackToCurrentProfileInfo();
    currentProfileStore()->SaveStreamToRegistry();
}

void TDM::SaveCurrentProfileInfoToFile()
{
    TuiProfile *store = currentProfileStore();
    if (store->FilePath().isEmpty())
        return;
    store->SaveStreamToFile();
}

bool TDM::SaveCurrentProfileInfoToFile(const QString &AFile)
{
    return currentProfileStore()->SaveStreamToFile(AFile);
}

void TDM::SaveBackAllProfileInfo()
{
    for (int i = 0; i < StoredProfileCount; ++i)
        FProfileGroup[static_cast<std::size_t>(i)]->SaveStreamToRegistry();
}

void TDM::SaveBackAllProfileInfoToRegistry()
{
    SaveBackAllProfileInfo();
}

void TDM::SaveBackAllProfileInfoToFile()
{
    checkProfileFilesWritable();
    std::vector<ProfileFileSet::File> files;
    const QStringList paths = profileFilePaths();
    for (int i = 0; i < StoredProfileCount; ++i) {
        // A store without a folder has no file.
        if (!paths.at(i).isEmpty())
            files.push_back({paths.at(i), FProfileGroup[static_cast<std::size_t>(i)]->stream()});
    }
    if (files.empty() || manifestPath().isEmpty())
        return;
    ProfileFileSet::save(manifestPath(), files, storedRevision(), m_environment.replaceFile);
}

void TDM::checkProfileFilesWritable() const
{
    QStringList paths = profileFilePaths();
    paths << manifestPath();
    for (const QString &path : std::as_const(paths)) {
        if (path.isEmpty())
            continue;
        const QString folder =
            ProfilePaths::withoutTrailingSeparator(ProfilePaths::folderPart(path));
        if (isWriteProtected(folder))
            throw ProfileStorageError(
                tr("The profile folder %1 is write-protected; nothing was saved. Allow writing "
                   "to it to save again.")
                    .arg(QDir::toNativeSeparators(folder)));
        if (isWriteProtected(path))
            throw ProfileStorageError(
                tr("The profile file %1 is write-protected; nothing was saved. Allow writing to "
                   "it to save again.")
                    .arg(QDir::toNativeSeparators(path)));
    }
}

void TDM::SaveBackAllProfileSettingInfo()
{
    FAllProfileSettingInfo.CurrentGame = static_cast<Word>(FProfileIndex);
    uiProfileAllSettingInfo->writeRecord(FAllProfileSettingInfo);
    uiProfileAllSettingInfo->SaveStreamToRegistry();
}

void TDM::SaveBackToProfileGroupSettingInfo()
{
    uiProfileSettingGroup->writeRecord(FProfileSettingGroup);
}

void TDM::SaveProfileGroupSettingInfoToRegistry()
{
    uiProfileSettingGroup->writeRecord(FProfileSettingGroup);
    uiProfileSettingGroup->SaveStreamToRegistry();
}

void TDM::SaveBackRecordMacroInfoToRegistry(const TMACROKEYINFO &ARecordMacroInfo)
{
    uiProfileRecordMacroInfo->writeRecord(ARecordMacroInfo);
    uiProfileRecordMacroInfo->SaveStreamToRegistry();
}

void TDM::RestoreCurrentProfileInfoToDefault()
{
    TuiProfile *store = currentProfileStore();
    store->RestoreToDefault();
    store->readRecord(FCurrentProfileInfo);
}

// --- options -------------------------------------------------------------------

void TDM::ReadOtherConfig(OtherConfigOptions &AOtherConfig) const
{
    // Read from config.ini once, by the program (ProgramConfig).
    AOtherConfig = m_environment.otherConfig;
}
