// Actors and their shapes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include "Platform/Kits/Physics/KitInternals.h"
#include "Platform/Kits/Physics/KitMeshes.h"

#define KIT_REFUSE(...) return ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__, __VA_ARGS__)

namespace PhysicsKit
{
namespace
{
std::atomic<uint64_t> gNextShapeId{1};

bool SamePose(const Pose& a, const Pose& b)
{
    return a.p.x == b.p.x && a.p.y == b.p.y && a.p.z == b.p.z && a.q.x == b.q.x && a.q.y == b.q.y &&
           a.q.z == b.q.z && a.q.w == b.q.w;
}

// A finite pose with a rotation of (about) unit length.
bool IsValidPose(const Pose& pose)
{
    if (!IsFinite(pose))
        return false;
    float length = pose.q.x * pose.q.x + pose.q.y * pose.q.y + pose.q.z * pose.q.z + pose.q.w * pose.q.w;
    return std::fabs(length - 1.0f) < 1e-3f;
}

btMatrix3x3 WorldInertia(const btRigidBody& body, const Vec3& inertia)
{
    const btMatrix3x3& basis = body.getWorldTransform().getBasis();
    return basis.scaled(ToBt(inertia)) * basis.transpose();
}
} // namespace

Shape::~Shape()
{
    delete m_BulletShape;
    if (m_MeshReferenced)
        ReleaseGeometryReferences(m_Geometry);
    if (m_Material != nullptr)
        m_Material->RemoveRef();
}

Pose Shape::GetGlobalPose() const
{
    if (m_Actor == nullptr)
        return m_LocalPose;
    return FromBt(ToBt(m_Actor->GetGlobalPose()) * ToBt(m_LocalPose));
}

void Shape::GetWorldBounds(Vec3& lower, Vec3& upper) const
{
    btVector3 lo, hi;
    m_BulletShape->getAabb(ToBt(GetGlobalPose()), lo, hi);
    lower = FromBt(lo);
    upper = FromBt(hi);
}

void Shape::SetSimulationFilterData(const FilterData& data)
{
    m_SimFilter = data;
    if (m_Actor != nullptr && m_Actor->m_InWorld)
    {
        m_Actor->m_Scene->RemoveFromWorld(m_Actor);
        m_Actor->m_Scene->AddToWorld(m_Actor);
    }
}

void Shape::SetMaterial(Material* material)
{
    if (material != nullptr)
        material->AddRef();
    if (m_Material != nullptr)
        m_Material->RemoveRef();
    m_Material = material;
}

void Shape::SetLocalPose(const Pose& pose)
{
    if (!IsValidPose(pose))
        KIT_REFUSE("Shape::SetLocalPose: invalid pose");
    m_LocalPose = pose;
    if (m_Actor != nullptr)
        m_Actor->Rebuild();
}

void Shape::SetGeometry(const Geometry& geometry)
{
    if (!geometry.IsValid() || (m_Trigger && geometry.type == GeometryType::kTriangleMesh))
        KIT_REFUSE("Shape::SetGeometry: invalid geometry");
    btCollisionShape* shape = CreateBulletShape(geometry, this);
    if (shape == nullptr)
        KIT_REFUSE("Shape::SetGeometry: the mesh has no data");
    btCollisionShape* old = m_BulletShape;
    AddGeometryReferences(geometry);
    Geometry oldGeometry = m_Geometry;
    m_Geometry = geometry;
    m_BulletShape = shape;
    if (m_Actor != nullptr)
        m_Actor->Rebuild();
    delete old;
    ReleaseGeometryReferences(oldGeometry);
}

void Shape::SetFlags(bool simulation, bool trigger, bool query)
{
    if (trigger && m_Geometry.type == GeometryType::kTriangleMesh)
        KIT_REFUSE("Shape::SetFlags: a triangle mesh cannot be a trigger");
    bool wasTrigger = m_Trigger;
    m_Trigger = trigger;
    m_Simulation = simulation && !trigger;
    m_Query = query;
    if (m_Actor == nullptr)
        return;
    std::vector<Shape*>& triggers = m_Actor->m_Scene->m_Internals->triggerShapes;
    if (trigger && !wasTrigger)
        triggers.push_back(this);
    else if (!trigger && wasTrigger)
        std::erase(triggers, this);
    if (m_Actor->m_InWorld)
    {
        m_Actor->m_Scene->RemoveFromWorld(m_Actor);
        m_Actor->m_Scene->AddToWorld(m_Actor);
    }
}

Actor::~Actor()
{
    for (Shape* shape : m_Shapes)
        delete shape;
    delete m_Body;
    delete m_Compound;
    delete m_EmptyShape;
}

Pose Actor::GetGlobalPose() const
{
    return FromBt(m_Body->getWorldTransform() * ToBt(m_CMassLocal).inverse());
}

void Actor::SetGlobalPose(const Pose& pose, bool wake)
{
    if (!IsValidPose(pose))
        KIT_REFUSE("Actor::SetGlobalPose: invalid pose");
    btTransform transform = ToBt(pose) * ToBt(m_CMassLocal);
    m_Body->setWorldTransform(transform);
    m_Body->setInterpolationWorldTransform(transform);
    m_HasTarget = false;
    if (m_InWorld)
        m_Scene->m_Internals->world->updateSingleAabb(m_Body);
    if (wake && m_Dynamic)
        m_Body->activate(true);
}

Shape* Actor::CreateShape(const Geometry& geometry, Material* material, const Pose& localPose)
{
    if (!geometry.IsValid() || !IsValidPose(localPose))
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                    "Actor::CreateShape: invalid geometry or pose");
        return nullptr;
    }
    if (m_Scene->m_ShapeCount >= kMaxShapesPerScene)
    {
        ReportError(ErrorCode::kOutOfMemory, __FILE__, __LINE__, "Actor::CreateShape: more than %u shapes",
                    kMaxShapesPerScene);
        return nullptr;
    }
    Shape* shape = new Shape;
    shape->m_BulletShape = CreateBulletShape(geometry, shape);
    if (shape->m_BulletShape == nullptr)
    {
        delete shape;
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                    "Actor::CreateShape: the mesh has no data");
        return nullptr;
    }
    shape->m_Actor = this;
    shape->m_Geometry = geometry;
    AddGeometryReferences(geometry);
    shape->m_MeshReferenced = true;
    shape->m_LocalPose = localPose;
    shape->m_Id = gNextShapeId.fetch_add(1);
    shape->SetMaterial(material);
    m_Shapes.push_back(shape);
    ++m_Scene->m_ShapeCount;
    Rebuild();
    return shape;
}

