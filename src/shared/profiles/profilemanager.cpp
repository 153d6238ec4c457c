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
    PrivateFiles::restrictToOwner(own);
    for (const TPROFILESLOTINFO &slot : group.ProfileSettingList) {
        const QString filePath = fromWide(readWide(slot.FilePath));
        const QString file =
            ProfilePaths::withTrailingSeparator(filePath) + fromWide(readWide(slot.FileName));
        for (const QString &path : {filePath, fromWide(readWide(slot.MacroPath)), file}) {
            if (!path.isEmpty() && isOurs(path))
                PrivateFiles::restrictToOwner(path);
        }
    }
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
    SwitchToProfileGroup(FProfileGroupIndex);
}

void TDM::loadSettingGroupOrDefaults()
{
    // A value of the wrong type is damaged like one that is not a record.
    const bool loaded = !hasMalformedType(uiProfileSettingGroup->FileName()) &&
                        uiProfileSettingGroup->LoadStreamFromRegistry();
    if (!loaded || !isUsableProfileSettingGroup(uiProfileSettingGroup->stream())) {
        // A damaged record is rebuilt from scratch, as on a first start.
        if (loaded)
            uiProfileSettingGroup->writeRecord(zeroedRecord<TProfileSettingGroup>());
        uiProfileSettingGroup->RestoreToDefault();
        uiProfileSettingGroup->SaveStreamToRegistry();
    }
    uiProfileSettingGroup->readRecord(FProfileSettingGroup);
    takeProfileSettingGroupIndexes();
}

void TDM::loadAllSettingInfoOrDefaults()
{
    const bool loaded = !hasMalformedType(uiProfileAllSettingInfo->FileName()) &&
                        uiProfileAllSettingInfo->LoadStreamFromRegistry();
    if (!loaded || !isUsableAllSettingInfo(uiProfileAllSettingInfo->stream())) {
        if (loaded)
            uiProfileAllSettingInfo->writeRecord(zeroedRecord<TALLGAMESINFO>());
        uiProfileAllSettingInfo->RestoreToDefault();
        uiProfileAllSettingInfo->SaveStreamToRegistry();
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

bool TDM::recoverFromFile(TuiProfile *store, const QString &file)
{
    // Only a whole profile: a file cut short is no better than the defaults.
    if (QFileInfo(file).size() != static_cast<qint64>(sizeof(TMouseProfileInfo)))
        return false;
    auto record = std::make_unique<TMouseProfileInfo>();
    if (readProfileFile(file, *record) != ProfileFileRead::Ok)
        return false;
    store->setSize(static_cast<qint64>(sizeof(TMouseProfileInfo)));
    store->writeRecord(*record);
    return true;
}

void TDM::LoadStoredProfileFromRegistry(int index, bool atStart)
{
    if (index < 0 || index >= StoredProfileCount)
        return;
    TuiProfile *store = FProfileGroup[static_cast<std::size_t>(index)];
    const int number = index + 1;
    const QString file =
        store->FilePath().isEmpty() ? QString() : store->FilePath() + store->FileName();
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

    switch (state) {
    case State::Loaded:
        return;
    case State::Short: {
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
        return;
    }
    case State::Missing:
        if (!atStart)
            return; // the store keeps what it holds
        [[fallthrough]];
    case State::Malformed:
        break;
    }

    if (!file.isEmpty() && recoverFromFile(store, file)) {
        store->SaveStreamToRegistry();
        m_notices << tr("Stored profile %1 was recovered from the file %2.")
                         .arg(number)
                         .arg(QDir::toNativeSeparators(file));
        return;
    }
    const QByteArray defaults = defaultProfileStream();
    store->setSize(full);
    store->Write(defaults.constData(), static_cast<int>(defaults.size()));
    if (state == State::Malformed) {
        store->SaveStreamToRegistry();
        m_notices << tr("Stored profile %1 could not be read; the factory settings were stored "
                        "instead.")
                         .arg(number);
    }
    // A missing value gets the defaults, saved on the next save.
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
    for (int i = 0; i < StoredProfileCount; ++i)
        FProfileGroup[static_cast<std::size_t>(i)]->SaveStreamToFile();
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
