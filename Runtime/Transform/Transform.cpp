#include "Runtime/Transform/Transform.h"
#include <cmath>
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformSpatial.h"

namespace TransformInternals
{
const RectTransformHooks kNoRectTransformHooks;
const RectTransformHooks* gRectTransformHooks = &kNoRectTransformHooks;
const TransformSceneInterface kNoSceneInterface;
const TransformSceneInterface* gSceneInterface = &kNoSceneInterface;
const RuntimeTypeRecord* gRectTransformRecord = nullptr;

uint64_t SystemsForKinds(uint32_t kinds)
{
    const TransformDispatchHooks& hooks = GetTransformDispatchHooks();
    return hooks.getSystemsForKinds != nullptr ? hooks.getSystemsForKinds(kinds) : 0;
}

uint64_t HasChangedMask()
{
    const TransformDispatchHooks& hooks = GetTransformDispatchHooks();
    return hooks.getHasChangedMask != nullptr ? hooks.getHasChangedMask() : 0;
}

void NotifySubtree(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types)
{
    const TransformDispatchHooks& hooks = GetTransformDispatchHooks();
    if (hooks.notifySubtree != nullptr)
        hooks.notifySubtree(hierarchy, slot, types);
}

void NotifyAncestors(const Transform& transform, uint32_t types)
{
    const TransformDispatchHooks& hooks = GetTransformDispatchHooks();
    if (hooks.notifyAncestors != nullptr && transform.IsAttached())
        hooks.notifyAncestors(*transform.GetHierarchy(), static_cast<uint32_t>(transform.GetHierarchyIndex()), types);
}

bool IsGameObjectBeingDestroyed(const Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr && (gameObject->GetActivationState() & GameObject::kBeingDestroyed) != 0;
}

bool IsGameObjectActivating(const Transform* transform)
{
    const GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsActivating();
}

// Whether the id still names the object (a message callback may have destroyed it).
bool IsObjectStillAlive(const Object* object, int instanceID)
{
    if (object == nullptr)
        return false;
    return instanceID == 0 || FindLiveObject(instanceID) == object;
}

// Removes the first entry of the transform; false when it is not listed.
bool EraseChild(Transform::TransformList& children, const Transform* child)
{
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i] == child)
        {
            children.erase(children.begin() + i);
            return true;
        }
    return false;
}

void WriteTRS(TransformTRS& record, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    record.position = position;
    record.positionW = 0.0f;
    record.rotation = rotation;
    record.scale = scale;
    record.scaleW = 0.0f;
}
} // namespace TransformInternals

using namespace TransformInternals;

const TransformSceneInterface* SetTransformSceneInterface(const TransformSceneInterface* sceneInterface)
{
    const TransformSceneInterface* previous = gSceneInterface;
    gSceneInterface = sceneInterface != nullptr ? sceneInterface : &kNoSceneInterface;
    return previous;
}

const TransformSceneInterface& GetTransformSceneInterface()
{
    return *gSceneInterface;
}

const RectTransformHooks* Transform::SetRectTransformHooks(const RectTransformHooks* hooks)
{
    const RectTransformHooks* previous = gRectTransformHooks;
    gRectTransformHooks = hooks != nullptr ? hooks : &kNoRectTransformHooks;
    return previous;
}

const RectTransformHooks& Transform::GetRectTransformHooks()
{
    return *gRectTransformHooks;
}

bool Transform::IsRectTransform() const
{
    // The class record is looked up once by ClassID: the rect transform class lives above this layer.
    if (gRectTransformRecord == nullptr && HasTypeRegistry())
        gRectTransformRecord = GetTypeRegistry().FindTypeByClassID(kClassIDRectTransform);
    return gRectTransformRecord != nullptr && IsDerivedFrom(gRectTransformRecord);
}

// Construction and object operations

Transform::Transform(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_Hierarchy(nullptr), m_HierarchyIndex(-1), m_LocalRotation(Quaternionf::identity()),
      m_LocalPosition(Vector3f::zero), m_LocalScale(Vector3f::one), m_Children(label), m_Father(nullptr),
      m_Scene(nullptr)
{
    m_SceneRootLink.owner = this;
}

Transform::~Transform()
{
    // Objects freed without the deletion road (never registered) must not leave a block or a list link.
    Transform::CleanupBeforeDelete();
}

void Transform::CleanupBeforeDelete()
{
    LeaveSceneRootList();
    // Only the slot-0 owner frees the block; the other transforms of a tree may already be gone or may
    // go later, so they only drop the pointer.
    if (m_Hierarchy != nullptr && m_HierarchyIndex == 0)
        TransformHierarchy::Destroy(m_Hierarchy);
    m_Hierarchy = nullptr;
    m_HierarchyIndex = -1;
}

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Component::AwakeFromLoad(mode);
    if (m_Hierarchy == nullptr)
        RebuildTransformHierarchy();
    if (mode == kDefaultAwakeFromLoad)
        CopySerializedTRSToSlot();
    JoinSceneAfterAwake();
}

