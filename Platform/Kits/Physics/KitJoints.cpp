// Joints over Bullet's constraints; the distance joint is a constraint of our own.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Platform/Kits/Physics/KitJoints.h"

#define KIT_REFUSE(...) return ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__, __VA_ARGS__)

namespace PhysicsKit
{
namespace
{
// Keeps the distance between two anchors within [minimum, maximum]: one row, active only outside the
// range, pulling or pushing only.
class DistanceConstraint : public btTypedConstraint
{
  public:
    DistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA, const btVector3& pivotB)
        : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b), m_PivotA(pivotA), m_PivotB(pivotB)
    {
    }

    float minimum = 0.0f;
    float maximum = std::numeric_limits<float>::infinity();
    // A soft joint keeps the range with its spring only (no rigid rows).
    bool soft = false;

    void getInfo1(btConstraintInfo1* info) override
    {
        float distance = CurrentDistance();
        bool active = !soft && (distance > maximum || distance < minimum);
        info->m_numConstraintRows = active ? 1 : 0;
        info->nub = active ? 5 : 6;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        btVector3 worldA = m_rbA.getCenterOfMassTransform() * m_PivotA;
        btVector3 worldB = m_rbB.getCenterOfMassTransform() * m_PivotB;
        btVector3 delta = worldB - worldA;
        float distance = delta.length();
        btVector3 direction = distance > SIMD_EPSILON ? delta / distance : btVector3(0, 1, 0);
        btVector3 armA = worldA - m_rbA.getCenterOfMassPosition();
        btVector3 armB = worldB - m_rbB.getCenterOfMassPosition();
        for (int k = 0; k < 3; ++k)
        {
            info->m_J1linearAxis[k] = direction[k];
            info->m_J2linearAxis[k] = -direction[k];
        }
        btVector3 angularA = armA.cross(direction);
        btVector3 angularB = -armB.cross(direction);
        for (int k = 0; k < 3; ++k)
        {
            info->m_J1angularAxis[k] = angularA[k];
            info->m_J2angularAxis[k] = angularB[k];
        }
        float target = distance > maximum ? maximum : minimum;
        info->m_constraintError[0] = info->fps * info->erp * (distance - target);
        info->m_lowerLimit[0] = distance > maximum ? 0.0f : -SIMD_INFINITY;
        info->m_upperLimit[0] = distance > maximum ? SIMD_INFINITY : 0.0f;
    }

    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

    float CurrentDistance() const
    {
        return (m_rbB.getCenterOfMassTransform() * m_PivotB - m_rbA.getCenterOfMassTransform() * m_PivotA)
            .length();
    }

    btVector3 m_PivotA;
    btVector3 m_PivotB;
};

bool IsValidFrame(const Pose& pose)
{
    if (!IsFinite(pose))
        return false;
    float length = pose.q.x * pose.q.x + pose.q.y * pose.q.y + pose.q.z * pose.q.z + pose.q.w * pose.q.w;
    return std::fabs(length - 1.0f) < 1e-3f;
}
} // namespace

struct JointImpl
{
    btTypedConstraint* constraint = nullptr;
    btJointFeedback feedback;
    float springStiffness = 0.0f;
    float springDamping = 0.0f;
    float springTarget = 0.0f;
    // Six-axis joints: each axis's motion and the linear limit of the limited linear axes.
    AxisMotion motions[6] = {AxisMotion::kFree, AxisMotion::kFree, AxisMotion::kFree,
                             AxisMotion::kFree, AxisMotion::kFree, AxisMotion::kFree};
    float linearLimit = 0.0f;
    bool projection = false;
    float projectionDistance = 0.0f;
    float projectionAngle = 3.14159265f;
};

// Bullet wants frames in the bodies' mass frames; a missing actor is the world.
static btTransform BulletFrame(Actor* actor, const Pose& frame)
{
    if (actor == nullptr)
        return ToBt(frame);
    return ToBt(actor->GetCMassLocalPose()).inverse() * ToBt(frame);
}

// Whether Bullet's body A is actor 0 (else actor 1, with the world as body B).
static bool ActorsInOrder(JointType type, const Actor* actor0)
{
    return actor0 != nullptr || type == JointType::kSixDof;
}

