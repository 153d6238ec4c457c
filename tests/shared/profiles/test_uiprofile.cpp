// The stream store: Write/Read/Size semantics, registry and file moves,
// vetoes and the failure results.
#include "profiletestenv.h"
#include "shared/profiles/profileerror.h"
#include "shared/profiles/uiprofile.h"

#include <QDir>
#include <QFileInfo>

using namespace ProfileTest;

namespace
{

QByteArray filled(qsizetype size, char byte)
{
    return QByteArray(size, byte);
}

class UiProfileTest : public ProfileFixture
{
protected:
    UiProfileTest() : store(registry)
    {
        store.setRootKey(RegistryRoot::CurrentUser);
        store.setKeyPath(KeyPath);
        store.setFileName(QStringLiteral("Record.pfd"));
    }

    // Counts every after-event and optionally vetoes through the before-events.
    void watchEvents()
    {
        store.setOnAfterLoadFromRegistry([this](const QByteArray &) { ++afterEvents; });
        store.setOnAfterSaveToRegistry([this](const QByteArray &) { ++afterEvents; });
        store.setOnAfterLoadFromFile([this](const QByteArray &) { ++afterEvents; });
        store.setOnAfterSaveToFile([this](const QByteArray &) { ++afterEvents; });
    }

    TuiProfile store;
    int afterEvents = 0;
};

TEST_F(UiProfileTest, WriteNeverShrinksAndReadLeavesTheRestOfTheBuffer)
{
    const QByteArray big = filled(200, 'A');
    EXPECT_EQ(store.Write(big.constData(), 200), 200);
    const QByteArray small = filled(100, 'b');
    EXPECT_EQ(store.Write(small.constData(), 100), 100);

    EXPECT_EQ(store.Size(), 200);
    EXPECT_EQ(store.stream(), filled(100, 'b') + filled(100, 'A'));

    QByteArray buffer = filled(300, 'z');
    EXPECT_EQ(store.Read(buffer.data(), 300), 200);
    EXPECT_EQ(buffer, filled(100, 'b') + filled(100, 'A') + filled(100, 'z'));

    // Reading less than the stream holds takes only the front.
    QByteArray front = filled(10, 'z');
    EXPECT_EQ(store.Read(front.data(), 10), 10);
    EXPECT_EQ(front, filled(10, 'b'));
}

TEST_F(UiProfileTest, SizeResizesOnlyWhenItDiffersFromTheLastSize)
{
    const QByteArray bytes = filled(8, 'x');
    store.Write(bytes.constData(), 8);
    store.setSize(12);
    EXPECT_EQ(store.Size(), 12);
    EXPECT_EQ(store.stream(), filled(8, 'x') + QByteArray(4, '\0')); // grown bytes are zero
    store.setSize(3);
    EXPECT_EQ(store.stream(), filled(3, 'x'));
    store.setSize(-1);
    EXPECT_EQ(store.Size(), 3);
}

// A registry value replaces the stream whatever its size; Read then gives the
// value's length and leaves the rest of the buffer.
TEST_F(UiProfileTest, RegistryLoadTakesTheValueSize)
{
    struct Case {
        qsizetype streamSize;
        qsizetype valueSize;
    };
    for (const Case c : {Case{30964, 30000}, Case{30964, 30964}, Case{892, 1000}, Case{0, 16}}) {
        SCOPED_TRACE(testing::Message() << c.streamSize << " <- " << c.valueSize);
        const QByteArray initial = filled(c.streamSize, 's');
        TuiProfile target(registry);
        target.setRootKey(RegistryRoot::CurrentUser);
        target.setKeyPath(KeyPath);
        target.setFileName(QStringLiteral("Value.pfd"));
        target.Write(initial.constData(), static_cast<int>(initial.size()));
        const QByteArray stored = filled(c.valueSize, 'v');
        setValue(QStringLiteral("Value.pfd"), stored);

        ASSERT_TRUE(target.LoadStreamFromRegistry());
        EXPECT_EQ(target.stream(), stored);

        QByteArray buffer = filled(c.streamSize, 'o');
        const int n = target.Read(buffer.data(), static_cast<int>(buffer.size()));
        EXPECT_EQ(n, std::min(c.streamSize, c.valueSize));
        EXPECT_EQ(buffer.left(n), stored.left(n));
        EXPECT_EQ(buffer.mid(n), filled(c.streamSize - n, 'o'));
    }
}

TEST_F(UiProfileTest, MissingValueGivesFalseAndLeavesTheStream)
{
    watchEvents();
    const QByteArray initial = filled(64, 'i');
    store.Write(initial.constData(), 64);
    EXPECT_FALSE(store.LoadStreamFromRegistry());
    EXPECT_EQ(store.stream(), initial);
    EXPECT_EQ(afterEvents, 0);
}

TEST_F(UiProfileTest, RegistryOperationsNeedRootKeyPathAndName)
{
    struct Case {
        const char *what;
        std::function<void(TuiProfile &)> spoil;
    };
    const Case cases[] = {
        {"no root",
         [](TuiProfile &s) {
             s.setRootKey(std::nullopt);
         }},
        {"no key path",
         [](TuiProfile &s) {
             s.setKeyPath(QString());
         }},
        {"no name",
         [](TuiProfile &s) {
             s.setFileName(QString());
         }},
    };
    setValue(QStringLiteral("Record.pfd"), filled(4, 'r'));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TuiProfile target(registry);
        target.setRootKey(RegistryRoot::CurrentUser);
        target.setKeyPath(KeyPath);
        target.setFileName(QStringLiteral("Record.pfd"));
        c.spoil(target);
        const QByteArray initial = filled(8, 'i');
        target.Write(initial.constData(), 8);
        EXPECT_FALSE(target.LoadStreamFromRegistry());
        EXPECT_FALSE(target.SaveStreamToRegistry());
        EXPECT_EQ(target.stream(), initial);
        EXPECT_EQ(*value(QStringLiteral("Record.pfd")), filled(4, 'r'));
    }
    // The local machine root is accepted like the current user.
    store.setRootKey(RegistryRoot::LocalMachine);
    const QByteArray bytes = filled(5, 'm');
    store.Write(bytes.constData(), 5);
    EXPECT_TRUE(store.SaveStreamToRegistry());
    EXPECT_EQ(
        registry.readBinary(RegistryRoot::LocalMachine, KeyPath, QStringLiteral("Record.pfd")),
        bytes);
}