void Transform::CheckConsistency()
{
    Component::CheckConsistency();

    float* values[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                       &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                       &m_LocalScale.y,    &m_LocalScale.z};
    for (float* value : values)
        if (!std::isfinite(*value))
            *value = 0.0f;
    const float length = Magnitude(m_LocalRotation);
    if (length < 0.00001f)
        m_LocalRotation = Quaternionf::identity();
    else if (std::fabs(length - 1.0f) >= 0.00001f)
        m_LocalRotation = m_LocalRotation / length;

    if (m_Father != nullptr)
    {
        bool listed = false;
        for (Transform* sibling : m_Father->m_Children)
            listed = listed || sibling == this;
        if (!listed)
            m_Father->m_Children.push_back(this);
    }

    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        // A child without a father is treated like one with another father: the tree keeps only
        // children that name this transform as their father.
        if (child->m_Father != this)
        {
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        bool removed = false;
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j] == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
            {
                ++j;
            }
        }
        if (removed)
            ErrorStringObject(
                "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from "
                "parent",
                child->GetInstanceID());
        ++i;
    }
}

void Transform::Reset()
{
    Component::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
}

// Queries

Transform& Transform::EnsureAttached()
{
    if (m_Hierarchy == nullptr)
        RebuildTransformHierarchy();
    return *this;
}

Transform* Transform::GetRoot()
{
    Transform* root = this;
    while (root->m_Father != nullptr)
        root = root->m_Father;
    return root;
}

int Transform::GetHierarchyDepth() const
{
    int depth = 0;
    for (const Transform* walk = m_Father; walk != nullptr; walk = walk->m_Father)
        ++depth;
    return depth;
}

int Transform::CountTransformsInSubtree() const
{
    int count = 1;
    for (const Transform* child : m_Children)
        count += child->CountTransformsInSubtree();
    return count;
}

bool Transform::IsChildOf(const Transform* other) const
{
    for (const Transform* walk = this; walk != nullptr; walk = walk->m_Father)
        if (walk == other)
            return true;
    return false;
}

int Transform::GetSiblingIndex() const
{
    if (m_Father == nullptr)
        return 0;
    const TransformList& siblings = m_Father->m_Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == this)
            return static_cast<int>(i);
    return static_cast<int>(siblings.size());
}

int32_t Transform::GetLastDescendantSlot() const
{
    const Transform* last = this;
    while (!last->m_Children.empty())
        last = last->m_Children.back();
    return last->m_HierarchyIndex;
}

int Transform::GetHierarchyCapacity() const
{
    return static_cast<int>(GetTransformAccess().hierarchy->m_Capacity);
}

int Transform::GetHierarchyCount() const
{
    return static_cast<int>(GetTransformAccess().hierarchy->GetTransformCount());
}

RuntimeScene* Transform::GetScene() const
{
    if (IsSceneRoot())
        return m_Scene;
    return const_cast<Transform*>(this)->GetRoot()->m_Scene;
}

// Scene roots

void Transform::JoinSceneAfterAwake()
{
    if (IsSceneRoot() || m_Father != nullptr || IsPersistent())
        return;
    const TransformSceneInterface& scenes = GetTransformSceneInterface();
    RuntimeScene* scene = scenes.getLoadingScene != nullptr ? scenes.getLoadingScene() : nullptr;
    if (scene == nullptr && scenes.getCurrentScene != nullptr)
        scene = scenes.getCurrentScene();
    AddToSceneRootList(scene);
}

void Transform::AddToSceneRootList(RuntimeScene* scene)
{
    const TransformSceneInterface& scenes = GetTransformSceneInterface();
    if (scene != nullptr && !IsSceneRoot() && scenes.addRootToScene != nullptr)
        scenes.addRootToScene(scene, *this);
}

void Transform::LeaveSceneRootList()
{
    m_SceneRootLink.RemoveFromList();
    m_Scene = nullptr;
}

