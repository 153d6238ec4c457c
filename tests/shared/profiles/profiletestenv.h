// Shared test set-up of the profile storage tests: a private HOME (so the
// documents folder is <HOME>/Documents), an in-memory registry, and a profile
// manager with a fixed language, time stamp and config.ini.
#pragma once

#include "platform/registry/fake/fakeregistrystore.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/profiles/profilemanager.h"
#include "shared/records/records.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace ProfileTest
{

inline const QString KeyPath = QStringLiteral("software\\Vantorgmmouse");

inline QString dataFile(const char *name)
{
    return QStringLiteral(QX_TEST_DATA_DIR "/profiles/") + QString::fromLatin1(name);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Permission bits as the system reports them; -1 for a missing path.
inline int modeOf(const QString &path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

template <typename T> QByteArray bytesOf(const T &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof(T));
}

template <typename T> T recordOf(const QByteArray &bytes)
{
    T record = zeroedRecord<T>();
    std::memcpy(&record, bytes.constData(),
                std::min(sizeof(T), static_cast<std::size_t>(bytes.size())));
    return record;
}

// The time stamp of every profile built by the tests: 2024-01-02 03:04:05.
inline TProfileUIDData fixedUid()
{
    TProfileUIDData uid{};
    uid.DataTime = toDateTime(2024, 1, 2, 3, 4, 5, 0);
    return uid;
}

// A private temporary folder standing in for the user's home: its Documents
// is handed to the managers, and the XDG folders (where the settings store
// lies) point into it for the life of the object and are put back afterwards.
class ScopedHome
{
public:
    ScopedHome()
    {
        for (const char *name : Names) {
            m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        }
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/.local/share")).toUtf8());
        qunsetenv("QX_DATA_DIR");
    }
    ~ScopedHome()
    {
        for (const Saved &saved : m_saved) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    ScopedHome(const ScopedHome &) = delete;
    ScopedHome &operator=(const ScopedHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString documents() const { return m_dir.path() + QStringLiteral("/Documents"); }
    QString profileFolder() const { return documents() + QStringLiteral("/Gaming Mouse Vantor"); }

private:
    static constexpr const char *Names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "QX_DATA_DIR"};
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QTemporaryDir m_dir;
    std::vector<Saved> m_saved;
};

// A temporary HOME, an in-memory registry and helpers to start managers on it.
class ProfileFixture : public ::testing::Test
{
protected:
    TDM::Environment environment(const QString &lang = QStringLiteral("0409")) const
    {
        TDM::Environment env;
        env.osDefaultLang = [lang] {
            return lang;
        };
        env.profileUid = [] {
            return fixedUid();
        };
        env.documentsFolder = home.documents();
        return env;
    }

    std::unique_ptr<TDM> startManager(const QString &lang = QStringLiteral("0409"))
    {
        return std::make_unique<TDM>(registry, environment(lang));
    }

    std::optional<QByteArray> value(const QString &name) const
    {
        return registry.readBinary(RegistryRoot::CurrentUser, KeyPath, name);
    }
    void setValue(const QString &name, const QByteArray &bytes)
    {
        registry.writeBinary(RegistryRoot::CurrentUser, KeyPath, name, bytes);
    }

    ScopedHome home;
    FakeRegistryStore registry;
};

} // namespace ProfileTest
