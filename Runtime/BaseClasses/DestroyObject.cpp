#include "Runtime/BaseClasses/DestroyObject.h"
#include <algorithm>
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ComponentRequirementTables.h"
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace DestroyObjectInternals
{
const char kDestroyedMultipleTimes[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kGameObjectBeingActivated[] = "Cannot destroy GameObject while it is being activated or deactivated.";

const DestroyObjectScriptingInterface kNoScriptingInterface;
const DestroyObjectScriptingInterface* gScriptingInterface = &kNoScriptingInterface;
WillDestroyGameObjectFunction gWillDestroyGameObject = nullptr;

const RuntimeTypeRecord* gAssetBundleType = nullptr;

bool IsAssetBundle(const Object& object)
{
    // The asset bundle class lives above this layer: its record is looked up once by ClassID.
    if (gAssetBundleType == nullptr && HasTypeRegistry())
        gAssetBundleType = GetTypeRegistry().FindTypeByClassID(kClassIDAssetBundle);
    return gAssetBundleType != nullptr && object.IsDerivedFrom(gAssetBundleType);
}

bool IsScriptComponentBeingDestroyed(const Component& component)
{
    return component.IsScriptObject() && gScriptingInterface->isBeingDestroyed != nullptr &&
           gScriptingInterface->isBeingDestroyed(component);
}

ScriptingClassPtr GetScriptClassOf(const Component& component)
{
    return gScriptingInterface->getScriptClass != nullptr ? gScriptingInterface->getScriptClass(component) : nullptr;
}

// How a refusal names the component that cannot go: its class, or for a script component its script
// class followed by " (Script)".
core::string DescribeRemovedComponent(const Component& component)
{
    core::string name(component.GetClassName());
    if (!component.IsScriptObject())
        return name;
    ScriptingClassPtr scriptClass = GetScriptClassOf(component);
    if (scriptClass != nullptr && gScriptingInterface->getScriptClassName != nullptr)
        name = gScriptingInterface->getScriptClassName(scriptClass);
    name += " (Script)";
    return name;
}

Transform* TransformOf(const GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.GetTransformComponent());
}

// A walk over a transform hierarchy that re-reads each parent's child list at every step, so that
// callbacks run between steps may take children out of lists it has not finished. The parents on its
// stack must stay alive for the walk (game objects being destroyed refuse every nested destruction).
class HierarchyWalk
{
  public:
    HierarchyWalk() : m_Stack(kMemTempAlloc) {}

    void Descend(Transform* transform)
    {
        if (transform != nullptr)
            m_Stack.push_back(Frame{transform, 0});
    }
    // The next child of the innermost open parent, closing finished parents; null when the walk is done.
    // closed receives each parent as it finishes (children first).
    template <class OnClosed> Transform* NextChild(OnClosed&& closed)
    {
        while (!m_Stack.empty())
        {
            Frame& frame = m_Stack.back();
            if (frame.next < frame.transform->GetChildCount())
                return frame.transform->GetChild(frame.next++);
            Transform* finished = frame.transform;
            m_Stack.pop_back();
            closed(finished);
        }
        return nullptr;
    }

  private:
    struct Frame
    {
        Transform* transform;
        int next;
    };
    dynamic_array<Frame> m_Stack;
};

const auto kIgnoreClosedParent = [](Transform*) {};

// The first game object below the game object (not itself) whose activation or deactivation is in
// progress; null when none. Such a visit is running further up the call stack and still walks its
// subtree and its parent afterwards.
GameObject* FindActivatingDescendant(const GameObject& gameObject)
{
    HierarchyWalk walk;
    walk.Descend(TransformOf(gameObject));
    while (Transform* child = walk.NextChild(kIgnoreClosedParent))
    {
        GameObject* childObject = child->GetGameObjectPtr();
        if (childObject != nullptr && childObject->IsActivating())
            return childObject;
        walk.Descend(child);
    }
    return nullptr;
}

// Marks one game object as being destroyed and tells its components, adding its objects (components
// and itself) to the count. A game object being activated or deactivated is left out (false).
bool PrepareGameObjectForDestruction(GameObject& gameObject, size_t& count)
{
    if (gameObject.IsActivating())
    {
        ErrorStringObject(kGameObjectBeingActivated, gameObject.GetInstanceID());
        return false;
    }
    if (gWillDestroyGameObject != nullptr)
        gWillDestroyGameObject(gameObject);
    gameObject.MarkBeingDestroyed();
    count += static_cast<size_t>(gameObject.GetComponentCount()) + 1;
    return true;
}

// Preparation, parents before children: every game object of the hierarchy is marked before any object
// is deleted, so callbacks see the whole hierarchy as being destroyed. A game object being activated is
// left out with its subtree (it is never marked). Returns the number of objects to delete.
size_t PrepareHierarchy(GameObject& root)
{
    size_t count = 0;
    if (!PrepareGameObjectForDestruction(root, count))
        return 0;
    HierarchyWalk walk;
    walk.Descend(TransformOf(root));
    while (Transform* child = walk.NextChild(kIgnoreClosedParent))
    {
        GameObject* gameObject = child->GetGameObjectPtr();
        if (gameObject != nullptr && PrepareGameObjectForDestruction(*gameObject, count))
            walk.Descend(TransformOf(*gameObject));
    }
    return count;
}

void AddToDeletion(dynamic_array<Object*>& objects, Object* object)
{
    // A persistent object's id must not be loaded again once it is gone.
    if (object->IsPersistent())
        GetPersistentManager().ForgetPersistentObject(object->GetInstanceID(),
                                                      kForgetPersistentObjectAndRecordRemoval);
    objects.push_back(object);
}

void AddGameObjectToDeletion(dynamic_array<Object*>& objects, GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Component* component = gameObject.GetComponentAtIndex(i))
            AddToDeletion(objects, component);
    AddToDeletion(objects, &gameObject);
}

