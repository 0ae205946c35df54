// The 2D world and the transforms kept in step: outside moves pushed into bodies before each step and
// before queries (SyncTransforms), simulated poses written back after each step in hierarchy order
// (WriteBackBodies), interpolation between steps (DynamicUpdate), and parent changes.
//
// The change and hierarchy systems are type-driven: every transform whose game object carries a
// Rigidbody2D (or a Collider2D) is watched while the component is there, whatever the hierarchy does.
#include <box2d/b2_body.h>
#include <box2d/b2_world.h>
#include <algorithm>
#include <cmath>
#include "Modules/Physics2D/Physics2DUtility.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

using Physics2D::TransformOf;

namespace
{
Transform* TransformAt(const TransformAccess& access)
{
    return access.hierarchy->m_Transforms[access.index];
}

template <class T> void ForEachComponent(GameObject& gameObject, const T& function)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        function(gameObject.GetComponentAtIndex(i));
}

void RigidbodyHierarchyChanged(const TransformAccess* transforms, uint32_t count)
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    if (manager == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = TransformAt(transforms[i]);
        if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
            continue;
        ForEachComponent(transform->GetGameObject(),
                         [&](Component* component)
                         {
                             Rigidbody2D* rigidbody = ObjectDynamicCast<Rigidbody2D>(component);
                             if (rigidbody == nullptr || rigidbody->GetBody() == nullptr)
                                 return;
                             rigidbody->FindParentBody(nullptr);
                             manager->RemoveRigidbodyFromDepthList(*rigidbody);
                             manager->AddRigidbodyToDepthList(*rigidbody);
                         });
    }
}

void ColliderHierarchyChanged(const TransformAccess* transforms, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = TransformAt(transforms[i]);
        if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
            continue;
        ForEachComponent(transform->GetGameObject(),
                         [&](Component* component)
                         {
                             Collider2D* collider = ObjectDynamicCast<Collider2D>(component);
                             if (collider != nullptr && collider->GetEnabled() && collider->IsAdded())
                                 collider->Reattach();
                         });
    }
}

Pose2D ReadPose(const Transform& transform)
{
    Pose2D pose;
    transform.GetPositionAndRotation(pose.position, pose.rotation);
    return pose;
}

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
    {
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > 1e-5f)
            return false;
    }
    return true;
}

// The rotation turned about the world z axis so that its z-angle becomes `angle`, keeping any tilt.
Quaternionf WithZAngle(const Quaternionf& rotation, float angle)
{
    const float delta = angle - ZAngleOfRotation(rotation);
    return NormalizeSafe(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), delta) * rotation);
}
} // namespace

float ZAngleOfRotation(const Quaternionf& rotation)
{
    const float sign = rotation.w < 0.0f ? -1.0f : 1.0f;
    return 2.0f * std::atan2(sign * rotation.z, std::fabs(rotation.w));
}

void PhysicsManager2D::RegisterTransformSystems()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const RuntimeTypeRecord* rigidbodyType = TypeOf<Rigidbody2D>();
    m_RigidbodySystemT = dispatch.RegisterSystemForTypes("m_RigidbodyTransformChangeSystemHandle_T",
                                                         rigidbodyType, kTransformChangePosition);
    m_RigidbodySystemR = dispatch.RegisterSystemForTypes("m_RigidbodyTransformChangeSystemHandle_R",
                                                         rigidbodyType, kTransformChangeRotation);
    m_RigidbodySystemS = dispatch.RegisterSystemForTypes("m_RigidbodyTransformChangeSystemHandle_S",
                                                         rigidbodyType, kTransformChangeScale);
    m_RigidbodySystemAnim = dispatch.RegisterSystemForTypes("m_RigidbodyTransformChangeSystemHandle_Anim",
                                                            rigidbodyType, kTransformChangeKind6);
    m_ColliderSystemTRS = dispatch.RegisterSystemForTypes(
        "m_ColliderTransformChangeSystemHandle_TRS", TypeOf<Collider2D>(),
        kTransformChangePosition | kTransformChangeRotation | kTransformChangeScale);
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    m_RigidbodyHierarchySystem =
        hierarchy.RegisterSystemForTypes("m_RigidbodyTransformChangeParentHierarchy", rigidbodyType,
                                         kHierarchyChangeParent, &RigidbodyHierarchyChanged);
    m_ColliderHierarchySystem =
        hierarchy.RegisterSystemForTypes("m_ColliderTransformChangeParentHierarchy", TypeOf<Collider2D>(),
                                         kHierarchyChangeParent, &ColliderHierarchyChanged);
}

