#pragma once
// The frame-rate display behaviour of the configuration's display key: created at launch in its
// fixed place; it does nothing in this build.
#include "Managed/Game/Startup/Singleton.h"

namespace VelmoGame
{
class FrameRateDisplay : public Singleton<FrameRateDisplay>
{
  public:
    void Init() {}
    void Update() {}
    void Shutdown() {}
};
} // namespace VelmoGame
