#include "shared/profiles/uiprofile.h"

#include "shared/common/privatefiles.h"
#include "shared/profiles/profileerror.h"
#include "shared/profiles/profilepaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

TuiProfile::TuiProfile(RegistryStore &registry, QObject *Aowner)
    : QObject(Aowner), m_registry(registry)
{
}

TuiProfile::~TuiProfile() = default;

void TuiProfile::setKeyPath(const QString &value)
{
    if (value != FKeyPath)
        FKeyPath = value;
}

void TuiProfile::setFileName(const QString &value)
{
    if (value != FFileName)
        FFileName = value;
}

void TuiProfile::setFilePath(const QString &value)
{
    if (value == FFilePath || value.isEmpty() || !QFileInfo(value).isDir())
        return;
    FFilePath = ProfilePaths::withTrailingSeparator(value);
}

void TuiProfile::setSize(qint64 value)
{
    if (value == FSize || value < 0)
        return;
    FSize = value;
    const qsizetype oldSize = FMemoryStream.size();
    FMemoryStream.resize(static_cast<qsizetype>(value));
    // Grown bytes are zero, as in every record the system creates.
    if (FMemoryStream.size() > oldSize)
        std::memset(FMemoryStream.data() + oldSize, 0,
                    static_cast<size_t>(FMemoryStream.size() - oldSize));
}

int TuiProfile::Write(const void *Buffer, int Count)
{
    int written = 0;
    if (Count > 0 && Buffer != nullptr) {
        if (FMemoryStream.size() < Count)
            FMemoryStream.resize(Count);
        std::memcpy(FMemoryStream.data(), Buffer, static_cast<size_t>(Count));
        written = Count;
    }
    FSize = FMemoryStream.size();
    return written;
}

void TuiProfile::keepFirst(qsizetype count)
{
    if (count >= 0 && FMemoryStream.size() > count)
        FMemoryStream.truncate(count);
}

int TuiProfile::Read(void *Buffer, int Count) const
{
    if (Count <= 0 || Buffer == nullptr)
        return 0;
    const int available = static_cast<int>(std::min<qsizetype>(Count, FMemoryStream.size()));
    if (available > 0)
        std::memcpy(Buffer, FMemoryStream.constData(), static_cast<size_t>(available));
    return available;
}

bool TuiProfile::allowedBy(const TuiProfileEvent &handler)
{
    bool bContinue = true;
    if (handler)
        handler(FMemoryStream, bContinue);
    return bContinue;
}

void TuiProfile::fire(const TuiProfileEvent2 &handler, const QByteArray &stream)
{
    if (handler)
        handler(stream);
}

bool TuiProfile::registryTargetValid() const
{
    return FRootKey.has_value() && !FKeyPath.isEmpty() && !FFileName.isEmpty();
}

bool TuiProfile::LoadStreamFromRegistry()
{
    if (!allowedBy(FOnBeforeLoadFromRegistry))
        return false;
    if (!registryTargetValid())
        return false;
    // A key that cannot be created may still exist and be readable (a
    // read-only store). One that neither exists nor can be created has no
    // value, which is reported like any missing value, so the owner falls
    // back to defaults instead of taking the untouched stream as loaded.
    if (!m_registry.createKey(*FRootKey, FKeyPath) && !m_registry.keyExists(*FRootKey, FKeyPath))
        return false;
    const std::optional<QByteArray> data = m_registry.readBinary(*FRootKey, FKeyPath, FFileName);
    if (!data)
        return false;
    // The stream takes the value's size, shorter or longer.
    FMemoryStream = *data;
    fire(FOnAfterLoadFromRegistry, FMemoryStream);
    return true;
}

bool TuiProfile::SaveStreamToRegistry()
{
    if (!allowedBy(FOnBeforeSaveToRegistry))
        return false;
    if (!registryTargetValid())
        return false;
    if (!m_registry.createKey(*FRootKey, FKeyPath))
        return false;
    m_registry.writeBinary(*FRootKey, FKeyPath, FFileName, FMemoryStream);
    fire(FOnAfterSaveToRegistry, FMemoryStream);
    return true;
}

void TuiProfile::loadWholeFile(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw ProfileStorageError(ProfileStorageError::tr("The file %1 cannot be opened: %2")
                                      .arg(QDir::toNativeSeparators(file), in.errorString()));
    QByteArray content = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw ProfileStorageError(ProfileStorageError::tr("The file %1 cannot be read: %2")
                                      .arg(QDir::toNativeSeparators(file), in.errorString()));
    FMemoryStream = std::move(content);
}

void TuiProfile::writeWholeFile(const QString &file) const
{
    // Owner only: a profile holds the user's recorded macros.
    QString reason;
    if (!PrivateFiles::writeFile(file, FMemoryStream, &reason)) {
        throw ProfileStorageError(ProfileStorageError::tr("The file %1 cannot be written: %2")
                                      .arg(QDir::toNativeSeparators(file), reason));
    }
}

bool TuiProfile::LoadStreamFromFile()
{
    if (!allowedBy(FOnBeforeLoadFromFile))
        return false;
    if (FFilePath.isEmpty())
        return false;
    FFilePath = ProfilePaths::withTrailingSeparator(FFilePath);
    const QString file = FFilePath + FFileName;
    if (!QFileInfo(file).isFile())
        return false;
    loadWholeFile(file);
    fire(FOnAfterLoadFromFile, FMemoryStream);
    return true;
}

bool TuiProfile::LoadStreamFromFile(const QString &strFilewithpath)
{
    if (!QFileInfo(strFilewithpath).isFile())
        return false;
    if (!allowedBy(FOnBeforeLoadFromFile))
        return false;
    if (!QFileInfo(strFilewithpath).isFile())
        return false;
    loadWholeFile(strFilewithpath);
    fire(FOnAfterLoadFromFile, FMemoryStream);
    return true;
}

bool TuiProfile::SaveStreamToFile()
{
    if (!allowedBy(FOnBeforeSaveToFile))
        return false;
    if (FFilePath.isEmpty())
        return false;
    FFilePath = ProfilePaths::withTrailingSeparator(FFilePath);
    writeWholeFile(FFilePath + FFileName);
    fire(FOnAfterSaveToFile, FMemoryStream);
    return true;
}

bool TuiProfile::SaveStreamToFile(const QString &strFileWithPath)
{
    if (!ProfilePaths::ensureFolderOneLevel(ProfilePaths::folderPart(strFileWithPath)))
        return false;
    if (!allowedBy(FOnBeforeSaveToFile))
        return false;
    writeWholeFile(strFileWithPath);
    fire(FOnAfterSaveToFile, FMemoryStream);
    return true;
}

bool TuiProfile::PreSaveStreamToFile(const QString &strFileWithPath)
{
    const QString folder = ProfilePaths::folderPart(strFileWithPath);
    if (!ProfilePaths::ensureFolderOneLevel(folder))
        return false;
    FFilePath = folder;
    FFileName = ProfilePaths::namePart(strFileWithPath);
    return true;
}

void TuiProfile::RestoreToDefault()
{
    if (FOnRestoreToDefault)
        FOnRestoreToDefault(FMemoryStream);
}
