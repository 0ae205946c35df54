#include "Managed/Game/Startup/FrameRateDisplay.h"

namespace VelmoGame
{
void FrameRateDisplay::Init()
{
    ++starts;
}
} // namespace VelmoGame
