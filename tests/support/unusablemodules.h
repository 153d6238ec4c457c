// Module files that cannot serve a program, for the module loaders' error
// paths: a path in a folder that does not exist and a file that is no shared
// object, both under a temporary folder.
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace qxtest
{

class UnusableModules
{
public:
    explicit UnusableModules(const QString &fileName)
        : m_missing(m_dir.filePath(QStringLiteral("missing/") + fileName)),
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

private:
    QTemporaryDir m_dir;
    QString m_missing;
    QString m_notALibrary;
};

} // namespace qxtest
