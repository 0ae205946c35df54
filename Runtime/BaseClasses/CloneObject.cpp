#include "Runtime/BaseClasses/CloneObject.h"
#include <algorithm>
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformSpatial.h"

namespace CloneObjectInternals
{
const char kPersistentParentError[] =
    "Cannot instantiate objects with a parent which is persistent. New object will be created without a parent.";
const char kDestroyedParentError[] = "Cannot instantiate objects with a parent which is being destroyed. New "
                                     "object will be created without a parent.";

const TempRemapPair* FindPair(const TempRemapTable& table, int source)
{
    const TempRemapPair* found = std::lower_bound(
        table.begin(), table.end(), source, [](const TempRemapPair& pair, int id) { return pair.source < id; });
    return found != table.end() && found->source == source ? found : nullptr;
}

// A new object of exactly the source's class, with a fresh id; the caller holds the id map's lock.
Object* ProduceClone(Object& source)
{
    return Object::CreateObjectOfType(TypeOf<Object>(), source.GetType(), 0, kMemBaseObject, kCreateObjectLockHeld);
}

struct HierarchyCloneContext
{
    TempRemapTable* table;
};

// The copy of one slot's source transform: a new game object with the source's properties and a copy
// of each of its components (links only; the data is copied later).
Transform* ProduceGameObjectCopy(Transform& sourceTransform, void* userData)
{
    TempRemapTable& table = *static_cast<HierarchyCloneContext*>(userData)->table;
    GameObject& sourceObject = sourceTransform.GetGameObject();
    GameObject* copy = static_cast<GameObject*>(Object::CreateObjectOfType(
        TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectLockHeld));
    table.push_back(TempRemapPair{sourceObject.GetInstanceID(), copy->GetInstanceID()});
    copy->CopyPropertiesFrom(sourceObject);
    Transform* transformCopy = nullptr;
    for (int i = 0; i < sourceObject.GetComponentCount(); ++i)
    {
        Component* component = sourceObject.GetComponentAtIndex(i);
        // An entry whose component is missing, or whose class the factory refuses, is left out.
        Object* componentCopy = component != nullptr ? ProduceClone(*component) : nullptr;
        if (componentCopy == nullptr)
            continue;
        copy->AppendComponentLink(static_cast<Component*>(componentCopy));
        table.push_back(TempRemapPair{component->GetInstanceID(), componentCopy->GetInstanceID()});
        if (component == &sourceTransform)
            transformCopy = static_cast<Transform*>(componentCopy);
    }
    return transformCopy;
}

// Step A: the copies and the table, under the id map's lock; the table sorted afterwards.
void ProduceCopies(Object& source, Transform* parent, TempRemapTable& table)
{
    table.reserve(64);
    {
        Mutex::AutoLock lock(GetObjectIDMapMutex());
        GameObject* gameObject = ObjectDynamicCast<GameObject>(&source);
        if (Component* component = ObjectDynamicCast<Component>(&source))
            gameObject = component->GetGameObjectPtr();
        Transform* root = gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransformComponent()) : nullptr;
        if (root != nullptr)
        {
            HierarchyCloneContext context{&table};
            Transform::CopySubtree(*root, parent, ProduceGameObjectCopy, &context);
        }
        else if (Object* copy = ProduceClone(source))
        {
            table.push_back(TempRemapPair{source.GetInstanceID(), copy->GetInstanceID()});
        }
    }
    std::sort(table.begin(), table.end(),
              [](const TempRemapPair& a, const TempRemapPair& b) { return a.source < b.source; });
}

