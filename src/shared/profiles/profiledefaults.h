// Factory defaults of the stored records. Every handler writes the named
// fields in place and leaves every other byte as it found it, so a reset keeps
// what the defaults do not cover (button entries 10 to 14, the last CPI level,
// the reserved areas).
#pragma once

#include "shared/records/records.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>

namespace ProfileDefaults
{

// Registry key of every store and the names of its values: the set records,
// the current profile group (dword) and the flag that makes the next apply
// send the polling rate (dword). A profile's value is its file name.
inline constexpr char16_t RegistryKeyPath[] = u"software\\Vantorgmmouse";
inline constexpr char16_t AllSettingInfoValueName[] = u"PM3PROFILE.pfd";
inline constexpr char16_t ProfileSettingGroupValueName[] = u"PM3ProfileSettingGroup.pfd";
inline constexpr char16_t RecordMacroInfoValueName[] = u"RecordRPROFILE.pfd";
inline constexpr char16_t ProfileIdValueName[] = u"ProfileID";
inline constexpr char16_t ReportRateChangedValueName[] = u"ReportRateChanged";
// Counts the saves of the profile set; the profile files record the count
// they mirror.
inline constexpr char16_t ProfilesRevisionValueName[] = u"ProfilesRevision";
inline constexpr char16_t ProfileFolderName[] = u"Gaming Mouse Vantor";

// "PM3Profile<n>.pfd" and "PM3Profile<n>_Macros", n = 1..5.
QString profileFileName(int n);
QString profileMacroFolderName(int n);

// The macro of a new profile: seven actions (left button down, 6 ms, up,
// 15 ms, down, 6 ms, up) named macroName, written as the one macro of the
// profile's list and into button entry 6. Returns the macro.
TMACROKEYINFO buildDefaultMacro(TMouseProfileInfo &profile, const QString &macroName);

// The defaults of a stored profile. uid is its time stamp (MakeProfileUID);
// macroName the translation of "User Recorded".
void restoreProfile(TMouseProfileInfo &profile, const TProfileUIDData &uid,
                    const QString &macroName);

// CurrentLanguage for the system's default language ID (four upper-case hex
// digits): 1 for "0804", 2 for "0404", else 0.
Byte languageIndexForLangId(const QString &langId);

void restoreAllSettingInfo(TALLGAMESINFO &info, const QString &osDefaultLangId);

// Set header of the profile-set record (current location 0, locations 0 and
// 1 showing profiles 0 and 1).
void restoreProfileSettingGroupHeader(TProfileSettingGroup &group);
// Descriptor i (0..4) of the profile-set record for the profile folder
// (without a trailing separator).
void restoreProfileSlot(TPROFILESLOTINFO &slot, int i, const QString &profileFolder);

// --- records on a store's stream -------------------------------------------

// The record as far as the stream reaches; the rest zero.
template <typename T> T recordFromStream(const QByteArray &stream)
{
    T record = zeroedRecord<T>();
    const auto n = std::min<qsizetype>(stream.size(), static_cast<qsizetype>(sizeof(T)));
    if (n > 0)
        std::memcpy(&record, stream.constData(), static_cast<std::size_t>(n));
    return record;
}

// Writes the record over the start of the stream, growing it when shorter;
// a longer stream keeps its tail.
template <typename T> void recordToStream(QByteArray &stream, const T &record)
{
    if (stream.size() < static_cast<qsizetype>(sizeof(T)))
        stream.resize(static_cast<qsizetype>(sizeof(T)));
    std::memcpy(stream.data(), &record, sizeof(T));
}

// The three OnRestoreToDefault handlers on a store's stream.
void restoreProfileStream(QByteArray &stream, const TProfileUIDData &uid, const QString &macroName);
void restoreAllSettingInfoStream(QByteArray &stream, const QString &osDefaultLangId);
// Writes the descriptors one by one and creates each one's profile folder and
// macro folder (one level each). Throws ProfileStorageError when a folder
// cannot be created; the descriptors written before stay in the stream.
void restoreProfileSettingGroupStream(QByteArray &stream, const QString &profileFolder);

} // namespace ProfileDefaults
