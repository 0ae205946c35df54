#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>
#include <algorithm>
#include <cmath>
#include "Modules/Physics2D/Box2D/CapsuleContacts2D.h"
#include "Modules/Physics2D/Effectors/Effector2D.h"
#include "Modules/Physics2D/Joints/Joint2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineLifecycleCallbacks.h"
#include "Runtime/Misc/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerLoopSlotTable.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

namespace
{
PhysicsManager2D* gManager = nullptr;

void FixedStepSlot()
{
    if (gManager == nullptr)
        return;
    if (IsWorldPlayingThisFrame())
        gManager->FixedUpdate();
    else
        gManager->SyncTransforms();
}

void FrameSlot()
{
    if (gManager != nullptr && IsWorldPlayingThisFrame())
        gManager->DynamicUpdate();
}

void ModuleInitializeCallback(EngineLifecycleCallbacks&)
{
    Physics2DModuleInitialize();
}
void ModuleSecondaryCallback(EngineLifecycleCallbacks&)
{
}
void ModuleCleanupCallback(EngineLifecycleCallbacks&)
{
    Physics2DModuleCleanup();
}

// The module's static registration: the three life-cycle callbacks.
const bool gModuleRegistered = []
{
    AddStaticModuleRegistration(
        []
        {
            EngineLifecycleCallbacks& callbacks = GetEngineLifecycleCallbacks();
            callbacks.initCallbacks.Register(&ModuleInitializeCallback);
            callbacks.secondaryCallbacks.Register(&ModuleSecondaryCallback);
            callbacks.shutdownCallbacks.Register(&ModuleCleanupCallback);
        });
    return true;
}();
} // namespace

void Physics2DModuleInitialize()
{
    if (gManager != nullptr)
        return;
    gManager = VELMO_NEW(PhysicsManager2D, kMemPhysics2D)();
    SetIPhysics2D(gManager);
}

void Physics2DModuleCleanup()
{
    if (gManager == nullptr)
        return;
    SetIPhysics2D(nullptr);
    VELMO_DELETE(gManager, kMemPhysics2D);
    gManager = nullptr;
}

PhysicsManager2D* GetPhysicsManager2DPtr()
{
    return gManager;
}

PhysicsManager2D& GetPhysicsManager2D()
{
    return *gManager;
}

b2World* GetWorld2D()
{
    return gManager != nullptr ? gManager->GetWorld() : nullptr;
}

PhysicsQuery2D* GetPhysicsQuery2D()
{
    return gManager != nullptr ? &gManager->GetQuery() : nullptr;
}

b2World* GetPhysics2DWorld()
{
    return GetWorld2D();
}

b2Body* GetPhysics2DGroundBody()
{
    return gManager != nullptr ? gManager->GetGroundBody() : nullptr;
}

bool IsPhysics2DWorldEmpty()
{
    return gManager == nullptr || gManager->IsWorldEmpty();
}

// Box2D destroys the joints of a body it destroys: their components forget them.
class WorldDestructionListener2D final : public b2DestructionListener
{
  public:
    void SayGoodbye(b2Joint* joint) override
    {
        if (Joint2D* owner = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer))
            owner->OnBox2DJointDestroyed();
    }
    void SayGoodbye(b2Fixture*) override {}
};

PhysicsManager2D::PhysicsManager2D() = default;

PhysicsManager2D::~PhysicsManager2D()
{
    DestroyWorld();
}

void PhysicsManager2D::CreateWorld(const Vector2f& gravity)
{
    if (m_World != nullptr)
        return;
    CapsuleEdgeContact2D::Install();
    m_World = VELMO_NEW(b2World, kMemPhysics2D)(b2Vec2(gravity.x, gravity.y));
    m_ContactListener = VELMO_NEW(WorldContactListener2D, kMemPhysics2D)(*this);
    m_ContactFilter = VELMO_NEW(WorldContactFilter2D, kMemPhysics2D)(*this);
    m_World->SetContactListener(m_ContactListener);
    m_World->SetContactFilter(m_ContactFilter);
    m_DestructionListener = VELMO_NEW(WorldDestructionListener2D, kMemPhysics2D)();
    m_World->SetDestructionListener(m_DestructionListener);
    b2BodyDef ground;
    ground.type = b2_staticBody;
    ground.awake = false;
    m_GroundBody = m_World->CreateBody(&ground);
    RegisterTransformSystems();
    SetPlayerLoopSlot(PlayerLoopSlot::Physics2DFixedStep, &FixedStepSlot);
    SetPlayerLoopSlot(PlayerLoopSlot::Physics2DFrame, &FrameSlot);
}

