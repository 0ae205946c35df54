#include "Runtime/Logging/LogStackTrace.h"
#include <atomic>
#include "Runtime/Logging/LogText.h"

namespace LogStackTraceState
{
std::atomic<StackTraceProvider> gProvider{nullptr};
std::atomic<int> gSettings[kLogTypeCount] = {{kStackTraceScriptOnly}, {kStackTraceScriptOnly},
                                             {kStackTraceScriptOnly}, {kStackTraceNone},
                                             {kStackTraceScriptOnly}, {kStackTraceScriptOnly}};
} // namespace LogStackTraceState

void SetStackTraceProvider(StackTraceProvider provider)
{
    LogStackTraceState::gProvider.store(provider, std::memory_order_release);
}

StackTraceProvider GetStackTraceProvider()
{
    return LogStackTraceState::gProvider.load(std::memory_order_acquire);
}

void SetStackTraceLogType(int setting)
{
    for (int type = 0; type < kLogTypeCount; ++type)
        LogStackTraceState::gSettings[type].store(setting, std::memory_order_relaxed);
}

void SetStackTraceLogTypeForType(LogType type, int setting)
{
    if (type < 0 || type >= kLogTypeCount)
        return;
    LogStackTraceState::gSettings[type].store(setting, std::memory_order_relaxed);
}

int GetStackTraceLogType(LogType type)
{
    if (type < 0 || type >= kLogTypeCount)
        return kStackTraceNone;
    return LogStackTraceState::gSettings[type].load(std::memory_order_relaxed);
}