Joint* Joint::Create(Scene& scene, JointType type, Actor* actor0, const Pose& frame0, Actor* actor1,
                     const Pose& frame1)
{
    if ((actor0 == nullptr && actor1 == nullptr) || actor0 == actor1 || !IsValidFrame(frame0) ||
        !IsValidFrame(frame1) || (actor0 != nullptr && actor0->GetScene() != &scene) ||
        (actor1 != nullptr && actor1->GetScene() != &scene))
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                    "Joint::Create: invalid actors or frames");
        return nullptr;
    }
    // Bullet's constraint keeps body A; a world-attached joint puts its actor first, except a six-axis
    // joint, whose drive targets are measured from actor 0 to actor 1: there the world stands as body A.
    const bool inOrder = ActorsInOrder(type, actor0);
    Actor* actorA = inOrder ? actor0 : actor1;
    Actor* actorB = inOrder ? actor1 : nullptr;
    btTransform frameA = BulletFrame(actorA, inOrder ? frame0 : frame1);
    btTransform frameB = BulletFrame(actorB, inOrder ? frame1 : frame0);
    btRigidBody& bodyA = actorA != nullptr ? *actorA->m_Body : btTypedConstraint::getFixedBody();
    btRigidBody& bodyB = actorB != nullptr ? *actorB->m_Body : btTypedConstraint::getFixedBody();
    Joint* joint = new Joint;
    joint->m_Scene = &scene;
    joint->m_Type = type;
    joint->m_Actors[0] = actor0;
    joint->m_Actors[1] = actor1;
    joint->m_Frames[0] = frame0;
    joint->m_Frames[1] = frame1;
    joint->m_BreakForce = std::numeric_limits<float>::infinity();
    joint->m_BreakTorque = std::numeric_limits<float>::infinity();
    joint->m_Impl = new JointImpl;
    btTypedConstraint* constraint = nullptr;
    switch (type)
    {
    case JointType::kFixed:
        constraint = new btFixedConstraint(bodyA, bodyB, frameA, frameB);
        break;
    case JointType::kHinge:
        // Bullet's hinge turns about the frames' z axes; ours about x.
        {
            btTransform toZ(btQuaternion(btVector3(0, 1, 0), -SIMD_HALF_PI));
            constraint = new btHingeConstraint(bodyA, bodyB, frameA * toZ, frameB * toZ);
        }
        break;
    case JointType::kSixDof:
        constraint = new btGeneric6DofSpring2Constraint(bodyA, bodyB, frameA, frameB);
        break;
    case JointType::kDistance:
        constraint = new DistanceConstraint(bodyA, bodyB, frameA.getOrigin(), frameB.getOrigin());
        break;
    }
    constraint->setUserConstraintPtr(joint);
    constraint->setJointFeedback(&joint->m_Impl->feedback);
    constraint->enableFeedback(true);
    joint->m_Impl->constraint = constraint;
    scene.GetInternals().world->addConstraint(constraint, true);
    scene.GetInternals().joints.push_back(joint);
    return joint;
}

Joint::~Joint()
{
    delete m_Impl->constraint;
    delete m_Impl;
}

void Joint::Release()
{
    m_Scene->GetInternals().world->removeConstraint(m_Impl->constraint);
    std::erase(m_Scene->GetInternals().joints, this);
    for (Actor* actor : m_Actors)
        if (actor != nullptr)
            actor->WakeUp();
    delete this;
}

void Joint::SetBreakForce(float force, float torque)
{
    if (std::isnan(force) || std::isnan(torque) || force < 0.0f || torque < 0.0f)
        KIT_REFUSE("Joint::SetBreakForce: invalid values");
    m_BreakForce = force;
    m_BreakTorque = torque;
}

void Joint::SetCollisionEnabled(bool enabled)
{
    if (enabled == m_CollisionEnabled)
        return;
    m_CollisionEnabled = enabled;
    btDiscreteDynamicsWorld* world = m_Scene->GetInternals().world;
    world->removeConstraint(m_Impl->constraint);
    world->addConstraint(m_Impl->constraint, !enabled);
}

float Joint::GetHingeAngle() const
{
    return m_Type == JointType::kHinge ? static_cast<btHingeConstraint*>(m_Impl->constraint)->getHingeAngle()
                                       : 0.0f;
}

float Joint::GetHingeVelocity() const
{
    if (m_Type != JointType::kHinge)
        return 0.0f;
    btHingeConstraint* hinge = static_cast<btHingeConstraint*>(m_Impl->constraint);
    btVector3 axis = hinge->getRigidBodyA().getCenterOfMassTransform().getBasis() *
                     hinge->getAFrame().getBasis().getColumn(2);
    return (hinge->getRigidBodyB().getAngularVelocity() - hinge->getRigidBodyA().getAngularVelocity())
        .dot(axis);
}

