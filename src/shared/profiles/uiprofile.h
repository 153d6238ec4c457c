// TuiProfile: one binary record kept in memory and moved, byte for byte,
// between memory, a registry value and a file. It knows nothing about the
// record's layout: the owner copies its typed record in with Write and out
// with Read, and fills defaults through OnRestoreToDefault.
#pragma once

#include "platform/registry/registrystore.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// Fills the stream with the record's defaults.
using TuiProfileOnRestoreToDefault = std::function<void(QByteArray &AStream)>;
// Runs before a load or save; clearing bContinue cancels the operation.
using TuiProfileEvent = std::function<void(QByteArray &AStream, bool &bContinue)>;
// Runs after a successful load or save.
using TuiProfileEvent2 = std::function<void(const QByteArray &AStream)>;

class TuiProfile : public QObject
{
    Q_OBJECT

public:
    // The registry must outlive the component.
    explicit TuiProfile(RegistryStore &registry, QObject *Aowner = nullptr);
    ~TuiProfile() override;

    // Unset (the form's 0) until the owner assigns a root; registry
    // operations refuse to work without one.
    std::optional<RegistryRoot> RootKey() const { return FRootKey; }
    void setRootKey(std::optional<RegistryRoot> value) { FRootKey = value; }

    QString KeyPath() const { return FKeyPath; }
    void setKeyPath(const QString &value);

    // File name; also the name of the registry value.
    QString FileName() const { return FFileName; }
    void setFileName(const QString &value);

    // Folder of the file, with a trailing separator. Only an existing folder
    // is taken; anything else keeps the previous path.
    QString FilePath() const { return FFilePath; }
    void setFilePath(const QString &value);

    // The size last set by Write or setSize (a load does not change it).
    qint64 Size() const { return FSize; }
    void setSize(qint64 value);

    // The bytes held, as they would be stored.
    const QByteArray &stream() const { return FMemoryStream; }

    // Writes Count bytes at the start of the stream; the stream grows when
    // needed and never shrinks. Returns the number of bytes written.
    int Write(const void *Buffer, int Count);
    // Reads up to Count bytes from the start of the stream; when the stream
    // is shorter the rest of Buffer keeps its bytes. Returns the number read.
    int Read(void *Buffer, int Count) const;

    // Drops the stream's bytes after the first count (bytes a file carried
    // beyond its record); a shorter stream stays as it is.
    void keepFirst(qsizetype count);

    template <typename T> int writeRecord(const T &record)
    {
        return Write(&record, static_cast<int>(sizeof(T)));
    }
    template <typename T> int readRecord(T &record) const
    {
        return Read(&record, static_cast<int>(sizeof(T)));
    }

    bool LoadStreamFromRegistry();
    bool SaveStreamToRegistry();

    // From FilePath + FileName.
    bool LoadStreamFromFile();
    // From the given full path; FilePath and FileName stay as they are.
    bool LoadStreamFromFile(const QString &strFilewithpath);
    // To FilePath + FileName, without creating folders.
    bool SaveStreamToFile();
    // To the given full path, creating its folder (one level) when missing;
    // FilePath and FileName stay as they are.
    bool SaveStreamToFile(const QString &strFileWithPath);
    // Takes folder and name of the path as this component's FilePath and
    // FileName, creating the folder (one level) when missing. Writes nothing.
    bool PreSaveStreamToFile(const QString &strFileWithPath);

    // Lets OnRestoreToDefault fill the stream; the stream keeps its size and
    // bytes until the handler changes them.
    void RestoreToDefault();

    void setOnRestoreToDefault(TuiProfileOnRestoreToDefault handler)
    {
        FOnRestoreToDefault = std::move(handler);
    }
    void setOnBeforeSaveToRegistry(TuiProfileEvent handler)
    {
        FOnBeforeSaveToRegistry = std::move(handler);
    }
    void setOnBeforeSaveToFile(TuiProfileEvent handler)
    {
        FOnBeforeSaveToFile = std::move(handler);
    }
    void setOnBeforeLoadFromRegistry(TuiProfileEvent handler)
    {
        FOnBeforeLoadFromRegistry = std::move(handler);
    }
    void setOnBeforeLoadFromFile(TuiProfileEvent handler)
    {
        FOnBeforeLoadFromFile = std::move(handler);
    }
    void setOnAfterSaveToRegistry(TuiProfileEvent2 handler)
    {
        FOnAfterSaveToRegistry = std::move(handler);
    }
    void setOnAfterSaveToFile(TuiProfileEvent2 handler) { FOnAfterSaveToFile = std::move(handler); }
    void setOnAfterLoadFromRegistry(TuiProfileEvent2 handler)
    {
        FOnAfterLoadFromRegistry = std::move(handler);
    }
    void setOnAfterLoadFromFile(TuiProfileEvent2 handler)
    {
        FOnAfterLoadFromFile = std::move(handler);
    }

private:
    bool allowedBy(const TuiProfileEvent &handler);
    static void fire(const TuiProfileEvent2 &handler, const QByteArray &stream);
    bool registryTargetValid() const;
    void loadWholeFile(const QString &file);
    void writeWholeFile(const QString &file) const;

    RegistryStore &m_registry;

    QByteArray FMemoryStream;
    std::optional<RegistryRoot> FRootKey;
    QString FKeyPath;
    QString FFileName;
    QString FFilePath;
    TuiProfileOnRestoreToDefault FOnRestoreToDefault;
    TuiProfileEvent FOnBeforeSaveToRegistry;
    TuiProfileEvent FOnBeforeSaveToFile;
    TuiProfileEvent FOnBeforeLoadFromRegistry;
    TuiProfileEvent FOnBeforeLoadFromFile;
    TuiProfileEvent2 FOnAfterSaveToRegistry;
    TuiProfileEvent2 FOnAfterSaveToFile;
    TuiProfileEvent2 FOnAfterLoadFromRegistry;
    TuiProfileEvent2 FOnAfterLoadFromFile;
    qint64 FSize = 0;
};
