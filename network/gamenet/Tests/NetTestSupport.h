#pragma once
// Helpers shared by the loopback network tests: a thread-safe log collector (the network loop thread
// logs too) and a dispatch loop that waits on the client's own event signal instead of sleeping.
#include <functional>
#include <string>

namespace GameNet
{
class TcpClientBase;
}

namespace NetTestSupport
{
// Installs the collector as the library's logger with an empty log; RemoveLogger puts stderr back.
void InstallLogger();
void RemoveLogger();
// Collected lines that contain the text.
int CountLogLines(const std::string& text);

// Calls dispatch, then done; while done is false, waits for the client's next event and repeats.
// False when done still fails after the deadline, which only a failure reaches.
bool DispatchUntil(GameNet::TcpClientBase& client, const std::function<void()>& dispatch,
                   const std::function<bool()>& done);
}
