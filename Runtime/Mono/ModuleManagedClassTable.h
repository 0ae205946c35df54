#pragma once
// Per-module caches of the managed classes and methods that native code names: a table of handles looked
// up once by (assembly, namespace, name[, method]) and kept until the managed classes go away. Each
// module's table is built on first use and registers its builder and cleanup with the process lists that
// SetupCommonManagedClasses and ClearCommonManagedClasses run, so every table used once is rebuilt after
// each assembly load. Main thread only.
#include <cstddef>
#include <string_view>
#include "Runtime/Mono/ScriptingApi.h"

struct ModuleManagedClassEntry
{
    enum Kind : unsigned char
    {
        kClass,          // missing: "Unable to find type [%s]%s.%s"
        kOptionalClass,  // missing: null, no message
        kMethod,         // missing: "Unable to find method %s in [%s]%s.%s"
        kOptionalMethod, // missing: null, no message
    };
    Kind kind;
    const char* nameSpace;
    const char* className;  // enclosing classes and nested classes joined by "/"
    const char* methodName; // null for classes
};

// One module's table: `slotCount` pointer-sized handles (a class or a method each), null when not found.
struct ModuleManagedClassTable
{
    const char* assembly;
    const ModuleManagedClassEntry* entries;
    size_t slotCount;
    void** handles; // null while the table does not exist
};

// Allocates the table when it does not exist, zeroes it and looks every entry up in order (a module's
// getter builds its table on first use and registers its builder and cleanup once).
void BuildModuleManagedClassTable(ModuleManagedClassTable& table);
void CleanupModuleManagedClassTable(ModuleManagedClassTable& table);

// The core module's table ("VelmoEngine.CoreModule.dll", 171 handles in a fixed order), built on first use.
inline constexpr size_t kCoreModuleClassCacheSize = 171;
void* const* GetCoreModuleClassCache();
// The engine modules' tables ("VelmoEngine.<Module>Module.dll"), each built on first use:
// GetPhysicsModuleClassCache, GetAIModuleClassCache, GetAnimationModuleClassCache,
// GetTextRenderingModuleClassCache, GetUIModuleClassCache, GetIMGUIModuleClassCache,
// GetVelmoConnectModuleClassCache, GetAudioModuleClassCache, GetGameCenterModuleClassCache,
// GetPhysics2DModuleClassCache, GetTilemapModuleClassCache, GetVelmoWebRequestModuleClassCache,
// GetVideoModuleClassCache.
#define VELMO_DECLARE_MODULE_CLASS_CACHE(Ident, Assembly) void* const* Get##Ident##ModuleClassCache();

// Typed reads of one slot.
inline ScriptingClass* GetCoreModuleClass(size_t slot)
{
    return static_cast<ScriptingClass*>(GetCoreModuleClassCache()[slot]);
}
inline const ScriptingMethod* GetCoreModuleMethod(size_t slot)
{
    return static_cast<const ScriptingMethod*>(GetCoreModuleClassCache()[slot]);
}

#include "Runtime/Mono/CoreModuleClassEntries.inl"
#include "Runtime/Mono/ModuleClassEntries.inl"
VELMO_ENGINE_MODULE_CLASS_CACHES(VELMO_DECLARE_MODULE_CLASS_CACHE)

// The slot of a core-module entry, found at compile time ("VelmoEngine", "Application", "CallLogCallback").
consteval size_t CoreModuleSlot(std::string_view nameSpace, std::string_view className,
                                std::string_view methodName = {})
{
    for (size_t i = 0; i < kCoreModuleClassCacheSize; ++i)
    {
        const ModuleManagedClassEntry& entry = kCoreModuleClassEntries[i];
        const std::string_view method = entry.methodName != nullptr ? entry.methodName : std::string_view{};
        if (nameSpace == entry.nameSpace && className == entry.className && methodName == method)
            return i;
    }
    throw "no such entry in the core module's class cache";
}
