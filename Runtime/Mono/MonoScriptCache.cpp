#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingManager.h"
#include <map>
#include <string_view>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Runtime/BaseClasses/MessageDescriptor.h"
#include "Runtime/BaseClasses/RuntimeTypeRecord.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Mono/CommonManagedClasses.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Platform/Korlex/Heap.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
struct SlotEntry
{
    const char* name;
    ScriptMethodChecker checker;
};

// Names of the fixed slots; the module slots (22-28) start empty.
SlotEntry gFixedSlots[kScriptMethodFixedSlotCount + 1] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", nullptr},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnSerializeNetworkView", nullptr},
    {"OnNetworkInstantiate", nullptr},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", nullptr},
    {"OnDidApplyAnimationProperties", nullptr},
};

// Key -> cache, ordered by the key as a signed number.
std::map<intptr_t, MonoScriptCache*>& Registry()
{
    static std::map<intptr_t, MonoScriptCache*> registry;
    return registry;
}

void LogScriptError(const core::string& text, int owner, int line)
{
    LogEngineMessage(text.c_str(), 0, "Runtime/Mono/MonoScriptCache", line, kLogModeError, owner);
}

// The shared table's corlib class, looked up directly while no scripting manager has filled the table.
ScriptingClass* CorlibClass(ScriptingClass* CommonManagedClasses::*slot, const char* nameSpace,
                            const char* name)
{
    ScriptingClass* klass = GetCommonManagedClasses().*slot;
    return klass != nullptr ? klass : ScriptingClassFromName(ScriptingGetCorlib(), nameSpace, name);
}

bool IsCoroutine(const ScriptingMethod* method)
{
    return method->returnType != nullptr &&
           method->returnType ==
               CorlibClass(&CommonManagedClasses::iEnumerator, "System.Collections", "IEnumerator");
}

bool IsSystemObject(const ScriptingClass* klass)
{
    return klass == CorlibClass(&CommonManagedClasses::system_Object, "System", "Object");
}

// The script class's methods and those of its bases up to and including VelmoEngine.Object, each class's
// methods in declaration order.
dynamic_array<const ScriptingMethod*> CollectMethods(ScriptingClass* klass)
{
    dynamic_array<const ScriptingMethod*> methods;
    ScriptingClass* objectClass = VelmoEngine::Object::StaticClass();
    for (ScriptingClass* current = klass; current != nullptr; current = current->parent)
    {
        for (const ScriptingMethod& method : current->methods)
            methods.push_back(&method);
        if (current == objectClass)
            break;
    }
    return methods;
}

int Classify(ScriptingClass* klass)
{
    if (klass == nullptr)
        return kScriptCacheNoClass;
    if (klass->IsAbstract() || klass->IsInterface())
        return kScriptCacheAbstract;
    if (klass->isGenericDefinition || klass->IsGenericInstance())
        return kScriptCacheGeneric;
    if (ScriptingClassIsSubclassOf(klass, VelmoEngine::MonoBehaviour::StaticClass()))
        return kScriptCacheMonoBehaviour;
    ScriptingClass* scriptableObject =
        ScriptingClassLookup("VelmoEngine.dll", "VelmoEngine", "ScriptableObject");
    if (scriptableObject != nullptr && ScriptingClassIsSubclassOf(klass, scriptableObject))
        return kScriptCacheScriptableObject;
    return kScriptCacheNeitherBase;
}

const ScriptingMethod* CheckFixedSlot(int slot, const ScriptingMethod* method, ScriptingClass* klass,
                                      int owner)
{
    if (gFixedSlots[slot].checker != nullptr)
        return gFixedSlots[slot].checker(method, klass, owner);
    if (method->ParameterCount() != 0)
    {
        LogScriptError(FormatString("Script error (%s): %s() can not take parameters.",
                                    ScriptingClassGetName(klass), method->name),
                       owner, 462);
        return nullptr;
    }
    if (!IsCoroutine(method))
        return method;
    if (slot == kScriptMethodStart || slot == kScriptMethodMain)
        return nullptr;
    if (slot == kScriptMethodCoroutineStart || slot == kScriptMethodCoroutineMain)
        return method;
    LogScriptError(FormatString("Script error (%s): %s() can not be a coroutine.",
                                ScriptingClassGetName(klass), method->name),
                   owner, 472);
    return nullptr;
}

