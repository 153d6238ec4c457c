// The apply sequence's saves done by the profile manager's own steps, for
// the sequence's tests and benchmark, which run it without a session (the
// programs always apply through ProfileSession::apply).
#pragma once

#include "shared/profiles/profilemanager.h"
#include "shared/session/applysequence.h"

class ManagerApplyStorage : public ApplyStorage
{
public:
    explicit ManagerApplyStorage(TDM &dm) : m_dm(dm) {}
    void saveProfileSet() override
    {
        m_dm.SaveBackToCurrentProfileInfo();
        m_dm.SaveCurrentProfileInfoToRegistry();
        m_dm.SaveCurrentProfileInfoToFile();
        m_dm.SaveBackAllProfileInfoToFile();
        m_dm.SaveBackAllProfileInfoToRegistry();
        m_dm.SaveBackToProfileGroupSettingInfo();
        m_dm.SaveProfileGroupSettingInfoToRegistry();
    }
    void saveCurrentLevel(Integer level) override
    {
        m_dm.FCurrentProfileInfo.ConfigInfo.CurrentCPIIndex = level;
        m_dm.SaveBackToCurrentProfileInfo();
        m_dm.SaveCurrentProfileInfoToRegistry();
    }

private:
    TDM &m_dm;
};