void PhysicsManager2D::DestroyWorld()
{
    if (m_World == nullptr)
        return;
    ClearPlayerLoopSlot(PlayerLoopSlot::Physics2DFixedStep, &FixedStepSlot);
    ClearPlayerLoopSlot(PlayerLoopSlot::Physics2DFrame, &FrameSlot);
    UnregisterTransformSystems();
    // Components that outlive the world forget what it owned: their bodies, fixtures and joints go with
    // it (and reports of its contacts stop).
    for (b2Joint* joint = m_World->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        if (Joint2D* owner = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer))
            owner->OnBox2DJointDestroyed();
    }
    for (b2Body* body = m_World->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        {
            if (Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer))
                collider->ForgetFixtures();
        }
        if (Rigidbody2D* rigidbody = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
            rigidbody->ForgetBody();
    }
    for (Effector2D* effector : m_Effectors)
        effector->ForgetContacts();
    for (std::vector<Rigidbody2D*>& list : m_DepthLists)
        list.clear();
    m_InterpolationList.clear();
    m_Joints.clear();
    m_World->SetContactListener(nullptr);
    VELMO_DELETE(m_ContactListener, kMemPhysics2D);
    m_ContactListener = nullptr;
    m_World->SetContactFilter(nullptr);
    VELMO_DELETE(m_ContactFilter, kMemPhysics2D);
    m_ContactFilter = nullptr;
    m_World->DestroyBody(m_GroundBody);
    m_GroundBody = nullptr;
    VELMO_DELETE(m_World, kMemPhysics2D);
    m_World = nullptr;
    VELMO_DELETE(m_DestructionListener, kMemPhysics2D);
    m_DestructionListener = nullptr;
    m_Contacts.clear();
    ++m_ContactEntryGeneration;
    ClearContactKeepDisabledMarks();
}

bool PhysicsManager2D::IsWorldEmpty() const
{
    if (m_World == nullptr)
        return true;
    return m_World->GetBodyCount() == 1 && m_GroundBody->GetFixtureList() == nullptr &&
           m_GroundBody->GetJointList() == nullptr;
}

void PhysicsManager2D::RecreateWorldIfEmpty()
{
    if (m_World == nullptr || !IsWorldEmpty())
        return;
    DestroyWorld();
    Physics2DSettings* settings = GetPhysics2DSettings();
    CreateWorld(settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f));
}

bool PhysicsManager2D::Simulate(float step)
{
    if (m_World == nullptr || IsWorldEmpty())
        return true;
    if (!(step >= 0.0f) || !std::isfinite(step))
    {
        WarningString("Physics2D.Simulate(...) was called with a negative time.  This is not supported "
                      "therefore the simulation was not run.");
        return false;
    }
    if (m_Simulating)
    {
        WarningString("Physics2D.Simulate(...) was called from a physics callback.  This is not supported as "
                      "it can cause many side effects therefore the simulation was not run.");
        return false;
    }
    m_Simulating = true;
    SyncTransforms();
    m_LastSimulationTime = TimeManagerExists() ? GetTimeManager().GetFixedTime() : 0.0;
    m_LastSimulationStep = step;
    StorePreviousPoses();
    Physics2DSettings* settings = GetPhysics2DSettings();
    const int velocityIterations = settings != nullptr ? settings->GetVelocityIterations() : 8;
    const int positionIterations = settings != nullptr ? settings->GetPositionIterations() : 3;
    m_World->Step(step, velocityIterations, positionIterations);
    WriteBackBodies();
    // Effectors whose contacts reach them act after the step (the list is copied: an update may not
    // change it, but a handler later in the step could).
    for (Effector2D* effector : std::vector<Effector2D*>(m_Effectors))
    {
        if (!effector->GetContacts().empty())
            effector->UpdateEffector(step);
    }
    BreakJoints(step);
    ProcessContactReports(nullptr, true);
    m_Simulating = false;
    return true;
}

void PhysicsManager2D::FixedUpdate()
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    if (settings != nullptr && !settings->GetAutoSimulation())
        return;
    Simulate(TimeManagerExists() ? GetTimeManager().GetFixedDeltaTime() : 0.02f);
}

GameObject* PhysicsManager2D::GetHitGameObject(Collider2D* collider)
{
    if (collider == nullptr)
        return nullptr;
    Rigidbody2D* rigidbody = collider->GetAttachedRigidbody(false);
    return rigidbody != nullptr ? rigidbody->GetGameObjectPtr() : collider->GetGameObjectPtr();
}

void PhysicsManager2D::ApplyParticleForces(const ParticleForce2D* forces, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const ParticleForce2D& entry = forces[i];
        b2Body* body = entry.rigidbody != nullptr ? entry.rigidbody->GetBody() : nullptr;
        if (body == nullptr || body->GetType() != b2_dynamicBody)
            continue;
        body->ApplyForce(b2Vec2(entry.force.x, entry.force.y), b2Vec2(entry.point.x, entry.point.y), true);
    }
}

