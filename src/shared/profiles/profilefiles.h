// Importing a profile from a file and exporting the current profile to one:
// a .pfd file (the exact byte image of a profile store) or, for a name ending
// in .json, the profile as JSON (profilejson.h). The dialogs sit behind
// ProfileFileDialogs: the window shows real ones, qxctl passes paths.
#pragma once

#include "shared/profiles/profilefileformat.h"

#include <QString>

class TDM;

class ProfileFileDialogs
{
public:
    virtual ~ProfileFileDialogs() = default;

    // File-open dialog for .pfd and .json files in the folder (which ends with
    // a separator). An empty result means cancelled.
    virtual QString openFile(const QString &folder) = 0;
    // File-save dialog for .pfd and .json files in the folder; a name typed
    // without an extension gets that of the chosen filter (ProfileFileExtension
    // by default). Empty means cancelled.
    virtual QString saveFile(const QString &folder) = 0;
    // A plain message box; the text is shown as it is (not translated).
    virtual void showMessage(const QString &text) = 0;
};

// 1 to 3 are the values the import has always given.
enum class ProfileImportResult {
    Imported = 1,
    Cancelled = 2,
    VersionIncorrect = 3,
    Refused = 4,    // not a valid profile, or one Apply would refuse; the detail says why
    Unreadable = 5, // the detail: the file and the system's reason
};

// A JSON profile file larger than this is refused without being read.
inline constexpr qint64 MaxProfileJsonSize = 16 * 1024 * 1024;

// What the caller shows for VersionIncorrect, translated, in the
// context "Profiles".
inline constexpr char VersionIncorrectTitle[] = "Warning";
inline constexpr char VersionIncorrectText[] = "Gaming Mouse Profile Version Incorrect!";

// Shown by ExportProfileFile when the chosen folder cannot be written.
inline constexpr char NoPermissionMessage[] = "No permission to save file!please change directory!";

// Lets the user pick a file in folder and, when it holds a profile, makes it
// the current profile and saves that profile and the profile set to the
// registry; nothing changes unless imported.
// A .pfd file is taken when its version is 259: its first 109,816 bytes, a
// shorter file only as far as it reaches. VersionIncorrect also for a file
// that is missing, shorter than four bytes or larger than MaxProfileFileSize.
// A .json file is taken when it describes a valid profile; otherwise
// Refused, with the field and the reason in *detail.
ProfileImportResult ImportProfileFile(TDM &dm, ProfileFileDialogs &dialogs, const QString &folder,
                                      QString *detail = nullptr);

// Lets the user pick a file name in folder and writes the current profile's
// store to it, as JSON when the name ends in .json or json is set. False when cancelled, when the
// chosen folder is not writable (after showing NoPermissionMessage) or when nothing was written.
bool ExportProfileFile(TDM &dm, ProfileFileDialogs &dialogs, const QString &folder,
                       bool json = false);
