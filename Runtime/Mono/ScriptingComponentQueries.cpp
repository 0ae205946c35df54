#include "Runtime/Mono/ScriptingComponentQueries.h"
#include <cstring>
#include <vector>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RuntimeTypeRecord.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The request decided once per search.
struct Matcher
{
    const RuntimeTypeRecord* engineType = nullptr;
    ScriptingClass* klass = nullptr;
    bool isInterface = false;

    explicit Matcher(ScriptingClass* requested) : klass(requested)
    {
        isInterface = requested != nullptr && requested->IsInterface();
        if (!isInterface && requested != nullptr)
            engineType = FindTypeForClass(requested);
    }

    bool Matches(Component& component) const
    {
        if (engineType != nullptr)
            return component.GetType()->IsDerivedFrom(engineType);
        auto* script = ObjectDynamicCast<MonoBehaviour>(&component);
        if (!isInterface)
            return script != nullptr && script->GetInstance() != nullptr &&
                   ScriptingClassHasParent(script->GetInstance()->GetClass(), klass);
        ScriptingClass* own =
            script != nullptr ? script->GetScriptClass() : GetScriptingClassForType(component.GetType());
        return own != nullptr && ScriptingClassIsSubclassOf(own, klass);
    }
};

// Appends the game object's matches; true when the search is over (single and found).
bool Collect(const Matcher& matcher, GameObject& gameObject, const ComponentQuery& query,
             dynamic_array<Component*>* results, Component*& first)
{
    if (!query.includeInactive && !gameObject.IsActiveInHierarchy())
        return false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        if (component == nullptr || !matcher.Matches(*component))
            continue;
        if (first == nullptr)
            first = component;
        if (results != nullptr)
            results->push_back(component);
        if (query.single)
            return true;
    }
    return false;
}

bool CollectDown(const Matcher& matcher, GameObject& gameObject, const ComponentQuery& query,
                 dynamic_array<Component*>* results, Component*& first, bool isStart)
{
    // The starting game object is searched whatever its state; below it, inactive game objects are
    // neither searched nor descended into unless the query includes them.
    if (!isStart && !query.includeInactive && !gameObject.IsActiveInHierarchy())
        return false;
    ComponentQuery everything = query;
    everything.includeInactive = true;
    if (Collect(matcher, gameObject, isStart ? everything : query, results, first))
        return true;
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (!query.recursive || transform == nullptr)
        return false;
    for (int i = 0; i < transform->GetChildCount(); ++i)
        if (CollectDown(matcher, transform->GetChild(i)->GetGameObject(), query, results, first, false))
            return true;
    return false;
}
// A script component is seen as its script instance; other components through their wrappers.
Korlex::Object* ManagedViewOf(Component* component)
{
    if (component == nullptr)
        return nullptr;
    if (auto* script = ObjectDynamicCast<MonoBehaviour>(component))
        return script->GetInstance();
    return GetOrCreateScriptingWrapper(component);
}

// The generic list's layout: its items array, its count and its version right after the header.
constexpr size_t kListItemsOffset = 16;
constexpr size_t kListSizeOffset = 24;
constexpr size_t kListVersionOffset = 28;

// True when the object has a reference-array field at the items offset and 32-bit fields at the count and
// version offsets: a list a script handed in, not any object.
bool HasListLayout(const Korlex::Object* list)
{
    bool items = false;
    bool size = false;
    bool version = false;
    for (const Korlex::Class* level = list->GetClass(); level != nullptr; level = level->parent)
        for (const Korlex::FieldInfo& field : level->fields)
        {
            if (field.IsStatic() || field.type == nullptr)
                continue;
            items = items ||
                    (field.offset == kListItemsOffset && field.type->elementType == Korlex::kElementSzArray);
            size = size || (field.offset == kListSizeOffset && field.type->elementType == Korlex::kElementI4);
            version = version ||
                      (field.offset == kListVersionOffset && field.type->elementType == Korlex::kElementI4);
        }
    return items && size && version;
}

void FillResultList(Korlex::Object* list, const std::vector<Korlex::Object*>& wrappers,
                    ScriptingClass* element)
{
    if (!HasListLayout(list))
        RaiseArgumentException("The result list is not a list of components.");
    char* base = reinterpret_cast<char*>(list);
    auto& items = *reinterpret_cast<Korlex::Array**>(base + kListItemsOffset);
    auto& size = *reinterpret_cast<int32_t*>(base + kListSizeOffset);
    auto& version = *reinterpret_cast<int32_t*>(base + kListVersionOffset);
    const int count = static_cast<int>(wrappers.size());
    if (items != nullptr)
    {
        ScriptingClass* itemClass = items->GetClass()->elementClass;
        for (Korlex::Object* wrapper : wrappers)
            if (wrapper != nullptr && (itemClass == nullptr || itemClass->isValueType ||
                                       !ScriptingClassIsSubclassOf(wrapper->GetClass(), itemClass)))
                RaiseArgumentException("The result list cannot hold the components found.");
    }
    if (items == nullptr || ScriptingArrayLength(items) < count)
        items = ScriptingArrayNew(element, count);
    const int length = ScriptingArrayLength(items);
    for (int i = 0; i < length; ++i)
        ScriptingArraySetObject(items, i, i < count ? wrappers[static_cast<size_t>(i)] : nullptr);
    size = count;
    ++version;
}