// Attaching, capacity, detaching

void Transform::FillRebuiltSlots(TransformHierarchy& hierarchy, uint32_t& counter, int32_t parentSlot,
                                 uint64_t hasChangedMask)
{
    const uint32_t slot = counter++;
    TransformHierarchy* old = m_Hierarchy;
    const int32_t oldSlot = m_HierarchyIndex;
    hierarchy.m_Transforms[slot] = this;
    hierarchy.m_Parents[slot] = parentSlot;
    if (old != nullptr)
    {
        hierarchy.m_LocalTRS[slot] = old->m_LocalTRS[oldSlot];
        hierarchy.m_TransformTypes[slot] = old->m_TransformTypes[oldSlot];
        hierarchy.m_ChangedSystems[slot] = old->m_ChangedSystems[oldSlot];
        hierarchy.m_InterestedSystems[slot] = old->m_InterestedSystems[oldSlot];
        hierarchy.m_HierarchySystemInterests[slot] = old->m_HierarchySystemInterests[oldSlot];
    }
    else
    {
        WriteTRS(hierarchy.m_LocalTRS[slot], m_LocalPosition, m_LocalRotation, m_LocalScale);
        hierarchy.m_TransformTypes[slot] = ComputeTransformScaleClass(m_LocalScale);
        hierarchy.m_ChangedSystems[slot] = hasChangedMask;
        hierarchy.m_InterestedSystems[slot] = hasChangedMask;
        hierarchy.m_HierarchySystemInterests[slot] = 0;
    }
    m_Hierarchy = &hierarchy;
    m_HierarchyIndex = static_cast<int32_t>(slot);
    const TransformDispatchHooks& hooks = GetTransformDispatchHooks();
    if (old == nullptr && hooks.recomputeInterest != nullptr)
        hooks.recomputeInterest(hierarchy, slot);
    hierarchy.m_CombinedChanged |= hierarchy.m_ChangedSystems[slot];
    for (Transform* child : m_Children)
        child->FillRebuiltSlots(hierarchy, counter, static_cast<int32_t>(slot), hasChangedMask);
    hierarchy.m_DeepChildCounts[slot] = counter - slot;
}

void Transform::RebuildTransformHierarchy()
{
    Transform* root = GetRoot();
    TransformHierarchy* oldRootBlock = root->m_Hierarchy;
    const uint32_t count = static_cast<uint32_t>(root->CountTransformsInSubtree());
    TransformHierarchy* hierarchy = TransformHierarchy::Create(count, root->GetMemoryLabel());
    // Slots 0 to count-1 leave the free chain (which the exact capacity leaves empty).
    hierarchy->m_FirstFree = hierarchy->m_Next[count - 1];
    if (hierarchy->m_FirstFree != -1)
        hierarchy->m_Prev[hierarchy->m_FirstFree] = -1;
    hierarchy->m_Next[count - 1] = -1;

    uint32_t counter = 0;
    root->FillRebuiltSlots(*hierarchy, counter, -1, HasChangedMask());

    TransformHierarchy::QueueChanged(*hierarchy);
    TransformHierarchy::Destroy(oldRootBlock);
    NotifySubtree(*hierarchy, 0, kHierarchyChangeRebuilt);
}

void Transform::SetHierarchyCapacity(uint32_t capacity)
{
    TransformHierarchy* old = GetTransformAccess().hierarchy;
    // A block smaller than its tree cannot hold it: the capacity never drops below the count.
    if (capacity < old->GetTransformCount())
        capacity = old->GetTransformCount();
    if (capacity == old->m_Capacity)
        return;
    Transform* root = old->m_Transforms[0];
    TransformHierarchy* hierarchy = TransformHierarchy::Create(capacity, root->GetMemoryLabel());
    TransformHierarchy::CopySubtreeToNew(*old, 0, *hierarchy, 0, 0, 0, false);
    TransformHierarchy::BindTransforms(*hierarchy, 0);
    TransformHierarchy::Destroy(old);
    TransformHierarchy::QueueChanged(*hierarchy);
    NotifySubtree(*hierarchy, 0, kHierarchyChangeRebuilt);
}

void Transform::EnsureHierarchyCapacity(uint32_t extra)
{
    const TransformHierarchy* hierarchy = GetTransformAccess().hierarchy;
    const uint32_t needed = extra + hierarchy->GetTransformCount();
    if (hierarchy->m_Capacity < needed)
        SetHierarchyCapacity(2 * needed);
}