void Actor::ReleaseShape(Shape* shape)
{
    auto it = std::find(m_Shapes.begin(), m_Shapes.end(), shape);
    if (it == m_Shapes.end())
        KIT_REFUSE("Actor::ReleaseShape: the shape is not the actor's");
    m_Shapes.erase(it);
    m_Scene->ShapeReleased(shape);
    --m_Scene->m_ShapeCount;
    Rebuild();
    delete shape;
}

void Actor::Rebuild()
{
    Pose pose = GetGlobalPose();
    btCompoundShape* oldCompound = m_Compound;
    m_Compound = nullptr;
    btCollisionShape* collisionShape = nullptr;
    if (m_Shapes.empty())
    {
        if (m_EmptyShape == nullptr)
        {
            m_EmptyShape = new btEmptyShape;
            m_EmptyShape->setUserIndex(kKitTag);
        }
        collisionShape = m_EmptyShape;
    }
    else if (m_Shapes.size() == 1 && SamePose(m_Shapes[0]->m_LocalPose, m_CMassLocal))
    {
        m_Shapes[0]->m_ChildIndex = -1;
        collisionShape = m_Shapes[0]->m_BulletShape;
    }
    else
    {
        m_Compound = new btCompoundShape(true, static_cast<int>(m_Shapes.size()));
        m_Compound->setUserIndex(kKitTag);
        btTransform massInverse = ToBt(m_CMassLocal).inverse();
        for (size_t i = 0; i < m_Shapes.size(); ++i)
        {
            m_Shapes[i]->m_ChildIndex = static_cast<int>(i);
            m_Compound->addChildShape(massInverse * ToBt(m_Shapes[i]->m_LocalPose),
                                      m_Shapes[i]->m_BulletShape);
        }
        collisionShape = m_Compound;
    }
    bool inWorld = m_InWorld;
    if (inWorld)
        m_Scene->RemoveFromWorld(this);
    m_Body->setCollisionShape(collisionShape);
    btTransform transform = ToBt(pose) * ToBt(m_CMassLocal);
    m_Body->setWorldTransform(transform);
    m_Body->setInterpolationWorldTransform(transform);
    if (inWorld)
        m_Scene->AddToWorld(this);
    delete oldCompound;
}

