// The scene: its Bullet world, the pair filter, the step and the contact and trigger diffs.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include "Platform/Kits/Physics/KitInternals.h"
#include "Platform/Kits/Physics/KitJoints.h"

namespace PhysicsKit
{
namespace
{
bool HasSimulationShape(const Actor& actor)
{
    for (size_t i = 0; i < actor.GetShapeCount(); ++i)
        if (actor.GetShape(i)->IsSimulationShape())
            return true;
    return false;
}

// The one simulation shape of an actor whose Bullet shape is that shape itself.
Shape* SoleSimulationShape(const Actor& actor)
{
    return actor.GetShapeCount() == 1 && actor.GetShape(0)->IsSimulationShape() ? actor.GetShape(0) : nullptr;
}

struct StepTask
{
    btDiscreteDynamicsWorld* world = nullptr;
    float step = 0.0f;
    std::atomic<bool> done{false};
};

void RunStep(void* data)
{
    StepTask* task = static_cast<StepTask*>(data);
    task->world->stepSimulation(task->step, 0, task->step);
    task->done.store(true, std::memory_order_release);
}

} // namespace

btScalar KitSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                  const btContactSolverInfo& info)
{
    for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i)
    {
        btSolverBody& solverBody = m_tmpSolverBodyPool[i];
        if (solverBody.m_originalBody == nullptr || !IsKitObject(solverBody.m_originalBody))
            continue;
        const float cap = ActorOf(solverBody.m_originalBody)->GetMaxDepenetrationVelocity();
        const btScalar speed = solverBody.m_pushVelocity.length();
        if (speed > cap)
            solverBody.m_pushVelocity *= cap / speed;
    }
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
}

// The largest contact offset of an actor's shapes.
static float LargestContactOffset(const Actor& actor)
{
    float offset = 0.0f;
    for (size_t i = 0; i < actor.GetShapeCount(); ++i)
        offset = std::max(offset, actor.GetShape(i)->GetContactOffset());
    return offset;
}

btPersistentManifold* KitDispatcher::getNewManifold(const btCollisionObject* body0,
                                                    const btCollisionObject* body1)
{
    btPersistentManifold* manifold = btCollisionDispatcher::getNewManifold(body0, body1);
    if (manifold != nullptr && IsKitObject(body0) && IsKitObject(body1))
    {
        const float offsets = LargestContactOffset(*ActorOf(body0)) + LargestContactOffset(*ActorOf(body1));
        if (offsets > manifold->getContactBreakingThreshold())
            manifold->setContactBreakingThreshold(offsets);
    }
    return manifold;
}

void KitWorld::updateAabbs()
{
    btDiscreteDynamicsWorld::updateAabbs();
    for (int i = 0; i < m_collisionObjects.size(); ++i)
    {
        btCollisionObject* object = m_collisionObjects[i];
        if (!IsKitObject(object) || object->getBroadphaseHandle() == nullptr)
            continue;
        const float offset = LargestContactOffset(*ActorOf(object));
        if (offset <= gContactBreakingThreshold)
            continue;
        btVector3 lower, upper;
        object->getCollisionShape()->getAabb(object->getWorldTransform(), lower, upper);
        const btVector3 widen(offset, offset, offset);
        // Kept within what Bullet set (a continuous body's bounds cover its swept motion).
        btBroadphaseProxy* proxy = object->getBroadphaseHandle();
        lower -= widen;
        upper += widen;
        lower.setMin(proxy->m_aabbMin);
        upper.setMax(proxy->m_aabbMax);
        m_broadphasePairCache->setAabb(proxy, lower, upper, m_dispatcher1);
    }
}