void PhysicsManager2D::UnregisterTransformSystems()
{
    if (HasTransformChangeDispatch())
    {
        TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
        for (int32_t* handle : {&m_RigidbodySystemT, &m_RigidbodySystemR, &m_RigidbodySystemS,
                                &m_RigidbodySystemAnim, &m_ColliderSystemTRS})
            dispatch.UnregisterSystem(*handle);
    }
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    hierarchy.UnregisterSystem(m_RigidbodyHierarchySystem);
    hierarchy.UnregisterSystem(m_ColliderHierarchySystem);
}

void PhysicsManager2D::AddRigidbodyToDepthList(Rigidbody2D& rigidbody)
{
    RemoveRigidbodyFromDepthList(rigidbody);
    const int depth = std::min(TransformOf(rigidbody).GetHierarchyDepth(), kRigidbody2DDepthLists - 1);
    m_DepthLists[depth].push_back(&rigidbody);
    rigidbody.SetDepthList(depth);
    m_InterpolationListDirty = true;
}

void PhysicsManager2D::RemoveRigidbodyFromDepthList(Rigidbody2D& rigidbody)
{
    const int depth = rigidbody.GetDepthList();
    if (depth >= 0)
    {
        std::vector<Rigidbody2D*>& list = m_DepthLists[depth];
        list.erase(std::find(list.begin(), list.end(), &rigidbody));
        rigidbody.SetDepthList(-1);
    }
    auto found = std::find(m_InterpolationList.begin(), m_InterpolationList.end(), &rigidbody);
    if (found != m_InterpolationList.end())
        m_InterpolationList.erase(found);
    m_InterpolationListDirty = true;
}

// Interest follows the component types (type-driven systems); these keep the bookkeeping only.
void PhysicsManager2D::AddRigidbodyTransformInterest(Rigidbody2D&)
{
}
void PhysicsManager2D::RemoveRigidbodyTransformInterest(Rigidbody2D&)
{
}

void PhysicsManager2D::AddColliderTransformInterest(Collider2D& collider)
{
    ++m_ColliderGameObjects[collider.GetGameObject().GetInstanceID()];
}

void PhysicsManager2D::RemoveColliderTransformInterest(Collider2D& collider)
{
    auto found = m_ColliderGameObjects.find(collider.GetGameObject().GetInstanceID());
    if (found != m_ColliderGameObjects.end() && --found->second <= 0)
        m_ColliderGameObjects.erase(found);
}