// Object.FindObjectsOfType's filter: no assets, nothing hidden with the "don't save" flag, game objects
// and their components only when active, script objects (ScriptableObject classes) wherever they are.
bool IsFoundInScene(Object& object)
{
    constexpr int kHideFlagDontSave = 4;
    if ((object.GetHideFlags() & kHideFlagDontSave) != 0 || object.IsPersistent())
        return false;
    if (auto* gameObject = ObjectDynamicCast<GameObject>(&object))
        return gameObject->IsActiveInHierarchy();
    auto* component = ObjectDynamicCast<Component>(&object);
    if (component == nullptr)
        return true;
    if (auto* script = ObjectDynamicCast<MonoBehaviour>(component);
        script != nullptr && script->GetScriptType() == kScriptCacheScriptableObject)
        return true;
    GameObject* owner = component->GetGameObjectPtr();
    return owner != nullptr && owner->IsActiveInHierarchy();
}
} // namespace

bool ComponentMatchesScriptingClass(Component& component, ScriptingClass* klass)
{
    return klass != nullptr && Matcher(klass).Matches(component);
}

Component* ScriptingFindComponents(const ComponentQuery& query, dynamic_array<Component*>* results)
{
    if (query.gameObject == nullptr || query.klass == nullptr)
        return nullptr;
    const Matcher matcher(query.klass);
    Component* first = nullptr;
    if (query.direction == kComponentQueryDown)
    {
        CollectDown(matcher, *query.gameObject, query, results, first, true);
        return first;
    }
    for (Transform* at = query.gameObject->QueryComponent<Transform>(); at != nullptr;
         at = query.recursive ? at->GetParent() : nullptr)
        if (Collect(matcher, at->GetGameObject(), query, results, first))
            break;
    if (query.gameObject->QueryComponent<Transform>() == nullptr)
        Collect(matcher, *query.gameObject, query, results, first);
    return first;
}

Korlex::Object* ScriptingGetComponentsOfType(const ComponentQuery& query, bool typedArray)
{
    if (query.klass == nullptr)
        RaiseArgumentException("Type cannot be null.");
    if (query.single)
    {
        Component* found = ScriptingFindComponents(query, nullptr);
        return found != nullptr ? ManagedViewOf(found) : nullptr;
    }
    dynamic_array<Component*> found(kMemTempAlloc);
    ScriptingFindComponents(query, &found);
    std::vector<Korlex::Object*> wrappers;
    wrappers.reserve(found.size());
    for (Component* component : found)
        wrappers.push_back(ManagedViewOf(component));
    ScriptingClass* element = typedArray ? query.klass : VelmoEngine::Component::StaticClass();
    if (query.resultList != nullptr)
    {
        FillResultList(query.resultList, wrappers, element);
        return nullptr;
    }
    return ScriptingArrayNewFromObjects(wrappers.data(), static_cast<int>(wrappers.size()), element);
}

Korlex::Object* ScriptingGetComponentFastPath(GameObject& gameObject, ScriptingClass* klass)
{
    if (klass != nullptr)
        if (const RuntimeTypeRecord* type = FindTypeForClass(klass))
            return type->IsDerivedFrom(TypeOf<Component>())
                       ? ManagedViewOf(gameObject.FindComponentOfType(type))
                       : nullptr;
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.klass = klass;
    query.single = true;
    return ScriptingGetComponentsOfType(query, true);
}

Korlex::Object* ScriptingGetComponentByName(GameObject& gameObject, const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (const RuntimeTypeRecord* type = GetTypeRegistry().FindTypeByName(name))
        if (type->IsDerivedFrom(TypeOf<Component>()) && type->runtimeTypeIndex != kUndefinedRuntimeTypeIndex)
            return ManagedViewOf(gameObject.FindComponentOfType(type));
    ScriptingClass* klass = nullptr;
    if (MonoScript* script = FindMonoScriptByName(name))
        klass = script->GetScriptClass();
    if (klass == nullptr && name[0] != '\0')
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            if (auto* script = ObjectDynamicCast<MonoBehaviour>(gameObject.GetComponentAtIndex(i)))
                if (ScriptingClass* own = script->GetScriptClass();
                    own != nullptr && std::strcmp(own->name, name) == 0)
                    klass = own;
    if (klass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (auto* script = ObjectDynamicCast<MonoBehaviour>(gameObject.GetComponentAtIndex(i)))
            if (Korlex::Object* instance = script->GetInstance();
                instance != nullptr && ScriptingClassIsSubclassOf(instance->GetClass(), klass))
                return instance;
    return nullptr;
}

ScriptingArray* ScriptingFindObjectsOfType(ScriptingClass* klass, FindObjectsMode mode)
{
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const RuntimeTypeRecord* type = GetEngineTypeForScriptingClass(klass);
    if (type == nullptr)
    {
        ErrorString(
            FormatString(
                "FindAllObjectsOfType: The type has to be derived from VelmoEngine.Object. Type is %s.",
                klass->name)
                .c_str());
        return nullptr;
    }
    dynamic_array<Object*> candidates(kMemTempAlloc);
    Object::FindAllDerivedObjects(type, candidates, true);
    std::vector<Korlex::Object*> kept;
    kept.reserve(candidates.size());
    for (Object* object : candidates)
    {
        if (mode == kFindObjectsInScene && !IsFoundInScene(*object))
            continue;
        auto* script = ObjectDynamicCast<MonoBehaviour>(object);
        Korlex::Object* wrapper =
            script != nullptr ? script->GetInstance() : GetOrCreateScriptingWrapper(object);
        if (wrapper != nullptr && ScriptingClassIsSubclassOf(wrapper->GetClass(), klass))
            kept.push_back(wrapper);
    }
    return ScriptingArrayNewFromObjects(kept.data(), static_cast<int>(kept.size()), klass);
}
