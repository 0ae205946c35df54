#include "Runtime/Mono/ModuleManagedClassTable.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

void BuildModuleManagedClassTable(ModuleManagedClassTable& table)
{
    if (table.handles == nullptr)
    {
        const size_t bytes = table.slotCount * sizeof(void*);
        table.handles = static_cast<void**>(VELMO_MALLOC(kMemScriptManager, bytes));
    }
    std::memset(static_cast<void*>(table.handles), 0, table.slotCount * sizeof(void*));
    for (size_t i = 0; i < table.slotCount; ++i)
    {
        const ModuleManagedClassEntry& entry = table.entries[i];
        switch (entry.kind)
        {
        case ModuleManagedClassEntry::kClass:
            table.handles[i] = ScriptingClassLookupOrLog(table.assembly, entry.nameSpace, entry.className);
            break;
        case ModuleManagedClassEntry::kOptionalClass:
            table.handles[i] = ScriptingClassLookup(table.assembly, entry.nameSpace, entry.className);
            break;
        case ModuleManagedClassEntry::kMethod:
            table.handles[i] = const_cast<ScriptingMethod*>(
                ScriptingMethodLookupOrLog(table.assembly, entry.nameSpace, entry.className, entry.methodName));
            break;
        case ModuleManagedClassEntry::kOptionalMethod:
            table.handles[i] = const_cast<ScriptingMethod*>(
                ScriptingMethodLookup(table.assembly, entry.nameSpace, entry.className, entry.methodName));
            break;
        }
    }
}

void CleanupModuleManagedClassTable(ModuleManagedClassTable& table)
{
    if (table.handles != nullptr)
        VELMO_FREE(kMemScriptManager, table.handles);
    table.handles = nullptr;
}

namespace
{
ModuleManagedClassTable gCoreModuleTable = {"VelmoEngine.CoreModule.dll", kCoreModuleClassEntries,
                                            kCoreModuleClassCacheSize, nullptr};

void BuildCoreModuleTable()
{
    BuildModuleManagedClassTable(gCoreModuleTable);
}

void CleanupCoreModuleTable()
{
    CleanupModuleManagedClassTable(gCoreModuleTable);
}
} // namespace

void* const* GetCoreModuleClassCache()
{
    if (gCoreModuleTable.handles == nullptr)
    {
        BuildCoreModuleTable();
        RegisterModuleClassCache(&BuildCoreModuleTable, &CleanupCoreModuleTable);
    }
    return gCoreModuleTable.handles;
}
