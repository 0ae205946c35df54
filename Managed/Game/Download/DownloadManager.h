#pragma once
// The download manager: brings the game's resource files up to date from its web server. It fetches the
// remote version and file list, keeps an entry for every file that is missing or changed, and downloads
// them on background threads in two lanes (a priority-sorted batch and an urgent lane for files a script
// needs now). Listeners hear of every finished file on the main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Managed/Game/Startup/Singleton.h"

namespace VelmoGame
{
class DownloadManager : public Singleton<DownloadManager>
{
  public:
    using Listener = std::function<void(const std::string& name, const std::string& url, bool success)>;

    void Init() {}
    void Update() {}
    void Shutdown() {}

    // An entry of the name is pending.
    bool NeedsDownload(const std::string& name) const;
    // Moves the pending entry to the urgent lane; false when there is none of the name.
    bool DownloadNow(const std::string& name);
    // Listeners are called on the main thread with each finished file; the id removes it again.
    int AddListener(Listener listener);
    void RemoveListener(int id);

  private:
    friend class Singleton<DownloadManager>;
    DownloadManager() = default;

    std::vector<std::pair<int, Listener>> m_Listeners;
    int m_NextListenerId = 0;
};
} // namespace VelmoGame
