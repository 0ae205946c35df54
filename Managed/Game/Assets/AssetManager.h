#pragma once
// The asset manager (bundles, assets and scenes by request id; its task runner runs each frame): created at
// launch in its fixed place; it does nothing in this build.
#include "Managed/Game/Startup/Singleton.h"

namespace VelmoGame
{
class AssetManager : public Singleton<AssetManager>
{
  public:
    void Init() {}
    void Update() {}
    void Shutdown() {}
};
} // namespace VelmoGame