class KitOverlapFilter : public btOverlapFilterCallback
{
  public:
    explicit KitOverlapFilter(const SceneDesc& desc) : m_Desc(desc) {}

    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        const btCollisionObject* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        const btCollisionObject* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        if (!IsKitObject(object0) || !IsKitObject(object1))
            return (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
                   (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
        const Actor& a = *ActorOf(object0);
        const Actor& b = *ActorOf(object1);
        if (&a == &b || !ActorsMayPair(m_Desc, a, b) || !HasSimulationShape(a) || !HasSimulationShape(b))
            return false;
        const Shape* shapeA = SoleSimulationShape(a);
        const Shape* shapeB = SoleSimulationShape(b);
        if (shapeA == nullptr || shapeB == nullptr)
            return true; // compound children are filtered pair by pair
        uint32_t flags = 0;
        return FilterShapes(m_Desc, *shapeA, *shapeB, flags);
    }

  private:
    const SceneDesc& m_Desc;
};

bool ActorsMayPair(const SceneDesc& desc, const Actor& a, const Actor& b)
{
    bool aStatic = !a.IsDynamic();
    bool bStatic = !b.IsDynamic();
    if (aStatic && bStatic)
        return false;
    bool aKinematic = a.IsKinematic();
    bool bKinematic = b.IsKinematic();
    if (aKinematic && bKinematic)
        return desc.kinematicKinematicPairs;
    if ((aKinematic && bStatic) || (bKinematic && aStatic))
        return desc.kinematicStaticPairs;
    return true;
}

bool FilterShapes(const SceneDesc& desc, const Shape& a, const Shape& b, uint32_t& pairFlags)
{
    pairFlags = a.IsTrigger() || b.IsTrigger() ? kPairTriggerDefault : kPairContactDefault;
    if (desc.filterShader == nullptr)
        return true;
    return desc.filterShader(a.GetSimulationFilterData(), a.IsTrigger(), b.GetSimulationFilterData(),
                             b.IsTrigger(), pairFlags) == FilterResult::kKeep;
}

Scene* Scene::Create(const SceneDesc& desc)
{
    if (!IsFinite(desc.gravity) || !std::isfinite(desc.bounceThreshold) || desc.bounceThreshold < 0.0f)
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__, "Scene::Create: invalid description");
        return nullptr;
    }
    InstallGlobalCallbacks();
    Scene* scene = new Scene;
    scene->m_Desc = desc;
    SceneInternals* in = new SceneInternals;
    scene->m_Internals = in;
    in->configuration = new btDefaultCollisionConfiguration;
    in->dispatcher = new KitDispatcher(in->configuration);
    in->broadphase = new btDbvtBroadphase;
    in->solver = new KitSolver;
    in->world = new KitWorld(in->dispatcher, in->broadphase, in->solver, in->configuration);
    in->filter = new KitOverlapFilter(scene->m_Desc);
    in->world->getPairCache()->setOverlapFilterCallback(in->filter);
    in->world->setGravity(ToBt(desc.gravity));
    in->world->getSolverInfo().m_restitutionVelocityThreshold = desc.bounceThreshold;
    in->baseIterations = in->world->getSolverInfo().m_numIterations;
    return scene;
}

Scene::~Scene()
{
    SceneInternals* in = m_Internals;
    for (Joint* joint : std::vector<Joint*>(in->joints))
    {
        // The owner of a joint hears that it goes with the scene.
        if (joint->releasedWithActor != nullptr)
            joint->releasedWithActor(*joint);
        joint->Release();
    }
    for (Actor* actor : std::vector<Actor*>(in->staticActors))
        ReleaseActor(actor);
    for (Actor* actor : std::vector<Actor*>(in->dynamicActors))
        ReleaseActor(actor);
    delete in->world;
    delete in->filter;
    delete in->solver;
    delete in->broadphase;
    delete in->dispatcher;
    delete in->configuration;
    delete in;
}

void Scene::Release()
{
    delete this;
}