// Collection, children before parents: each game object after its descendants and its own components.
// Only game objects the preparation marked are taken; the subtrees it left out stay out.
void CollectHierarchy(GameObject& root, dynamic_array<Object*>& objects)
{
    HierarchyWalk walk;
    walk.Descend(TransformOf(root));
    auto addClosed = [&objects](Transform* transform) {
        if (GameObject* gameObject = transform->GetGameObjectPtr())
            AddGameObjectToDeletion(objects, *gameObject);
    };
    while (Transform* child = walk.NextChild(addClosed))
    {
        GameObject* gameObject = child->GetGameObjectPtr();
        if (gameObject == nullptr || !gameObject->IsBeingDestroyed())
            continue;
        // A game object without a transform has no children: it is complete at once.
        Transform* transform = TransformOf(*gameObject);
        if (transform != nullptr)
            walk.Descend(transform);
        else
            AddGameObjectToDeletion(objects, *gameObject);
    }
    // The root's own transform closes last in the walk; without a transform it was never opened.
    if (TransformOf(root) == nullptr)
        AddGameObjectToDeletion(objects, root);
}

// Deletes the objects in order, in batches: each batch is taken out of the id map as a whole (every
// object prepared for deletion: listeners told, id erased, pre-delete cleanup) before its objects are
// freed, on the batch-deletion thread when it runs.
void DeleteInBatches(const dynamic_array<Object*>& objects)
{
    for (size_t first = 0; first < objects.size(); first += BatchDelete::kMaxObjects)
    {
        const size_t end = std::min(objects.size(), first + BatchDelete::kMaxObjects);
        BatchDelete* batch = CreateBatchDelete(end - first);
        for (size_t i = first; i < end; ++i)
            batch->Add(objects[i]);
        CommitBatchDelete(batch);
    }
}

void DestroyComponentImmediate(Component& component, bool skipDependencyCheck)
{
    if (IsScriptComponentBeingDestroyed(component))
    {
        ErrorString(kDestroyedMultipleTimes);
        return;
    }
    const int id = component.GetInstanceID();
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        component.OnGameObjectDestroying();
        if (IsLiveObject(id, &component))
            Object::DeleteObject(&component);
        return;
    }
    if ((GetDisallowedOperationsMask() & kDisallowImmediateDestroy) != 0)
    {
        ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          id);
        return;
    }
    if ((gameObject->GetActivationState() & GameObject::kBeingDestroyed) != 0)
    {
        ErrorString(kDestroyedMultipleTimes);
        return;
    }
    if (gameObject->IsActivating())
    {
        ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.",
                          gameObject->GetInstanceID());
        return;
    }
    if (!skipDependencyCheck)
    {
        core::string error;
        if (!CanRemoveComponent(&component, &error))
        {
            // A component whose game object does not list it is refused without a reason of its own.
            ErrorStringObject(error.empty() ? "Component Removing internal failure" : error.c_str(), id);
            return;
        }
    }
    if (component.Is<Transform>())
    {
        const char* className = component.GetClassName();
        ErrorStringObject(FormatString("Can't destroy %s component of '%s'. If you want to destroy the game object, "
                                       "please call 'Destroy' on the game object instead. Destroying the %s "
                                       "component is not allowed.",
                                       className, gameObject->GetName(), className)
                              .c_str(),
                          id);
        return;
    }

    if (gameObject->IsActiveInHierarchy())
    {
        component.Deactivate(kWillDestroySingleComponentDeactivate);
        if (!IsLiveObject(id, &component))
            return;
    }
    component.OnGameObjectDestroying();
    if (!IsLiveObject(id, &component))
        return;
    // The callbacks may have moved the component; its current game object is the one to leave.
    gameObject = component.GetGameObjectPtr();
    const int index = gameObject != nullptr ? gameObject->GetComponentIndex(&component) : -1;
    if (index < 0)
        ErrorString("Component Removing internal failure");
    else
        gameObject->RemoveComponentAtIndex(index);
    // "OnDidRemoveComponent" callbacks may have destroyed the detached component already.
    if (IsLiveObject(id, &component))
        Object::DeleteObject(&component);
}

