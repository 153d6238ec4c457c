#include "config/ui/pagecontext.h"

SessionOutcome PageContext::edit(const std::function<SessionResult(TMouseProfileInfo &)> &rule,
                                 bool byUser) const
{
    const SessionOutcome outcome = profiles->editCurrentProfile(rule);
    switch (outcome.result) {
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
        succeeded(outcome);
        break;
    }
    return outcome;
}

bool PageContext::succeeded(const SessionOutcome &outcome) const
{
    if (outcome.ok())
        return true;
    if (showFailure)
        showFailure(outcome);
    return false;
}