Vector2f PhysicsManager2D::GetRigidbodyVelocity(const Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr ? rigidbody->GetVelocity() : Vector2f();
}

bool PhysicsManager2D::IsRigidbodyKinematic(const Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr && rigidbody->GetBodyType() == kRigidbodyKinematic2D;
}

void PhysicsManager2D::AutoSyncTransforms()
{
    if (GetAutoSyncTransforms())
        SyncTransforms();
}

void PhysicsManager2D::SetAutoSyncTransforms(bool value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetAutoSyncTransforms(value);
}

bool PhysicsManager2D::GetAutoSyncTransforms()
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    return settings == nullptr || settings->GetAutoSyncTransforms();
}

void PhysicsManager2D::IgnoreColliderPair(Collider2D* a, Collider2D* b, bool ignore)
{
    if (a == nullptr || b == nullptr || a == b)
        return;
    const ColliderPair2D pair = MakeColliderPair2D(a, b);
    if (ignore)
        m_IgnoredPairs.insert(pair);
    else
        m_IgnoredPairs.erase(pair);
    a->RefreshFixtures();
    b->RefreshFixtures();
}

bool PhysicsManager2D::IsColliderPairIgnored(Collider2D* a, Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b || m_IgnoredPairs.empty())
        return false;
    return m_IgnoredPairs.count(MakeColliderPair2D(a, b)) != 0;
}

void PhysicsManager2D::RemoveIgnoredPairs(Collider2D* collider)
{
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end();)
    {
        if (it->a == collider || it->b == collider)
            it = m_IgnoredPairs.erase(it);
        else
            ++it;
    }
}

void PhysicsManager2D::AddBreakableJoint(Joint2D* joint)
{
    if (std::find(m_Joints.begin(), m_Joints.end(), joint) == m_Joints.end())
        m_Joints.push_back(joint);
}

void PhysicsManager2D::RemoveBreakableJoint(Joint2D* joint)
{
    auto found = std::find(m_Joints.begin(), m_Joints.end(), joint);
    if (found != m_Joints.end())
        m_Joints.erase(found);
}

void PhysicsManager2D::BreakJoints(float step)
{
    if (m_Joints.empty())
        return;
    const float inverseStep = step > 0.0f ? 1.0f / step : 0.0f;
    // Handlers may destroy joints (deferred) or change the list: walk a copy by instance id.
    std::vector<int> candidates;
    candidates.reserve(m_Joints.size());
    for (Joint2D* joint : m_Joints)
        candidates.push_back(joint->GetInstanceID());
    for (int instanceID : candidates)
    {
        Joint2D* joint = ObjectDynamicCast<Joint2D>(FindLiveObject(instanceID));
        if (joint == nullptr || std::find(m_Joints.begin(), m_Joints.end(), joint) == m_Joints.end())
            continue;
        b2Joint* box2DJoint = joint->GetBox2DJoint();
        b2Vec2 force(0.0f, 0.0f);
        float torque = 0.0f;
        if (step >= 0.0001f && box2DJoint != nullptr)
        {
            force = box2DJoint->GetReactionForce(inverseStep);
            torque = box2DJoint->GetReactionTorque(inverseStep);
        }
        // The torque is compared signed: a reaction in the negative sense never breaks a joint.
        const bool breaks =
            (!std::isinf(joint->GetBreakForce()) && force.Length() > joint->GetBreakForce()) ||
            (!std::isinf(joint->GetBreakTorque()) && torque > joint->GetBreakTorque());
        if (!breaks || joint->GetGameObjectPtr() == nullptr)
            continue;
        {
            DisallowedOperationsScope noImmediateDestruction(kDisallowImmediateDestroy);
            MessageData data;
            data.SetPointer(joint, kOnJointBreak2D.parameterType);
            joint->GetGameObject().SendMessageToComponents(kOnJointBreak2D, data);
        }
        Joint2D* still = ObjectDynamicCast<Joint2D>(FindLiveObject(instanceID));
        if (still != nullptr && still->GetGameObjectPtr() != nullptr)
            DestroyObjectImmediate(still);
    }
}

void PhysicsManager2D::AddEffector(Effector2D* effector)
{
    if (std::find(m_Effectors.begin(), m_Effectors.end(), effector) == m_Effectors.end())
        m_Effectors.insert(m_Effectors.begin(), effector);
}

void PhysicsManager2D::RemoveEffector(Effector2D* effector)
{
    auto found = std::find(m_Effectors.begin(), m_Effectors.end(), effector);
    if (found != m_Effectors.end())
        m_Effectors.erase(found);
}