void Joint::SetHingeLimit(bool enabled, float lower, float upper, float bounciness)
{
    if (m_Type != JointType::kHinge)
        return;
    if (!std::isfinite(lower) || !std::isfinite(upper) || !std::isfinite(bounciness) || lower > upper)
        KIT_REFUSE("Joint::SetHingeLimit: invalid limits");
    btHingeConstraint* hinge = static_cast<btHingeConstraint*>(m_Impl->constraint);
    if (enabled)
        hinge->setLimit(lower, upper, 0.9f, 0.3f, bounciness);
    else
        hinge->setLimit(1.0f, -1.0f);
}

void Joint::SetHingeMotor(bool enabled, float targetVelocity, float maxForce)
{
    if (m_Type != JointType::kHinge)
        return;
    if (!std::isfinite(targetVelocity) || std::isnan(maxForce) || maxForce < 0.0f)
        KIT_REFUSE("Joint::SetHingeMotor: invalid values");
    btHingeConstraint* hinge = static_cast<btHingeConstraint*>(m_Impl->constraint);
    // Bullet's motor takes its largest impulse per step; the step length is applied in BeforeStep.
    hinge->enableAngularMotor(enabled, targetVelocity, std::isfinite(maxForce) ? maxForce : 1e30f);
}

void Joint::SetHingeSpring(float stiffness, float damping, float targetAngle)
{
    if (!std::isfinite(stiffness) || !std::isfinite(damping) || !std::isfinite(targetAngle) ||
        stiffness < 0.0f || damping < 0.0f)
        KIT_REFUSE("Joint::SetHingeSpring: invalid values");
    m_Impl->springStiffness = stiffness;
    m_Impl->springDamping = damping;
    m_Impl->springTarget = targetAngle;
}

void Joint::SetAxisMotion(int axis, AxisMotion motion)
{
    if (m_Type != JointType::kSixDof || axis < 0 || axis > 5)
        return;
    btGeneric6DofSpring2Constraint* d6 = static_cast<btGeneric6DofSpring2Constraint*>(m_Impl->constraint);
    m_Impl->motions[axis] = motion;
    if (motion == AxisMotion::kFree)
        d6->setLimit(axis, 1.0f, -1.0f);
    else if (motion == AxisMotion::kLocked || axis >= 3)
        d6->setLimit(axis, 0.0f, 0.0f); // angular limits come with SetAngularLimit
    else
        d6->setLimit(axis, -m_Impl->linearLimit, m_Impl->linearLimit);
}

void Joint::SetLinearLimit(float limit)
{
    if (m_Type != JointType::kSixDof)
        return;
    if (!std::isfinite(limit) || limit < 0.0f)
        KIT_REFUSE("Joint::SetLinearLimit: invalid limit");
    m_Impl->linearLimit = limit;
    btGeneric6DofSpring2Constraint* d6 = static_cast<btGeneric6DofSpring2Constraint*>(m_Impl->constraint);
    for (int axis = 0; axis < 3; ++axis)
        if (m_Impl->motions[axis] == AxisMotion::kLimited)
            d6->setLimit(axis, -limit, limit);
}

void Joint::SetAngularLimit(int axis, float lower, float upper)
{
    if (m_Type != JointType::kSixDof || axis < 3 || axis > 5)
        return;
    if (!std::isfinite(lower) || !std::isfinite(upper) || lower > upper)
        KIT_REFUSE("Joint::SetAngularLimit: invalid limits");
    static_cast<btGeneric6DofSpring2Constraint*>(m_Impl->constraint)->setLimit(axis, lower, upper);
}

void Joint::SetDrive(int axis, float stiffness, float damping)
{
    if (m_Type != JointType::kSixDof || axis < 0 || axis > 5)
        return;
    if (!std::isfinite(stiffness) || !std::isfinite(damping) || stiffness < 0.0f || damping < 0.0f)
        KIT_REFUSE("Joint::SetDrive: invalid values");
    btGeneric6DofSpring2Constraint* d6 = static_cast<btGeneric6DofSpring2Constraint*>(m_Impl->constraint);
    d6->enableSpring(axis, stiffness > 0.0f || damping > 0.0f);
    d6->setStiffness(axis, stiffness);
    d6->setDamping(axis, damping);
}