Actor* Scene::CreateStaticActor(const Pose& pose)
{
    if (!IsFinite(pose))
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                    "Scene::CreateStaticActor: invalid pose");
        return nullptr;
    }
    Actor* actor = new Actor;
    actor->m_Scene = this;
    actor->m_EmptyShape = new btEmptyShape;
    actor->m_EmptyShape->setUserIndex(kKitTag);
    actor->m_Body = new btRigidBody(0.0f, nullptr, actor->m_EmptyShape, btVector3(0, 0, 0));
    actor->m_Body->setUserIndex(kKitTag);
    actor->m_Body->setUserPointer(actor);
    actor->m_Body->setCollisionFlags(actor->m_Body->getCollisionFlags() |
                                     btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    actor->m_Body->setWorldTransform(ToBt(pose));
    m_Internals->staticActors.push_back(actor);
    AddToWorld(actor);
    return actor;
}

Actor* Scene::CreateDynamicActor(const Pose& pose)
{
    Actor* actor = CreateStaticActor(pose);
    if (actor == nullptr)
        return nullptr;
    RemoveFromWorld(actor);
    std::erase(m_Internals->staticActors, actor);
    m_Internals->dynamicActors.push_back(actor);
    actor->m_Dynamic = true;
    actor->RefreshMassProperties();
    actor->SetSleepThreshold(actor->m_SleepThreshold);
    // Bullet put the body to sleep when it entered the world as a static one.
    actor->m_Body->forceActivationState(ACTIVE_TAG);
    AddToWorld(actor);
    return actor;
}

void Scene::ReleaseActor(Actor* actor)
{
    if (actor == nullptr || actor->m_Scene != this)
        return;
    for (Joint* joint : std::vector<Joint*>(m_Internals->joints))
        if (joint->GetActor(0) == actor || joint->GetActor(1) == actor)
        {
            if (joint->releasedWithActor != nullptr)
                joint->releasedWithActor(*joint);
            joint->Release();
        }
    for (Shape* shape : actor->m_Shapes)
        ShapeReleased(shape);
    m_ShapeCount -= actor->m_Shapes.size();
    if (actor->m_InWorld)
        RemoveFromWorld(actor);
    std::erase(actor->m_Dynamic ? m_Internals->dynamicActors : m_Internals->staticActors, actor);
    delete actor;
}

size_t Scene::GetStaticActorCount() const
{
    return m_Internals->staticActors.size();
}
size_t Scene::GetDynamicActorCount() const
{
    return m_Internals->dynamicActors.size();
}

void Scene::GetActors(bool dynamic, std::vector<Actor*>& out) const
{
    out = dynamic ? m_Internals->dynamicActors : m_Internals->staticActors;
}

void Scene::SetGravity(const Vec3& gravity)
{
    if (!IsFinite(gravity))
        return ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                           "Scene::SetGravity: non-finite gravity");
    m_Desc.gravity = gravity;
    m_Internals->world->setGravity(ToBt(gravity));
}

void Scene::SetBounceThreshold(float velocity)
{
    if (!std::isfinite(velocity) || velocity < 0.0f)
        return ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                           "Scene::SetBounceThreshold: invalid value %f", velocity);
    m_Desc.bounceThreshold = velocity;
    m_Internals->world->getSolverInfo().m_restitutionVelocityThreshold = velocity;
}

void Scene::AddToWorld(Actor* actor)
{
    m_Internals->world->addRigidBody(actor->m_Body);
    if (!actor->m_Gravity)
        actor->m_Body->setGravity(btVector3(0, 0, 0));
    actor->m_InWorld = true;
}

void Scene::RemoveFromWorld(Actor* actor)
{
    m_Internals->world->removeRigidBody(actor->m_Body);
    actor->m_InWorld = false;
}

