#include "platform/registry/fake/fakeregistrystore.h"
#include "platform/registry/sqlite/sqliteregistrystore.h"
#include "platform/services/adapterfactories.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

const QString kKey = QStringLiteral("Software\\Vantorgmmouse");
constexpr qsizetype kProfileSize = 109816;

std::string str(const QString &text)
{
    return text.toStdString();
}

// A profile-sized value with zero bytes spread through it; seeds give
// different contents.
QByteArray profileBlob(int seed)
{
    QByteArray data(kProfileSize, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7 + seed * 31) % 251 % 3 == 0 ? 0 : (i + seed) & 0xFF);
    return data;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs body in a child process: what it tells (its text) comes back with its
// exit code. The child may leave for a namespace of its own first.
struct ChildOutcome {
    int code = -1; // -1: did not end by itself
    QByteArray told;
};

ChildOutcome inChild(const std::function<int(QString &told)> &body)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        ::close(pipeFds[0]);
        QString told;
        const int code = body(told);
        const QByteArray text = told.toUtf8();
        const bool written = ::write(pipeFds[1], text.constData(),
                                     static_cast<std::size_t>(text.size())) == text.size();
        ::_exit(written ? code : 99);
    }
    ::close(pipeFds[1]);
    ChildOutcome outcome;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        outcome.told.append(buffer, n);
    ::close(pipeFds[0]);
    int status = -1;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
        outcome.code = WEXITSTATUS(status);
    return outcome;
}

// ---------------------------------------------------------------------------
// The behaviour every store shares, run against each backend.

struct MemoryBackend {
    static std::unique_ptr<RegistryStore> make(const QString &)
    {
        return std::make_unique<FakeRegistryStore>();
    }
};

struct SqliteBackend {
    static std::unique_ptr<RegistryStore> make(const QString &folder)
    {
        QString error;
        auto store =
            SqliteRegistryStore::open(folder + QStringLiteral("/registry.sqlite3"), &error);
        EXPECT_TRUE(store) << str(error);
        return store;
    }
};

template <typename Backend> class RegistryBehaviour : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = Backend::make(m_dir.path());
        ASSERT_TRUE(m_store);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<RegistryStore> m_store;
};

using Backends = ::testing::Types<MemoryBackend, SqliteBackend>;
class BackendNames
{
public:
    template <typename T> static std::string GetName(int)
    {
        return std::is_same_v<T, MemoryBackend> ? "Memory" : "Sqlite";
    }
};
TYPED_TEST_SUITE(RegistryBehaviour, Backends, BackendNames);

TYPED_TEST(RegistryBehaviour, NamesMatchWithoutCaseAndKeepTheFirstSpelling)
{
    struct Case {
        const char *writtenKey;
        const char *writtenName;
        const char *readKey;
        const char *readName;
    };
    const Case cases[] = {
        {"Software\\Vantorgmmouse", "ProfileID", "SOFTWARE\\vantorgmmouse", "profileid"},
        // Separators: leading, trailing and doubled backslashes name the same key.
        {"Software\\Vantorgmmouse", "PM3Profile1.pfd", "\\software\\\\VANTORGMMOUSE\\",
         "pm3PROFILE1.PFD"},
        // Beyond ASCII: Latin-1, Greek (final sigma), Cyrillic.
        {"Größe\\Ärger", "Ölwert", "GRößE\\äRGER", "ölWERT"},
        {"Σίσυφος", "ΤΙΜΉ", "ΣΊΣΥΦΟΣ", "τιμή"},
        {"Мышь", "Кнопка", "МЫШЬ", "кнопка"},
    };
    quint32 number = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.writtenKey);
        const QString writtenKey = QString::fromUtf8(c.writtenKey);
        const QString writtenName = QString::fromUtf8(c.writtenName);
        const QString readKey = QString::fromUtf8(c.readKey);
        const QString readName = QString::fromUtf8(c.readName);

        this->m_store->writeDword(RegistryRoot::CurrentUser, writtenKey, writtenName, number);
        EXPECT_EQ(this->m_store->readDword(RegistryRoot::CurrentUser, readKey, readName), number);
        EXPECT_TRUE(this->m_store->keyExists(RegistryRoot::CurrentUser, readKey));

        // A write through another spelling replaces the value, not its name.
        this->m_store->writeDword(RegistryRoot::CurrentUser, readKey, readName, number + 100);
        EXPECT_EQ(this->m_store->readDword(RegistryRoot::CurrentUser, writtenKey, writtenName),
                  number + 100);
        EXPECT_TRUE(this->m_store->valueNames(RegistryRoot::CurrentUser, readKey)
                        .contains(writtenName, Qt::CaseSensitive));
        EXPECT_FALSE(this->m_store->valueNames(RegistryRoot::CurrentUser, readKey)
                         .contains(readName, Qt::CaseSensitive));
        ++number;
    }
    EXPECT_EQ(this->m_store->valueNames(RegistryRoot::CurrentUser, kKey),
              (QStringList{QStringLiteral("ProfileID"), QStringLiteral("PM3Profile1.pfd")}));
    // Names that only look alike stay apart.
    EXPECT_FALSE(
        this->m_store->readDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID ")));
    EXPECT_FALSE(
        this->m_store->keyExists(RegistryRoot::CurrentUser, QStringLiteral("Software\\Vantor")));
}