void DestroyGameObjectImmediate(GameObject& gameObject)
{
    const int id = gameObject.GetInstanceID();
    if ((GetDisallowedOperationsMask() & kDisallowImmediateDestroy) != 0)
    {
        ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          id);
        return;
    }
    if ((gameObject.GetActivationState() & GameObject::kBeingDestroyed) != 0)
    {
        ErrorString(kDestroyedMultipleTimes);
        return;
    }
    if (gameObject.IsActivating())
    {
        ErrorStringObject(kGameObjectBeingActivated, id);
        return;
    }
    if (Transform* transform = TransformOf(gameObject))
    {
        Transform* parent = transform->GetParent();
        GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        const uint32_t parentVisit = GameObject::kActivatingChildren | GameObject::kDeactivatingChildren;
        if (parentObject != nullptr && (parentObject->GetActivationState() & parentVisit) != 0)
        {
            ErrorStringObject("Cannot destroy GameObject while it's parent is being activated or deactivated.", id);
            return;
        }
    }
    // A descendant whose activation is in progress would survive its deleted parent: the visit running
    // up the stack still walks both. Refuse before anything changes.
    if (GameObject* activating = FindActivatingDescendant(gameObject))
    {
        ErrorStringObject(kGameObjectBeingActivated, activating->GetInstanceID());
        return;
    }
    DestroyGameObjectHierarchy(gameObject);
}
} // namespace DestroyObjectInternals

using namespace DestroyObjectInternals;

const DestroyObjectScriptingInterface* SetDestroyObjectScriptingInterface(const DestroyObjectScriptingInterface* hooks)
{
    const DestroyObjectScriptingInterface* previous = gScriptingInterface;
    gScriptingInterface = hooks != nullptr ? hooks : &kNoScriptingInterface;
    return previous;
}

WillDestroyGameObjectFunction SetWillDestroyGameObjectFunction(WillDestroyGameObjectFunction function)
{
    WillDestroyGameObjectFunction previous = gWillDestroyGameObject;
    gWillDestroyGameObject = function;
    return previous;
}

bool CheckDestructionAllowed(Object* object)
{
    if (object == nullptr || (object->GetHideFlags() & kHideFlagDontAllowDestruction) == 0)
        return true;
    ErrorStringObject(FormatString("Destroying object \"%s\" is not allowed at this time.", object->GetName()).c_str(),
                      object->GetInstanceID());
    return false;
}

bool CanRemoveComponent(Component* component, core::string* error)
{
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr || gameObject->GetComponentIndex(component) < 0)
        return false;
    if (component->GetType() == TypeOf<Transform>())
    {
        if (error != nullptr)
            *error = FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game "
                                  "object, please call 'Destroy' on the game object instead. Destroying the "
                                  "transform component is not allowed.",
                                  gameObject->GetName());
        return false;
    }

    const ComponentRequirementTables& requirements = GetComponentRequirementTables();
    const RuntimeTypeRecord* removedType = component->GetType();
    const bool isScript = component->IsScriptObject();
    const ScriptingClassPtr scriptClass = isScript ? GetScriptClassOf(*component) : nullptr;
    core::string dependents;
    int dependentCount = 0;
    int sameKindCount = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* other = gameObject->GetComponentAtIndex(i);
        if (other == nullptr)
            continue;
        if (other != component && requirements.IsClassRequired(other->GetType(), removedType))
        {
            if (dependentCount++ > 0)
                dependents += ", ";
            dependents += other->GetClassName();
        }
        if (isScript)
            sameKindCount += other->IsScriptObject() && scriptClass != nullptr && GetScriptClassOf(*other) == scriptClass;
        else
            sameKindCount += other->GetType() == removedType;
    }

    if (dependentCount > 0 && sameKindCount < 2)
    {
        if (error != nullptr)
        {
            *error = "Can't remove ";
            *error += DescribeRemovedComponent(*component);
            *error += " because ";
            *error += dependents;
            *error += " depends on it";
        }
        return false;
    }
    if (error != nullptr)
        *error = "";
    return true;
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    const int id = gameObject.GetInstanceID();
    gameObject.Deactivate(kWillDestroyGameObjectDeactivate);
    if (!IsLiveObject(id, &gameObject))
        return;

    // Nothing is prepared when the game object itself is being activated; its transform must then stay
    // in its parent.
    const size_t count = PrepareHierarchy(gameObject);
    if (count == 0)
        return;
    if (Transform* transform = TransformOf(gameObject))
        transform->RemoveFromParent();

    dynamic_array<Object*> objects(kMemTempAlloc);
    objects.reserve(count);
    CollectHierarchy(gameObject, objects);
    DeleteInBatches(objects);
}

void DestroyObjectImmediate(Object* object, bool skipDependencyCheck)
{
    if (object == nullptr)
        return;
    if (Component* component = ObjectDynamicCast<Component>(object))
        DestroyComponentImmediate(*component, skipDependencyCheck);
    else if (GameObject* gameObject = ObjectDynamicCast<GameObject>(object))
        DestroyGameObjectImmediate(*gameObject);
    else if (IsAssetBundle(*object))
        ErrorStringObject("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to "
                          "destroy an AssetBundle.",
                          object->GetInstanceID());
    else
        Object::DeleteObject(object);
}
