#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"

namespace GameObjectQueriesInternals
{
const GameObjectQueryScriptingInterface kNoQueryScriptingInterface;
const GameObjectQueryScriptingInterface* gQueryScripting = &kNoQueryScriptingInterface;

const char* const kTagNameNullOrEmpty = "Tag: tag name is null or empty.";

// The record of an engine class this layer cannot include (looked up by ClassID; null while the
// registry does not exist).
const RuntimeTypeRecord* FindQueryClassRecord(int32_t classID)
{
    return HasTypeRegistry() ? GetTypeRegistry().FindTypeByClassID(classID) : nullptr;
}

bool IsScriptComponent(const Object& object)
{
    const RuntimeTypeRecord* scriptType = FindQueryClassRecord(kClassIDMonoBehaviour);
    return scriptType != nullptr && object.IsDerivedFrom(scriptType);
}

Component* ParentTransform(Component* transform)
{
    const GameObjectTransformInterface& hooks = GetGameObjectTransformInterface();
    return hooks.getParent != nullptr ? hooks.getParent(transform) : nullptr;
}

// Visits the game object and its descendants depth first, parents before children, siblings in order.
// An explicit stack keeps deep trees off the call stack.
template <class Visit> void VisitSubtree(const GameObject& root, Visit visit)
{
    const GameObjectTransformInterface& hooks = GetGameObjectTransformInterface();
    dynamic_array<const GameObject*> pending(kMemTempAlloc);
    pending.push_back(&root);
    while (!pending.empty())
    {
        const GameObject* gameObject = pending.back();
        pending.pop_back();
        visit(*gameObject);
        Component* transform = gameObject->GetTransformComponent();
        if (transform == nullptr || hooks.getChildCount == nullptr || hooks.getChild == nullptr)
            continue;
        for (int i = hooks.getChildCount(transform) - 1; i >= 0; --i)
            if (Component* child = hooks.getChild(transform, i))
                if (const GameObject* childObject = child->GetGameObjectPtr())
                    pending.push_back(childObject);
    }
}

void AppendComponentsOfType(const GameObject& gameObject, const RuntimeTypeRecord* type,
                            dynamic_array<Component*>& result)
{
    for (const ComponentPair& pair : gameObject.GetComponentContainer())
        if (IsDerivedFrom(pair.GetTypeIndex(), type))
            result.push_back(pair.GetComponentPtr());
}

// Active game objects carry tag 0 on the untagged list and every other tag on the tagged list.
const GameObjectListNode* ActiveListHeadForTag(int tag)
{
    const ActiveGameObjectLists& lists = GameObject::GetActiveGameObjectLists();
    return tag == kUntagged ? lists.untagged : lists.tagged;
}

template <class Visit> void VisitActiveGameObjectsWithTag(int tag, Visit visit)
{
    if (tag < 0)
        return;
    const GameObjectListNode* head = ActiveListHeadForTag(tag);
    if (head == nullptr)
        return;
    for (const GameObjectListNode* node = head->next; node != head; node = node->next)
        if (node->owner != nullptr && node->owner->GetTag() == tag)
            if (!visit(*node->owner))
                return;
}

// The tag of a name, or the failure message (empty on success).
int LookUpTag(const char* name, core::string& failure)
{
    if (name == nullptr || name[0] == 0)
    {
        failure = kTagNameNullOrEmpty;
        return -1;
    }
    const TagManager* tagManager = GetTagManager();
    const int tag = tagManager != nullptr ? tagManager->NameToTag(name) : -1;
    if (tag == -1)
    {
        failure = "Tag: ";
        failure.append(name);
        failure.append(" is not defined.");
    }
    return tag;
}
} // namespace GameObjectQueriesInternals

using namespace GameObjectQueriesInternals;

const GameObjectQueryScriptingInterface* SetGameObjectQueryScriptingInterface(const GameObjectQueryScriptingInterface* hooks)
{
    const GameObjectQueryScriptingInterface* previous = gQueryScripting;
    gQueryScripting = hooks != nullptr ? hooks : &kNoQueryScriptingInterface;
    return previous == &kNoQueryScriptingInterface ? nullptr : previous;
}

// Components

Component* GetComponentInParents(const GameObject& gameObject, const RuntimeTypeRecord* type)
{
    if (Component* found = gameObject.FindComponentOfType(type))
        return found;
    Component* transform = gameObject.GetTransformComponent();
    for (transform = transform != nullptr ? ParentTransform(transform) : nullptr; transform != nullptr;
         transform = ParentTransform(transform))
        if (GameObject* ancestor = transform->GetGameObjectPtr())
            if (Component* found = ancestor->FindComponentOfType(type))
                return found;
    return nullptr;
}

void CollectComponentsInChildren(const GameObject& gameObject, bool includeInactive, const RuntimeTypeRecord* type,
                                 dynamic_array<Component*>& result)
{
    VisitSubtree(gameObject, [&](const GameObject& visited) {
        if (includeInactive || visited.IsActiveInHierarchy())
            AppendComponentsOfType(visited, type, result);
    });
}

void CollectComponentsInChildrenAll(const GameObject& gameObject, const RuntimeTypeRecord* type,
                                    dynamic_array<Component*>& result)
{
    VisitSubtree(gameObject, [&](const GameObject& visited) { AppendComponentsOfType(visited, type, result); });
}

