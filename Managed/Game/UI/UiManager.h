#pragma once
// The UI manager (UI root, camera, packages and window pool): created at launch in its
// fixed place; it does nothing in this build.
#include "Managed/Game/Startup/Singleton.h"

namespace VelmoGame
{
class UiManager : public Singleton<UiManager>
{
  public:
    void Init() {}
    void Update() {}
    void Shutdown() {}
};
} // namespace VelmoGame
