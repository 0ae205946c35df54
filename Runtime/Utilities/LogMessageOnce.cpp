#include "Runtime/Utilities/LogMessageOnce.h"
#include <set>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace log_message_once_detail
{
struct LogOnceKey
{
    core::string text;
    int mode;
    int instanceID;
};

// Instance id first, then mode, then text in engine-string order.
struct LogOnceKeyLess
{
    bool operator()(const LogOnceKey& a, const LogOnceKey& b) const
    {
        if (a.instanceID != b.instanceID)
            return a.instanceID < b.instanceID;
        if (a.mode != b.mode)
            return a.mode < b.mode;
        return a.text < b.text;
    }
};

typedef std::set<LogOnceKey, LogOnceKeyLess, stl_allocator<LogOnceKey, kMemUtilityId>> LogOnceSet;

RuntimeStatic<LogOnceSet> gLogOnceSet(kMemUtility, 16, "LogMessages", "LogMessageOnceSet",
                                      kRuntimeStaticCreateInInitialization, 0);
} // namespace log_message_once_detail

void LogMessageOnce(const char* text, int mode, int instanceID)
{
    using namespace log_message_once_detail;
    if (text == nullptr)
        text = "";
    LogOnceSet* seen = gLogOnceSet.Get();
    if (seen != nullptr)
    {
        LogOnceKey key{core::string(text, kMemUtility), mode, instanceID};
        if (!seen->insert(std::move(key)).second)
            return;
    }
    LogEngineMessage(text, 0, "", 0, mode, instanceID);
}

void ClearLogMessageOnce()
{
    using namespace log_message_once_detail;
    if (LogOnceSet* seen = gLogOnceSet.Get())
        seen->clear();
}
