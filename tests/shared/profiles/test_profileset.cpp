// The five profile files as one set: a save cut short between two files never
// leaves a set that no save wrote, and when the settings store is lost,
// damaged or older, what comes back from the files is a whole save, what
// cannot come back is named, and both are said in one line.
#include "profiletestenv.h"
#include "shared/profiles/profileerror.h"
#include "shared/profiles/profilefileset.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

using namespace ProfileTest;

namespace
{

QString profileValue(int n)
{
    return QStringLiteral("PM3Profile%1.pfd").arg(n);
}

// Thrown by the file-replace step to stand for the process being killed
// there: nothing after it runs.
struct Killed {
};

class ProfileSet : public ProfileFixture
{
protected:
    QString fileOf(int n) const
    {
        return home.profileFolder() + QLatin1Char('/') + profileValue(n);
    }
    QString manifest() const
    {
        return home.profileFolder() + QLatin1Char('/') +
               QString::fromLatin1(ProfileFileSet::ManifestName);
    }

    std::unique_ptr<TDM> start(ProfileFileSet::ReplaceFile replace = {})
    {
        TDM::Environment env = environment();
        env.replaceFile = std::move(replace);
        return std::make_unique<TDM>(registry, env);
    }

    // What the session does for a save: every value and the next revision in
    // one transaction, then the files as one set.
    void save(TDM &dm, Word rate)
    {
        for (int i = 0; i < StoredProfileCount; ++i) {
            auto profile = zeroedRecord<TMouseProfileInfo>();
            dm.ReadProfileInfo(profile, i);
            profile.ConfigInfo.ReportRate = rate;
            profile.ConfigInfo.PointerSpeed = static_cast<Word>(i + 1);
            dm.FProfileGroup[static_cast<std::size_t>(i)]->writeRecord(profile);
        }
        const QString revision = QString::fromUtf16(ProfileDefaults::ProfilesRevisionValueName);
        {
            RegistryTransaction transaction(registry);
            dm.SaveBackAllProfileInfoToRegistry();
            registry.writeDword(
                RegistryRoot::CurrentUser, KeyPath, revision,
                registry.readDword(RegistryRoot::CurrentUser, KeyPath, revision).value_or(0) + 1);
            transaction.commit();
        }
        dm.SaveBackAllProfileInfoToFile();
    }

    static std::vector<int> rates(const TDM &dm)
    {
        std::vector<int> result;
        for (int i = 0; i < StoredProfileCount; ++i) {
            auto profile = zeroedRecord<TMouseProfileInfo>();
            dm.ReadProfileInfo(profile, i);
            result.push_back(profile.ConfigInfo.ReportRate);
        }
        return result;
    }

    std::vector<int> fileRates() const
    {
        std::vector<int> result;
        for (int n = 1; n <= StoredProfileCount; ++n)
            result.push_back(
                recordOf<TMouseProfileInfo>(readFile(fileOf(n))).ConfigInfo.ReportRate);
        return result;
    }

    // Everything in the profile folder that is neither a profile file, a
    // macro folder nor the manifest.
    QStringList strays() const
    {
        QStringList found;
        for (const QString &name :
             QDir(home.profileFolder())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const bool known = QStringList{profileValue(1), profileValue(2), profileValue(3),
                                           profileValue(4), profileValue(5)}
                                   .contains(name) ||
                               name.endsWith(QStringLiteral("_Macros")) ||
                               name == QString::fromLatin1(ProfileFileSet::ManifestName);
            if (!known)
                found << name;
        }
        return found;
    }