void Joint::SetDriveTarget(const Pose& target)
{
    if (m_Type != JointType::kSixDof)
        return;
    if (!IsValidFrame(target))
        KIT_REFUSE("Joint::SetDriveTarget: invalid pose");
    btGeneric6DofSpring2Constraint* d6 = static_cast<btGeneric6DofSpring2Constraint*>(m_Impl->constraint);
    d6->setEquilibriumPoint(0, target.p.x);
    d6->setEquilibriumPoint(1, target.p.y);
    d6->setEquilibriumPoint(2, target.p.z);
    btVector3 euler;
    btMatrix3x3(ToBt(target.q)).getEulerZYX(euler[2], euler[1], euler[0]);
    for (int k = 0; k < 3; ++k)
        d6->setEquilibriumPoint(3 + k, euler[k]);
}

void Joint::SetDriveVelocity(const Vec3& linear, const Vec3& angular)
{
    if (m_Type != JointType::kSixDof)
        return;
    if (!IsFinite(linear) || !IsFinite(angular))
        KIT_REFUSE("Joint::SetDriveVelocity: non-finite velocity");
    btGeneric6DofSpring2Constraint* d6 = static_cast<btGeneric6DofSpring2Constraint*>(m_Impl->constraint);
    for (int k = 0; k < 3; ++k)
    {
        d6->setTargetVelocity(k, (&linear.x)[k]);
        d6->setTargetVelocity(3 + k, (&angular.x)[k]);
    }
}

void Joint::SetDistanceLimits(float minDistance, float maxDistance)
{
    if (m_Type != JointType::kDistance)
        return;
    if (std::isnan(minDistance) || std::isnan(maxDistance) || minDistance < 0.0f || minDistance > maxDistance)
        KIT_REFUSE("Joint::SetDistanceLimits: invalid distances");
    DistanceConstraint* distance = static_cast<DistanceConstraint*>(m_Impl->constraint);
    distance->minimum = minDistance;
    distance->maximum = maxDistance;
}

void Joint::SetDistanceSpring(float stiffness, float damping)
{
    if (!std::isfinite(stiffness) || !std::isfinite(damping) || stiffness < 0.0f || damping < 0.0f)
        KIT_REFUSE("Joint::SetDistanceSpring: invalid values");
    m_Impl->springStiffness = stiffness;
    m_Impl->springDamping = damping;
    if (m_Type == JointType::kDistance)
        static_cast<DistanceConstraint*>(m_Impl->constraint)->soft = stiffness > 0.0f;
}

void Joint::BeforeStep()
{
    if (m_Broken)
        return;
    btTypedConstraint* c = m_Impl->constraint;
    btRigidBody& a = c->getRigidBodyA();
    btRigidBody& b = c->getRigidBodyB();
    if (m_Impl->springStiffness <= 0.0f && m_Impl->springDamping <= 0.0f)
        return;
    if (m_Type == JointType::kHinge)
    {
        // A torsion spring about the hinge axis towards the target angle.
        btHingeConstraint* hinge = static_cast<btHingeConstraint*>(c);
        btVector3 axis = a.getCenterOfMassTransform().getBasis() * hinge->getAFrame().getBasis().getColumn(2);
        float torque = m_Impl->springStiffness * (m_Impl->springTarget - GetHingeAngle()) -
                       m_Impl->springDamping * GetHingeVelocity();
        a.applyTorque(-axis * torque);
        b.applyTorque(axis * torque);
        a.activate();
        b.activate();
    }
    else if (m_Type == JointType::kDistance)
    {
        // Outside the allowed range the spring pulls back towards it.
        DistanceConstraint* d = static_cast<DistanceConstraint*>(c);
        btVector3 worldA = a.getCenterOfMassTransform() * d->m_PivotA;
        btVector3 worldB = b.getCenterOfMassTransform() * d->m_PivotB;
        btVector3 delta = worldB - worldA;
        float length = delta.length();
        if (length <= SIMD_EPSILON)
            return;
        btVector3 direction = delta / length;
        float stretch =
            length > d->maximum ? length - d->maximum : (length < d->minimum ? length - d->minimum : 0.0f);
        float speed = (b.getVelocityInLocalPoint(worldB - b.getCenterOfMassPosition()) -
                       a.getVelocityInLocalPoint(worldA - a.getCenterOfMassPosition()))
                          .dot(direction);
        float force = m_Impl->springStiffness * stretch + m_Impl->springDamping * speed;
        a.applyForce(direction * force, worldA - a.getCenterOfMassPosition());
        b.applyForce(-direction * force, worldB - b.getCenterOfMassPosition());
        a.activate();
        b.activate();
    }
}