void Actor::RefreshMassProperties()
{
    if (m_Dynamic && !m_Kinematic)
        m_Body->setMassProps(m_Mass, ToBt(m_Inertia));
    else
        m_Body->setMassProps(0.0f, btVector3(0, 0, 0));
    m_Body->updateInertiaTensor();
}

void Actor::SetMass(float mass)
{
    if (!std::isfinite(mass) || mass <= 0.0f)
        KIT_REFUSE("Actor::SetMass: invalid mass %f", mass);
    m_Mass = mass;
    RefreshMassProperties();
}

void Actor::SetMassSpaceInertia(const Vec3& inertia)
{
    if (!IsFinite(inertia) || inertia.x < 0.0f || inertia.y < 0.0f || inertia.z < 0.0f)
        KIT_REFUSE("Actor::SetMassSpaceInertia: invalid inertia");
    m_Inertia = inertia;
    RefreshMassProperties();
}

void Actor::SetCMassLocalPose(const Pose& pose)
{
    if (!IsValidPose(pose))
        KIT_REFUSE("Actor::SetCMassLocalPose: invalid pose");
    Pose actorPose = GetGlobalPose();
    m_CMassLocal = pose;
    Rebuild();
    btTransform transform = ToBt(actorPose) * ToBt(pose);
    m_Body->setWorldTransform(transform);
    m_Body->setInterpolationWorldTransform(transform);
}

void Actor::UpdateMassAndInertia(float mass)
{
    if (!std::isfinite(mass) || mass <= 0.0f)
        KIT_REFUSE("Actor::UpdateMassAndInertia: invalid mass %f", mass);
    bool anySimulation = false;
    for (Shape* shape : m_Shapes)
        anySimulation |= shape->m_Simulation;
    struct Part
    {
        float volume;
        btVector3 centre;
        btMatrix3x3 inertia;
    };
    std::vector<Part> parts;
    float totalVolume = 0.0f;
    btVector3 centre(0, 0, 0);
    for (Shape* shape : m_Shapes)
    {
        if (anySimulation && !shape->m_Simulation)
            continue;
        Part part;
        btVector3 centroid;
        btMatrix3x3 unitInertia;
        GeometryMassProperties(shape->m_Geometry, part.volume, centroid, unitInertia);
        if (part.volume <= 0.0f)
            continue;
        btTransform local = ToBt(shape->m_LocalPose);
        part.centre = local * centroid;
        part.inertia = local.getBasis() * unitInertia * local.getBasis().transpose();
        totalVolume += part.volume;
        centre += part.centre * part.volume;
        parts.push_back(part);
    }
    if (totalVolume <= 0.0f)
    {
        m_Mass = mass;
        m_Inertia = Vec3{mass, mass, mass};
        SetCMassLocalPose(Pose{});
        RefreshMassProperties();
        return;
    }
    centre /= totalVolume;
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const Part& part : parts)
    {
        float partMass = mass * part.volume / totalVolume;
        btVector3 d = part.centre - centre;
        btMatrix3x3 shift(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(),
                          d.dot(d) - d.y() * d.y(), -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(),
                          d.dot(d) - d.z() * d.z());
        for (int r = 0; r < 3; ++r)
            tensor[r] += (part.inertia[r] + shift[r]) * partMass;
    }
    btMatrix3x3 rotation;
    rotation.setIdentity();
    tensor.diagonalize(rotation, 1e-6f, 32);
    btQuaternion q;
    rotation.getRotation(q);
    m_Mass = mass;
    m_Inertia = Vec3{tensor[0][0], tensor[1][1], tensor[2][2]};
    SetCMassLocalPose(Pose{FromBt(centre), FromBt(q.normalized())});
    RefreshMassProperties();
}

void Actor::SetLinearVelocity(const Vec3& velocity, bool wake)
{
    if (!IsFinite(velocity))
        KIT_REFUSE("Actor::SetLinearVelocity: non-finite velocity");
    m_Body->setLinearVelocity(ToBt(velocity));
    if (wake && m_Dynamic)
        m_Body->activate(true);
}

Vec3 Actor::GetLinearVelocity() const
{
    return FromBt(m_Body->getLinearVelocity());
}

