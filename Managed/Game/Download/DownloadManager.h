#pragma once
// The download manager (remote version, file list, two lanes of downloads): created at launch in its
// fixed place; it does nothing in this build.
#include "Managed/Game/Startup/Singleton.h"

namespace VelmoGame
{
class DownloadManager : public Singleton<DownloadManager>
{
  public:
    void Init() {}
    void Update() {}
    void Shutdown() {}
};
} // namespace VelmoGame