TYPED_TEST(RegistryBehaviour, ReadingTheWrongTypeThrowsAndReplacingChangesTheType)
{
    RegistryStore &store = *this->m_store;
    const QString name = QStringLiteral("ProfileID");
    store.writeDword(RegistryRoot::CurrentUser, kKey, name, 4);
    EXPECT_EQ(store.valueType(RegistryRoot::CurrentUser, kKey, name), RegistryValueType::DWord);
    EXPECT_THROW(store.readBinary(RegistryRoot::CurrentUser, kKey, name), RegistryError);

    store.writeBinary(RegistryRoot::CurrentUser, kKey, QStringLiteral("PROFILEID"),
                      QByteArray("\x01\x00\x02", 3));
    EXPECT_EQ(store.valueType(RegistryRoot::CurrentUser, kKey, name), RegistryValueType::Binary);
    EXPECT_EQ(store.readBinary(RegistryRoot::CurrentUser, kKey, name),
              QByteArray("\x01\x00\x02", 3));
    EXPECT_THROW(store.readDword(RegistryRoot::CurrentUser, kKey, name), RegistryError);
    // A four-byte binary value is still no dword.
    store.writeBinary(RegistryRoot::CurrentUser, kKey, name, QByteArray(4, '\x07'));
    EXPECT_THROW(store.readDword(RegistryRoot::CurrentUser, kKey, name), RegistryError);

    store.writeDword(RegistryRoot::CurrentUser, kKey, name, 0xFFFFFFFFu);
    EXPECT_EQ(store.readDword(RegistryRoot::CurrentUser, kKey, name), 0xFFFFFFFFu);
    EXPECT_EQ(store.valueNames(RegistryRoot::CurrentUser, kKey), QStringList{name});
}

