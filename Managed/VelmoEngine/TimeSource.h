#pragma once
// Where VelmoEngine.Time reads the game clock: the player's time manager installs its readers (the time
// manager lives above the scripting bridge). Without them the clock reads zero.
#include <cstdint>

namespace VelmoEngine
{
struct TimeSource
{
    float (*deltaTime)() = nullptr;
    float (*time)() = nullptr;
    int32_t (*frameCount)() = nullptr;
};
void SetTimeSource(const TimeSource& source);
} // namespace VelmoEngine
