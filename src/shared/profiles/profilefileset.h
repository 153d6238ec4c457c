// The five profile files as one set. Every save writes a new generation:
// each file is first written whole beside its place ("<file>.new"), then a
// manifest names the generation (the settings store's revision it mirrors)
// and the size and SHA-256 of every file, then each new file is moved into
// place. A save cut short before its manifest is forgotten; one cut short
// after it is finished on the next look, since every new file is whole and
// checked. So the files in place always belong to one save, and a file that
// does not match the manifest is known to be damaged.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ProfileFileSet
{

// Moves the file from over the file to, replacing it; false with the reason
// in *error. The one step between two files of a set, injectable so that a
// save can be cut short exactly there.
using ReplaceFile = std::function<bool(const QString &from, const QString &to, QString *error)>;

// The system's rename.
bool renameOver(const QString &from, const QString &to, QString *error);

inline constexpr char ManifestName[] = "PM3Profiles.manifest";
// A manifest is a few lines; anything larger is not one.
inline constexpr qint64 MaxManifestSize = 64 * 1024;

struct File {
    QString path;
    QByteArray bytes;
};

// Writes the files as one generation. Throws ProfileStorageError (the file
// and the system's reason) when a file or the manifest cannot be written;
// the files in place then stay the previous generation unless the manifest
// was written. replace defaults to renameOver.
void save(const QString &manifestPath, const std::vector<File> &files, quint32 revision,
          const ReplaceFile &replace = {});

enum class FileState {
    Good,       // matches the manifest (or, without one, exists)
    Missing,    // listed, no file in place
    Damaged,    // listed, but the file in place differs
    NotInSet,   // the manifest does not list it
    Unreadable, // exists but cannot be read
};

struct Loaded {
    // Whether a readable manifest exists; without one nothing is checked
    // (files written before there were manifests).
    bool hasManifest = false;
    quint32 revision = 0;
    // One per path asked for, in that order; bytes only for Good files.
    std::vector<FileState> states;
    std::vector<QByteArray> bytes;
    // Every file checked and whole: the set a save wrote.
    bool complete() const;
};

// Finishes a save cut short after its manifest, removes what saves cut
// short left behind (new files no manifest names, the system's temporary
// files), then reads and checks each path. Files larger than maxSize are
// not read (Damaged, or Unreadable without a manifest). Throws nothing.
Loaded load(const QString &manifestPath, const QStringList &paths, qint64 maxSize,
            const ReplaceFile &replace = {});

} // namespace ProfileFileSet
