// The .pfd profile file: the exact byte image of one profile record, with
// nothing before or after it. Reading and checking such a file; no storage
// and no dialogs, so the profile manager and the import/export can both use it.
#pragma once

#include "shared/records/records.h"

#include <QString>

// Filter description and pattern ("pfd|*.pfd"), and the default extension.
inline constexpr char ProfileFileFilterName[] = "pfd";
inline constexpr char ProfileFileFilterPattern[] = "*.pfd";
inline constexpr char ProfileFileExtension[] = "pfd";

// Larger files are refused without being read: a profile is 109,816 bytes.
inline constexpr qint64 MaxProfileFileSize = 1024 * 1024;

// Why a file given from outside cannot be read as a profile file, found
// without opening anything that could block (a FIFO or a device): missing, a
// folder, not a regular file, or not readable (with the system's reason).
// Translated; empty when the file can be read.
QString profileFileProblem(const QString &path);

enum class ProfileFileRead {
    Ok,
    Missing,          // no regular file at the path
    TooLarge,         // larger than MaxProfileFileSize; not read
    Unreadable,       // exists but cannot be read; *error says why
    VersionIncorrect, // shorter than the version field, or not version 259
};

// The one reader of .pfd files: fills record (zero-filled first) as far as
// the file reaches and checks its version.
ProfileFileRead readProfileFile(const QString &path, TMouseProfileInfo &record,
                                QString *error = nullptr);