TEST_F(UiProfileTest, ValueOfAnotherTypeIsRaised)
{
    registry.writeDword(RegistryRoot::CurrentUser, KeyPath, QStringLiteral("Record.pfd"), 7);
    EXPECT_THROW(store.LoadStreamFromRegistry(), RegistryError);
}

TEST_F(UiProfileTest, RegistryThatCannotBeWritten)
{
    setValue(QStringLiteral("Record.pfd"), filled(6, 'r'));
    registry.setWritable(false);
    // An existing value is still read from a store that refuses writes.
    EXPECT_TRUE(store.LoadStreamFromRegistry());
    EXPECT_EQ(store.stream(), filled(6, 'r'));
    EXPECT_FALSE(store.SaveStreamToRegistry());

    // A key that neither exists nor can be created holds no value: the load
    // fails rather than reporting an untouched stream as loaded.
    watchEvents();
    store.setKeyPath(QStringLiteral("software\\Elsewhere"));
    EXPECT_FALSE(store.LoadStreamFromRegistry());
    EXPECT_EQ(afterEvents, 0);
}

TEST_F(UiProfileTest, FilePathTakesOnlyExistingFolders)
{
    const QString existing = home.path() + QStringLiteral("/profiles");
    ASSERT_TRUE(QDir().mkpath(existing));

    store.setFilePath(existing);
    EXPECT_EQ(store.FilePath(), existing + QDir::separator());
    store.setFilePath(home.path() + QStringLiteral("/missing"));
    EXPECT_EQ(store.FilePath(), existing + QDir::separator());
    store.setFilePath(home.path() + QDir::separator());
    EXPECT_EQ(store.FilePath(), home.path() + QDir::separator());
    // A file is not a folder.
    writeFile(home.path() + QStringLiteral("/plain"), "x");
    store.setFilePath(home.path() + QStringLiteral("/plain"));
    EXPECT_EQ(store.FilePath(), home.path() + QDir::separator());
}

TEST_F(UiProfileTest, FileAndRegistryCopiesAreIdentical)
{
    store.setFilePath(home.path());
    QByteArray record(109816, '\0');
    for (qsizetype i = 0; i < record.size(); ++i)
        record[i] = static_cast<char>(i * 7 + 3);
    store.Write(record.constData(), static_cast<int>(record.size()));

    ASSERT_TRUE(store.SaveStreamToFile());
    ASSERT_TRUE(store.SaveStreamToRegistry());
    const QString file = home.path() + QStringLiteral("/Record.pfd");
    EXPECT_EQ(readFile(file), record);
    EXPECT_EQ(*value(QStringLiteral("Record.pfd")), record);

    const QByteArray other = filled(10, 'o');
    TuiProfile reader(registry);
    reader.Write(other.constData(), 10);
    reader.setFilePath(home.path());
    reader.setFileName(QStringLiteral("Record.pfd"));
    ASSERT_TRUE(reader.LoadStreamFromFile());
    EXPECT_EQ(reader.stream(), record);
    ASSERT_TRUE(reader.LoadStreamFromFile(file));
    EXPECT_EQ(reader.stream(), record);
}

