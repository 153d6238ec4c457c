// Importing a profile from a .pfd file and exporting the current profile to
// one. The file is the exact byte image of a profile store. The dialogs sit
// behind ProfileFileDialogs: the window shows real ones, qxctl passes paths.
#pragma once

#include "shared/records/records.h"

#include <QString>

class TDM;

class ProfileFileDialogs
{
public:
    virtual ~ProfileFileDialogs() = default;

    // File-open dialog for ProfileFileFilter in the folder (which ends with a
    // separator). An empty result means cancelled.
    virtual QString openFile(const QString &folder) = 0;
    // File-save dialog for ProfileFileFilter in the folder; a name typed
    // without an extension gets ProfileFileExtension. Empty means cancelled.
    virtual QString saveFile(const QString &folder) = 0;
    // A plain message box; the text is shown as it is (not translated).
    virtual void showMessage(const QString &text) = 0;
};

// Filter description and pattern ("pfd|*.pfd"), and the default extension.
inline constexpr char ProfileFileFilterName[] = "pfd";
inline constexpr char ProfileFileFilterPattern[] = "*.pfd";
inline constexpr char ProfileFileExtension[] = "pfd";

// Larger files are refused without being read: a profile is 109,816 bytes.
inline constexpr qint64 MaxProfileFileSize = 1024 * 1024;

inline constexpr int ProfileImported = 1;
inline constexpr int ProfileImportCancelled = 2;
inline constexpr int ProfileVersionIncorrect = 3;
// Larger than MaxProfileFileSize: no profile file, whatever its version says.
inline constexpr int ProfileTooLarge = 4;

// What the caller shows for ProfileVersionIncorrect, translated, in the
// context "Profiles".
inline constexpr char VersionIncorrectTitle[] = "Warning";
inline constexpr char VersionIncorrectText[] = "Gaming Mouse Profile Version Incorrect!";

// Shown by ExportProfileFile when the chosen folder cannot be written.
inline constexpr char NoPermissionMessage[] = "No permission to save file!please change directory!";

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

// Lets the user pick a .pfd file in folder and, when its version is 259,
// makes it the current profile (its first 109,816 bytes; a shorter file only
// as far as it reaches) and saves that profile and the profile set to the
// registry. Returns ProfileImported, ProfileImportCancelled,
// ProfileVersionIncorrect (also for a file that is missing or shorter than
// four bytes) or ProfileTooLarge; nothing changes unless imported.
int ImportProfileFile(TDM &dm, ProfileFileDialogs &dialogs, const QString &folder);

// Lets the user pick a file name in folder and writes the current profile's
// store to it. False when cancelled, when the chosen folder is not writable
// (after showing NoPermissionMessage) or when nothing was written.
bool ExportProfileFile(TDM &dm, ProfileFileDialogs &dialogs, const QString &folder);