// Step C: each copy gets its source's data through a streamed write and read, then its references are
// redirected. Game objects and plain transforms are complete already.
void CopyData(const TempRemapTable& table)
{
    BlockMemoryCacheWriter buffer(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(table);
    PPtrRemapTransfer remap(kInstantiateRemapFlags, functor, true);
    for (const TempRemapPair& pair : table)
    {
        Object* source = Object::IDToPointer(pair.source);
        Object* copy = FindLiveObject(pair.clone);
        if (source == nullptr || copy == nullptr)
            continue;
        const RuntimeTypeRecord* type = source->GetType();
        if (type == TypeOf<GameObject>() || type == TypeOf<Transform>())
            continue;
        StreamedWriteTransfer write(kSkipObjectLinksForClone);
        write.SetCacheWriter(buffer);
        source->TransferStreamedWrite(write);
        write.CompleteWriting();
        const uint64_t size = buffer.GetFileSize();
        MemoryCacherReadBlocks blocks(buffer.GetBlocks(), static_cast<int32_t>(size), buffer.GetBlockSize());
        StreamedReadTransfer read(kInstantiateReadFlags, copy->GetMemoryLabel());
        read.SetCacheReader(blocks, 0, size);
        copy->TransferStreamedRead(read);
        read.End();
        copy->TransferRemapPPtr(remap);
    }
}

void RenameCopy(Object& copy)
{
    core::string name(copy.GetName(), kMemTempAlloc);
    name += "(Clone)";
    copy.SetName(name.c_str());
}

bool IsExactlyRectTransform(const Object* object)
{
    return object != nullptr && object->GetType() == TypeOf<UI::RectTransform>();
}

// Step F: the copy takes the source's world pose (a rect transform also its world position and size).
void CopyWorldTransform(Object& source, Object& copy)
{
    Transform* from = static_cast<Transform*>(GetTransformOf(&source));
    Transform* to = static_cast<Transform*>(GetTransformOf(&copy));
    if (from == nullptr || to == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    from->GetPositionAndRotation(position, rotation);
    const Matrix3x3f scale = from->GetWorldScaleMatrix();
    const bool rect = IsExactlyRectTransform(from);
    Vector3f rectPosition;
    float width = 0.0f;
    float height = 0.0f;
    if (rect)
        static_cast<UI::RectTransform*>(from)->CaptureWorldPositionAndSize(rectPosition, width, height);
    TransformAccess access = to->GetTransformAccess();
    SetWorldPoseInHierarchy(*access.hierarchy, access.index, position, rotation, scale);
    if (rect && IsExactlyRectTransform(to))
        static_cast<UI::RectTransform*>(to)->RestoreWorldPositionAndSize(rectPosition, width, height, 0);
}

// Step G: the parent's ancestors hear that its children changed; its components get the message.
void NotifyParent(Transform& parent)
{
    TransformAccess access = parent.GetTransformAccess();
    if (GetTransformDispatchHooks().notifyAncestors != nullptr)
        GetTransformDispatchHooks().notifyAncestors(*access.hierarchy, access.index, kHierarchyChangeChildren);
    parent.SendMessage(kOnTransformChildrenChanged);
}
} // namespace CloneObjectInternals

using namespace CloneObjectInternals;

int RemapFunctorTempRemapTable::Remap(int instanceID, uint32_t)
{
    const TempRemapPair* pair = FindPair(m_Table, instanceID);
    return pair != nullptr ? pair->clone : instanceID;
}

Object* CloneObjectImpl(Object& source, Transform* parent, TempRemapTable& table)
{
    ProduceCopies(source, parent, table);
    CopyData(table);
    const TempRemapPair* pair = FindPair(table, source.GetInstanceID());
    return pair != nullptr ? FindLiveObject(pair->clone) : nullptr;
}

Object* InstantiateObjectImpl(Object& source, Transform* parent, const Vector3f& position,
                              const Quaternionf& rotation, TempRemapTable& table)
{
    Object* copy = CloneObjectImpl(source, parent, table);
    if (copy == nullptr)
        return nullptr;
    RenameCopy(*copy);
    Transform* transform = static_cast<Transform*>(GetTransformOf(copy));
    if (transform == nullptr)
        return copy;
    const bool rect = IsExactlyRectTransform(transform);
    if (rect)
        transform->AwakeFromLoad(kDefaultAwakeFromLoad);
    transform->SetPosition(position);
    transform->SetRotation(rotation);
    if (rect)
        UI::RectTransform::UpdateAllRectTransforms();
    return copy;
}

void AwakeAndActivateClonedObjects(Object*& clone, const TempRemapTable& table)
{
    Transform* transform = ObjectDynamicCast<Transform>(clone);
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    AwakeQueue queue(kMemTempAlloc);
    queue.Reserve(table.size());
    for (const TempRemapPair& pair : table)
        if (Object* copy = FindLiveObject(pair.clone))
        {
            copy->SetHideFlags(0);
            queue.Add(*copy);
        }
    queue.AwakeAll(kInstantiateOrCreateFromCodeAwakeFromLoad, false);
    if (gameObject != nullptr)
        clone = gameObject->GetTransformComponent();
}

Object* CloneObject(Object& source)
{
    TempRemapTable table(kMemTempAlloc);
    Object* copy = CloneObjectImpl(source, nullptr, table);
    if (copy == nullptr)
        return nullptr;
    RenameCopy(*copy);
    AwakeAndActivateClonedObjects(copy, table);
    return copy;
}

Object* CloneObjectWithParent(Object& source, Transform& parent, bool worldPositionStays)
{
    if (parent.IsPersistent())
    {
        ErrorString(kPersistentParentError);
        return CloneObject(source);
    }
    TempRemapTable table(kMemTempAlloc);
    Object* copy = CloneObjectImpl(source, &parent, table);
    if (copy == nullptr)
        return nullptr;
    RenameCopy(*copy);
    if (worldPositionStays)
        CopyWorldTransform(source, *copy);
    AwakeAndActivateClonedObjects(copy, table);
    NotifyParent(parent);
    return copy;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table(kMemTempAlloc);
    Object* copy = InstantiateObjectImpl(source, nullptr, position, rotation, table);
    if (copy != nullptr)
        AwakeAndActivateClonedObjects(copy, table);
    return copy;
}

Object* InstantiateObjectWithParent(Object& source, Transform& parent, const Vector3f& position,
                                    const Quaternionf& rotation)
{
    GameObject* parentObject = parent.GetGameObjectPtr();
    if (parentObject != nullptr && parentObject->IsBeingDestroyed())
    {
        ErrorStringObject(kDestroyedParentError, parentObject->GetInstanceID());
        return InstantiateObject(source, position, rotation);
    }
    if (parent.IsPersistent())
    {
        ErrorString(kPersistentParentError);
        return InstantiateObject(source, position, rotation);
    }
    TempRemapTable table(kMemTempAlloc);
    Object* copy = InstantiateObjectImpl(source, &parent, position, rotation, table);
    if (copy == nullptr)
        return nullptr;
    AwakeAndActivateClonedObjects(copy, table);
    NotifyParent(parent);
    return copy;
}