void Scene::ShapeReleased(Shape* shape)
{
    SceneInternals& in = *m_Internals;
    uint64_t id = shape->GetId();
    std::erase_if(in.contacts,
                  [id](const auto& entry) { return entry.first.first == id || entry.first.second == id; });
    for (auto it = in.triggers.begin(); it != in.triggers.end();)
    {
        if (it->second.trigger != shape && it->second.other != shape)
        {
            ++it;
            continue;
        }
        TriggerPair pair;
        pair.status = kPairNotifyTouchLost;
        pair.triggerId = it->first.first;
        pair.otherId = it->first.second;
        pair.triggerUserData = it->second.trigger->userData;
        pair.otherUserData = it->second.other->userData;
        pair.triggerRemoved = it->second.trigger == shape;
        pair.otherRemoved = it->second.other == shape;
        // A pair whose other shape is still there keeps its pointer until the report.
        if (!pair.triggerRemoved)
            pair.triggerShape = it->second.trigger;
        if (!pair.otherRemoved)
            pair.otherShape = it->second.other;
        // The partner of this pair may itself be released before the report.
        for (TriggerPair& pending : in.removedTriggerPairs)
        {
            if (pending.triggerShape == shape)
                pending.triggerShape = nullptr, pending.triggerRemoved = true;
            if (pending.otherShape == shape)
                pending.otherShape = nullptr, pending.otherRemoved = true;
        }
        in.removedTriggerPairs.push_back(pair);
        it = in.triggers.erase(it);
    }
    for (TriggerPair& pending : in.removedTriggerPairs)
    {
        if (pending.triggerShape == shape)
            pending.triggerShape = nullptr, pending.triggerRemoved = true;
        if (pending.otherShape == shape)
            pending.otherShape = nullptr, pending.otherRemoved = true;
    }
    std::erase(in.triggerShapes, shape);
}

bool Scene::Simulate(float step, const TaskRunner* runner)
{
    if (!std::isfinite(step) || step <= 0.0f)
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__, "Scene::Simulate: invalid step %f",
                    step);
        return false;
    }
    m_ContactPairs.clear();
    m_ContactPoints.clear();
    m_TriggerPairs.clear();
    m_BrokenJoints.clear();
    for (Actor* actor : m_Internals->dynamicActors)
    {
        if (!actor->m_HasTarget)
            continue;
        // Bullet derives a kinematic body's velocities from where it was to where it is now.
        actor->m_Body->setWorldTransform(ToBt(actor->m_Target) * ToBt(actor->m_CMassLocal));
        actor->m_HasTarget = false;
    }
    for (Joint* joint : m_Internals->joints)
        joint->BeforeStep();
    int iterations = m_Internals->baseIterations;
    for (const Actor* actor : m_Internals->dynamicActors)
        if (!actor->m_Kinematic && actor->m_InWorld && !actor->IsSleeping())
            iterations = std::max(iterations, static_cast<int>(actor->m_PositionIterations));
    m_Internals->world->getSolverInfo().m_numIterations = iterations;
    StepTask task;
    task.world = m_Internals->world;
    task.step = step;
    if (runner != nullptr && runner->submit != nullptr)
    {
        runner->submit(&RunStep, &task, runner->context);
        while (!task.done.load(std::memory_order_acquire))
            if (runner->helpOnce == nullptr || !runner->helpOnce(runner->context))
                std::this_thread::yield();
    }
    else
    {
        RunStep(&task);
    }
    PostStep(step);
    return true;
}

void Scene::PostStep(float step)
{
    for (Actor* actor : m_Internals->dynamicActors)
    {
        if (actor->m_Kinematic)
            continue;
        btVector3 angular = actor->m_Body->getAngularVelocity();
        float limit = actor->m_MaxAngularVelocity;
        if (angular.length2() > limit * limit)
            actor->m_Body->setAngularVelocity(angular * (limit / angular.length()));
    }
    CollectContacts();
    CollectTriggers();
    for (Joint* joint : m_Internals->joints)
        if (joint->AfterStep(step))
            m_BrokenJoints.push_back(joint);
}
} // namespace PhysicsKit
