#include "Runtime/Mono/ScriptingComponentQueries.h"
#include <vector>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RuntimeTypeRecord.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"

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
                 dynamic_array<Component*>* results, Component*& first)
{
    if (Collect(matcher, gameObject, query, results, first))
        return true;
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (!query.recursive || transform == nullptr)
        return false;
    for (int i = 0; i < transform->GetChildCount(); ++i)
        if (CollectDown(matcher, transform->GetChild(i)->GetGameObject(), query, results, first))
            return true;
    return false;
}
// A script component is seen as its script instance; other components through their wrappers.
Korlex::Object* ManagedViewOf(Component* component)
{
    if (auto* script = ObjectDynamicCast<MonoBehaviour>(component))
        return script->GetInstance();
    return GetOrCreateScriptingWrapper(component);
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
        CollectDown(matcher, *query.gameObject, query, results, first);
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
    dynamic_array<Component*> found;
    ScriptingFindComponents(query, &found);
    std::vector<Korlex::Object*> wrappers;
    wrappers.reserve(found.size());
    for (Component* component : found)
        wrappers.push_back(ManagedViewOf(component));
    ScriptingClass* element = typedArray ? query.klass : VelmoEngine::Component::StaticClass();
    return ScriptingArrayNewFromObjects(wrappers.data(), static_cast<int>(wrappers.size()), element);
}
