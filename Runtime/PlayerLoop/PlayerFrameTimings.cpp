#include "Runtime/PlayerLoop/PlayerFrameTimings.h"

namespace PlayerFrameTimingsInternals
{
PlayerFrameTimings gCurrentTimings{};
PlayerFrameTimings gCompletedTimings{};
} // namespace PlayerFrameTimingsInternals

using namespace PlayerFrameTimingsInternals;

PlayerFrameTimings GetPlayerFrameTimings()
{
    return gCompletedTimings;
}

const PlayerFrameTimings& GetCurrentPlayerFrameTimings()
{
    return gCurrentTimings;
}

PlayerFrameTimings& BeginPlayerFrameTimings()
{
    gCurrentTimings = PlayerFrameTimings{};
    return gCurrentTimings;
}

void CompletePlayerFrameTimings()
{
    gCompletedTimings = gCurrentTimings;
}
