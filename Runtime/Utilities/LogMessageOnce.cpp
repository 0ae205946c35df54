#include "Runtime/Utilities/LogMessageOnce.h"
#include <set>
#include <string_view>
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

// A triple to look up without copying its text.
struct LogOnceKeyView
{
    std::string_view text;
    int mode;
    int instanceID;
};

// Instance id first, then mode, then text in engine-string order (bytes as unsigned values, the
// shorter text first on a tie, as the string views compare). Stored keys and views compare alike.
struct LogOnceKeyLess
{
    using is_transparent = void;

    static LogOnceKeyView View(const LogOnceKey& key) { return {key.text.view(), key.mode, key.instanceID}; }
    static LogOnceKeyView View(const LogOnceKeyView& key) { return key; }

    template <class A, class B> bool operator()(const A& left, const B& right) const
    {
        const LogOnceKeyView a = View(left);
        const LogOnceKeyView b = View(right);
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
        // A message seen before costs a lookup only; its text is copied the first time.
        if (seen->find(LogOnceKeyView{text, mode, instanceID}) != seen->end())
            return;
        seen->insert(LogOnceKey{core::string(text, kMemUtility), mode, instanceID});
    }
    LogEngineMessage(text, 0, "", 0, mode, instanceID);
}

void ClearLogMessageOnce()
{
    using namespace log_message_once_detail;
    if (LogOnceSet* seen = gLogOnceSet.Get())
        seen->clear();
}
