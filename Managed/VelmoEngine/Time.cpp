// The installed game clock of VelmoEngine.Time (see TimeSource.h).
#include "Managed/VelmoEngine/TimeSource.h"

namespace VelmoEngine
{
namespace
{
TimeSource* gSource = nullptr;
}

TimeSource* SetTimeSource(TimeSource* source)
{
    TimeSource* previous = gSource;
    gSource = source;
    return previous;
}

TimeSource* GetTimeSource()
{
    return gSource;
}
} // namespace VelmoEngine