TEST_F(UiProfileTest, VetoTouchesNothing)
{
    store.setFilePath(home.path());
    const QString file = home.path() + QStringLiteral("/Record.pfd");
    writeFile(file, "file");
    setValue(QStringLiteral("Record.pfd"), "registry");
    const QByteArray initial = filled(8, 'i');
    store.Write(initial.constData(), 8);
    watchEvents();

    const auto veto = [](QByteArray &, bool &bContinue) {
        EXPECT_TRUE(bContinue); // arrives as true
        bContinue = false;
    };
    store.setOnBeforeLoadFromRegistry(veto);
    store.setOnBeforeSaveToRegistry(veto);
    store.setOnBeforeLoadFromFile(veto);
    store.setOnBeforeSaveToFile(veto);

    EXPECT_FALSE(store.LoadStreamFromRegistry());
    EXPECT_FALSE(store.SaveStreamToRegistry());
    EXPECT_FALSE(store.LoadStreamFromFile());
    EXPECT_FALSE(store.LoadStreamFromFile(file));
    EXPECT_FALSE(store.SaveStreamToFile());
    EXPECT_FALSE(store.SaveStreamToFile(home.path() + QStringLiteral("/new/Other.pfd")));

    EXPECT_EQ(store.stream(), initial);
    EXPECT_EQ(readFile(file), QByteArray("file"));
    EXPECT_EQ(*value(QStringLiteral("Record.pfd")), QByteArray("registry"));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/new/Other.pfd")));
    EXPECT_EQ(afterEvents, 0);
}

TEST_F(UiProfileTest, FileVariantsAndTheirFolders)
{
    bool beforeCalled = false;
    store.setOnBeforeLoadFromFile([&](QByteArray &, bool &) { beforeCalled = true; });
    const QByteArray bytes = filled(20, 'f');
    store.Write(bytes.constData(), 20);

    // A missing file gives false before any event; the stream stays.
    EXPECT_FALSE(store.LoadStreamFromFile(home.path() + QStringLiteral("/none.pfd")));
    EXPECT_FALSE(beforeCalled);
    // Without a folder the own-path operations give false.
    EXPECT_FALSE(store.LoadStreamFromFile());
    EXPECT_FALSE(store.SaveStreamToFile());

    // The full-path save creates one missing folder level, not two.
    const QString oneLevel = home.path() + QStringLiteral("/a/x.pfd");
    EXPECT_TRUE(store.SaveStreamToFile(oneLevel));
    EXPECT_EQ(readFile(oneLevel), bytes);
    EXPECT_FALSE(store.SaveStreamToFile(home.path() + QStringLiteral("/b/c/x.pfd")));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/b")));
    EXPECT_TRUE(store.FilePath().isEmpty());
    EXPECT_EQ(store.FileName(), QStringLiteral("Record.pfd"));

    // PreSave takes folder and name as split and writes nothing.
    const QString pre = home.path() + QStringLiteral("/d/y.pfd");
    EXPECT_TRUE(store.PreSaveStreamToFile(pre));
    EXPECT_EQ(store.FilePath(), home.path() + QStringLiteral("/d/"));
    EXPECT_EQ(store.FileName(), QStringLiteral("y.pfd"));
    EXPECT_FALSE(QFileInfo::exists(pre));
    EXPECT_FALSE(store.PreSaveStreamToFile(home.path() + QStringLiteral("/e/f/z.pfd")));
    EXPECT_EQ(store.FileName(), QStringLiteral("y.pfd"));

    // Saving to its own path when that folder has gone is an error raised.
    ASSERT_TRUE(QDir(home.path() + QStringLiteral("/d")).removeRecursively());
    EXPECT_THROW(store.SaveStreamToFile(), ProfileStorageError);
}

TEST_F(UiProfileTest, RestoreToDefaultHandsTheStreamToTheHandler)
{
    const QByteArray bytes = filled(6, 'k');
    store.Write(bytes.constData(), 6);
    store.RestoreToDefault(); // no handler: nothing changes
    EXPECT_EQ(store.stream(), bytes);

    store.setOnRestoreToDefault([](QByteArray &stream) {
        EXPECT_EQ(stream.size(), 6);
        stream[1] = 'D';
    });
    store.RestoreToDefault();
    EXPECT_EQ(store.stream(), QByteArray("kDkkkk"));
}

} // namespace