void Joint::SetProjection(bool enabled, float distance, float angle)
{
    if (m_Type != JointType::kSixDof)
        return;
    if (!std::isfinite(distance) || distance < 0.0f)
        KIT_REFUSE("Joint::SetProjection: invalid distance %f", distance);
    if (!std::isfinite(angle) || angle < 0.0f)
        KIT_REFUSE("Joint::SetProjection: invalid angle %f", angle);
    m_Impl->projection = enabled;
    m_Impl->projectionDistance = distance;
    m_Impl->projectionAngle = angle;
}

// Moves a dynamic actor by the offset (its pose kept otherwise); false for static, kinematic or no actor.
static bool ShiftDynamicActor(Actor* actor, const btVector3& offset)
{
    if (actor == nullptr || !actor->IsDynamic() || actor->IsKinematic())
        return false;
    Pose pose = actor->GetGlobalPose();
    pose.p = FromBt(ToBt(pose.p) + offset);
    actor->SetGlobalPose(pose);
    return true;
}

// Turns a dynamic actor by the rotation about the pivot; false for static, kinematic or no actor.
static bool TurnDynamicActor(Actor* actor, const btQuaternion& turn, const btVector3& pivot)
{
    if (actor == nullptr || !actor->IsDynamic() || actor->IsKinematic())
        return false;
    Pose pose = actor->GetGlobalPose();
    pose.p = FromBt(pivot + quatRotate(turn, ToBt(pose.p) - pivot));
    pose.q = FromBt((turn * ToBt(pose.q)).normalized());
    actor->SetGlobalPose(pose);
    return true;
}

static bool AxesLocked(const AxisMotion* motions)
{
    return motions[0] == AxisMotion::kLocked && motions[1] == AxisMotion::kLocked &&
           motions[2] == AxisMotion::kLocked;
}

void Joint::Project()
{
    if (!m_Impl->projection || m_Type != JointType::kSixDof)
        return;
    btGeneric6DofSpring2Constraint* d6 = static_cast<btGeneric6DofSpring2Constraint*>(m_Impl->constraint);
    // Bullet's body A is actor 0 for six-axis joints.
    if (AxesLocked(m_Impl->motions))
    {
        d6->calculateTransforms();
        const btVector3 error =
            d6->getCalculatedTransformB().getOrigin() - d6->getCalculatedTransformA().getOrigin();
        const btScalar length = error.length();
        if (length > m_Impl->projectionDistance)
        {
            const btVector3 excess = error * (1.0f - m_Impl->projectionDistance / length);
            if (!ShiftDynamicActor(m_Actors[1], -excess))
                ShiftDynamicActor(m_Actors[0], excess);
        }
    }
    if (AxesLocked(m_Impl->motions + 3))
    {
        d6->calculateTransforms();
        const btQuaternion frameA = d6->getCalculatedTransformA().getRotation();
        const btQuaternion frameB = d6->getCalculatedTransformB().getRotation();
        // The rotation of frame B relative to frame A, taken the short way round.
        btQuaternion relative = (frameA.inverse() * frameB).normalized();
        if (relative.getW() < 0.0f)
            relative = -relative;
        const btScalar angle = relative.getAngle();
        if (angle > m_Impl->projectionAngle && angle > 0.0f)
        {
            // Keep the allowed part of the relative rotation: the same axis, the tolerance's angle.
            const btQuaternion allowed(relative.getAxis(), m_Impl->projectionAngle);
            const btQuaternion turnB = frameA * allowed * frameB.inverse();
            const btQuaternion turnA = frameB * allowed.inverse() * frameA.inverse();
            if (!TurnDynamicActor(m_Actors[1], turnB, d6->getCalculatedTransformB().getOrigin()))
                TurnDynamicActor(m_Actors[0], turnA, d6->getCalculatedTransformA().getOrigin());
        }
    }
}

bool Joint::AfterStep(float)
{
    if (m_Broken)
        return false;
    Project();
    const btJointFeedback& feedback = m_Impl->feedback;
    bool aIsActor0 = ActorsInOrder(m_Type, m_Actors[0]);
    m_Force = FromBt(aIsActor0 ? feedback.m_appliedForceBodyA : feedback.m_appliedForceBodyB);
    m_Torque = FromBt(aIsActor0 ? feedback.m_appliedTorqueBodyA : feedback.m_appliedTorqueBodyB);
    float force = feedback.m_appliedForceBodyA.length();
    float torque = feedback.m_appliedTorqueBodyA.length();
    if (force <= m_BreakForce && torque <= m_BreakTorque)
        return false;
    m_Broken = true;
    m_Impl->constraint->setEnabled(false);
    return true;
}
} // namespace PhysicsKit
