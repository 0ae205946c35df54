#include "Runtime/Mono/ScriptingManager.h"
#include <algorithm>
#include <cstring>
#include <utility>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/RuntimeTypeRecord.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/CommonManagedClasses.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ModuleManagedClassTable.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
struct ClassTypePair
{
    ScriptingClass* klass;
    const RuntimeTypeRecord* type;
};

// Written by RebuildScriptingClassTables on the main thread, read afterwards without locks.
struct ScriptingClassTables
{
    std::vector<ScriptingClass*> classPerType;
    std::vector<ClassTypePair> classToType;
    ScriptingClass* scriptableObjectClass = nullptr;
};

ScriptingClassTables& Tables()
{
    static ScriptingClassTables tables;
    return tables;
}

const char* const kCoreAssembly = "VelmoEngine.CoreModule.dll";

bool ClassLess(const ClassTypePair& a, const ClassTypePair& b)
{
    return reinterpret_cast<uintptr_t>(a.klass) < reinterpret_cast<uintptr_t>(b.klass);
}

// The pseudo types that stand for managed value classes and collision records.
void AppendPseudoTypes(std::vector<ClassTypePair>& pairs)
{
    const CommonManagedClasses& common = GetCommonManagedClasses();
    struct Pseudo
    {
        ScriptingClass* klass;
        const char* typeName;
    };
    const Pseudo pseudo[] = {
        {ScriptingClassLookup("VelmoEngine.PhysicsModule.dll", "VelmoEngine", "Collision"), "Collision"},
        {ScriptingClassLookup("VelmoEngine.Physics2DModule.dll", "VelmoEngine", "Collision2D"),
         "Collision2D"},
        {common.boolean != nullptr ? common.boolean
                                   : ScriptingClassFromName(ScriptingGetCorlib(), "System", "Boolean"),
         "bool"},
        {common.int32 != nullptr ? common.int32
                                 : ScriptingClassFromName(ScriptingGetCorlib(), "System", "Int32"),
         "int"},
        {common.single != nullptr ? common.single
                                  : ScriptingClassFromName(ScriptingGetCorlib(), "System", "Single"),
         "float"},
    };
    for (const Pseudo& entry : pseudo)
    {
        const RuntimeTypeRecord* type = GetTypeRegistry().FindTypeByName(entry.typeName);
        if (entry.klass != nullptr && type != nullptr)
            pairs.push_back({entry.klass, type});
    }
}

// A static AttributeHelperEngine query with the class's System.Type. The method is looked up by name
// rather than through the core module's cache: building that cache reports every class this build does
// not have yet, and these queries run whenever a component is added.
Korlex::Object* CallAttributeHelper(const char* methodName, ScriptingClass* klass,
                                    Korlex::Exception** exception)
{
    *exception = nullptr;
    const ScriptingMethod* method =
        klass != nullptr
            ? ScriptingMethodLookup(kCoreAssembly, "VelmoEngine", "AttributeHelperEngine", methodName)
            : nullptr;
    if (method == nullptr)
        return nullptr;
    ManagedMethodCall call(method);
    call.AddObject(ScriptingClassGetSystemType(klass));
    return call.Invoke(exception);
}
} // namespace

ScriptingClass* FindModuleClass(const char* typeName, const char* moduleName)
{
    static const char* const kNamespaces[] = {"VelmoEngine",           "VelmoEngine.Audio",
                                              "VelmoEngine.Playables", "VelmoEngine.Playables.Audio",
                                              "VelmoEngine.V2D",       "VelmoEngine.AI",
                                              "VelmoEngine.Profiling", "VelmoEngine.XR",
                                              "VelmoEngine.Rendering", "VelmoEngine.Tilemaps",
                                              "VelmoEngine.Video"};
    if (typeName == nullptr)
        return nullptr;
    const core::string assembly = FormatString(
        "VelmoEngine.%sModule.dll", moduleName != nullptr && moduleName[0] != '\0' ? moduleName : "Core");
    for (const char* nameSpace : kNamespaces)
        if (ScriptingClass* klass = ScriptingClassLookup(assembly.c_str(), nameSpace, typeName))
            return klass;
    return nullptr;
}

