// The step's work on bodies and colliders: transform interests, pushing changed transforms into the
// scene, writing simulated poses back (parents first) and interpolating between steps.
#include "Modules/Physics/PhysicsBodies.h"
#include <algorithm>
#include <unordered_map>
#include <vector>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsConversions.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include <string>

namespace
{
int32_t gColliderScaleHandle = -1;
int32_t gColliderPoseHandle = -1;
int32_t gBodyPositionHandle = -1;
int32_t gBodyRotationHandle = -1;
int32_t gBodyAnimationHandle = -1;
int32_t gColliderHierarchyHandle = -1;
std::unordered_map<int, int> gColliderCounts;
std::vector<Rigidbody*> gBodies;

uint64_t Bit(int32_t handle)
{
    return handle >= 0 ? uint64_t(1) << handle : 0;
}
uint64_t BodySystems()
{
    return Bit(gBodyPositionHandle) | Bit(gBodyRotationHandle) | Bit(gBodyAnimationHandle);
}
uint64_t ColliderSystems()
{
    return Bit(gColliderScaleHandle) | Bit(gColliderPoseHandle);
}

void SetInterest(Transform& transform, int32_t handle, bool on)
{
    if (handle < 0)
        return;
    TransformAccess access = transform.GetTransformAccess();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    if (dispatch.IsSystemInterested(*access.hierarchy, access.index, handle) != on)
        dispatch.SetSystemInterested(*access.hierarchy, access.index, handle, on);
}

// The bodies in write-back order: parents before children.
const std::vector<Rigidbody*>& BodiesByDepth()
{
    std::stable_sort(gBodies.begin(), gBodies.end(),
                     [](const Rigidbody* a, const Rigidbody* b) { return a->GetDepth() < b->GetDepth(); });
    return gBodies;
}

void ConsumeWriteBackChanges()
{
    GetTransformChangeDispatch().ConsumeAnyChanged(ColliderSystems() | Bit(gBodyPositionHandle) |
                                                   Bit(gBodyRotationHandle));
}
} // namespace

// A re-parented transform's colliders may now belong to another body.
static void ColliderHierarchyChanged(const TransformAccess* transforms, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].hierarchy->m_Transforms[transforms[i].index];
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            continue;
        for (int c = 0; c < gameObject->GetComponentCount(); ++c)
        {
            Component* component = gameObject->GetComponentAtIndex(c);
            if (component->Is<Collider>())
                static_cast<Collider*>(component)->RigidbodyChanged();
        }
    }
}

void RegisterPhysicsChangeSystems()
{
    gColliderHierarchyHandle = GetTransformHierarchyChangeDispatch().RegisterSystemForTypes(
        "gColliderHierarchyChangeHandle", TypeOf<Collider>(), kHierarchyChangeParent,
        &ColliderHierarchyChanged);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    gColliderScaleHandle = dispatch.RegisterSystem("gColliderChangeHandle_S", kTransformChangeScale);
    gColliderPoseHandle = dispatch.RegisterSystem("gColliderChangeHandle_TR",
                                                  kTransformChangePosition | kTransformChangeRotation);
    gBodyPositionHandle = dispatch.RegisterSystem("gBodyChangeHandleT", kTransformChangePosition);
    gBodyRotationHandle = dispatch.RegisterSystem("gBodyChangeHandleR", kTransformChangeRotation);
    gBodyAnimationHandle = dispatch.RegisterSystem("gBodyPhysicsAnimationHandle", kTransformChangeKind6);
}

void UnregisterPhysicsChangeSystems()
{
    GetTransformHierarchyChangeDispatch().UnregisterSystem(gColliderHierarchyHandle);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    dispatch.UnregisterSystem(gColliderScaleHandle);
    dispatch.UnregisterSystem(gColliderPoseHandle);
    dispatch.UnregisterSystem(gBodyPositionHandle);
    dispatch.UnregisterSystem(gBodyRotationHandle);
    dispatch.UnregisterSystem(gBodyAnimationHandle);
    gColliderCounts.clear();
}

void SetBodyTransformInterest(Rigidbody& body, bool on)
{
    Transform& transform = body.GetTransform();
    SetInterest(transform, gBodyPositionHandle, on);
    SetInterest(transform, gBodyRotationHandle, on);
    SetInterest(transform, gBodyAnimationHandle, on);
}

void SetColliderTransformInterest(Collider& collider, bool on)
{
    int id = collider.GetGameObject().GetInstanceID();
    int& count = gColliderCounts[id];
    count += on ? 1 : -1;
    if ((on && count == 1) || (!on && count <= 0))
    {
        SetInterest(collider.GetTransform(), gColliderScaleHandle, on);
        SetInterest(collider.GetTransform(), gColliderPoseHandle, on);
    }
    if (count <= 0)
        gColliderCounts.erase(id);
}

void AddSimulatedBody(Rigidbody& body)
{
    if (std::find(gBodies.begin(), gBodies.end(), &body) == gBodies.end())
        gBodies.push_back(&body);
}

void RemoveSimulatedBody(Rigidbody& body)
{
    std::erase(gBodies, &body);
}

