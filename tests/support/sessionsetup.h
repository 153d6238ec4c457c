// Setting up a profile set as no operation makes it: a record changed field
// by field in memory, a value written past the session. Only tests do this;
// programs get a read-only TDM and change the set through the operations.
#pragma once

#include "shared/profiles/profilemanager.h"
#include "shared/session/profilesession.h"

struct ProfileSessionSetup {
    static TDM &dm(ProfileSession &session) { return *session.m_dm; }
};

// The session's profile manager, to be changed by a test before it acts.
inline TDM &setupDm(ProfileSession &session)
{
    return ProfileSessionSetup::dm(session);
}