Component* FindComponentOfTypeOrScript(const GameObject& gameObject, const RuntimeTypeRecord* type, Object* script)
{
    const RuntimeTypeRecord* scriptType = FindQueryClassRecord(kClassIDMonoBehaviour);
    if (type != scriptType || scriptType == nullptr)
        return gameObject.FindComponentOfType(type);

    const GameObjectQueryScriptingInterface& scripting = *gQueryScripting;
    if (script == nullptr || scripting.getScriptClass == nullptr || scripting.getObjectClass == nullptr)
        return nullptr;
    ScriptingClassPtr scriptClass = scripting.getScriptClass(script);
    if (scriptClass == nullptr)
        return nullptr;
    for (const ComponentPair& pair : gameObject.GetComponentContainer())
    {
        if (!IsDerivedFrom(pair.GetTypeIndex(), scriptType) || pair.GetComponentPtr() == nullptr)
            continue;
        ScriptingObjectPtr managed = pair.GetComponentPtr()->GetManagedHandle().GetTarget();
        if (managed == nullptr)
            continue;
        ScriptingClassPtr klass = scripting.getObjectClass(managed);
        if (klass == scriptClass ||
            (klass != nullptr && scripting.isSubclassOf != nullptr && scripting.isSubclassOf(klass, scriptClass)))
            return pair.GetComponentPtr();
    }
    return nullptr;
}

Component* GetTransformOf(Object* object)
{
    if (GameObject* gameObject = ObjectDynamicCast<GameObject>(object))
        return gameObject->GetTransformComponent();
    if (Component* component = ObjectDynamicCast<Component>(object))
        return component->GetGameObjectPtr() != nullptr ? component->GetGameObject().GetTransformComponent() : nullptr;
    return nullptr;
}

// Tags

GameObject* FindGameObjectWithTag(int tag)
{
    GameObject* found = nullptr;
    VisitActiveGameObjectsWithTag(tag, [&](GameObject& gameObject) {
        found = &gameObject;
        return false;
    });
    return found;
}

void CollectGameObjectsWithTag(int tag, dynamic_array<GameObject*>& result)
{
    VisitActiveGameObjectsWithTag(tag, [&](GameObject& gameObject) {
        result.push_back(&gameObject);
        return true;
    });
}

Component* FindMainCamera()
{
    const RuntimeTypeRecord* cameraType = FindQueryClassRecord(kClassIDCamera);
    if (cameraType == nullptr)
        return nullptr;
    Component* found = nullptr;
    VisitActiveGameObjectsWithTag(kMainCameraTag, [&](GameObject& gameObject) {
        Component* camera = gameObject.FindComponentOfType(cameraType);
        if (camera != nullptr && camera->GetEnabled())
            found = camera;
        return found == nullptr;
    });
    return found;
}

int TagFromNameOrRaise(const char* name)
{
    core::string failure;
    const int tag = LookUpTag(name, failure);
    if (failure.empty())
        return tag;
    const bool argumentError = failure == kTagNameNullOrEmpty;
    void (*raise)(const char*) =
        argumentError ? gQueryScripting->raiseArgumentException : gQueryScripting->raiseVelmoException;
    if (raise != nullptr)
        raise(failure.c_str());
    ErrorString(failure.c_str());
    return -1;
}

int TagFromNameOrLog(const char* name, const Object* context)
{
    core::string failure;
    const int tag = LookUpTag(name, failure);
    if (failure.empty())
        return tag;
    ErrorStringObject(failure.c_str(), context != nullptr ? context->GetInstanceID() : 0);
    return -1;
}

// Descriptions

core::string GetHierarchyPath(const Object* object)
{
    core::string path(kMemTempAlloc);
    const GameObject* gameObject = ObjectDynamicCast<GameObject>(object);
    if (gameObject == nullptr)
        if (const Component* component = ObjectDynamicCast<Component>(object))
            gameObject = component->GetGameObjectPtr();
    if (gameObject == nullptr)
        return path;
    for (Component* transform = gameObject->GetTransformComponent(); transform != nullptr;
         transform = ParentTransform(transform))
    {
        if (!path.empty())
            path.insert(0, "/");
        path.insert(0, transform->GetName());
    }
    return path;
}

core::string DescribeHierarchyPath(const Object* object)
{
    core::string path = GetHierarchyPath(object);
    if (path.empty())
        return path;
    core::string description("Scene hierarchy path \"", kMemTempAlloc);
    description.append(path);
    description.append("\"");
    return description;
}

core::string DescribeObject(const Object* object)
{
    if (object == nullptr)
        return core::string("null");
    core::string description(object->GetName());
    description.append(" (");
    if (IsScriptComponent(*object) && gQueryScripting->getScriptFullClassName != nullptr)
    {
        Component* behaviour = const_cast<Component*>(static_cast<const Component*>(object));
        description.append(gQueryScripting->getScriptFullClassName(behaviour));
    }
    else
    {
        description.append("VelmoEngine.");
        description.append(object->GetClassName());
    }
    description.append(")");
    return description;
}

// Whole-world operations

void SendMessageToActiveGameObjects(const MessageDescriptor& message, MessageData& data)
{
    // Ids, not pointers: a message may destroy game objects that come later in the list.
    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindAllDerivedObjectIDs(TypeOf<GameObject>(), ids, false);
    for (int id : ids)
    {
        GameObject* gameObject = ObjectDynamicCast<GameObject>(FindLiveObject(id));
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
            gameObject->SendMessageToComponents(message, data);
    }
}

void ResetObject(Object* object)
{
    if (object == nullptr)
        return;
    object->Reset();
    object->SmartReset();
    object->AwakeFromLoad(kDefaultAwakeFromLoad);
}
