#include "config/models/dpimodels.h"

#include "shared/profiles/profileedits.h"

namespace DpiModel
{

std::array<DpiLevelView, Levels> fromProfile(const TMouseProfileInfo &profile)
{
    std::array<DpiLevelView, Levels> levels{};
    for (int i = 0; i < Levels; ++i) {
        const TCPISTATE &state = profile.ConfigInfo.CPIState[i];
        levels[std::size_t(i)] = {state.Enabled == 1, profile.ConfigInfo.UseDiffentXY[i] == 1,
                                  ProfileEdits::trackCpi(state.CPIX),
                                  ProfileEdits::trackCpi(state.CPIY)};
    }
    return levels;
}

} // namespace DpiModel