void Transform::DetachHierarchy()
{
    TransformHierarchy* hierarchy = m_Hierarchy;
    if (hierarchy == nullptr)
        return;
    for (int32_t slot = 0; slot != -1; slot = hierarchy->m_Next[slot])
    {
        Transform* owner = hierarchy->m_Transforms[slot];
        const TransformTRS& record = hierarchy->m_LocalTRS[slot];
        owner->m_LocalPosition = record.position;
        owner->m_LocalRotation = record.rotation;
        owner->m_LocalScale = record.scale;
        owner->m_Hierarchy = nullptr;
        owner->m_HierarchyIndex = -1;
    }
    TransformHierarchy::Destroy(hierarchy);
}

// Reparenting

uint32_t Transform::MoveSlotsToParent(Transform* oldParent, Transform* newParent, int32_t insertAfter)
{
    TransformHierarchy& old = *m_Hierarchy;
    const uint32_t own = static_cast<uint32_t>(m_HierarchyIndex);
    const uint32_t size = old.m_DeepChildCounts[own];
    const uint32_t last = static_cast<uint32_t>(GetLastDescendantSlot());
    const int32_t delta = static_cast<int32_t>(size);

    if (oldParent != nullptr && newParent != nullptr && newParent->m_Hierarchy == &old)
    {
        // Within one block nothing is copied: the run moves in the chain.
        TransformHierarchy::CutRange(old, own, last);
        TransformHierarchy::AddToDeepCounts(old, static_cast<uint32_t>(oldParent->m_HierarchyIndex), -delta);
        TransformHierarchy::LinkRangeAfter(old, static_cast<uint32_t>(insertAfter), own, last);
        TransformHierarchy::AddToDeepCounts(old, static_cast<uint32_t>(newParent->m_HierarchyIndex), delta);
        TransformHierarchy::BindTransforms(old, own);
        return kHierarchyChangeParent;
    }

    if (newParent == nullptr)
    {
        // A subtree split off to the root gets a block of exactly its size.
        TransformHierarchy* fresh = TransformHierarchy::Create(size, GetMemoryLabel());
        TransformHierarchy::CopySubtreeToNew(old, own, *fresh, 0, 0, 0, false);
        TransformHierarchy::CutRange(old, own, last);
        TransformHierarchy::ReleaseRange(old, own, last);
        TransformHierarchy::AddToDeepCounts(old, static_cast<uint32_t>(oldParent->m_HierarchyIndex), -delta);
        TransformHierarchy::BindTransforms(*fresh, 0);
        return kHierarchyChangeRebuilt | kHierarchyChangeParent;
    }

    TransformHierarchy& destination = *newParent->m_Hierarchy;
    const TransformSlotRun run = TransformHierarchy::CopySubtreeToFreeSlots(old, own, destination, 0, 0, 0, false);
    if (oldParent != nullptr)
    {
        TransformHierarchy::CutRange(old, own, last);
        TransformHierarchy::ReleaseRange(old, own, last);
        TransformHierarchy::AddToDeepCounts(old, static_cast<uint32_t>(oldParent->m_HierarchyIndex), -delta);
    }
    TransformHierarchy::LinkRangeAfter(destination, static_cast<uint32_t>(insertAfter),
                                       static_cast<uint32_t>(run.first), static_cast<uint32_t>(run.last));
    TransformHierarchy::AddToDeepCounts(destination, static_cast<uint32_t>(newParent->m_HierarchyIndex), delta);
    TransformHierarchy::BindTransforms(destination, static_cast<uint32_t>(run.first));
    // A root brought under another tree leaves its own block behind.
    if (oldParent == nullptr)
        TransformHierarchy::Destroy(&old);
    return kHierarchyChangeRebuilt | kHierarchyChangeParent;
}

