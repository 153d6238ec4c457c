// Feeds any bytes to the profile record path as a .pfd file: import (the
// record is the file's first 109,816 bytes, a shorter file fills the factory
// profile as far as it reaches), show (text and JSON) and encode (both memory
// locations and the monitor's partial write), with the check of the record.
// Whatever is imported is stored as exactly one record, and every encoder
// failure is named at a field of the profile.
#include "cli/profiletext.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "shared/device/codec/deviceimage.h"
#include "shared/profiles/profilecheck.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/profiles/profilefiles.h"
#include "shared/profiles/profilemanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{

class PathDialogs : public ProfileFileDialogs
{
public:
    explicit PathDialogs(QString path) : m_path(std::move(path)) {}
    QString openFile(const QString &) override { return m_path; }
    QString saveFile(const QString &) override { return {}; }
    void showMessage(const QString &) override {}

private:
    QString m_path;
};

struct World {
    QTemporaryDir home{(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                            ? QStringLiteral("/dev/shm")
                            : QDir::tempPath()) +
                       QStringLiteral("/qx-fuzz-profile-XXXXXX")};
    FakeRegistryStore registry;
    std::unique_ptr<TDM> dm;
    QString file;

    World()
    {
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
        TDM::Environment environment;
        environment.osDefaultLang = [] {
            return QStringLiteral("0409");
        };
        environment.profileUid = [] {
            return TProfileUIDData{};
        };
        environment.documentsFolder = home.filePath(QStringLiteral("Documents"));
        dm = std::make_unique<TDM>(registry, environment);
        file = home.filePath(QStringLiteral("input.pfd"));
    }
};

void checkEncoding(const TMouseProfileInfo &profile)
{
    const auto findings = ProfileCheck::checkProfile(profile);
    const auto full = encodeMemoryLocation(profile, 0);
    if (full.ok() != encodeMemoryLocation(profile, 1).ok())
        __builtin_trap(); // the location changes addresses only
    const bool stopped = !findings.empty() && findings.back().stopsEncoding;
    if (stopped == full.ok())
        __builtin_trap(); // the check and the encoder disagree
    if (stopped && findings.back().field == ProfileCheck::Field::Other)
        __builtin_trap(); // a record's failure must be named at a field
    (void)encodeMemoryLocation(profile, 0, std::nullopt, DeviceBlockSet::ButtonsAndMacros);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static World world;
    TDM &dm = *world.dm;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // encode: the first 109,816 bytes over a zero record.
    auto record = std::make_unique<TMouseProfileInfo>(zeroedRecord<TMouseProfileInfo>());
    std::memcpy(record.get(), data, std::min(size, sizeof(TMouseProfileInfo)));
    checkEncoding(*record);

    // import, over the factory profile, as the window and qxctl do it.
    dm.RestoreCurrentProfileInfoToDefault();
    dm.SaveBackToCurrentProfileInfo();
    {
        QFile out(world.file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(bytes) != bytes.size())
            return 0;
    }
    PathDialogs dialogs(world.file);
    const ProfileImportResult result = ImportProfileFile(dm, dialogs, world.home.path());
    const bool versionOk = size >= 4 && record->ProfileHeader.FFileVersion == ProfileRecordVersion;
    // A file of the right version is imported unless the check refuses it.
    if ((result == ProfileImportResult::VersionIncorrect) == versionOk)
        __builtin_trap();
    if (result == ProfileImportResult::Imported) {
        const QString name = dm.currentProfileStore()->FileName();
        const auto stored = world.registry.readBinary(
            RegistryRoot::CurrentUser, QString::fromUtf16(ProfileDefaults::RegistryKeyPath), name);
        if (!stored || stored->size() != static_cast<qsizetype>(sizeof(TMouseProfileInfo)) ||
            std::memcmp(stored->constData(), &dm.FCurrentProfileInfo, sizeof(TMouseProfileInfo)) !=
                0)
            __builtin_trap();
        if (size >= sizeof(TMouseProfileInfo) &&
            std::memcmp(record.get(), &dm.FCurrentProfileInfo, sizeof(TMouseProfileInfo)) != 0)
            __builtin_trap();
    }

    // show
    (void)ProfileText::toText(dm);
    (void)QJsonDocument(ProfileText::toJson(dm)).toJson();
    checkEncoding(dm.FCurrentProfileInfo);
    return 0;
}
