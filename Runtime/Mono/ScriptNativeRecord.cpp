#include "Runtime/Mono/ScriptNativeRecord.h"
#include <mutex>
#include <unordered_map>
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// The records that managed objects own, with their destroy functions. A record still here at shutdown
// belongs to an object the collector never finalised (the collector is off in sanitizer builds, and
// objects alive at exit are not finalised): it is freed then.
struct LiveRecords
{
    std::mutex mutex;
    std::unordered_map<void*, void (*)(void*)> records;
};

LiveRecords& GetLiveRecords()
{
    static LiveRecords live;
    return live;
}

void FreeLeftRecords(void*)
{
    LiveRecords& live = GetLiveRecords();
    std::unordered_map<void*, void (*)(void*)> left;
    {
        std::lock_guard<std::mutex> lock(live.mutex);
        left.swap(live.records);
    }
    for (const auto& [record, destroy] : left)
        destroy(record);
}

RegisterRuntimeInitializeAndCleanup gScriptNativeRecordCleanup(nullptr, FreeLeftRecords);
} // namespace

void RegisterScriptNativeRecord(void* record, void (*destroy)(void*))
{
    LiveRecords& live = GetLiveRecords();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.records.emplace(record, destroy);
}

bool ReleaseScriptNativeRecord(void* record)
{
    LiveRecords& live = GetLiveRecords();
    std::lock_guard<std::mutex> lock(live.mutex);
    return live.records.erase(record) != 0;
}
