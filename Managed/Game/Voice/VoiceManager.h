#pragma once
// The voice chat manager (one queued voice event per frame to Lua): created at launch in its
// fixed place; it does nothing in this build.
#include "Managed/Game/Startup/Singleton.h"

namespace VelmoGame
{
class VoiceManager : public Singleton<VoiceManager>
{
  public:
    void Init() {}
    void Update() {}
    void Shutdown() {}
};
} // namespace VelmoGame
