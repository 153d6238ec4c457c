#include "config/models/windowprofiles.h"

#include "shared/profiles/profilemanager.h"
#include "shared/records/catalogue.h"

#include <QCoreApplication>

#include <exception>

namespace
{

// The recorded macro reaches the first ten entries (all buttons the
// profile can hold).
constexpr int RecordedMacroEntries = 10;

QString fromWide(const std::u16string &text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

bool guarded(QString *error, const auto &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace

const TMouseProfileInfo &WindowProfiles::currentProfile() const
{
    return m_dm.FCurrentProfileInfo;
}

bool WindowProfiles::saveAll(QString *error)
{
    return guarded(error, [this] {
        m_dm.SaveBackAllProfileSettingInfo();
        m_dm.SaveCurrentProfileInfoToRegistry();
        m_dm.SaveBackAllProfileInfo();
        m_dm.SaveBackAllProfileInfoToFile();
    });
}

bool WindowProfiles::setLanguage(int index, QString *error)
{
    if (index < 0 || index > 255)
        return false;
    return guarded(error, [this, index] {
        m_dm.FAllProfileSettingInfo.CurrentLanguage = Byte(index);
        m_dm.SaveBackAllProfileSettingInfo();
    });
}

int WindowProfiles::languageIndex() const
{
    return m_dm.FAllProfileSettingInfo.CurrentLanguage;
}

bool WindowProfiles::takeRecordedMacro(QString *error)
{
    return guarded(error, [this] {
        m_dm.LoadRecordMacroInfoFromRegistry();
        TMouseProfileInfo &profile = m_dm.FCurrentProfileInfo;
        for (int k = 0; k < RecordedMacroEntries; ++k) {
            TBTNFUNCINFO &entry = profile.ConfigInfo.ButtonFuncInfo[k];
            const bool plays =
                entry.FunctionIndex == RowMacroPlay ||
                (entry.FunctionIndex == RowMacro && entry.MacroKeyInfo.nMacroIndex == 0);
            if (!plays)
                continue;
            entry.MacroKeyInfo = m_dm.FRecordMacroInfo;
            entry.FunctionType = FunctionTypeMacro;
            entry.MacroKeyInfo.nMacroIndex = 0;
            entry.MenuCommand = 0;
        }
        profile.MacroKeyInfoList.MacroInfos[0] = m_dm.FRecordMacroInfo;
        m_dm.SaveBackToCurrentProfileInfo();
    });
}

bool WindowProfiles::switchProfileGroup(int location, QString *error)
{
    if (!TDM::IsProfileGroupIndexInRange(location))
        return false;
    return guarded(error, [this, location] {
        m_dm.SwitchToProfileGroup(location);
        m_dm.SaveProfileGroupSettingInfoToRegistry();
        m_dm.SaveBackAllProfileSettingInfo();
    });
}

int WindowProfiles::profileIndex() const
{
    return m_dm.FProfileIndex;
}

QString WindowProfiles::profilePath() const
{
    const int index = m_dm.FProfileIndex;
    if (index < 0 || index >= StoredProfileCount)
        return QString();
    return fromWide(readWide(m_dm.FProfileSettingGroup.ProfileSettingList[index].FilePath));
}

QString WindowProfiles::macroPath() const
{
    const int index = m_dm.FProfileIndex;
    if (index < 0 || index >= StoredProfileCount)
        return QString();
    return fromWide(readWide(m_dm.FProfileSettingGroup.ProfileSettingList[index].MacroPath));
}
