#include "config/ui/pagecontext.h"

SessionResult PageContext::edit(const std::function<SessionResult(TMouseProfileInfo &)> &rule,
                                bool byUser) const
{
    const SessionResult result = profiles->editCurrentProfile(rule);
    switch (result) {
    case SessionResult::Done:
        if (byUser)
            state->apply.SettingsChanged = true;
        break;
    case SessionResult::OutOfRange:
    case SessionResult::LastLevel:
    case SessionResult::LinkedAxes:
        // The page's own rules refuse these silently.
        break;
    default:
        if (succeeded)
            succeeded(result);
        break;
    }
    return result;
}