void Actor::SetAngularVelocity(const Vec3& velocity, bool wake)
{
    if (!IsFinite(velocity))
        KIT_REFUSE("Actor::SetAngularVelocity: non-finite velocity");
    m_Body->setAngularVelocity(ToBt(velocity));
    if (wake && m_Dynamic)
        m_Body->activate(true);
}

Vec3 Actor::GetAngularVelocity() const
{
    return FromBt(m_Body->getAngularVelocity());
}

void Actor::SetDamping(float linear, float angular)
{
    if (!std::isfinite(linear) || !std::isfinite(angular) || linear < 0.0f || angular < 0.0f)
        KIT_REFUSE("Actor::SetDamping: invalid damping");
    // Bullet keeps damping factors in 0..1 per second.
    m_Body->setDamping(std::min(linear, 1.0f), std::min(angular, 1.0f));
}

void Actor::SetMaxAngularVelocity(float value)
{
    if (!std::isfinite(value) || value < 0.0f)
        KIT_REFUSE("Actor::SetMaxAngularVelocity: invalid value %f", value);
    m_MaxAngularVelocity = value;
}

void Actor::SetSolverIterationCounts(uint32_t position, uint32_t velocity)
{
    if (position < 1 || position > 255 || velocity < 1 || velocity > 255)
        KIT_REFUSE("Actor::SetSolverIterationCounts: invalid counts %u, %u", position, velocity);
    m_PositionIterations = position;
    m_VelocityIterations = velocity;
}

void Actor::SetMaxDepenetrationVelocity(float value)
{
    if (!std::isfinite(value) || value <= 0.0f)
        KIT_REFUSE("Actor::SetMaxDepenetrationVelocity: invalid value %f", value);
    m_MaxDepenetrationVelocity = value;
}

void Actor::AddForce(const Vec3& force, ForceMode mode, bool wake)
{
    if (!IsFinite(force))
        KIT_REFUSE("Actor::AddForce: non-finite force");
    if (!m_Dynamic || m_Kinematic)
        return;
    btVector3 f = ToBt(force);
    switch (mode)
    {
    case ForceMode::kForce:
        m_Body->applyCentralForce(f);
        break;
    case ForceMode::kAcceleration:
        m_Body->applyCentralForce(f * m_Mass);
        break;
    case ForceMode::kImpulse:
        m_Body->applyCentralImpulse(f);
        break;
    case ForceMode::kVelocityChange:
        m_Body->applyCentralImpulse(f * m_Mass);
        break;
    }
    if (wake)
        m_Body->activate(true);
}

void Actor::AddTorque(const Vec3& torque, ForceMode mode, bool wake)
{
    if (!IsFinite(torque))
        KIT_REFUSE("Actor::AddTorque: non-finite torque");
    if (!m_Dynamic || m_Kinematic)
        return;
    btVector3 t = ToBt(torque);
    switch (mode)
    {
    case ForceMode::kForce:
        m_Body->applyTorque(t);
        break;
    case ForceMode::kAcceleration:
        m_Body->applyTorque(WorldInertia(*m_Body, m_Inertia) * t);
        break;
    case ForceMode::kImpulse:
        m_Body->applyTorqueImpulse(t);
        break;
    case ForceMode::kVelocityChange:
        m_Body->applyTorqueImpulse(WorldInertia(*m_Body, m_Inertia) * t);
        break;
    }
    if (wake)
        m_Body->activate(true);
}

void Actor::AddForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode, bool wake)
{
    if (!IsFinite(force) || !IsFinite(position))
        KIT_REFUSE("Actor::AddForceAtPosition: non-finite value");
    if (!m_Dynamic || m_Kinematic)
        return;
    btVector3 f = ToBt(force);
    btVector3 arm = ToBt(position) - m_Body->getCenterOfMassPosition();
    switch (mode)
    {
    case ForceMode::kForce:
        m_Body->applyForce(f, arm);
        break;
    case ForceMode::kAcceleration:
        m_Body->applyForce(f * m_Mass, arm);
        break;
    case ForceMode::kImpulse:
        m_Body->applyImpulse(f, arm);
        break;
    case ForceMode::kVelocityChange:
        m_Body->applyImpulse(f * m_Mass, arm);
        break;
    }
    if (wake)
        m_Body->activate(true);
}

Vec3 Actor::GetVelocityAtPosition(const Vec3& position) const
{
    return FromBt(m_Body->getVelocityInLocalPoint(ToBt(position) - m_Body->getCenterOfMassPosition()));
}