void SyncPhysicsTransforms()
{
    if (GetPhysicsScene() == nullptr)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    if (BodySystems() != 0)
    {
        dispatch.GetChangedTransformsAndMasks(BodySystems(), changed, masks);
        for (size_t i = 0; i < changed.size(); ++i)
        {
            Transform* transform = changed[i].hierarchy->m_Transforms[changed[i].index];
            GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
            Rigidbody* body = gameObject != nullptr ? gameObject->QueryComponent<Rigidbody>() : nullptr;
            if (body == nullptr)
                continue;
            // A change seen only by the physics-animation system moves nothing by itself.
            if ((masks[i] & (Bit(gBodyPositionHandle) | Bit(gBodyRotationHandle))) != 0)
                body->SyncFromTransform();
        }
    }
    if (ColliderSystems() != 0)
    {
        dispatch.GetChangedTransformsAndMasks(ColliderSystems(), changed, masks);
        for (size_t i = 0; i < changed.size(); ++i)
        {
            Transform* transform = changed[i].hierarchy->m_Transforms[changed[i].index];
            GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
            if (gameObject == nullptr)
                continue;
            bool scale = (masks[i] & Bit(gColliderScaleHandle)) != 0;
            bool pose = (masks[i] & Bit(gColliderPoseHandle)) != 0;
            for (int c = 0; c < gameObject->GetComponentCount(); ++c)
            {
                Component* component = gameObject->GetComponentAtIndex(c);
                if (component->GetType()->IsDerivedFrom(TypeOf<Collider>()))
                    static_cast<Collider*>(component)->HandleTransformChange(pose, scale, false);
            }
        }
    }
}

void AutoSyncPhysicsTransforms()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager == nullptr || manager->GetAutoSyncTransforms())
        SyncPhysicsTransforms();
}

namespace
{
struct DeferredColliderMessage
{
    const Collider* collider;
    const char* text;
    bool warning;
};
std::vector<DeferredColliderMessage> gDeferredMessages;
} // namespace

void QueueColliderMessage(const Collider& collider, const char* text, bool warning)
{
    for (const DeferredColliderMessage& entry : gDeferredMessages)
        if (entry.collider == &collider && entry.text == text)
            return;
    gDeferredMessages.push_back(DeferredColliderMessage{&collider, text, warning});
}

void UnqueueColliderMessages(const Collider& collider)
{
    std::erase_if(gDeferredMessages,
                  [&](const DeferredColliderMessage& entry) { return entry.collider == &collider; });
}

void DrainDeferredColliderMessages()
{
    std::vector<DeferredColliderMessage> messages;
    messages.swap(gDeferredMessages);
    for (const DeferredColliderMessage& entry : messages)
    {
        core::string described = DescribeHierarchyPath(entry.collider->GetGameObjectPtr());
        std::string description(described.c_str());
        std::string message =
            description.empty() ? std::string(entry.text) : std::string(entry.text) + " " + description;
        LogMessageOnce(message.c_str(), entry.warning ? kLogModeWarning : kLogModeError,
                       entry.collider->GetInstanceID());
    }
}

void SnapshotInterpolatedBodies()
{
    for (Rigidbody* body : gBodies)
    {
        BodyInterpolation* record = body->GetInterpolationRecord();
        if (record == nullptr || body->GetActor() == nullptr)
            continue;
        record->reset = false;
        if (body->GetInterpolationRecord() != nullptr && body->GetInterpolation() == 1)
        {
            PhysicsKit::Pose pose = body->GetActor()->GetGlobalPose();
            record->previousPosition = FromKit(pose.p);
            record->previousRotation = FromKit(pose.q);
        }
    }
}

void WriteBackBodies()
{
    for (Rigidbody* body : BodiesByDepth())
        body->WriteBack();
    ConsumeWriteBackChanges();
}

void ResetInterpolatedBodies()
{
    SyncPhysicsTransforms();
    for (Rigidbody* body : gBodies)
    {
        if (body->GetInterpolationRecord() == nullptr || body->GetActor() == nullptr ||
            body->GetActor()->IsSleeping())
            continue;
        PhysicsKit::Pose pose = body->GetActor()->GetGlobalPose();
        body->GetTransform().SetPositionAndRotation(FromKit(pose.p), FromKit(pose.q));
    }
    ConsumeWriteBackChanges();
}

void InterpolateBodies(double elapsed, float stepLength)
{
    SyncPhysicsTransforms();
    double fraction = stepLength > 0.0f ? elapsed / stepLength : 1.0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    for (Rigidbody* body : BodiesByDepth())
    {
        BodyInterpolation* record = body->GetInterpolationRecord();
        PhysicsKit::Actor* actor = body->GetActor();
        if (record == nullptr || record->reset || actor == nullptr || actor->IsSleeping())
            continue;
        PhysicsKit::Pose pose = actor->GetGlobalPose();
        Vector3f position = FromKit(pose.p);
        Quaternionf rotation = FromKit(pose.q);
        if (body->GetInterpolation() == 2)
        {
            Vector3f velocity = FromKit(actor->GetLinearVelocity());
            Vector3f angular = FromKit(actor->GetAngularVelocity());
            position = position + velocity * static_cast<float>(elapsed);
            float speed = Magnitude(angular);
            if (speed > 1e-5f)
            {
                float half = 0.5f * speed * static_cast<float>(elapsed);
                Vector3f axis = angular / speed;
                float s = std::sin(half);
                Quaternionf delta(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
                rotation = NormalizeSafe(delta * rotation);
            }
        }
        else
        {
            float t = static_cast<float>(fraction);
            position = position * t + record->previousPosition * (1.0f - t);
            rotation = Slerp(record->previousRotation, rotation, t);
        }
        body->GetTransform().SetPositionAndRotation(position, rotation);
    }
    ConsumeWriteBackChanges();
}
