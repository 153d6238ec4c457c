// The profile operations the configuration window uses, in one thin place
// over the profile manager, so the window never scripts TDM itself.
#pragma once

#include "shared/records/records.h"

#include <QString>

class TDM;

class WindowProfiles
{
public:
    explicit WindowProfiles(TDM &dm) : m_dm(dm) {}

    TDM &dm() { return m_dm; }
    const TMouseProfileInfo &currentProfile() const;

    // Every profile and both set records, to the registry and the files.
    // False with *error (translated) when something could not be saved.
    bool saveAll(QString *error = nullptr);
    // The language index of the all-settings record, saved.
    bool setLanguage(int index, QString *error = nullptr);
    int languageIndex() const;
    // The monitor stored a recorded macro: take it into the buttons that
    // play it and as the first macro of the current profile.
    bool takeRecordedMacro(QString *error = nullptr);
    // Memory location 0 or 1 becomes the current profile group, saved.
    bool switchProfileGroup(int location, QString *error = nullptr);
    int profileIndex() const;

    // The profile and macro folders the set holds for the current profile.
    QString profilePath() const;
    QString macroPath() const;

private:
    TDM &m_dm;
};
