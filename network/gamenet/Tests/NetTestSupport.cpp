#include "network/gamenet/Tests/NetTestSupport.h"
#include <chrono>
#include <mutex>
#include <vector>
#include "network/gamenet/TcpClientBase.h"
#include "network/gamenet/Tests/GameServerProcess.h"
#include "network/tools/GameTool.h"

namespace NetTestSupport
{
namespace
{
std::mutex gLogMutex;
std::vector<std::string> gLogLines;

void Collect(const char* text)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLogLines.push_back(text);
}
}

void InstallLogger()
{
    qev_tool_set_logger(&Collect);
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLogLines.clear();
}

void RemoveLogger()
{
    qev_tool_set_logger(nullptr);
}

int CountLogLines(const std::string& text)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    int count = 0;
    for (const std::string& line : gLogLines)
        count += line.find(text) != std::string::npos;
    return count;
}

bool DispatchUntil(GameNet::TcpClientBase& client, const std::function<void()>& dispatch,
                   const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(GameServerProcess::kDeadlineMs);
    for (;;)
    {
        dispatch();
        if (done())
            return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !client.WaitForPendingEvents(1, left))
        {
            dispatch();
            return done();
        }
    }
}
}
