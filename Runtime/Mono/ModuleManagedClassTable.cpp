#include "Runtime/Mono/ModuleManagedClassTable.h"
#include <cstring>
#include <iterator>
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
            table.handles[i] = const_cast<ScriptingMethod*>(ScriptingMethodLookupOrLog(
                table.assembly, entry.nameSpace, entry.className, entry.methodName));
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
void* const* GetOrBuildTable(ModuleManagedClassTable& table, ModuleClassCacheFunction build,
                             ModuleClassCacheFunction cleanup)
{
    if (table.handles == nullptr)
    {
        build();
        RegisterModuleClassCache(build, cleanup);
    }
    return table.handles;
}
} // namespace

// One table, its builder and cleanup (registered once, on first use) and its getter per module.
#define VELMO_DEFINE_MODULE_CLASS_CACHE(Ident, Assembly)                                                     \
    namespace                                                                                                \
    {                                                                                                        \
    ModuleManagedClassTable g##Ident##ModuleTable = {Assembly, k##Ident##ModuleClassEntries,                 \
                                                     std::size(k##Ident##ModuleClassEntries), nullptr};      \
    void Build##Ident##ModuleTable()                                                                         \
    {                                                                                                        \
        BuildModuleManagedClassTable(g##Ident##ModuleTable);                                                 \
    }                                                                                                        \
    void Cleanup##Ident##ModuleTable()                                                                       \
    {                                                                                                        \
        CleanupModuleManagedClassTable(g##Ident##ModuleTable);                                               \
    }                                                                                                        \
    }                                                                                                        \
    void* const* Get##Ident##ModuleClassCache()                                                              \
    {                                                                                                        \
        return GetOrBuildTable(g##Ident##ModuleTable, &Build##Ident##ModuleTable,                            \
                               &Cleanup##Ident##ModuleTable);                                                \
    }

VELMO_DEFINE_MODULE_CLASS_CACHE(Core, "VelmoEngine.CoreModule.dll")
VELMO_ENGINE_MODULE_CLASS_CACHES(VELMO_DEFINE_MODULE_CLASS_CACHE)