bool Transform::SetParent(Transform* newParent, uint32_t options)
{
    Transform* oldParent = m_Father;
    if (newParent == oldParent)
        return true;
    if (IsGameObjectBeingDestroyed(*this) || (newParent != nullptr && IsGameObjectBeingDestroyed(*newParent)))
        return false;
    if (IsGameObjectActivating(oldParent) || IsGameObjectActivating(newParent))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                          GetInstanceID());
        return false;
    }
    if (newParent != nullptr && newParent->IsChildOf(this))
        return false;
    // Transforms of live game objects are attached after their first awake; anything else is attached
    // here rather than read through a missing block.
    EnsureAttached();
    if (newParent != nullptr)
        newParent->EnsureAttached();

    SendMessageToSubtree(kOnBeforeTransformParentChanged);

    const bool keepWorldPose = (options & kWorldPositionStays) != 0;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    if (keepWorldPose)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        worldScale = GetWorldScaleMatrix();
    }
    const bool isRect = IsRectTransform();
    Vector3f rectPosition;
    float rectWidth = 0.0f;
    float rectHeight = 0.0f;
    if (isRect && gRectTransformHooks->captureWorldPositionAndSize != nullptr)
        gRectTransformHooks->captureWorldPositionAndSize(*this, rectPosition, rectWidth, rectHeight);

    if (oldParent != nullptr)
        EraseChild(oldParent->m_Children, this);
    int32_t insertAfter = -1;
    if (newParent != nullptr)
    {
        if (oldParent == nullptr || oldParent->m_Hierarchy != newParent->m_Hierarchy)
            newParent->EnsureHierarchyCapacity(m_Hierarchy->m_DeepChildCounts[m_HierarchyIndex]);
        insertAfter = newParent->GetLastDescendantSlot();
        newParent->m_Children.push_back(this);
    }
    m_Father = newParent;
    const uint32_t moveType = MoveSlotsToParent(oldParent, newParent, insertAfter);

    TransformHierarchy& hierarchy = *m_Hierarchy;
    const uint32_t slot = static_cast<uint32_t>(m_HierarchyIndex);
    const uint64_t moved = SystemsForKinds(kTransformChangePosition | kTransformChangeRotation |
                                           kTransformChangeScale | kTransformChangeParent);
    TransformHierarchy::MarkChanged(hierarchy, slot, moved, moved);
    TransformHierarchy::QueueChanged(hierarchy);
    if (keepWorldPose)
    {
        SetWorldPoseInHierarchy(hierarchy, slot, worldPosition, worldRotation, worldScale);
        if (isRect && gRectTransformHooks->restoreWorldPositionAndSize != nullptr)
            gRectTransformHooks->restoreWorldPositionAndSize(*this, rectPosition, rectWidth, rectHeight, 1);
        TransformHierarchy::QueueChanged(hierarchy);
    }

    NotifySubtree(hierarchy, slot, moveType);
    if (oldParent != nullptr)
        NotifyAncestors(*oldParent, kHierarchyChangeChildren);
    if (newParent != nullptr)
        NotifyAncestors(*newParent, kHierarchyChangeChildren);

    // Activation callbacks and messages below may destroy any of the three transforms.
    const int selfID = GetInstanceID();
    const int oldParentID = oldParent != nullptr ? oldParent->GetInstanceID() : 0;
    const int newParentID = newParent != nullptr ? newParent->GetInstanceID() : 0;
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->ReactivateAfterParentChange();
    if (IsObjectStillAlive(this, selfID))
        SendMessageToSubtree(kOnTransformParentChanged);
    if (IsObjectStillAlive(oldParent, oldParentID))
        oldParent->SendMessage(kOnTransformChildrenChanged);
    if (IsObjectStillAlive(newParent, newParentID))
        newParent->SendMessage(kOnTransformChildrenChanged);
    if (!IsObjectStillAlive(this, selfID))
        return true;

    if (oldParent == nullptr)
    {
        LeaveSceneRootList();
    }
    else if (newParent == nullptr && !IsPersistent())
    {
        RuntimeScene* scene = IsObjectStillAlive(oldParent, oldParentID) ? oldParent->GetScene() : nullptr;
        const TransformSceneInterface& scenes = GetTransformSceneInterface();
        if (scene == nullptr && scenes.getCurrentScene != nullptr)
            scene = scenes.getCurrentScene();
        AddToSceneRootList(scene);
    }
    return true;
}