void Actor::ClearForces()
{
    m_Body->clearForces();
}

void Actor::SetKinematic(bool kinematic)
{
    if (!m_Dynamic || kinematic == m_Kinematic)
        return;
    bool inWorld = m_InWorld;
    if (inWorld)
        m_Scene->RemoveFromWorld(this);
    m_Kinematic = kinematic;
    m_HasTarget = false;
    int flags = m_Body->getCollisionFlags();
    if (kinematic)
    {
        m_Body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        m_Body->setLinearVelocity(btVector3(0, 0, 0));
        m_Body->setAngularVelocity(btVector3(0, 0, 0));
        m_Body->forceActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        m_Body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        m_Body->forceActivationState(ACTIVE_TAG);
        m_Body->setDeactivationTime(0);
    }
    RefreshMassProperties();
    if (inWorld)
        m_Scene->AddToWorld(this);
}

void Actor::SetKinematicTarget(const Pose& target)
{
    if (!IsValidPose(target))
        KIT_REFUSE("Actor::SetKinematicTarget: invalid pose");
    if (!m_Kinematic)
        KIT_REFUSE("Actor::SetKinematicTarget: the actor is not kinematic");
    m_Target = target;
    m_HasTarget = true;
}

void Shape::SetContactOffset(float offset)
{
    if (!std::isfinite(offset) || offset < 0.0f)
        KIT_REFUSE("Shape::SetContactOffset: invalid offset %f", offset);
    m_ContactOffset = offset;
}

void Actor::MoveKinematic(const Pose& pose)
{
    if (!IsValidPose(pose))
        KIT_REFUSE("Actor::MoveKinematic: invalid pose");
    if (!m_Kinematic)
        KIT_REFUSE("Actor::MoveKinematic: the actor is not kinematic");
    // The interpolation transform keeps the step's starting pose; Bullet derives the velocity from it.
    m_Body->setWorldTransform(ToBt(pose) * ToBt(m_CMassLocal));
    if (m_InWorld)
        m_Scene->m_Internals->world->updateSingleAabb(m_Body);
    m_Target = pose;
    m_HasTarget = true;
}

void Actor::SetGravityEnabled(bool enabled)
{
    m_Gravity = enabled;
    int flags = m_Body->getFlags();
    m_Body->setFlags(enabled ? (flags & ~BT_DISABLE_WORLD_GRAVITY) : (flags | BT_DISABLE_WORLD_GRAVITY));
    m_Body->setGravity(enabled ? ToBt(m_Scene->GetGravity()) : btVector3(0, 0, 0));
}

void Actor::SetSleepThreshold(float energy)
{
    if (!std::isfinite(energy) || energy < 0.0f)
        KIT_REFUSE("Actor::SetSleepThreshold: invalid threshold %f", energy);
    m_SleepThreshold = energy;
    float speed = std::sqrt(2.0f * energy);
    m_Body->setSleepingThresholds(speed, speed);
}

void Actor::WakeUp()
{
    if (m_Dynamic && !m_Kinematic)
        m_Body->activate(true);
}

void Actor::PutToSleep()
{
    if (!m_Dynamic || m_Kinematic)
        return;
    m_Body->setLinearVelocity(btVector3(0, 0, 0));
    m_Body->setAngularVelocity(btVector3(0, 0, 0));
    m_Body->clearForces();
    m_Body->setActivationState(ISLAND_SLEEPING);
}

bool Actor::IsSleeping() const
{
    return m_Dynamic && m_Body->getActivationState() == ISLAND_SLEEPING;
}

void Actor::SetContinuousDetection(bool enabled)
{
    if (!m_Dynamic)
        return;
    btVector3 centre;
    btScalar radius = 0;
    m_Body->getCollisionShape()->getBoundingSphere(centre, radius);
    m_Body->setCcdMotionThreshold(enabled ? radius * 0.5f : 0.0f);
    m_Body->setCcdSweptSphereRadius(enabled ? radius * 0.2f : 0.0f);
}

void Actor::SetMotionLocks(const Vec3& linear, const Vec3& angular)
{
    if (!IsFinite(linear) || !IsFinite(angular))
        KIT_REFUSE("Actor::SetMotionLocks: non-finite factors");
    m_Body->setLinearFactor(ToBt(linear));
    m_Body->setAngularFactor(ToBt(angular));
}
} // namespace PhysicsKit
