// TDM: the profile manager each program creates once at start. It owns the
// stores of the five stored profiles and of the set records, loads them from
// the registry (falling back to the factory defaults), and offers the
// switching and write-back operations the windows and the monitor use.
#pragma once

#include "platform/registry/registrystore.h"
#include "shared/profiles/otherconfig.h"
#include "shared/profiles/uiprofile.h"
#include "shared/records/records.h"
#include "shared/records/usageandpage.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class TDM : public QObject
{
    Q_OBJECT

public:
    // What the manager takes from the system; tests substitute their own.
    struct Environment {
        // The system's default language ID as four upper-case hex digits
        // (GetOSDefaultLang when unset).
        std::function<QString()> osDefaultLang;
        // Time stamp of a new profile (MakeProfileUID when unset).
        std::function<TProfileUIDData()> profileUid;
        // The options of the program's config.ini (OtherConfig::fromConfig);
        // the defaults when the program has none.
        OtherConfigOptions otherConfig;
        // How many languages the language list has; a stored language index
        // at or beyond it is replaced by the default. Unset or 0: unchecked.
        std::function<int()> languageCount;
        // The user's documents folder, which holds the profile folder; the
        // program chooses it. Empty: there is none, and loading fails.
        QString documentsFolder;
    };

    // Creates the stores and loads everything (DataModuleCreate). Throws
    // ProfileStorageError when the profile folder cannot be created and
    // RegistryError when the registry fails. The registry must outlive it.
    explicit TDM(RegistryStore &registry, QObject *parent = nullptr);
    TDM(RegistryStore &registry, Environment environment, QObject *parent = nullptr);
    ~TDM() override;

    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    // The profile folder (documents folder + "Gaming Mouse Vantor") without a
    // trailing separator, created when missing.
    QString GetProfileFolder() const;

    // --- switching ---------------------------------------------------------
    bool SwitchToProfileGroup(Integer AProfileGroupIndex);
    bool SwitchToProfile(Integer AProfileIndex);
    static bool IsProfileGroupIndexInRange(Integer AProfileGroupIndex);

    // --- reading into memory -----------------------------------------------
    bool ReadProfileInfo(TMouseProfileInfo &AProfileInfo, Integer AProfileIndex) const;
    // The file replaces the current profile's store (which keeps its value
    // name) and FCurrentProfileInfo as far as the file reaches; bytes after
    // the record's 109,816 are not taken.
    void LoadCurrentProfileInfoFromFile(const QString &AFile);
    // The record replaces the current profile's store, which then holds
    // exactly its 109,816 bytes, and FCurrentProfileInfo.
    void LoadCurrentProfileInfo(const TMouseProfileInfo &ARecord);
    void LoadCurrentProfileInfoFromRegistry();
    void LoadProfileGroupSettingInfoFromRegistry();
    void LoadAllProfileInfoFromRegistry();
    void LoadRecordMacroInfoFromRegistry();

    // --- writing back and saving -------------------------------------------
    void SaveBackToCurrentProfileInfo();
    void SaveCurrentProfileInfoToRegistry();
    // To the store's own file; nothing when the store has no folder.
    void SaveCurrentProfileInfoToFile();
    // To the given path; the store keeps its own folder and name. False when
    // nothing was written.
    bool SaveCurrentProfileInfoToFile(const QString &AFile);
    void SaveBackAllProfileInfo();
    void SaveBackAllProfileInfoToRegistry();
    void SaveBackAllProfileInfoToFile();
    void SaveBackAllProfileSettingInfo();
    void SaveBackToProfileGroupSettingInfo();
    void SaveProfileGroupSettingInfoToRegistry();
    void SaveBackRecordMacroInfoToRegistry(const TMACROKEYINFO &ARecordMacroInfo);
    void RestoreCurrentProfileInfoToDefault();

    // --- options -------------------------------------------------------------
    void ReadOtherConfig(OtherConfigOptions &AOtherConfig) const;

    // The store of the current stored profile.
    TuiProfile *currentProfileStore() const;

    // Loads stored profile index (0..4) from the registry as the creation
    // does, but safely: a value of the wrong type or that is no profile is
    // recovered from the profile's .pfd file (a whole profile of version 259)
    // or else replaced by the defaults, and saved at once; a short value
    // keeps its bytes and takes the rest from the defaults, saved at once. A
    // missing value is recovered from the file (saved at once) or gets the
    // defaults (saved on the next save) when atStart; otherwise the store
    // keeps what it holds. Each repair adds a notice.
    void LoadStoredProfileFromRegistry(int index, bool atStart);

    // What loading had to repair, translated, one sentence each, since the
    // last call; for the program to show once.
    QStringList takeNotices();
    RegistryStore &registry() const { return m_registry; }

    // --- data (edited directly by the windows) ------------------------------
    TALLGAMESINFO FAllProfileSettingInfo;
    // Entries 0..4 are uiProfileGame1..5; entry 5 stays empty.
    std::array<TuiProfile *, 6> FProfileGroup{};
    TProfileSettingGroup FProfileSettingGroup;
    Integer FProfileGroupIndex = 0;
    Integer FProfileIndex = 0;
    TMouseProfileInfo FCurrentProfileInfo;
    OtherConfigOptions FOtherConfig;
    TMACROKEYINFO FRecordMacroInfo;

    // The collection every device transfer addresses.
    USAGE_AND_PAGE MouseUsageAndPage{0, 0};

    // Stores, children of this object.
    TuiProfile *uiProfileAllSettingInfo = nullptr;
    TuiProfile *uiProfileGame1 = nullptr;
    TuiProfile *uiProfileGame2 = nullptr;
    TuiProfile *uiProfileGame3 = nullptr;
    TuiProfile *uiProfileGame4 = nullptr;
    TuiProfile *uiProfileGame5 = nullptr;
    TuiProfile *uiProfileSettingGroup = nullptr;
    TuiProfile *uiProfileRecordMacroInfo = nullptr;

private:
    void DataModuleCreate();
    void InitProfileSettingGroup();
    void InitAllSettingInfo();
    void InitProfileStores();

    // OnRestoreToDefault handlers of the stores.
    void uiProfileAllSettingInfoRestoreToDefault(QByteArray &AStream);
    void uiProfileGame1RestoreToDefault(QByteArray &AStream);
    void uiProfileSettingGroupRestoreToDefault(QByteArray &AStream);

    TuiProfile *makeStore(const QString &objectName);
    void loadSettingGroupOrDefaults();
    void loadAllSettingInfoOrDefaults();
    void takeProfileSettingGroupIndexes();

    void checkAllSettingInfoRanges();
    bool hasMalformedType(const QString &valueName) const;
    bool recoverFromFile(TuiProfile *store, const QString &file);
    QByteArray defaultProfileStream();

    RegistryStore &m_registry;
    Environment m_environment;
    QStringList m_notices;
};