void PhysicsManager2D::SyncTransforms()
{
    if (m_World == nullptr)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const uint64_t bitT = uint64_t(1) << m_RigidbodySystemT;
    const uint64_t bitR = uint64_t(1) << m_RigidbodySystemR;
    const uint64_t bitS = uint64_t(1) << m_RigidbodySystemS;
    const uint64_t bitAnim = uint64_t(1) << m_RigidbodySystemAnim;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    dispatch.GetChangedTransformsAndMasks(bitT | bitR | bitS | bitAnim, changed, masks);
    for (size_t i = 0; i < changed.size(); ++i)
    {
        Transform* transform = TransformAt(changed[i]);
        Rigidbody2D* rigidbody = transform != nullptr && transform->GetGameObjectPtr() != nullptr
                                     ? transform->GetGameObject().QueryComponent<Rigidbody2D>()
                                     : nullptr;
        if (rigidbody == nullptr || rigidbody->GetBody() == nullptr)
            continue;
        b2Body* body = rigidbody->GetBody();
        Rigidbody2DMotionState& motion = rigidbody->GetMotionState();
        const uint64_t mask = masks[i];
        const bool positionChanged = (mask & bitT) != 0;
        const bool rotationChanged = (mask & bitR) != 0;
        const bool animated = (mask & bitAnim) != 0 && body->GetType() != b2_staticBody;
        bool bodySet = false;
        if (positionChanged || rotationChanged)
        {
            const Pose2D pose = ReadPose(*transform);
            const bool moved =
                positionChanged && (rigidbody->GetInterpolation() != kInterpolate2D || !motion.hasPrevious ||
                                    std::fabs(pose.position.x - motion.lastTransform.position.x) > 0.0001f ||
                                    std::fabs(pose.position.y - motion.lastTransform.position.y) > 0.0001f);
            motion.lastTransform = pose;
            if (moved || rotationChanged)
            {
                b2Vec2 target = body->GetPosition();
                float angle = body->GetAngle();
                if (positionChanged)
                    target.Set(pose.position.x, pose.position.y);
                if (rotationChanged)
                    angle = ZAngleOfRotation(pose.rotation);
                body->SetTransform(target, angle);
                rigidbody->RefilterColliders();
                rigidbody->UpdateConstraintJoints(false);
                bodySet = true;
            }
        }
        if (!animated)
        {
            if (bodySet)
                rigidbody->ResetPose(true);
            if (positionChanged)
                rigidbody->ApplyPendingVelocity();
            if (rotationChanged)
                rigidbody->ApplyPendingAngularVelocity();
            if (positionChanged || rotationChanged || (mask & bitS) != 0)
                rigidbody->RecreateAttachedJoints();
        }
    }

    changed.clear_dealloc();
    dispatch.GetChangedTransforms(uint64_t(1) << m_ColliderSystemTRS, changed);
    for (const TransformAccess& access : changed)
    {
        Transform* transform = TransformAt(access);
        if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
            continue;
        ForEachComponent(
            transform->GetGameObject(),
            [&](Component* component)
            {
                Collider2D* collider = ObjectDynamicCast<Collider2D>(component);
                if (collider == nullptr || !collider->GetEnabled())
                    return;
                Matrix4x4f relativePose;
                b2Body* body = collider->FindBody(relativePose, nullptr);
                Vector3f scale(1.0f, 1.0f, 1.0f);
                const Rigidbody2D* rigidbody =
                    body != nullptr ? reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer) : nullptr;
                if (rigidbody != nullptr)
                    scale = TransformOf(*rigidbody).GetLocalScale();
                const Vector3f difference = scale - collider->GetBuiltBodyScale();
                const float distanceSquared =
                    difference.x * difference.x + difference.y * difference.y + difference.z * difference.z;
                if (distanceSquared <= 1e-10f && SameMatrix(relativePose, collider->GetBuiltRelativePose()))
                    return;
                collider->Recreate(nullptr);
            });
    }
}

void PhysicsManager2D::StorePreviousPoses()
{
    for (Rigidbody2D* rigidbody : m_InterpolationList)
    {
        if (!rigidbody->GetSimulated())
            continue;
        if (rigidbody->GetInterpolation() != kInterpolateNone2D)
            rigidbody->StorePreviousPose();
        else
            rigidbody->ResetPose(false);
    }
}