TYPED_TEST(RegistryBehaviour, MissingValuesAndKeysAreEmptyNotErrors)
{
    RegistryStore &store = *this->m_store;
    const QString name = QStringLiteral("PM3Profile1.pfd");
    EXPECT_FALSE(store.keyExists(RegistryRoot::CurrentUser, kKey));
    EXPECT_FALSE(store.valueType(RegistryRoot::CurrentUser, kKey, name));
    EXPECT_FALSE(store.readBinary(RegistryRoot::CurrentUser, kKey, name));
    EXPECT_FALSE(store.readDword(RegistryRoot::CurrentUser, kKey, name));
    EXPECT_TRUE(store.valueNames(RegistryRoot::CurrentUser, kKey).isEmpty());
    EXPECT_FALSE(store.deleteValue(RegistryRoot::CurrentUser, kKey, name));

    store.writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID"), 0);
    EXPECT_FALSE(store.readBinary(RegistryRoot::CurrentUser, kKey, name));
    EXPECT_FALSE(store.readDword(RegistryRoot::CurrentUser, kKey, name));
    EXPECT_EQ(store.readDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID")), 0u);
}

TYPED_TEST(RegistryBehaviour, BinaryValuesComeBackByteForByte)
{
    RegistryStore &store = *this->m_store;
    const QByteArray values[] = {
        QByteArray(), QByteArray(1, '\0'), QByteArray(892, '\0'), profileBlob(1), profileBlob(2),
    };
    int n = 0;
    for (const QByteArray &value : values) {
        const QString name = QStringLiteral("Value%1").arg(n++);
        store.writeBinary(RegistryRoot::CurrentUser, kKey, name, value);
        const std::optional<QByteArray> back =
            store.readBinary(RegistryRoot::CurrentUser, kKey, name);
        ASSERT_TRUE(back) << str(name);
        EXPECT_EQ(back->size(), value.size()) << str(name);
        EXPECT_TRUE(*back == value) << str(name);
    }
    // Replaced by a shorter value: nothing of the old one survives.
    store.writeBinary(RegistryRoot::CurrentUser, kKey, QStringLiteral("Value3"), QByteArray("ab"));
    EXPECT_EQ(store.readBinary(RegistryRoot::CurrentUser, kKey, QStringLiteral("Value3")),
              QByteArray("ab"));
    EXPECT_EQ(store.readBinary(RegistryRoot::CurrentUser, kKey, QStringLiteral("Value0")),
              QByteArray());
}

TYPED_TEST(RegistryBehaviour, KeysRootsAndDeletion)
{
    RegistryStore &store = *this->m_store;
    // A created key exists with no values, and so do its parents.
    ASSERT_TRUE(store.createKey(RegistryRoot::CurrentUser, QStringLiteral("Software\\A\\B")));
    EXPECT_TRUE(store.keyExists(RegistryRoot::CurrentUser, QStringLiteral("software\\a\\b")));
    EXPECT_TRUE(store.keyExists(RegistryRoot::CurrentUser, QStringLiteral("Software\\A")));
    EXPECT_FALSE(store.keyExists(RegistryRoot::CurrentUser, QStringLiteral("Software\\B")));
    EXPECT_TRUE(
        store.valueNames(RegistryRoot::CurrentUser, QStringLiteral("Software\\A\\B")).isEmpty());

    // The two roots are separate stores.
    EXPECT_FALSE(store.keyExists(RegistryRoot::LocalMachine, QStringLiteral("Software\\A")));
    store.writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID"), 1);
    store.writeDword(RegistryRoot::LocalMachine, kKey, QStringLiteral("ProfileID"), 2);
    EXPECT_EQ(store.readDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID")), 1u);
    EXPECT_EQ(store.readDword(RegistryRoot::LocalMachine, kKey, QStringLiteral("ProfileID")), 2u);
    EXPECT_TRUE(store.deleteValue(RegistryRoot::LocalMachine, kKey, QStringLiteral("profileid")));
    EXPECT_FALSE(store.readDword(RegistryRoot::LocalMachine, kKey, QStringLiteral("ProfileID")));
    EXPECT_EQ(store.readDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID")), 1u);

    // Names are listed in the order of their first write; deleting a value
    // keeps its key and the other values.
    store.writeBinary(RegistryRoot::CurrentUser, kKey, QStringLiteral("b"), QByteArray("1"));
    store.writeBinary(RegistryRoot::CurrentUser, kKey, QStringLiteral("a"), QByteArray("2"));
    store.writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("B"), 3);
    EXPECT_EQ(store.valueNames(RegistryRoot::CurrentUser, kKey),
              (QStringList{QStringLiteral("ProfileID"), QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_TRUE(store.deleteValue(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID")));
    EXPECT_FALSE(store.deleteValue(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID")));
    EXPECT_TRUE(store.keyExists(RegistryRoot::CurrentUser, kKey));
    EXPECT_EQ(store.valueNames(RegistryRoot::CurrentUser, kKey),
              (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(store.readDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("b")), 3u);
}

TYPED_TEST(RegistryBehaviour, ATransactionLandsWholeOrNotAtAll)
{
    RegistryStore &store = *this->m_store;
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    store.writeDword(RegistryRoot::CurrentUser, kKey, a, 1);
    {
        RegistryTransaction transaction(store);
        store.writeDword(RegistryRoot::CurrentUser, kKey, a, 2);
        store.writeBinary(RegistryRoot::CurrentUser, kKey, b, profileBlob(1));
        // Not committed: the scope's end rolls both back.
    }
    EXPECT_EQ(store.readDword(RegistryRoot::CurrentUser, kKey, a), 1u);
    EXPECT_FALSE(store.readBinary(RegistryRoot::CurrentUser, kKey, b).has_value());

    // Nested transactions count: only the outermost commit writes, and a
    // rollback after an inner commit drops the inner writes too.
    store.beginTransaction();
    store.beginTransaction();
    store.writeDword(RegistryRoot::CurrentUser, kKey, a, 3);
    store.commitTransaction();
    store.rollbackTransaction();
    EXPECT_EQ(store.readDword(RegistryRoot::CurrentUser, kKey, a), 1u);

    store.beginTransaction();
    store.beginTransaction();
    store.writeDword(RegistryRoot::CurrentUser, kKey, a, 4);
    store.writeBinary(RegistryRoot::CurrentUser, kKey, b, profileBlob(2));
    store.commitTransaction();
    store.commitTransaction();
    EXPECT_EQ(store.readDword(RegistryRoot::CurrentUser, kKey, a), 4u);
    EXPECT_EQ(store.readBinary(RegistryRoot::CurrentUser, kKey, b), profileBlob(2));
    // Writes after the transaction are ordinary ones again.
    store.writeDword(RegistryRoot::CurrentUser, kKey, a, 5);
    EXPECT_EQ(store.readDword(RegistryRoot::CurrentUser, kKey, a), 5u);
}

// ---------------------------------------------------------------------------
// The database backend.

class SqliteRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_config = m_dir.filePath(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
        m_file = m_config + QStringLiteral("/Vantorgmmouse/registry.sqlite3");
    }

    std::unique_ptr<SqliteRegistryStore> open(QString *error = nullptr)
    {
        QString message;
        auto store = SqliteRegistryStore::open(SqliteRegistryStore::defaultFilePath(), &message);
        if (error)
            *error = message;
        return store;
    }

    QStringList asideFiles() const
    {
        return QDir(QFileInfo(m_file).absolutePath())
            .entryList({QStringLiteral("registry.sqlite3.corrupt-*")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir m_dir;
    QString m_config;
    QString m_file;
};

TEST_F(SqliteRegistry, LivesInAPrivateFolderAndSurvivesReopening)
{
    EXPECT_EQ(SqliteRegistryStore::defaultFilePath(), m_file);
    {
        QString error;
        QString warning;
        std::unique_ptr<RegistryStore> store = openPlatformRegistry(&error, &warning);
        ASSERT_TRUE(store) << str(error);
        EXPECT_TRUE(warning.isEmpty());
        store->writeBinary(RegistryRoot::CurrentUser, kKey, QStringLiteral("PM3Profile1.pfd"),
                           profileBlob(5));
        store->writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID"), 2);
        ASSERT_TRUE(
            store->createKey(RegistryRoot::LocalMachine, QStringLiteral("Software\\Empty")));
    }
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(m_file).absolutePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_TRUE(QFileInfo::exists(m_file));

    auto store = open();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->warning().isEmpty());
    EXPECT_EQ(store->readBinary(RegistryRoot::CurrentUser,
                                QStringLiteral("software\\vantorgmmouse"),
                                QStringLiteral("pm3profile1.PFD")),
              profileBlob(5));
    EXPECT_EQ(store->readDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID")), 2u);
    EXPECT_EQ(store->valueNames(RegistryRoot::CurrentUser, kKey),
              (QStringList{QStringLiteral("PM3Profile1.pfd"), QStringLiteral("ProfileID")}));
    EXPECT_TRUE(store->keyExists(RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\EMPTY")));
}

// Ways a file in the database's place can be unusable.
struct Damage {
    const char *what;
    void (*make)(const QString &file);
};

void writeGarbage(const QString &file)
{
    QByteArray bytes(5000, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + 17) & 0xFF);
    ASSERT_TRUE(writeFile(file, bytes));
    ASSERT_TRUE(writeFile(file + QStringLiteral("-wal"), QByteArray("stale log")));
    ASSERT_TRUE(writeFile(file + QStringLiteral("-shm"), QByteArray("stale index")));
}

void writeForeignDatabase(const QString &file)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('mine');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// Our own database with a table added by someone else.
void addForeignTable(const QString &file)
{
    {
        QString error;
        ASSERT_TRUE(SqliteRegistryStore::open(file, &error)) << str(error);
    }
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE extra(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Our own database with the pages of its tables overwritten.
void damagePages(const QString &file)
{
    {
        QString error;
        auto store = SqliteRegistryStore::open(file, &error);
        ASSERT_TRUE(store) << str(error);
        for (int i = 0; i < 8; ++i)
            store->writeBinary(RegistryRoot::CurrentUser, kKey, QStringLiteral("V%1").arg(i),
                               QByteArray(3000, static_cast<char>('a' + i)));
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 4 * 4096);
    ASSERT_TRUE(f.seek(4096));
    f.write(QByteArray(3 * 4096, '\x5A'));
}

class SqliteDamage : public SqliteRegistry, public ::testing::WithParamInterface<Damage>
{
};

TEST_P(SqliteDamage, FileIsMovedAsideAndAFreshStoreWorks)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(m_file).absolutePath()));
    GetParam().make(m_file);
    const QByteArray damaged = readFile(m_file);
    const QByteArray wal = readFile(m_file + QStringLiteral("-wal"));

    QString error;
    QString warning;
    std::unique_ptr<RegistryStore> store = openPlatformRegistry(&error, &warning);
    ASSERT_TRUE(store) << str(error);

    const QStringList aside = asideFiles();
    ASSERT_FALSE(aside.isEmpty());
    const QString asideFile = aside.first();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^registry\\.sqlite3\\.corrupt-\\d{8}-\\d{6}$"))
                    .match(asideFile)
                    .hasMatch())
        << str(asideFile);
    EXPECT_EQ(readFile(QFileInfo(m_file).absolutePath() + QLatin1Char('/') + asideFile), damaged);
    if (!wal.isEmpty()) {
        EXPECT_TRUE(aside.contains(asideFile + QStringLiteral("-wal")));
    }
    EXPECT_TRUE(warning.contains(asideFile)) << str(warning);

    EXPECT_FALSE(store->keyExists(RegistryRoot::CurrentUser, kKey));
    store->writeBinary(RegistryRoot::CurrentUser, kKey, QStringLiteral("PM3Profile1.pfd"),
                       profileBlob(3));
    store.reset();
    auto reopened = open(&error);
    ASSERT_TRUE(reopened) << str(error);
    EXPECT_TRUE(reopened->warning().isEmpty());
    EXPECT_EQ(
        reopened->readBinary(RegistryRoot::CurrentUser, kKey, QStringLiteral("PM3Profile1.pfd")),
        profileBlob(3));
}

INSTANTIATE_TEST_SUITE_P(Files, SqliteDamage,
                         ::testing::Values(Damage{"garbage", writeGarbage},
                                           Damage{"foreign", writeForeignDatabase},
                                           Damage{"extraTable", addForeignTable},
                                           Damage{"pages", damagePages}),
                         [](const auto &test) { return std::string(test.param.what); });

TEST_F(SqliteRegistry, UnusablePlacesGiveNullAndAMessage)
{
    // The configuration folder is a file, so nothing can be created below it.
    ASSERT_TRUE(writeFile(m_config, QByteArray("not a folder")));
    QString error;
    EXPECT_FALSE(open(&error));
    EXPECT_TRUE(error.contains(m_config)) << str(error);
    EXPECT_FALSE(openPlatformRegistry(&error));
    ASSERT_TRUE(QFile::remove(m_config));

    // A folder where the database should be.
    ASSERT_TRUE(QDir().mkpath(m_file));
    error.clear();
    EXPECT_FALSE(open(&error));
    EXPECT_TRUE(error.contains(m_file)) << str(error);
    EXPECT_TRUE(QFileInfo(m_file).isDir());
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_F(SqliteRegistry, DatabaseOfANewerVersionIsRefusedAndKept)
{
    {
        auto store = open();
        ASSERT_TRUE(store);
        store->writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID"), 1);
    }
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(m_file).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const QByteArray before = readFile(m_file);

    QString error;
    EXPECT_FALSE(open(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(asideFiles().isEmpty());
    EXPECT_EQ(readFile(m_file), before);
}

TEST_F(SqliteRegistry, ADwordOfTheWrongLengthRaisesRegistryError)
{
    {
        auto store = open();
        ASSERT_TRUE(store);
        for (const char *name : {"Empty", "Short", "Long", "Right"})
            store->writeDword(RegistryRoot::CurrentUser, kKey, QString::fromLatin1(name), 7);
    }
    // As a hand edit or a foreign writer could leave them.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(m_file).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE registry_value SET data = X'' WHERE name = 'Empty';"
                           "UPDATE registry_value SET data = X'010203' WHERE name = 'Short';"
                           "UPDATE registry_value SET data = X'0102030405' WHERE name = 'Long';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    auto store = open();
    ASSERT_TRUE(store);
    const std::pair<const char *, const char *> cases[] = {
        {"Empty", "The registry value \"Empty\" holds 0 bytes instead of 4."},
        {"Short", "The registry value \"Short\" holds 3 bytes instead of 4."},
        {"Long", "The registry value \"Long\" holds 5 bytes instead of 4."},
    };
    for (const auto &[name, message] : cases) {
        SCOPED_TRACE(name);
        try {
            store->readDword(RegistryRoot::CurrentUser, kKey, QString::fromLatin1(name));
            ADD_FAILURE() << "no error";
        } catch (const RegistryError &e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    EXPECT_EQ(store->readDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("Right")), 7u);
}

TEST_F(SqliteRegistry, AReadOnlyDatabaseIsRefusedSayingWhy)
{
    {
        auto store = open();
        ASSERT_TRUE(store);
        store->writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID"), 1);
    }
    ASSERT_TRUE(QFile::setPermissions(m_file, QFile::ReadOwner | QFile::ReadGroup));
    const QByteArray before = readFile(m_file);

    // Opened in a child: root writes to any file, so the child first leaves
    // for a user namespace of its own, where the file's owner bits apply.
    const ChildOutcome child = inChild([&](QString &error) {
        if (::geteuid() == 0 && ::unshare(CLONE_NEWUSER) != 0)
            return 2;
        return SqliteRegistryStore::open(m_file, &error) != nullptr ? 3 : 0;
    });
    if (child.code == 2)
        GTEST_SKIP() << "no user namespace for a root-owned test process";
    ASSERT_EQ(child.code, 0) << "3: opened anyway, 99: no message";

    EXPECT_EQ(QString::fromUtf8(child.told),
              QStringLiteral("The registry database %1 cannot be opened: the file is read-only")
                  .arg(QDir::toNativeSeparators(m_file)));
    EXPECT_EQ(readFile(m_file), before);
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_F(SqliteRegistry, RowsWithStaleMatchColumnsAreFoundAgainAfterReopening)
{
    {
        auto store = open();
        ASSERT_TRUE(store);
        store->writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("Alpha"), 1);
        store->writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("Beta"), 2);
        store->writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("Gamma"), 3);
        ASSERT_TRUE(store->createKey(RegistryRoot::CurrentUser, QStringLiteral("Software\\Empty")));
    }
    // As a hand edit (or another Unicode table) would leave them: Gamma and
    // the empty key under match columns that no spelling folds to, Beta
    // respelled so that it now names the same value as Alpha.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(m_file).constData(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "UPDATE registry_value SET match_name = 'stale' WHERE name = 'Gamma';"
                     "UPDATE registry_value SET name = 'ALPHA' WHERE name = 'Beta';"
                     "UPDATE registry_key SET match_path = 'Stale' WHERE path = 'Software\\Empty';",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    auto store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->valueNames(RegistryRoot::CurrentUser, kKey),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    for (const QString &name : store->valueNames(RegistryRoot::CurrentUser, kKey))
        EXPECT_TRUE(store->valueType(RegistryRoot::CurrentUser, kKey, name)) << str(name);
    EXPECT_EQ(store->readDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("alpha")), 1u);
    EXPECT_EQ(store->readDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("GAMMA")), 3u);
    EXPECT_TRUE(store->keyExists(RegistryRoot::CurrentUser, QStringLiteral("software\\empty")));
}

TEST_F(SqliteRegistry, ConcurrentWritersNeverTearAValue)
{
    // Writers in threads (each with its own connection) and in a second
    // process store different full-size profiles under one name; every read
    // must be exactly one of them.
    const QString name = QStringLiteral("PM3Profile1.pfd");
    constexpr int kWrites = 40;
    std::vector<QByteArray> blobs;
    for (int seed = 0; seed < 4; ++seed)
        blobs.push_back(profileBlob(seed + 10));
    {
        auto first = open();
        ASSERT_TRUE(first);
        first->writeBinary(RegistryRoot::CurrentUser, kKey, name, blobs[0]);
    }

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        try {
            auto store = SqliteRegistryStore::open(m_file, nullptr);
            if (!store)
                ::_exit(2);
            for (int i = 0; i < kWrites; ++i)
                store->writeBinary(RegistryRoot::CurrentUser, kKey, name, blobs[3]);
        } catch (...) {
            status = 3;
        }
        ::_exit(status);
    }

    std::atomic<int> failures{0};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> threads;
    for (int t = 1; t <= 2; ++t) {
        threads.emplace_back([&, t] {
            auto store = SqliteRegistryStore::open(m_file, nullptr);
            if (!store) {
                ++failures;
                return;
            }
            for (int i = 0; i < kWrites; ++i) {
                try {
                    store->writeBinary(RegistryRoot::CurrentUser, kKey, name,
                                       blobs[std::size_t(t)]);
                } catch (const RegistryError &) {
                    ++failures;
                }
            }
        });
    }
    threads.emplace_back([&] {
        auto store = SqliteRegistryStore::open(m_file, nullptr);
        if (!store) {
            ++failures;
            return;
        }
        for (int i = 0; i < 3 * kWrites; ++i) {
            try {
                const std::optional<QByteArray> value =
                    store->readBinary(RegistryRoot::CurrentUser, kKey, name);
                ++reads;
                if (!value || std::find(blobs.begin(), blobs.end(), *value) == blobs.end())
                    ++torn;
            } catch (const RegistryError &) {
                ++failures;
            }
        }
    });
    for (std::thread &thread : threads)
        thread.join();
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(reads.load(), 3 * kWrites);
    auto store = open();
    ASSERT_TRUE(store);
    const std::optional<QByteArray> last = store->readBinary(RegistryRoot::CurrentUser, kKey, name);
    ASSERT_TRUE(last);
    EXPECT_NE(std::find(blobs.begin() + 1, blobs.end(), *last), blobs.end());
}

TEST_F(SqliteRegistry, TheExclusiveLockKeepsOtherHoldersOutUntilReleased)
{
    auto first = open();
    auto second = SqliteRegistryStore::open(m_file, nullptr);
    ASSERT_TRUE(first && second);
    // Counted within one store: the inner release keeps it held.
    first->lockExclusive();
    first->lockExclusive();
    first->unlockExclusive();

    // Another process is kept out too (flock works across processes).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = SqliteRegistryStore::open(m_file, nullptr);
        if (!store)
            ::_exit(2);
        store->lockExclusive();
        // The parent wrote "released" before it let go.
        const bool after =
            store->readDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("Released"))
                .has_value();
        ::_exit(after ? 0 : 4);
    }
    std::atomic<bool> released{false};
    std::atomic<bool> takenWhileHeld{false};
    std::thread other([&] {
        second->lockExclusive();
        if (!released)
            takenWhileHeld = true;
        second->unlockExclusive();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first->writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("Released"), 1);
    released = true;
    first->unlockExclusive();
    other.join();
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(takenWhileHeld.load());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(SqliteRegistry, TryingTheLockNeverWaitsAndNestsLikeTakingIt)
{
    auto first = open();
    auto second = SqliteRegistryStore::open(m_file, nullptr);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->tryLockExclusive());
    EXPECT_FALSE(second->tryLockExclusive());
    // Nested within its holder: one release keeps it held.
    EXPECT_TRUE(first->tryLockExclusive());
    first->unlockExclusive();
    EXPECT_FALSE(second->tryLockExclusive());
    first->unlockExclusive();
    ASSERT_TRUE(second->tryLockExclusive());
    EXPECT_FALSE(first->tryLockExclusive());
    second->unlockExclusive();
    EXPECT_TRUE(first->tryLockExclusive());
    first->unlockExclusive();
}

// A failed transaction must leave the store as it was before it began,
// including its own bookkeeping: the next transaction opens a real one.
TEST_F(SqliteRegistry, AfterAFailedTransactionTheNextSaveCommitsForEveryConnection)
{
    struct Failure {
        const char *what;
        void (*fail)(RegistryStore &store);
    };
    const Failure failures[] = {
        {"an error inside the transaction",
         [](RegistryStore &store) {
             try {
                 RegistryTransaction transaction(store);
                 store.writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("Lost"), 1);
                 throw RegistryError("disk full");
             } catch (const RegistryError &) {
             }
         }},
        {"a rollback after an inner commit",
         [](RegistryStore &store) {
             store.beginTransaction();
             store.beginTransaction();
             store.writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("Lost"), 1);
             store.commitTransaction();
             store.rollbackTransaction();
         }},
    };
    for (const Failure &failure : failures) {
        SCOPED_TRACE(failure.what);
        QFile::remove(m_file);
        auto store = open();
        auto other = SqliteRegistryStore::open(m_file, nullptr);
        ASSERT_TRUE(store && other);
        failure.fail(*store);

        const QString saved = QStringLiteral("Saved");
        {
            RegistryTransaction transaction(*store);
            store->writeBinary(RegistryRoot::CurrentUser, kKey, saved, profileBlob(3));
            // Still open: another connection sees nothing of it yet.
            EXPECT_FALSE(other->readBinary(RegistryRoot::CurrentUser, kKey, saved).has_value());
            transaction.commit();
        }
        EXPECT_EQ(other->readBinary(RegistryRoot::CurrentUser, kKey, saved), profileBlob(3));
        EXPECT_FALSE(other->readDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("Lost")));

        // And a rollback after it drops its writes again.
        {
            RegistryTransaction transaction(*store);
            store->writeBinary(RegistryRoot::CurrentUser, kKey, saved, profileBlob(4));
        }
        EXPECT_EQ(other->readBinary(RegistryRoot::CurrentUser, kKey, saved), profileBlob(3));
    }
}

// A save that returned must survive the loss of every file beside the
// database: another program (the monitor) may keep the database open and
// then be killed, and the -wal and -shm files may go or be damaged after it.
TEST_F(SqliteRegistry, CommittedSavesSurviveALostOrDamagedLog)
{
    struct LogDamage {
        const char *what;
        void (*make)(const QString &wal, const QString &shm);
    };
    const LogDamage damages[] = {
        {"-wal and -shm deleted",
         [](const QString &wal, const QString &shm) {
             QFile::remove(wal);
             QFile::remove(shm);
         }},
        {"-wal deleted",
         [](const QString &wal, const QString &) {
             QFile::remove(wal);
         }},
        {"-wal cut short",
         [](const QString &wal, const QString &) {
             QFile(wal).resize(QFileInfo(wal).size() / 3);
         }},
        {"-wal garbled",
         [](const QString &wal, const QString &) {
             QByteArray bytes = readFile(wal);
             for (qsizetype i = 0; i < bytes.size(); i += 97)
                 bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
             writeFile(wal, bytes);
         }},
        {"-wal and -shm zeroed",
         [](const QString &wal, const QString &shm) {
             writeFile(wal, QByteArray(QFileInfo(wal).size(), '\0'));
             writeFile(shm, QByteArray(QFileInfo(shm).size(), '\0'));
         }},
    };
    const QString wal = m_file + QStringLiteral("-wal");
    const QString shm = m_file + QStringLiteral("-shm");
    for (const LogDamage &damage : damages) {
        SCOPED_TRACE(damage.what);
        for (const QString &file : {m_file, wal, shm})
            QFile::remove(file);
        ASSERT_TRUE(open());

        // The holder: a process that keeps the database open until killed.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            ::close(ready[0]);
            auto store = SqliteRegistryStore::open(m_file, nullptr);
            // Reading maps the -shm file, as a running program has it.
            const bool ok = store && store->valueNames(RegistryRoot::CurrentUser, kKey).isEmpty();
            if (::write(ready[1], ok ? "1" : "0", 1) != 1 || !ok)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char told = 0;
        ASSERT_EQ(::read(ready[0], &told, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(told, '1');
        {
            auto store = open();
            ASSERT_TRUE(store);
            for (int i = 1; i <= 3; ++i)
                store->writeBinary(RegistryRoot::CurrentUser, kKey,
                                   QStringLiteral("PM3Profile%1.pfd").arg(i), profileBlob(i));
        }
        ::kill(holder, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(holder, &status, 0), holder);
        ASSERT_TRUE(QFileInfo::exists(wal)); // the holder kept it
        damage.make(wal, shm);

        QString error;
        auto store = open(&error);
        ASSERT_TRUE(store) << str(error);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(store->readBinary(RegistryRoot::CurrentUser, kKey,
                                        QStringLiteral("PM3Profile%1.pfd").arg(i)),
                      profileBlob(i))
                << i;
    }
}

TEST_F(SqliteRegistry, TheDatabaseAndItsLogAreTheOwnersOnly)
{
    auto store = open();
    ASSERT_TRUE(store);
    store->writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID"), 1);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        struct stat info {
        };
        ASSERT_EQ(::stat(QFile::encodeName(m_file + suffix).constData(), &info), 0) << str(suffix);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << str(suffix);
    }
}

// A full disk: what is stored can still be read; every write says the disk
// is full and changes nothing.
TEST_F(SqliteRegistry, OnAFullDiskTheStoreIsReadButWritesSayTheDiskIsFull)
{
    const QString mountPoint = m_dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QString file = mountPoint + QStringLiteral("/registry.sqlite3");

    const ChildOutcome child = inChild([&](QString &told) {
        // A small file system of its own, in a mount namespace of its own.
        const QByteArray where = QFile::encodeName(mountPoint);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("qx-small", where.constData(), "tmpfs", 0, "size=400k") != 0)
            return 2;
        {
            {
                auto store = SqliteRegistryStore::open(file, &told);
                if (!store)
                    return 10;
                store->writeBinary(RegistryRoot::CurrentUser, kKey,
                                   QStringLiteral("PM3Profile1.pfd"), profileBlob(1));
                store->writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID"), 1);
            }
            QFile filler(mountPoint + QStringLiteral("/filler"));
            if (!filler.open(QIODevice::WriteOnly))
                return 11;
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            filler.close();

            auto store = SqliteRegistryStore::open(file, &told);
            if (!store)
                return 12;
            told = store->warning();
            if (!told.contains(QStringLiteral("the disk is full")))
                return 13;
            if (store->readBinary(RegistryRoot::CurrentUser, kKey,
                                  QStringLiteral("PM3Profile1.pfd")) != profileBlob(1) ||
                store->readDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID")) !=
                    1u)
                return 14;
            try {
                store->writeDword(RegistryRoot::CurrentUser, kKey, QStringLiteral("ProfileID"), 0);
                return 15;
            } catch (const RegistryError &e) {
                told = QString::fromUtf8(e.what());
                if (!told.contains(QStringLiteral("the disk is full")))
                    return 16;
            }
            try {
                RegistryTransaction transaction(*store);
                return 17;
            } catch (const RegistryError &) {
            }
            store.reset();
            auto again = SqliteRegistryStore::open(file, nullptr);
            return again && again->readDword(RegistryRoot::CurrentUser, kKey,
                                             QStringLiteral("ProfileID")) == 1u
                       ? 0
                       : 18;
        }
    });
    if (child.code == 2)
        GTEST_SKIP() << "no mount namespace for a small file system here";
    EXPECT_EQ(child.code, 0) << child.told.toStdString();
}

} // namespace