void RebuildScriptingClassTables()
{
    ScriptingClassTables& tables = Tables();
    const TypeRegistry& registry = GetTypeRegistry();
    const RuntimeTypeRecord* root = TypeOf<Object>();
    tables.classPerType.assign(registry.GetTypeCount(), nullptr);
    tables.classToType.clear();
    tables.scriptableObjectClass = ScriptingClassLookup(kCoreAssembly, "VelmoEngine", "ScriptableObject");
    ScriptingClass* objectClass = ScriptingClassLookup(kCoreAssembly, "VelmoEngine", "Object");
    if (objectClass == nullptr)
        return;
    auto ownClass = [&](const RuntimeTypeRecord* type) -> ScriptingClass*
    {
        ScriptingClass* klass = FindModuleClass(type->className, type->module);
        return klass != nullptr && ScriptingClassIsSubclassOf(klass, objectClass) ? klass : nullptr;
    };
    for (uint32_t i = 0; i < registry.GetTypeCount(); ++i)
    {
        const RuntimeTypeRecord* type = registry.GetTypeByIndex(i);
        if (type == nullptr || type == root || !type->IsDerivedFrom(root))
            continue;
        ScriptingClass* own = ownClass(type);
        ScriptingClass* klass = own;
        for (const RuntimeTypeRecord* base = type->base; klass == nullptr && base != nullptr && base != root;
             base = base->base)
            klass = ownClass(base);
        tables.classPerType[type->runtimeTypeIndex] = klass;
        if (own != nullptr)
            tables.classToType.push_back({own, type});
    }
    AppendPseudoTypes(tables.classToType);
    std::stable_sort(tables.classToType.begin(), tables.classToType.end(), &ClassLess);
    auto last =
        std::unique(tables.classToType.begin(), tables.classToType.end(),
                    [](const ClassTypePair& a, const ClassTypePair& b) { return a.klass == b.klass; });
    tables.classToType.erase(last, tables.classToType.end());
}

ScriptingClass* GetScriptingClassForType(const RuntimeTypeRecord* type)
{
    const std::vector<ScriptingClass*>& classes = Tables().classPerType;
    if (type == nullptr || type->runtimeTypeIndex >= classes.size())
        return nullptr;
    return classes[type->runtimeTypeIndex];
}

const RuntimeTypeRecord* FindTypeForClass(const ScriptingClass* klass)
{
    const std::vector<ClassTypePair>& pairs = Tables().classToType;
    const ClassTypePair key{const_cast<ScriptingClass*>(klass), nullptr};
    auto found = std::lower_bound(pairs.begin(), pairs.end(), key, &ClassLess);
    return found != pairs.end() && found->klass == klass ? found->type : nullptr;
}

const RuntimeTypeRecord* GetEngineTypeForScriptingClass(const ScriptingClass* klass)
{
    ScriptingClass* objectClass = VelmoEngine::Object::StaticClass();
    ScriptingClass* behaviourClass = VelmoEngine::MonoBehaviour::StaticClass();
    ScriptingClass* scriptableClass = Tables().scriptableObjectClass;
    const RuntimeTypeRecord* scriptType = TypeOf<MonoBehaviour>();
    const bool isScript =
        klass != nullptr &&
        (ScriptingClassIsSubclassOf(klass, behaviourClass) ||
         (scriptableClass != nullptr && ScriptingClassIsSubclassOf(klass, scriptableClass)));
    for (const ScriptingClass* current = klass;
         current != nullptr && ScriptingClassIsSubclassOf(current, objectClass);
         current = ScriptingClassGetParent(current))
    {
        const char* name = current->name;
        if (std::strcmp(name, "ScriptableObject") == 0 && current->nameSpace != nullptr &&
            std::strcmp(current->nameSpace, "VelmoEngine") == 0)
            name = "MonoBehaviour";
        const RuntimeTypeRecord* type = GetTypeRegistry().FindTypeByName(name);
        if (type != nullptr && type->runtimeTypeIndex != kUndefinedRuntimeTypeIndex &&
            type->IsDerivedFrom(scriptType) == isScript)
            return type;
    }
    return nullptr;
}

ScriptingClass* QueryParentTypeDisallowingMultipleInclusion(ScriptingClass* klass)
{
    Korlex::Exception* exception = nullptr;
    Korlex::Object* type =
        CallAttributeHelper("GetParentTypeDisallowingMultipleInclusion", klass, &exception);
    return exception == nullptr && type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
}

ScriptingArray* QueryRequiredComponents(ScriptingClass* klass)
{
    Korlex::Exception* exception = nullptr;
    Korlex::Object* types = CallAttributeHelper("GetRequiredComponents", klass, &exception);
    return exception == nullptr ? static_cast<ScriptingArray*>(types) : nullptr;
}

int QueryDefaultExecutionOrder(ScriptingClass* klass)
{
    Korlex::Exception* exception = nullptr;
    Korlex::Object* order = CallAttributeHelper("GetDefaultExecutionOrderFor", klass, &exception);
    if (exception != nullptr || order == nullptr ||
        ScriptingObjectGetClass(order) != GetCommonManagedClasses().int32)
        return 0;
    return *static_cast<int32_t*>(ScriptingObjectUnbox(order));
}

Korlex::Object* ScriptingObjectNewOrNull(ScriptingClass* klass)
{
    return klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
}

ScriptingManager::ScriptingManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

ScriptingManager::~ScriptingManager() = default;

MonoScriptCache* ScriptingManager::FindScriptCache(intptr_t key) const
{
    return ::FindScriptCache(key);
}

MonoScriptCache* ScriptingManager::InsertScriptCache(MonoScriptCache* cache)
{
    return ::InsertScriptCache(cache);
}

void ScriptingManager::ReleaseScriptCache(intptr_t key)
{
    ::ReleaseScriptCache(key);
}

ScriptingManager* GetScriptingManagerPtr()
{
    GameManager* manager = GameManagerTable::GetManagerIfExists(kManagerSlotMonoManager);
    return dynamic_cast<ScriptingManager*>(manager);
}
