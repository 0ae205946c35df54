#include "Managed/Game/Download/DownloadManager.h"
#include <algorithm>

namespace VelmoGame
{
bool DownloadManager::NeedsDownload(const std::string&) const
{
    return false;
}

bool DownloadManager::DownloadNow(const std::string&)
{
    return false;
}

int DownloadManager::AddListener(Listener listener)
{
    m_Listeners.emplace_back(++m_NextListenerId, std::move(listener));
    return m_NextListenerId;
}

void DownloadManager::RemoveListener(int id)
{
    m_Listeners.erase(std::remove_if(m_Listeners.begin(), m_Listeners.end(),
                                     [id](const auto& listener) { return listener.first == id; }),
                      m_Listeners.end());
}
} // namespace VelmoGame