void Transform::SetSiblingIndex(int index, bool notify)
{
    if (m_Father == nullptr)
        return;
    TransformList& siblings = m_Father->m_Children;
    const uint32_t count = static_cast<uint32_t>(siblings.size());
    if (static_cast<uint32_t>(index) < count && siblings[index] == this)
        return;
    if (!EraseChild(siblings, this))
        return;
    const uint32_t position = static_cast<uint32_t>(index) > count - 1 ? count - 1 : static_cast<uint32_t>(index);
    siblings.insert(siblings.begin() + position, this);

    if (m_Hierarchy != nullptr)
    {
        const int32_t insertAfter =
            position == 0 ? m_Father->m_HierarchyIndex : siblings[position - 1]->GetLastDescendantSlot();
        const uint32_t own = static_cast<uint32_t>(m_HierarchyIndex);
        const uint32_t last = static_cast<uint32_t>(GetLastDescendantSlot());
        TransformHierarchy::CutRange(*m_Hierarchy, own, last);
        TransformHierarchy::LinkRangeAfter(*m_Hierarchy, static_cast<uint32_t>(insertAfter), own, last);
    }
    if (!notify)
        return;
    NotifyAncestors(*m_Father, kHierarchyChangeChildren);
    if (m_Hierarchy != nullptr)
    {
        const uint64_t systems = SystemsForKinds(kTransformChangeSiblingOrder);
        TransformHierarchy::MarkChanged(*m_Hierarchy, static_cast<uint32_t>(m_HierarchyIndex), systems, systems);
        TransformHierarchy::QueueChanged(*m_Hierarchy);
    }
    m_Father->SendMessage(kOnTransformChildrenChanged);
}

void Transform::RemoveFromParent()
{
    if (m_Hierarchy != nullptr)
        NotifySubtree(*m_Hierarchy, static_cast<uint32_t>(m_HierarchyIndex), kHierarchyChangeWillBeDestroyed);
    if (m_Father == nullptr)
        return;
    EraseChild(m_Father->m_Children, this);
    if (m_Hierarchy != nullptr && m_Father->m_Hierarchy == m_Hierarchy)
    {
        const uint32_t own = static_cast<uint32_t>(m_HierarchyIndex);
        const uint32_t last = static_cast<uint32_t>(GetLastDescendantSlot());
        const int32_t size = static_cast<int32_t>(m_Hierarchy->m_DeepChildCounts[own]);
        TransformHierarchy::CutRange(*m_Hierarchy, own, last);
        TransformHierarchy::ReleaseRange(*m_Hierarchy, own, last);
        TransformHierarchy::AddToDeepCounts(*m_Hierarchy, static_cast<uint32_t>(m_Father->m_HierarchyIndex), -size);
        NotifyAncestors(*m_Father, kHierarchyChangeChildren);
    }
    m_Father->SendMessage(kOnTransformChildrenChanged);
}

// Messages

void Transform::SendMessageToSubtree(const MessageDescriptor& message, MessageData& data)
{
    const int id = GetInstanceID();
    SendMessage(message, data);
    if (!IsObjectStillAlive(this, id))
        return;
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->SendMessageToSubtree(message, data);
}

void Transform::SendMessageToSubtree(const MessageDescriptor& message)
{
    MessageData data;
    SendMessageToSubtree(message, data);
}

// Serialized fields and the has-changed flag

void Transform::SyncSerializedTRS()
{
    if (m_Hierarchy == nullptr)
        return;
    const TransformTRS& record = m_Hierarchy->m_LocalTRS[m_HierarchyIndex];
    m_LocalPosition = record.position;
    m_LocalRotation = record.rotation;
    m_LocalScale = record.scale;
}

void Transform::CopySerializedTRSToSlot()
{
    TransformAccess access = GetTransformAccess();
    TransformHierarchy& hierarchy = *access.hierarchy;
    WriteTRS(hierarchy.m_LocalTRS[access.index], m_LocalPosition, m_LocalRotation, m_LocalScale);
    hierarchy.m_TransformTypes[access.index] = ComputeTransformScaleClass(m_LocalScale);
    const uint64_t world = hierarchy.m_PositionSystems | hierarchy.m_RotationSystems | hierarchy.m_ScaleSystems;
    TransformHierarchy::MarkChanged(hierarchy, access.index, hierarchy.m_OwnKindSystems | world, world);
    TransformHierarchy::QueueChanged(hierarchy);
}

void Transform::SetSerializedTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalPosition = position;
    m_LocalRotation = rotation;
    m_LocalScale = scale;
}

bool Transform::GetHasChanged() const
{
    const TransformAccess access = GetTransformAccess();
    return (access.hierarchy->m_ChangedSystems[access.index] & HasChangedMask()) != 0;
}

void Transform::SetHasChanged(bool changed)
{
    const TransformAccess access = GetTransformAccess();
    const uint64_t mask = HasChangedMask();
    if (changed)
    {
        access.hierarchy->m_ChangedSystems[access.index] |= mask;
        access.hierarchy->m_CombinedChanged |= mask;
    }
    else
    {
        access.hierarchy->m_ChangedSystems[access.index] &= ~mask;
    }
}
