// Module files that cannot serve a program, for the module loaders' error
// paths: a path in a folder that does not exist and a file that is no shared
// object, both under a temporary folder; with a module of another version,
// every way a loader can be refused, and the checks of its reason.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace qxtest
{

// One way a module cannot serve: the files a loader is given, whether one of
// them loads (a library that is not ours for this version), and the names
// the loader's reason must hold.
struct UnusableModule {
    const char *what;
    QStringList candidates;
    bool loads;
    QStringList names;
};

// The texts a loader's reason is made of (its start when nothing loaded, its
// start when a file loaded but is not ours, and its end).
struct ModuleReasonTexts {
    QString cannotLoad;
    QString otherVersion;
    QString consequence;
};

class UnusableModules
{
public:
    explicit UnusableModules(const QString &fileName)
        : m_fileName(fileName), m_missing(m_dir.filePath(QStringLiteral("missing/") + fileName)),
          m_notALibrary(m_dir.filePath(fileName))
    {
        QFile text(m_notALibrary);
        if (text.open(QIODevice::WriteOnly))
            text.write("not a shared object\n");
    }

    // False when the folder or the file could not be made.
    bool isValid() const { return m_dir.isValid() && QFile::exists(m_notALibrary); }
    const QString &missing() const { return m_missing; }
    const QString &notALibrary() const { return m_notALibrary; }

    // Every way, with otherVersion a module of ours built for another version.
    std::vector<UnusableModule> cases(const QString &otherVersion) const
    {
        QString absent = m_fileName;
        absent.replace(QStringLiteral(".so"), QStringLiteral("-absent.so"));
        const QString libm = QStringLiteral("libm.so.6");
        return {
            {"no file anywhere", {m_missing, absent}, false, {m_missing, absent}},
            {"a file that is no library", {m_notALibrary}, false, {m_notALibrary}},
            // Loads, but has no entry point of ours.
            {"a library of something else", {libm}, true, {libm}},
            {"a module of another version", {m_missing, otherVersion}, true, {otherVersion}},
        };
    }

private:
    QTemporaryDir m_dir;
    QString m_fileName;
    QString m_missing;
    QString m_notALibrary;
};

// The reason a loader gave for one case: one line that says which of the two
// failures it was, names every place of the case, and ends with what follows.
inline void expectModuleReason(const QString &reason, const UnusableModule &c,
                               const ModuleReasonTexts &texts)
{
    EXPECT_TRUE(reason.startsWith(c.loads ? texts.otherVersion : texts.cannotLoad))
        << reason.toStdString();
    EXPECT_EQ(reason.contains(QStringLiteral("another version")), c.loads) << reason.toStdString();
    EXPECT_TRUE(reason.endsWith(texts.consequence)) << reason.toStdString();
    for (const QString &name : c.names)
        EXPECT_TRUE(reason.contains(name)) << name.toStdString() << " / " << reason.toStdString();
    EXPECT_FALSE(reason.contains(QLatin1Char('\n')));
}

} // namespace qxtest
