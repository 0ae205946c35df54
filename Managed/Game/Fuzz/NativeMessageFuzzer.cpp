// Fuzz entry point of the root object's native messages: any bytes as one message; at most one event
// is queued per message and a quit posts none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "Managed/Game/Net/NativeEventQueue.h"
#include "Managed/Game/Startup/GameLauncher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int quits = 0;
    static const bool installed = []
    {
        VelmoGame::GameLauncher::SetQuitAction([] { ++quits; });
        return true;
    }();
    (void)installed;
    const size_t before = VelmoGame::NativeEventQueue::Instance().Size();
    const int quitsBefore = quits;
    VelmoGame::GameLauncher::OnNativeMessage(std::string(reinterpret_cast<const char*>(data), size));
    const size_t added = VelmoGame::NativeEventQueue::Instance().Size() - before;
    if (added > 1 || (added == 1 && quits != quitsBefore))
        std::abort();
    VelmoGame::NativeEventQueue::ResetInstance();
    return 0;
}
