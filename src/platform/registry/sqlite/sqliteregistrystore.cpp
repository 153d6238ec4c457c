#include "platform/registry/sqlite/sqliteregistrystore.h"

#include "platform/registry/registrykey.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// PRAGMA application_id marks a database as ours ("QXRG").
constexpr int kApplicationId = 0x51585247;
constexpr int kSchemaVersion = 1;
// The Windows type numbers, so that a dump reads like the real registry.
constexpr int kRegBinary = 3;
constexpr int kRegDword = 4;
constexpr int kBusyTimeoutMs = 5000;

QString tr(const char *text)
{
    return QCoreApplication::translate("RegistryStore", text);
}

int rootNumber(RegistryRoot root)
{
    return root == RegistryRoot::CurrentUser ? 0 : 1;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
// sqlite copies the bound bytes, so callers need not keep them alive.
const sqlite3_destructor_type kTransient = SQLITE_TRANSIENT;
#pragma GCC diagnostic pop

bool isDamage(int rc)
{
    const int primary = rc & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

QString errorText(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : tr("out of memory");
}

// A prepared statement in use: parameters bound from 1 upward, reset (and its
// bindings dropped) when the scope ends so it can be used again.
class Query
{
public:
    explicit Query(sqlite3_stmt *statement) : m_statement(statement) {}
    ~Query()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Query &bind(int value)
    {
        sqlite3_bind_int(m_statement, ++m_index, value);
        return *this;
    }
    Query &bind64(qint64 value)
    {
        sqlite3_bind_int64(m_statement, ++m_index, value);
        return *this;
    }
    Query &bind(const QString &text)
    {
        sqlite3_bind_text16(m_statement, ++m_index, text.utf16(), static_cast<int>(text.size() * 2),
                            kTransient);
        return *this;
    }
    Query &bindBlob(const QByteArray &data)
    {
        if (data.isEmpty())
            sqlite3_bind_zeroblob(m_statement, ++m_index, 0);
        else
            sqlite3_bind_blob(m_statement, ++m_index, data.constData(),
                              static_cast<int>(data.size()), kTransient);
        return *this;
    }

    int step() { return sqlite3_step(m_statement); }

    int integer(int column) const { return sqlite3_column_int(m_statement, column); }
    qint64 integer64(int column) const { return sqlite3_column_int64(m_statement, column); }
    int type(int column) const { return sqlite3_column_type(m_statement, column); }
    QString text(int column) const
    {
        const void *text = sqlite3_column_text16(m_statement, column);
        const int bytes = sqlite3_column_bytes16(m_statement, column);
        if (!text)
            return QString();
        return QString::fromUtf16(static_cast<const char16_t *>(text), bytes / 2);
    }
    QByteArray blob(int column) const
    {
        const void *data = sqlite3_column_blob(m_statement, column);
        const int bytes = sqlite3_column_bytes(m_statement, column);
        if (!data || bytes <= 0)
            return QByteArray();
        return QByteArray(static_cast<const char *>(data), bytes);
    }

private:
    sqlite3_stmt *m_statement;
    int m_index = 0;
};

// Serialises opening (and the repair of a damaged file) between our
// processes, so that one never moves aside the fresh database another has
// just started. The kernel drops the lock if a process dies.
class OpenLock
{
public:
    explicit OpenLock(const QString &databasePath)
    {
        const QByteArray path = QFile::encodeName(databasePath + QStringLiteral(".lock"));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_error = QString::fromLocal8Bit(std::strerror(errno));
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~OpenLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenLock(const OpenLock &) = delete;
    OpenLock &operator=(const OpenLock &) = delete;

    bool isLocked() const { return m_fd >= 0; }
    QString error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

// Creates every missing folder of the path with mode 0700: the registry holds
// the user's settings and is nobody else's business.
bool makeFolder(const QString &folder, QString *error)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST) {
            struct stat info {
            };
            if (::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode))
                continue;
            errno = ENOTDIR;
        }
        *error =
            tr("The folder %1 cannot be created: %2")
                .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

// Unwritable: the file can be read but not written (a full disk); it is
// then opened for reading only.
enum class OpenOutcome { Ok, Damaged, Failed, Unwritable };

// Runs a statement without parameters; the first column of every row goes to
// *rows when given.
int run(sqlite3 *db, const char *sql, QStringList *rows = nullptr)
{
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (rows) {
            const unsigned char *text = sqlite3_column_text(statement, 0);
            rows->append(text ? QString::fromUtf8(reinterpret_cast<const char *>(text))
                              : QString());
        }
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

} // namespace

struct SqliteRegistryStore::StoredValue {
    QString name;
    int type = 0;
    QByteArray data;
};

struct SqliteRegistryStatements {
    sqlite3_stmt *begin = nullptr;
    sqlite3_stmt *commit = nullptr;
    sqlite3_stmt *rollback = nullptr;
    sqlite3_stmt *insertKey = nullptr;
    sqlite3_stmt *keyExists = nullptr;
    sqlite3_stmt *selectValue = nullptr;
    sqlite3_stmt *upsertValue = nullptr;
    sqlite3_stmt *deleteValue = nullptr;
    sqlite3_stmt *valueNames = nullptr;

    ~SqliteRegistryStatements()
    {
        for (sqlite3_stmt *statement : {begin, commit, rollback, insertKey, keyExists, selectValue,
                                        upsertValue, deleteValue, valueNames})
            sqlite3_finalize(statement);
    }

    // Prepared once per connection; the schema has been checked before.
    int prepare(sqlite3 *db)
    {
        const std::pair<sqlite3_stmt **, const char *> all[] = {
            {&begin, "BEGIN IMMEDIATE"},
            {&commit, "COMMIT"},
            {&rollback, "ROLLBACK"},
            {&insertKey,
             "INSERT OR IGNORE INTO registry_key(root, match_path, path) VALUES(?, ?, ?)"},
            {&keyExists, "SELECT 1 FROM registry_key WHERE root = ? AND match_path = ?"},
            {&selectValue, "SELECT name, type, data FROM registry_value"
                           " WHERE root = ? AND match_path = ? AND match_name = ?"},
            {&upsertValue,
             "INSERT INTO registry_value(root, match_path, match_name, name, type, data)"
             " VALUES(?, ?, ?, ?, ?, ?)"
             " ON CONFLICT(root, match_path, match_name)"
             " DO UPDATE SET type = excluded.type, data = excluded.data"},
            {&deleteValue, "DELETE FROM registry_value"
                           " WHERE root = ? AND match_path = ? AND match_name = ?"},
            {&valueNames, "SELECT name FROM registry_value"
                          " WHERE root = ? AND match_path = ? ORDER BY id"},
        };
        for (const auto &[statement, sql] : all) {
            const int rc =
                sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
            if (rc != SQLITE_OK)
                return rc;
        }
        return SQLITE_OK;
    }
};

namespace
{

// The match columns hold the case-folded spelling; the others keep the
// spelling of the first write.
const char *const kCreateTables[] = {
    "CREATE TABLE registry_key(root INTEGER NOT NULL, match_path TEXT NOT NULL,"
    " path TEXT NOT NULL, PRIMARY KEY(root, match_path))",
    "CREATE TABLE registry_value(id INTEGER PRIMARY KEY, root INTEGER NOT NULL,"
    " match_path TEXT NOT NULL, match_name TEXT NOT NULL, name TEXT NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(root, match_path, match_name))",
};
const char *const kSchemaQuery = "SELECT type || ' ' || name || ' ' || tbl_name || ' ' ||"
                                 " ifnull(sql, '') FROM sqlite_schema ORDER BY name";

// What sqlite_schema lists for our tables, made once in memory; a file with
// anything else in it (other tables, triggers, views) is not ours.
const QStringList &ourSchema()
{
    static const QStringList schema = [] {
        QStringList rows;
        sqlite3 *db = nullptr;
        if (sqlite3_open(":memory:", &db) == SQLITE_OK) {
            for (const char *sql : kCreateTables)
                run(db, sql);
            run(db, kSchemaQuery, &rows);
        }
        sqlite3_close(db);
        return rows;
    }();
    return schema;
}

// A statement owned for the length of one scope.
struct OwnedStatement {
    sqlite3_stmt *statement = nullptr;
    ~OwnedStatement() { sqlite3_finalize(statement); }
};

// Gives the row a match column recomputed from its spelling; when that
// collides with another row, which then names the same thing, the row goes.
int refoldRow(sqlite3 *db, const char *update, const char *remove, qint64 rowid,
              const QString &matchPath, const std::optional<QString> &matchName)
{
    OwnedStatement statement;
    int rc = sqlite3_prepare_v2(db, update, -1, &statement.statement, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    {
        Query query(statement.statement);
        query.bind(matchPath);
        if (matchName)
            query.bind(*matchName);
        query.bind64(rowid);
        rc = query.step();
    }
    if (rc != SQLITE_DONE)
        return rc;
    if (sqlite3_changes(db) > 0)
        return SQLITE_OK;
    OwnedStatement deletion;
    rc = sqlite3_prepare_v2(db, remove, -1, &deletion.statement, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    Query query(deletion.statement);
    query.bind64(rowid);
    rc = query.step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Rows whose match columns disagree with their spelling would be listed but
// never found. That happens to a file edited by hand, and would happen if a
// newer Unicode table folded some letter differently; the columns are
// recomputed. Runs inside the opening transaction; our files are small.
int refoldMatchColumns(sqlite3 *db)
{
    struct Fix {
        qint64 rowid;
        QString matchPath;
        std::optional<QString> matchName;
    };
    const auto collect = [db](const char *sql, bool values, std::vector<Fix> *fixes) {
        OwnedStatement statement;
        int rc = sqlite3_prepare_v2(db, sql, -1, &statement.statement, nullptr);
        if (rc != SQLITE_OK)
            return rc;
        Query query(statement.statement);
        while ((rc = query.step()) == SQLITE_ROW) {
            const QString path = RegistryKey::matchKey(RegistryKey::normalizedPath(query.text(2)));
            const bool pathWrong = path != query.text(1);
            if (values) {
                const QString name = RegistryKey::matchKey(query.text(4));
                if (pathWrong || name != query.text(3))
                    fixes->push_back({query.integer64(0), path, name});
            } else if (pathWrong) {
                fixes->push_back({query.integer64(0), path, std::nullopt});
            }
        }
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    };

    std::vector<Fix> keys;
    std::vector<Fix> values;
    int rc = collect("SELECT rowid, match_path, path FROM registry_key", false, &keys);
    if (rc == SQLITE_OK)
        rc = collect("SELECT id, match_path, match_path, match_name, name FROM registry_value",
                     true, &values);
    for (const Fix &fix : keys) {
        if (rc == SQLITE_OK)
            rc = refoldRow(db, "UPDATE OR IGNORE registry_key SET match_path = ? WHERE rowid = ?",
                           "DELETE FROM registry_key WHERE rowid = ?", fix.rowid, fix.matchPath,
                           std::nullopt);
    }
    for (const Fix &fix : values) {
        if (rc == SQLITE_OK)
            rc = refoldRow(db,
                           "UPDATE OR IGNORE registry_value SET match_path = ?, match_name = ?"
                           " WHERE id = ?",
                           "DELETE FROM registry_value WHERE id = ?", fix.rowid, fix.matchPath,
                           fix.matchName);
    }
    return rc;
}

// Brings a just-opened connection into use: WAL, integrity, our schema.
OpenOutcome prepareDatabase(sqlite3 *db, bool readOnly, QString *reason)
{
    auto outcome = [&](int rc) {
        *reason = errorText(db);
        const int primary = rc & 0xFF;
        if (!readOnly && (primary == SQLITE_FULL || primary == SQLITE_IOERR))
            return OpenOutcome::Unwritable;
        return isDamage(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
    };

    // Look before changing anything: the file may belong to someone else.
    // The first statement reads the file, so a file that is no database at
    // all shows up here.
    QStringList applicationId, version, schema;
    int rc = run(db, "PRAGMA application_id", &applicationId);
    if (rc == SQLITE_OK)
        rc = run(db, "PRAGMA user_version", &version);
    if (rc == SQLITE_OK)
        rc = run(db, kSchemaQuery, &schema);
    if (rc != SQLITE_OK)
        return outcome(rc);

    // The full check rather than quick_check: it also compares the indexes
    // with their tables, and our database is small.
    QStringList check;
    rc = run(db, "PRAGMA integrity_check", &check);
    if (rc != SQLITE_OK)
        return outcome(rc);
    if (check != QStringList{QStringLiteral("ok")}) {
        *reason = check.value(0);
        return OpenOutcome::Damaged;
    }

    const bool empty = schema.isEmpty();
    const bool ours = applicationId.value(0).toInt() == kApplicationId;
    if (ours && version.value(0).toInt() > kSchemaVersion) {
        *reason = tr("the database was made by a newer version of this program");
        return OpenOutcome::Failed;
    }
    if (!empty && (!ours || schema != ourSchema())) {
        *reason = tr("the file is not a registry database of this program");
        return OpenOutcome::Damaged;
    }
    if (readOnly)
        return empty ? OpenOutcome::Failed : OpenOutcome::Ok;
    if (sqlite3_db_readonly(db, "main") == 1) {
        *reason = tr("the file is read-only");
        return OpenOutcome::Failed;
    }

    rc = run(db, "PRAGMA journal_mode=WAL");
    // Every commit is checkpointed at once, which syncs the log and then the
    // database: a sync of the log at the commit itself would only add one.
    if (rc == SQLITE_OK)
        rc = run(db, "PRAGMA synchronous=NORMAL");
    if (rc == SQLITE_OK)
        rc = run(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return outcome(rc);
    if (empty) {
        for (const char *sql : kCreateTables) {
            if (rc == SQLITE_OK)
                rc = run(db, sql);
        }
        if (rc == SQLITE_OK)
            rc = run(db, "PRAGMA application_id=1364742727");
        if (rc == SQLITE_OK)
            rc = run(db, "PRAGMA user_version=1");
    } else {
        rc = refoldMatchColumns(db);
    }
    if (rc == SQLITE_OK)
        rc = run(db, "COMMIT");
    if (rc != SQLITE_OK) {
        run(db, "ROLLBACK");
        return outcome(rc);
    }
    return OpenOutcome::Ok;
}

static_assert(kApplicationId == 1364742727, "the PRAGMA above spells the application id out");
static_assert(kSchemaVersion == 1, "the PRAGMA above spells the schema version out");

OpenOutcome openDatabase(const QString &path, bool readOnly, sqlite3 **out,
                         std::unique_ptr<SqliteRegistryStatements> *statements, QString *reason)
{
    // SQLite would create the file open to everyone (0644); the settings
    // are the user's own. Its -wal and -shm files take the file's mode.
    const QByteArray native = QFile::encodeName(path);
    if (!readOnly) {
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    sqlite3 *db = nullptr;
    // Read-only means the disk cannot take a byte: not even the -shm file
    // that WAL readers share. The file is read as it is ("immutable"), which
    // holds everything committed, since every commit is folded into it.
    const QByteArray name =
        readOnly ? "file:" + QUrl::toPercentEncoding(QString::fromLocal8Bit(native), "/") +
                       "?immutable=1"
                 : native;
    const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX
                               : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    OpenOutcome outcome = OpenOutcome::Failed;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        outcome = prepareDatabase(db, readOnly, reason);
    } else {
        *reason = errorText(db);
        outcome = isDamage(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
    }
    if (outcome == OpenOutcome::Ok) {
        auto prepared = std::make_unique<SqliteRegistryStatements>();
        const int prepareRc = prepared->prepare(db);
        if (prepareRc == SQLITE_OK) {
            *statements = std::move(prepared);
            *out = db;
            return OpenOutcome::Ok;
        }
        *reason = errorText(db);
        outcome = isDamage(prepareRc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
    }
    // Leave a refused file and its log exactly as they are: closing would
    // otherwise fold the log into the file and delete it.
    if (db)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int *>(nullptr));
    sqlite3_close_v2(db);
    return outcome;
}

// Renames the database and its -wal and -shm files to <file>.corrupt-<time>,
// keeping them for whoever wants to look at them.
bool moveAside(const QString &path, QString *aside, QString *error)
{
    const QString base = path + QStringLiteral(".corrupt-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = base;
    for (int n = 2;
         QFileInfo::exists(target) || QFileInfo::exists(target + QStringLiteral("-wal")) ||
         QFileInfo::exists(target + QStringLiteral("-shm"));
         ++n)
        target = base + QLatin1Char('-') + QString::number(n);

    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QByteArray from = QFile::encodeName(path + suffix);
        const QByteArray to = QFile::encodeName(target + suffix);
        if (::rename(from.constData(), to.constData()) == 0 || errno == ENOENT)
            continue;
        // A log left behind would be replayed into the fresh database.
        if (!suffix.isEmpty() && ::unlink(from.constData()) == 0)
            continue;
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    *aside = target;
    return true;
}

// Why a database that can be read cannot be written: a full disk, said as
// such, or what SQLite reported.
QString unwritableReason(const QString &path, const QString &reported)
{
    // Less than a page or two is full for our purposes.
    constexpr qint64 kNearlyFull = 64 * 1024;
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    if (storage.isValid() && storage.bytesAvailable() < kNearlyFull)
        return tr("the disk is full");
    return reported;
}

} // namespace

QString SqliteRegistryStore::defaultFilePath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return QString();
    return config + QStringLiteral("/Vantorgmmouse/registry.sqlite3");
}

std::unique_ptr<SqliteRegistryStore> SqliteRegistryStore::open(const QString &filePath,
                                                               QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (filePath.isEmpty()) {
        *error = tr("The registry database cannot be opened: there is no configuration folder.");
        return nullptr;
    }
    const QString shown = QDir::toNativeSeparators(filePath);
    if (!makeFolder(QFileInfo(filePath).absolutePath(), error))
        return nullptr;

    OpenLock lock(filePath);
    if (!lock.isLocked()) {
        *error = tr("The registry database %1 cannot be opened: %2").arg(shown, lock.error());
        return nullptr;
    }

    sqlite3 *db = nullptr;
    std::unique_ptr<SqliteRegistryStatements> statements;
    QString reason;
    OpenOutcome outcome = openDatabase(filePath, false, &db, &statements, &reason);
    QString warning;
    if (outcome == OpenOutcome::Damaged) {
        QString aside;
        QString moveError;
        if (!moveAside(filePath, &aside, &moveError)) {
            *error = tr("The registry database %1 is damaged (%2) and cannot be moved aside: %3")
                         .arg(shown, reason, moveError);
            return nullptr;
        }
        warning = tr("The registry database %1 was damaged (%2). It was moved aside as %3 and a "
                     "new, empty database was started.")
                      .arg(shown, reason, QDir::toNativeSeparators(aside));
        outcome = openDatabase(filePath, false, &db, &statements, &reason);
    }
    QString readOnlyReason;
    if (outcome == OpenOutcome::Unwritable) {
        // Reading must still work, so that the user sees the settings.
        readOnlyReason = unwritableReason(filePath, reason);
        QString readReason;
        outcome = openDatabase(filePath, true, &db, &statements, &readReason);
        if (outcome == OpenOutcome::Ok)
            warning = tr("The registry database %1 can be read but not written (%2): nothing can "
                         "be saved until then.")
                          .arg(shown, readOnlyReason);
    }
    if (outcome != OpenOutcome::Ok) {
        *error = tr("The registry database %1 cannot be opened: %2").arg(shown, reason);
        return nullptr;
    }
    std::unique_ptr<SqliteRegistryStore> store(
        new SqliteRegistryStore(filePath, db, std::move(statements)));
    store->m_warning = warning;
    store->m_readOnlyReason = readOnlyReason;
    return store;
}

SqliteRegistryStore::SqliteRegistryStore(QString filePath, sqlite3 *db,
                                         std::unique_ptr<SqliteRegistryStatements> statements)
    : m_filePath(std::move(filePath)), m_db(db), m_statements(std::move(statements))
{
}

SqliteRegistryStore::~SqliteRegistryStore()
{
    if (m_transactionDepth > 0)
        Query(m_statements->rollback).step();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_statements.reset();
    sqlite3_close_v2(m_db);
}

bool SqliteRegistryStore::createKey(RegistryRoot root, const QString &keyPath)
{
    if (!m_readOnlyReason.isEmpty())
        return false;
    QMutexLocker lock(&m_mutex);
    const QString path = RegistryKey::normalizedPath(keyPath);
    if (m_transactionDepth > 0) {
        try {
            insertKeys(root, path);
        } catch (const RegistryError &) {
            return false;
        }
        return true;
    }
    try {
        Query begin(m_statements->begin);
        if (begin.step() != SQLITE_DONE)
            return false;
    } catch (const RegistryError &) {
        return false;
    }
    try {
        insertKeys(root, path);
        Query commit(m_statements->commit);
        if (commit.step() != SQLITE_DONE)
            fail();
    } catch (const RegistryError &) {
        Query(m_statements->rollback).step();
        return false;
    }
    checkpoint();
    return true;
}

bool SqliteRegistryStore::keyExists(RegistryRoot root, const QString &keyPath) const
{
    const QString path = RegistryKey::normalizedPath(keyPath);
    if (path.isEmpty())
        return true;
    QMutexLocker lock(&m_mutex);
    Query query(m_statements->keyExists);
    query.bind(rootNumber(root)).bind(RegistryKey::matchKey(path));
    const int rc = query.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail();
    return rc == SQLITE_ROW;
}

std::optional<RegistryValueType>
SqliteRegistryStore::valueType(RegistryRoot root, const QString &keyPath, const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    const std::optional<StoredValue> value = findValue(root, keyPath, name);
    if (!value)
        return std::nullopt;
    if (value->type == kRegBinary)
        return RegistryValueType::Binary;
    if (value->type == kRegDword)
        return RegistryValueType::DWord;
    throw RegistryError(tr("The registry value \"%1\" has a type this program does not know (%2).")
                            .arg(value->name)
                            .arg(value->type)
                            .toStdString());
}

std::optional<QByteArray> SqliteRegistryStore::readBinary(RegistryRoot root, const QString &keyPath,
                                                          const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    std::optional<StoredValue> value = findValue(root, keyPath, name);
    if (!value)
        return std::nullopt;
    if (value->type != kRegBinary)
        RegistryKey::throwWrongType(value->name, RegistryValueType::Binary);
    return std::move(value->data);
}

std::optional<quint32> SqliteRegistryStore::readDword(RegistryRoot root, const QString &keyPath,
                                                      const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    const std::optional<StoredValue> value = findValue(root, keyPath, name);
    if (!value)
        return std::nullopt;
    if (value->type != kRegDword)
        RegistryKey::throwWrongType(value->name, RegistryValueType::DWord);
    if (value->data.size() != 4) {
        throw RegistryError(tr("The registry value \"%1\" holds %2 bytes instead of 4.")
                                .arg(value->name)
                                .arg(value->data.size())
                                .toStdString());
    }
    return RegistryKey::dwordFromBytes(value->data);
}

void SqliteRegistryStore::writeBinary(RegistryRoot root, const QString &keyPath,
                                      const QString &name, const QByteArray &data)
{
    write(root, keyPath, name, kRegBinary, data);
}

void SqliteRegistryStore::writeDword(RegistryRoot root, const QString &keyPath, const QString &name,
                                     quint32 value)
{
    write(root, keyPath, name, kRegDword, RegistryKey::dwordBytes(value));
}

bool SqliteRegistryStore::deleteValue(RegistryRoot root, const QString &keyPath,
                                      const QString &name)
{
    failIfReadOnly();
    QMutexLocker lock(&m_mutex);
    Query query(m_statements->deleteValue);
    query.bind(rootNumber(root))
        .bind(RegistryKey::matchKey(RegistryKey::normalizedPath(keyPath)))
        .bind(RegistryKey::matchKey(name));
    if (query.step() != SQLITE_DONE)
        fail();
    return sqlite3_changes(m_db) > 0;
}

QStringList SqliteRegistryStore::valueNames(RegistryRoot root, const QString &keyPath) const
{
    QMutexLocker lock(&m_mutex);
    Query query(m_statements->valueNames);
    query.bind(rootNumber(root)).bind(RegistryKey::matchKey(RegistryKey::normalizedPath(keyPath)));
    QStringList names;
    int rc = SQLITE_ROW;
    while ((rc = query.step()) == SQLITE_ROW)
        names.append(query.text(0));
    if (rc != SQLITE_DONE)
        fail();
    return names;
}

std::optional<SqliteRegistryStore::StoredValue>
SqliteRegistryStore::findValue(RegistryRoot root, const QString &keyPath, const QString &name) const
{
    Query query(m_statements->selectValue);
    query.bind(rootNumber(root))
        .bind(RegistryKey::matchKey(RegistryKey::normalizedPath(keyPath)))
        .bind(RegistryKey::matchKey(name));
    const int rc = query.step();
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        fail();
    return StoredValue{query.text(0), query.integer(1), query.blob(2)};
}

void SqliteRegistryStore::write(RegistryRoot root, const QString &keyPath, const QString &name,
                                int type, const QByteArray &data)
{
    failIfReadOnly();
    QMutexLocker lock(&m_mutex);
    const QString path = RegistryKey::normalizedPath(keyPath);
    const bool own = m_transactionDepth == 0;
    if (own) {
        // IMMEDIATE takes the write lock up front (waiting for the busy
        // timeout), so the transaction never fails half-way on a lock.
        Query begin(m_statements->begin);
        if (begin.step() != SQLITE_DONE)
            fail();
    }
    try {
        insertKeys(root, path);
        {
            Query upsert(m_statements->upsertValue);
            upsert.bind(rootNumber(root))
                .bind(RegistryKey::matchKey(path))
                .bind(RegistryKey::matchKey(name))
                .bind(name)
                .bind(type)
                .bindBlob(data);
            if (upsert.step() != SQLITE_DONE)
                fail();
        }
        if (own) {
            Query commit(m_statements->commit);
            if (commit.step() != SQLITE_DONE)
                fail();
        }
    } catch (const RegistryError &) {
        // Inside an outer transaction its owner rolls back.
        if (own)
            Query(m_statements->rollback).step();
        throw;
    }
    if (own)
        checkpoint();
}

void SqliteRegistryStore::beginTransaction()
{
    failIfReadOnly();
    QMutexLocker lock(&m_mutex);
    if (m_transactionDepth == 0) {
        Query begin(m_statements->begin);
        if (begin.step() != SQLITE_DONE)
            fail();
    }
    ++m_transactionDepth;
}

void SqliteRegistryStore::commitTransaction()
{
    QMutexLocker lock(&m_mutex);
    if (m_transactionDepth == 0 || --m_transactionDepth > 0)
        return;
    Query commit(m_statements->commit);
    if (commit.step() != SQLITE_DONE) {
        const RegistryError error(tr("The registry database %1 failed: %2")
                                      .arg(QDir::toNativeSeparators(m_filePath), errorText(m_db))
                                      .toStdString());
        if (sqlite3_get_autocommit(m_db) == 0)
            Query(m_statements->rollback).step();
        throw error;
    }
    checkpoint();
}

void SqliteRegistryStore::checkpoint()
{
    // A committed save must not live in the -wal file alone: that file
    // outlives the save, and losing or damaging it after a crash (while
    // another program kept the database open) would drop the save. A failed
    // checkpoint (a reader that does not let go) leaves the commit valid in
    // the log; the next one folds it in.
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
}

void SqliteRegistryStore::rollbackTransaction()
{
    QMutexLocker lock(&m_mutex);
    if (m_transactionDepth == 0)
        return;
    m_transactionDepth = 0;
    // SQLite may have rolled back by itself after a failed write (disk full).
    if (sqlite3_get_autocommit(m_db) == 0)
        Query(m_statements->rollback).step();
}

bool SqliteRegistryStore::lockNested()
{
    // Nothing can change what a read-only store holds; the lock file may
    // not even be creatable.
    if (m_lockDepth > 0 || !m_readOnlyReason.isEmpty()) {
        ++m_lockDepth;
        return true;
    }
    if (m_lockFd < 0) {
        const QByteArray path = QFile::encodeName(m_filePath + QStringLiteral(".edit-lock"));
        m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_lockFd < 0)
            lockFailed();
    }
    return false;
}

void SqliteRegistryStore::lockFailed() const
{
    throw RegistryError(tr("The registry database %1 cannot be locked: %2")
                            .arg(QDir::toNativeSeparators(m_filePath),
                                 QString::fromLocal8Bit(std::strerror(errno)))
                            .toStdString());
}

bool SqliteRegistryStore::flockOnce()
{
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        m_lockDepth = 1;
        return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR)
        lockFailed();
    return false;
}

bool SqliteRegistryStore::tryLockExclusive()
{
    QMutexLocker lock(&m_lockMutex);
    return lockNested() || flockOnce();
}

void SqliteRegistryStore::lockExclusive()
{
    QMutexLocker lock(&m_lockMutex);
    if (lockNested())
        return;
    // Holders keep it for one load-change-save; one that keeps it this long
    // is stuck, and waiting forever would hang every program of the suite.
    constexpr int kWaitStepMs = 5;
    constexpr int kWaitLimitMs = 30000;
    for (int waited = 0;; waited += kWaitStepMs) {
        if (flockOnce())
            return;
        if (waited >= kWaitLimitMs)
            throw RegistryError(
                tr("The registry database %1 is held by another program that does not let go.")
                    .arg(QDir::toNativeSeparators(m_filePath))
                    .toStdString());
        QThread::msleep(kWaitStepMs);
    }
}

void SqliteRegistryStore::unlockExclusive()
{
    QMutexLocker lock(&m_lockMutex);
    if (m_lockDepth == 0 || --m_lockDepth > 0)
        return;
    ::flock(m_lockFd, LOCK_UN);
}

void SqliteRegistryStore::insertKeys(RegistryRoot root, const QString &normalizedPath)
{
    for (const QString &path : RegistryKey::pathAndAncestors(normalizedPath)) {
        Query insert(m_statements->insertKey);
        insert.bind(rootNumber(root)).bind(RegistryKey::matchKey(path)).bind(path);
        if (insert.step() != SQLITE_DONE)
            fail();
    }
}

void SqliteRegistryStore::failIfReadOnly() const
{
    if (!m_readOnlyReason.isEmpty())
        throw RegistryError(tr("The registry database %1 cannot be written: %2")
                                .arg(QDir::toNativeSeparators(m_filePath), m_readOnlyReason)
                                .toStdString());
}

void SqliteRegistryStore::fail() const
{
    throw RegistryError(tr("The registry database %1 failed: %2")
                            .arg(QDir::toNativeSeparators(m_filePath), errorText(m_db))
                            .toStdString());
}