void PhysicsManager2D::WriteBackBodies()
{
    const bool rebuild = m_InterpolationListDirty;
    if (rebuild)
        m_InterpolationList.clear();
    for (int depth = 0; depth < kRigidbody2DDepthLists; ++depth)
    {
        // A write-back may not change the lists (no script runs here); index access keeps it safe anyway.
        std::vector<Rigidbody2D*>& list = m_DepthLists[depth];
        for (size_t i = 0; i < list.size(); ++i)
        {
            Rigidbody2D* rigidbody = list[i];
            b2Body* body = rigidbody->GetBody();
            Rigidbody2D* parent = rigidbody->GetParentBody();
            if (rigidbody->GetSimulated() && body != nullptr &&
                !(parent == nullptr && rigidbody->IsSleeping() &&
                  (depth == 0 || rigidbody->GetBodyType() != kRigidbodyStatic2D)))
            {
                Transform& transform = TransformOf(*rigidbody);
                Rigidbody2DMotionState& motion = rigidbody->GetMotionState();
                if (parent != nullptr && rigidbody->GetBodyType() == kRigidbodyKinematic2D &&
                    !parent->IsSleeping())
                {
                    const Pose2D pose = ReadPose(transform);
                    body->SetTransform(b2Vec2(pose.position.x, pose.position.y),
                                       ZAngleOfRotation(pose.rotation));
                    WakeBody2D(body);
                    motion.current = pose;
                    motion.lastTransform = pose;
                }
                else
                {
                    const b2Vec2 position = body->GetPosition();
                    if (!std::isfinite(position.x) || !std::isfinite(position.y) ||
                        !std::isfinite(body->GetAngle()))
                        rigidbody->ResetInvalidPose();
                    // The transform's pose as last known (every outside change of it passed through
                    // SyncTransforms, every write of ours through here): z and any tilt are kept.
                    Pose2D pose = motion.lastTransform;
                    pose.position.x = body->GetPosition().x;
                    pose.position.y = body->GetPosition().y;
                    pose.rotation = WithZAngle(pose.rotation, body->GetAngle());
                    transform.SetPositionAndRotation(pose.position, pose.rotation);
                    motion.current = pose;
                    motion.lastTransform = pose;
                }
            }
            rigidbody->ApplyPendingVelocity();
            rigidbody->ApplyPendingAngularVelocity();
            if (rebuild && rigidbody->GetInterpolation() != kInterpolateNone2D)
                m_InterpolationList.push_back(rigidbody);
        }
    }
    m_InterpolationListDirty = false;
    ClearTransformChanges();
}

void PhysicsManager2D::ClearTransformChanges()
{
    uint64_t systems = 0;
    for (int32_t handle : {m_RigidbodySystemT, m_RigidbodySystemR, m_RigidbodySystemS, m_RigidbodySystemAnim,
                           m_ColliderSystemTRS})
    {
        if (handle >= 0)
            systems |= uint64_t(1) << handle;
    }
    if (systems != 0)
        GetTransformChangeDispatch().ConsumeAnyChanged(systems);
}

void PhysicsManager2D::DynamicUpdate()
{
    if (m_World == nullptr || IsWorldEmpty() || m_InterpolationList.empty() || !(m_LastSimulationStep > 0.0f))
        return;
    SyncTransforms();
    const double now = TimeManagerExists() ? GetTimeManager().GetFrameTime() : m_LastSimulationTime;
    const double elapsed = now - m_LastSimulationTime;
    const float t = static_cast<float>(std::clamp(elapsed / m_LastSimulationStep, 0.0, 1.0));
    for (Rigidbody2D* rigidbody : m_InterpolationList)
    {
        Rigidbody2DMotionState& motion = rigidbody->GetMotionState();
        if (!rigidbody->GetSimulated() || rigidbody->GetInterpolation() == kInterpolateNone2D ||
            !motion.hasPrevious || rigidbody->IsSleeping())
            continue;
        Transform& transform = TransformOf(*rigidbody);
        Pose2D pose = ReadPose(transform);
        const float z = pose.position.z;
        if (rigidbody->GetInterpolation() == kInterpolate2D)
        {
            pose.position =
                motion.previous.position + t * (motion.current.position - motion.previous.position);
            pose.rotation = Slerp(motion.previous.rotation, motion.current.rotation, t);
        }
        else
        {
            const Vector2f velocity = rigidbody->GetVelocity();
            pose.position = motion.current.position;
            pose.position.x += static_cast<float>(elapsed) * velocity.x;
            pose.position.y += static_cast<float>(elapsed) * velocity.y;
            pose.rotation = motion.current.rotation;
        }
        pose.position.z = z;
        transform.SetPositionAndRotation(pose.position, pose.rotation);
    }
    ClearTransformChanges();
}