    // The settings store is lost: a new, empty one, as after a damaged
    // database was moved aside.
    void loseStore()
    {
        for (const QString &name : registry.valueNames(RegistryRoot::CurrentUser, KeyPath))
            registry.deleteValue(RegistryRoot::CurrentUser, KeyPath, name);
    }
};

TEST_F(ProfileSet, ASaveKilledBetweenTwoFilesLeavesOneWholeSet)
{
    // Replace steps of a save: 1 the manifest, 2..6 the five files.
    for (int killAt = 1; killAt <= 6; ++killAt) {
        SCOPED_TRACE(killAt);
        QDir(home.profileFolder()).removeRecursively();
        loseStore();
        {
            auto dm = start();
            save(*dm, 500);
        }
        {
            int calls = 0;
            auto dm = start([&](const QString &from, const QString &to, QString *error) {
                if (++calls == killAt)
                    throw Killed{};
                return ProfileFileSet::renameOver(from, to, error);
            });
            EXPECT_THROW(save(*dm, 1000), Killed);
        }
        // What the kill left in place: before the manifest, the old files;
        // after it, some new and some old.
        if (killAt > 2) {
            EXPECT_EQ(fileRates()[0], 1000);
        }
        if (killAt < 6) {
            EXPECT_EQ(fileRates()[4], 500);
        }

        // The store is damaged later: the files must give one save back.
        // A temporary file of an atomic write cut short goes too.
        writeFile(fileOf(3) + QStringLiteral(".q7Rz0K"), "half");
        loseStore();
        auto dm = start();
        const int expected = killAt == 1 ? 500 : 1000;
        EXPECT_EQ(rates(*dm), std::vector<int>(5, expected));
        EXPECT_EQ(fileRates(), std::vector<int>(5, expected));
        EXPECT_TRUE(strays().isEmpty()) << strays().join(QLatin1Char(' ')).toStdString();
        const QStringList notices = dm->takeNotices();
        ASSERT_EQ(notices.size(), 1) << notices.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(
            notices[0].contains(QStringLiteral("profiles 1 to 5 were taken from the files")))
            << notices[0].toStdString();
    }
}

TEST_F(ProfileSet, WhatComesBackAfterDamageAndWhatIsSaid)
{
    struct Damage {
        const char *what;
        std::function<void()> damage;
        std::vector<int> rates; // of stored profiles 1..5 afterwards; 125: factory
        std::vector<const char *> said;
    };
    const QByteArray older = [] {
        auto profile = zeroedRecord<TMouseProfileInfo>();
        profile.ProfileHeader.FFileVersion = ProfileRecordVersion;
        profile.ConfigInfo.ReportRate = 250;
        return bytesOf(profile);
    }();
    const Damage damages[] = {
        {"store lost, files whole",
         [this] { loseStore(); },
         {1000, 1000, 1000, 1000, 1000},
         {"older than the profile files (save 0, the files: save 2)",
          "profiles 1 to 5 were taken from the files"}},
        {"store lost, file 3 missing",
         [this] {
             loseStore();
             QFile::remove(fileOf(3));
         },
         {1000, 1000, 125, 1000, 1000},
         {"Stored profiles recovered from their files in", ": 1, 2, 4, 5.",
          "because their files are missing: 3."}},
        {"store lost, file 2 changed by one byte",
         [this] {
             QByteArray bytes = readFile(fileOf(2));
             bytes[5000] = static_cast<char>(bytes[5000] ^ 1);
             writeFile(fileOf(2), bytes);
             loseStore();
         },
         {1000, 125, 1000, 1000, 1000},
         {": 1, 3, 4, 5.", "because their files are damaged or from another save: 2."}},
        {"store lost, file 4 of another save",
         [&] {
             writeFile(fileOf(4), older);
             loseStore();
         },
         {1000, 1000, 1000, 125, 1000},
         {"because their files are damaged or from another save: 4."}},
        {"store older than the files (its log lost)",
         [this] {
             auto profile = zeroedRecord<TMouseProfileInfo>();
             for (int n = 1; n <= 5; ++n) {
                 profile = recordOf<TMouseProfileInfo>(*value(profileValue(n)));
                 profile.ConfigInfo.ReportRate = 500;
                 setValue(profileValue(n), bytesOf(profile));
             }
             registry.writeDword(RegistryRoot::CurrentUser, KeyPath,
                                 QString::fromUtf16(ProfileDefaults::ProfilesRevisionValueName), 1);
         },
         {1000, 1000, 1000, 1000, 1000},
         {"older than the profile files (save 1, the files: save 2)"}},
        {"value 2 cut to 1000 bytes",
         [this] { setValue(profileValue(2), value(profileValue(2))->left(1000)); },
         {1000, 1000, 1000, 1000, 1000},
         {"Stored profile 2 was incomplete (1000 of 109816 bytes); it was taken from its file"}},
        {"value 2 cut to 1000 bytes, file 2 damaged",
         [&] {
             setValue(profileValue(2), value(profileValue(2))->left(1000));
             writeFile(fileOf(2), older);
         },
         {1000, 125, 1000, 1000, 1000},
         {"Stored profile 2 was incomplete (1000 of 109816 bytes); the rest was taken from the "
          "factory settings."}},
        {"value 5 not a profile",
         [this] { setValue(profileValue(5), QByteArray(40, 'x')); },
         {1000, 1000, 1000, 1000, 1000},
         {"Stored profiles recovered from their files in", ": 5."}},
        {"profile set record damaged",
         [this] {
             setValue(QString::fromUtf16(ProfileDefaults::ProfileSettingGroupValueName),
                      QByteArray(30964, '\x07'));
         },
         {1000, 1000, 1000, 1000, 1000},
         {"The stored profile set (memory location, profiles shown, file places) could not be "
          "read"}},
        {"all-settings record cut short",
         [this] {
             setValue(QString::fromUtf16(ProfileDefaults::AllSettingInfoValueName),
                      QByteArray(10, '\x01'));
         },
         {1000, 1000, 1000, 1000, 1000},
         {"The stored settings (current profile, language) could not be read"}},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        QDir(home.profileFolder()).removeRecursively();
        loseStore();
        {
            auto dm = start();
            save(*dm, 500);
            save(*dm, 1000);
        }
        d.damage();
        auto dm = start();
        std::vector<int> got = rates(*dm);
        EXPECT_EQ(got, d.rates);
        // One line, whatever had to be repaired.
        const QStringList notices = dm->takeNotices();
        ASSERT_EQ(notices.size(), 1) << notices.join(QLatin1Char('\n')).toStdString();
        const QString &said = notices[0];
        for (const char *text : d.said)
            EXPECT_TRUE(said.contains(QString::fromUtf8(text))) << said.toStdString();
        // Once repaired, the next start has nothing to say.
        EXPECT_TRUE(start()->takeNotices().isEmpty());
    }
}

TEST_F(ProfileSet, WriteProtectionIsRespectedAndRefusesTheSave)
{
    struct Protection {
        const char *what;
        QString path;
        int mode;
    };
    const Protection protections[] = {
        {"a read-only profile file", fileOf(3), 0444},
        {"a read-only profile folder", home.profileFolder(), 0555},
    };
    for (const Protection &p : protections) {
        SCOPED_TRACE(p.what);
        QDir(home.profileFolder()).removeRecursively();
        loseStore();
        {
            auto dm = start();
            save(*dm, 500);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(p.path).constData(), static_cast<mode_t>(p.mode)), 0);
        const QByteArray before = readFile(fileOf(3));

        auto dm = start();
        EXPECT_EQ(modeOf(p.path), p.mode); // a start changes no mode the user set
        try {
            save(*dm, 1000);
            ADD_FAILURE() << "saved over write protection";
        } catch (const ProfileStorageError &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("is write-protected; nothing was saved")))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(p.path)));
        }
        EXPECT_EQ(readFile(fileOf(3)), before);
        EXPECT_EQ(modeOf(p.path), p.mode);
        ::chmod(QFile::encodeName(p.path).constData(), p.mode == 0555 ? 0700 : 0600);
    }
}

} // namespace
