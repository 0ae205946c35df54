// The managed logic of VelmoEngine.Time: the readers the player installed, or zero.
#include "Managed/VelmoEngine/TimeSource.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"

namespace VelmoEngine
{
namespace
{
TimeSource gSource;
}

void SetTimeSource(const TimeSource& source)
{
    gSource = source;
}

float Time::get_deltaTime()
{
    return gSource.deltaTime != nullptr ? gSource.deltaTime() : 0.0f;
}

float Time::get_time()
{
    return gSource.time != nullptr ? gSource.time() : 0.0f;
}

int32_t Time::get_frameCount()
{
    return gSource.frameCount != nullptr ? gSource.frameCount() : 0;
}
} // namespace VelmoEngine