const ScriptingMethod* CheckMessageSlot(const MessageDescriptor& message, const ScriptingMethod* method,
                                        int owner)
{
    if (std::string_view(message.name) == "OnLevelWasLoaded")
        LogEngineMessage(
            FormatString("%s was found on %s\n%s", message.name,
                         ScriptingClassGetName(method->declaringClass),
                         "This message has been deprecated and will be removed in a later version of "
                         "Velmo.\nAdd a delegate to SceneManager.sceneLoaded instead to get notifications "
                         "after scene loading has completed")
                .c_str(),
            0, "", 375, kLogModeWarning, owner);
    const int count = method->ParameterCount();
    if (count == 0)
        return method;
    if (count > 1)
    {
        LogScriptError(
            FormatString("Script error: %s\nThe message must have 0 or 1 parameters.\nThe message will be "
                         "ignored.",
                         message.name),
            owner, 177);
        return nullptr;
    }
    if (message.parameterType == nullptr && message.scriptParameterTypeName == nullptr)
    {
        LogScriptError(
            FormatString("Script error: %s\nThe message may not have any parameters.\nThe message will be "
                         "ignored.",
                         message.name),
            owner, 186);
        return nullptr;
    }
    ScriptingClass* parameter = method->parameters[0].type;
    if (IsSystemObject(parameter))
        return method;
    if (message.scriptParameterTypeName != nullptr &&
        parameter == ScriptingClassLookup("VelmoEngine.dll", "VelmoEngine", message.scriptParameterTypeName))
        return method;
    const RuntimeTypeRecord* engineType = GetEngineTypeForScriptingClass(parameter);
    if (engineType != nullptr && message.parameterType != nullptr &&
        message.parameterType->IsDerivedFrom(engineType))
        return method;
    LogScriptError(
        FormatString("Script error: %s\nThis message parameter has to be of type: %s\nThe message will be "
                     "ignored.",
                     message.name,
                     message.scriptParameterTypeName != nullptr ? message.scriptParameterTypeName
                     : message.parameterType != nullptr         ? message.parameterType->className
                                                                : ""),
        owner, 243);
    return nullptr;
}
} // namespace

core::string FormatScriptTypeError(int type, const char* fullClassName)
{
    const char* name = fullClassName != nullptr && fullClassName[0] != '\0' ? fullClassName : "Unknown";
    switch (type)
    {
    case kScriptCacheNoClass:
        return "The referenced script on this Behaviour is missing!";
    case kScriptCacheGeneric:
        return FormatString("The class named '%s' is generic. Generic MonoBehaviours are not supported!",
                            name);
    case kScriptCacheInterface:
        return FormatString("The class named '%s' is an interface. The script can't be an interface!", name);
    case kScriptCacheAbstract:
        return FormatString("The class named '%s' is abstract. The script class can't be abstract!", name);
    case kScriptCacheClassNotFound:
        return FormatString("The class named '%s' does not exist!", name);
    case kScriptCacheNeitherBase:
        return FormatString("The class named '%s' is not derived from MonoBehaviour or ScriptableObject!",
                            name);
    case kScriptCacheNotClassified:
        return FormatString("The class named '%s' is not yet initialized!", name);
    default:
        return core::string();
    }
}

MonoScriptCache* BuildMonoScriptCache(ScriptingClass* klass, int ownerInstanceID, int executionOrder)
{
    // Script assets of a scene are read on the loading thread; the attribute queries below make managed
    // objects, so that thread joins the managed runtime first (when one runs).
    if (Korlex::IsRuntimeInitialized() && !Korlex::IsMainThread() && !Korlex::IsCurrentThreadAttached())
        Korlex::AttachCurrentThread();
    auto* cache = new MonoScriptCache();
    cache->klass = klass;
    cache->key = ScriptCacheKey(klass);
    cache->executionOrder = executionOrder;
    cache->scriptType = Classify(klass);
    if (!IsValidScriptType(cache->scriptType))
        return cache;

    const size_t messageCount = HasMessageList() ? GetMessageList().size() : 0;
    cache->methods.resize_initialized(kScriptMethodFixedSlotCount + messageCount, nullptr);

    // Most derived first wins, and within one class the first declared overload: walk from the end.
    const dynamic_array<const ScriptingMethod*> collected = CollectMethods(klass);
    std::map<std::string_view, const ScriptingMethod*> byName;
    for (size_t i = collected.size(); i-- > 0;)
        if (!collected[i]->IsStatic())
            byName[collected[i]->name] = collected[i];

    for (int slot = 0; slot < kScriptMethodFixedSlotCount; ++slot)
    {
        if (gFixedSlots[slot].name == nullptr)
            continue;
        auto found = byName.find(gFixedSlots[slot].name);
        if (found != byName.end())
            cache->methods[slot] = CheckFixedSlot(slot, found->second, klass, ownerInstanceID);
    }
    for (size_t i = 0; i < messageCount; ++i)
    {
        const MessageDescriptor& message = *GetMessageList()[i];
        if (!message.IsSentToScripts())
            continue;
        auto found = byName.find(message.name);
        if (found != byName.end())
            cache->methods[ScriptMethodSlotForMessage(static_cast<int>(i))] =
                CheckMessageSlot(message, found->second, ownerInstanceID);
    }
    if (cache->executionOrder == 0)
        cache->executionOrder = QueryDefaultExecutionOrder(klass);
    GlobalCallbacks::Get().scriptCacheCreated.Invoke(cache);
    return cache;
}

MonoScriptCache* AcquireMonoScriptCache(ScriptingClass* klass, int executionOrder)
{
    if (MonoScriptCache* cache = FindScriptCache(ScriptCacheKey(klass)))
    {
        if (executionOrder != 0)
            cache->executionOrder = executionOrder;
        return cache;
    }
    return BuildMonoScriptCache(klass, 0, executionOrder);
}

void MonoScriptCache::Retain()
{
    referenceCount.fetch_add(1, std::memory_order_relaxed);
    InsertScriptCache(this);
}

void MonoScriptCache::Release()
{
    const int remaining = referenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0)
        delete this;
    else if (remaining == 1)
        ReleaseScriptCache(key);
}

MonoScriptCache* FindScriptCache(intptr_t key)
{
    auto found = Registry().find(key);
    return found != Registry().end() ? found->second : nullptr;
}

MonoScriptCache* InsertScriptCache(MonoScriptCache* cache)
{
    return Registry().emplace(cache->key, cache).first->second;
}

void ReleaseScriptCache(intptr_t key)
{
    auto found = Registry().find(key);
    if (found == Registry().end() || found->second->referenceCount.load(std::memory_order_acquire) > 1)
        return;
    MonoScriptCache* cache = found->second;
    Registry().erase(found);
    cache->Release();
}

size_t GetScriptCacheCount()
{
    return Registry().size();
}

void RegisterScriptMethodSlot(int slot, ScriptMethodChecker checker, const char* name)
{
    if (slot < kScriptMethodFirstModuleSlot || slot >= kScriptMethodFixedSlotCount)
        return;
    gFixedSlots[slot] = SlotEntry{name, checker};
}

const char* GetScriptMethodSlotName(int slot)
{
    return slot >= 0 && slot < kScriptMethodFixedSlotCount ? gFixedSlots[slot].name : nullptr;
}

bool CheckScriptMethodSignature(const ScriptingMethod* method, ScriptingClass* scriptClass,
                                ScriptingClass* const* expected, int expectedCount, int ownerInstanceID)
{
    const char* className = ScriptingClassGetName(scriptClass);
    if (method->ParameterCount() != expectedCount)
    {
        LogScriptError(
            FormatString("Script error (%s): %s.\nThe function must have exactly %i parameters.\nThe "
                         "function will be ignored.",
                         className, method->name, expectedCount),
            ownerInstanceID, 89);
        return false;
    }
    bool matches = true;
    for (int i = 0; i < expectedCount && matches; ++i)
    {
        ScriptingClass* parameter = method->parameters[i].type;
        matches = IsSystemObject(parameter) || parameter == expected[i] ||
                  (expected[i] != nullptr && ScriptingClassIsSubclassOf(expected[i], parameter));
    }
    if (matches)
        return true;
    core::string text = FormatString(
        "Script error(%s): %s.\nThe function parameters have to be of type: ", className, method->name);
    for (int i = 0; i < expectedCount; ++i)
    {
        if (i > 0)
            text += " and ";
        text += expected[i] != nullptr ? ScriptingClassGetName(expected[i]) : "<missing>";
    }
    text += ".\nThe function will be ignored.";
    LogScriptError(text, ownerInstanceID, 118);
    return false;
}
