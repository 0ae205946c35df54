// The area, point, platform, surface and buoyancy effectors, and the constant force.
#include "Modules/Physics2D/Effectors/EffectorKinds2D.h"
#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <algorithm>
#include <cmath>
#include "Modules/Physics2D/Box2D/CapsuleShape2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Physics2DUtility.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/Serialize/Transfer/FieldNameConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"

using Physics2D::ClampFloat;
using Physics2D::kDegreesToRadians;
using Physics2D::TransformOf;

using Physics2D::kLimit;

using Physics2D::kMaxAngle;

namespace
{
constexpr float kTiny = 1.1920929e-7f;

// Calls function(first, end) for each run of contacts with the same other body (the list sorted by body).
template <class Function>
void ForEachBodyRun(const std::vector<EffectorContact2D>& contacts, const Function& function)
{
    for (size_t first = 0; first < contacts.size();)
    {
        size_t end = first + 1;
        while (end < contacts.size() && contacts[end].otherBody == contacts[first].otherBody)
            ++end;
        function(first, end);
        first = end;
    }
}

b2AABB ChildBox(b2Fixture* fixture, int child)
{
    b2AABB box;
    fixture->GetShape()->ComputeAABB(&box, fixture->GetBody()->GetTransform(), child);
    return box;
}

int32_t Below(int32_t value, int32_t limit)
{
    return static_cast<uint32_t>(value) >= static_cast<uint32_t>(limit) ? 0 : value;
}

// Velocity of a body at a world point (zero without a body).
b2Vec2 VelocityAt(const b2Body* body, const b2Vec2& point)
{
    if (body == nullptr)
        return b2Vec2(0.0f, 0.0f);
    const b2Vec2 v = body->GetLinearVelocity();
    const float w = body->GetAngularVelocity();
    const b2Vec2 c = body->GetWorldCenter();
    return b2Vec2(v.x - w * (point.y - c.y), v.y + w * (point.x - c.x));
}
} // namespace

// Area.

AreaEffector2D::AreaEffector2D(MemLabelId label, ObjectCreationMode mode) : Effector2D(label, mode)
{
    AreaEffector2D::Reset();
}
AreaEffector2D::~AreaEffector2D() = default;

void AreaEffector2D::InitializeClass()
{
    RegisterFieldNameConversion("AreaEffector2D", "m_ForceDirection", "m_ForceAngle");
}

void AreaEffector2D::Reset()
{
    Super::Reset();
    m_UseGlobalAngle = false;
    m_ForceAngle = 0.0f;
    m_ForceMagnitude = 10.0f;
    m_ForceVariation = 0.0f;
    m_ForceTarget = 0;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
}

void AreaEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_ForceAngle = ClampFloat(m_ForceAngle, -kMaxAngle, kMaxAngle);
    m_ForceMagnitude = ClampFloat(m_ForceMagnitude, -kLimit, kLimit);
    m_ForceVariation = ClampFloat(m_ForceVariation, -kLimit, kLimit);
    m_ForceTarget = Below(m_ForceTarget, 2);
    m_Drag = ClampFloat(m_Drag, 0.0f, kLimit);
    m_AngularDrag = ClampFloat(m_AngularDrag, 0.0f, kLimit);
}

void AreaEffector2D::SetForce(float angleDegrees, float magnitude, float variation, bool globalAngle)
{
    m_ForceAngle = angleDegrees;
    m_ForceMagnitude = magnitude;
    m_ForceVariation = variation;
    m_UseGlobalAngle = globalAngle;
    CheckConsistency();
}

void AreaEffector2D::SetDrag(float drag, float angularDrag)
{
    m_Drag = drag;
    m_AngularDrag = angularDrag;
    CheckConsistency();
}

void AreaEffector2D::UpdateEffector(float step)
{
    const float magnitude = m_ForceMagnitude + m_ForceVariation * m_Random.Next();
    float angle = m_ForceAngle * kDegreesToRadians;
    if (!m_UseGlobalAngle)
        angle += ZAngleOfRotation(TransformOf(*this).GetRotation());
    const b2Vec2 force(magnitude * std::cos(angle), magnitude * std::sin(angle));
    SortContactsByBody();
    ForEachBodyRun(
        m_Contacts,
        [&](size_t first, size_t end)
        {
            b2Body* body = m_Contacts[first].otherBody;
            if (body->GetType() == b2_dynamicBody)
            {
                b2Vec2 point = body->GetWorldCenter();
                if (m_ForceTarget == 1)
                {
                    b2AABB box = ChildBox(m_Contacts[first].otherFixture, m_Contacts[first].otherChild);
                    for (size_t i = first + 1; i < end; ++i)
                        box.Combine(ChildBox(m_Contacts[i].otherFixture, m_Contacts[i].otherChild));
                    point = box.GetCenter();
                }
                body->ApplyForce(force, point, true);
                ApplyDrag(body, m_Drag, m_AngularDrag, step);
            }
        });
}

template <class TransferFunction> void AreaEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_UseGlobalAngle, "m_UseGlobalAngle");
    transfer.Align();
    transfer.Transfer(m_ForceAngle, "m_ForceAngle");
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        if (transfer.IsVersionAtMost(1))
            m_UseGlobalAngle = true;
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AreaEffector2D)

// Point.

PointEffector2D::PointEffector2D(MemLabelId label, ObjectCreationMode mode) : Effector2D(label, mode)
{
    PointEffector2D::Reset();
}
PointEffector2D::~PointEffector2D() = default;

void PointEffector2D::Reset()
{
    Super::Reset();
    m_ForceMagnitude = -10.0f;
    m_ForceVariation = 0.0f;
    m_DistanceScale = 1.0f;
    m_ForceSource = 0;
    m_ForceTarget = 0;
    m_ForceMode = 0;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
}

void PointEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_ForceMagnitude = ClampFloat(m_ForceMagnitude, -kLimit, kLimit);
    m_ForceVariation = ClampFloat(m_ForceVariation, -kLimit, kLimit);
    m_DistanceScale = ClampFloat(m_DistanceScale, 0.0001f, kLimit);
    m_ForceSource = Below(m_ForceSource, 2);
    m_ForceTarget = Below(m_ForceTarget, 2);
    if (static_cast<uint32_t>(m_ForceMode) > 2)
        m_ForceMode = 2;
    m_Drag = ClampFloat(m_Drag, 0.0f, kLimit);
    m_AngularDrag = ClampFloat(m_AngularDrag, 0.0f, kLimit);
}

void PointEffector2D::SetForce(float magnitude, float variation, int32_t mode, float distanceScale)
{
    m_ForceMagnitude = magnitude;
    m_ForceVariation = variation;
    m_ForceMode = mode;
    m_DistanceScale = distanceScale;
    CheckConsistency();
}

void PointEffector2D::SetSourceAndTarget(int32_t source, int32_t target)
{
    m_ForceSource = source;
    m_ForceTarget = target;
    CheckConsistency();
}

void PointEffector2D::UpdateEffector(float step)
{
    const float magnitude = m_ForceMagnitude + m_ForceVariation * m_Random.Next();
    SortContactsByBody();
    b2Vec2 source(0.0f, 0.0f);
    if (m_ForceSource == 0 && !m_Contacts.empty())
    {
        const EffectorContact2D& first = m_Contacts.front();
        if (first.effectorBody->GetUserData().pointer != 0)
        {
            source = first.effectorBody->GetPosition();
        }
        else
        {
            const Vector3f position = TransformOf(*first.effectorCollider).GetPosition();
            source.Set(position.x, position.y);
        }
    }
    ForEachBodyRun(m_Contacts,
                   [&](size_t first, size_t end)
                   {
                       b2Body* body = m_Contacts[first].otherBody;
                       if (body->GetType() == b2_dynamicBody)
                       {
                           b2Vec2 forceSum(0.0f, 0.0f);
                           b2Vec2 targetSum(0.0f, 0.0f);
                           for (size_t i = first; i < end; ++i)
                           {
                               const EffectorContact2D& entry = m_Contacts[i];
                               const b2Vec2 from =
                                   m_ForceSource == 1
                                       ? ChildBox(entry.effectorFixture, entry.effectorChild).GetCenter()
                                       : source;
                               const b2Vec2 target =
                                   m_ForceTarget == 1
                                       ? ChildBox(entry.otherFixture, entry.otherChild).GetCenter()
                                       : body->GetWorldCenter();
                               b2Vec2 direction = target - from;
                               float distance = direction.Length();
                               if (distance >= kTiny)
                                   direction *= 1.0f / distance;
                               else
                                   distance = 0.0f;
                               const float scaled = std::max(distance * m_DistanceScale, 1.0f);
                               const float strength = m_ForceMode == 0   ? magnitude
                                                      : m_ForceMode == 1 ? magnitude / scaled
                                                                         : magnitude / (scaled * scaled);
                               forceSum += strength * direction;
                               targetSum += target;
                           }
                           const float count = static_cast<float>(end - first);
                           body->ApplyForce((1.0f / count) * forceSum, (1.0f / count) * targetSum, true);
                           ApplyDrag(body, m_Drag, m_AngularDrag, step);
                       }
                   });
}

template <class TransferFunction> void PointEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_DistanceScale, "m_DistanceScale");
    transfer.Transfer(m_ForceSource, "m_ForceSource");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Transfer(m_ForceMode, "m_ForceMode");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(PointEffector2D)

// Platform.

PlatformEffector2D::PlatformEffector2D(MemLabelId label, ObjectCreationMode mode) : Effector2D(label, mode)
{
    PlatformEffector2D::Reset();
}
PlatformEffector2D::~PlatformEffector2D() = default;

void PlatformEffector2D::InitializeClass()
{
    RegisterFieldNameConversion("PlatformEffector2D", "m_OneWay", "m_UseOneWay");
    RegisterFieldNameConversion("PlatformEffector2D", "m_SideFriction", "m_UseSideFriction");
    RegisterFieldNameConversion("PlatformEffector2D", "m_SideBounce", "m_UseSideBounce");
    RegisterFieldNameConversion("PlatformEffector2D", "m_SideAngleVariance", "m_SideArc");
}

void PlatformEffector2D::Reset()
{
    Super::Reset();
    m_RotationalOffset = 0.0f;
    m_UseOneWay = true;
    m_UseOneWayGrouping = false;
    m_SurfaceArc = 180.0f;
    m_UseSideFriction = false;
    m_UseSideBounce = false;
    m_SideArc = 1.0f;
}

void PlatformEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_RotationalOffset =
        std::isfinite(m_RotationalOffset) ? ClampFloat(m_RotationalOffset, -kMaxAngle, kMaxAngle) : 0.0f;
    m_SurfaceArc =
        std::isfinite(m_SurfaceArc) && m_SurfaceArc >= 0.0f ? std::min(m_SurfaceArc, 360.0f) : 0.0f;
    m_SideArc = std::isfinite(m_SideArc) && m_SideArc >= 0.0f ? std::min(m_SideArc, 180.0f) : 0.0f;
}

void PlatformEffector2D::SetOneWay(bool oneWay, float surfaceArc)
{
    m_UseOneWay = oneWay;
    m_SurfaceArc = surfaceArc;
    CheckConsistency();
    RefreshColliders();
}

void PlatformEffector2D::SetSides(bool friction, bool bounce, float sideArc)
{
    m_UseSideFriction = friction;
    m_UseSideBounce = bounce;
    m_SideArc = sideArc;
    CheckConsistency();
    RefreshColliders();
}

void PlatformEffector2D::RefreshColliders()
{
    // The platform's rules are taken again for every contact it has: the passing-through marks are
    // dropped and each contact is judged anew (Box2D offers no way to destroy a contact from outside).
    for (const EffectorContact2D& entry : std::vector<EffectorContact2D>(m_Contacts))
    {
        Wake(entry.otherBody);
        SetContactKeepDisabled(entry.contact, false);
        entry.contact->SetEnabled(true);
        EffectorContact2D judged = entry;
        if (GetEnabled())
            OnContactBegin(judged);
    }
    Super::RefreshColliders();
}

void PlatformEffector2D::OnContactBegin(EffectorContact2D& entry)
{
    b2Contact* contact = entry.contact;
    if (!m_UseOneWay && m_UseSideFriction && m_UseSideBounce)
        return;
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        return;
    auto passThrough = [contact]
    {
        contact->SetEnabled(false);
        SetContactKeepDisabled(contact, true);
    };
    if (m_UseOneWayGrouping)
    {
        for (b2ContactEdge* edge = entry.otherBody->GetContactList(); edge != nullptr; edge = edge->next)
        {
            if (edge->contact == contact || !IsContactKeepDisabled(edge->contact))
                continue;
            for (b2Fixture* fixture : {edge->contact->GetFixtureA(), edge->contact->GetFixtureB()})
            {
                const Collider2D* collider = Physics2D::ColliderOf(fixture);
                if (collider != nullptr && collider->GetUsedByEffector() &&
                    collider->GetGameObject().QueryComponent<Effector2D>() == this)
                {
                    passThrough();
                    return;
                }
            }
        }
    }
    if (IsContactKeepDisabled(contact))
        return;
    if (m_UseOneWay && m_SurfaceArc < kTiny)
    {
        passThrough();
        return;
    }
    const float offset = m_RotationalOffset * kDegreesToRadians;
    const Vector3f upWorld = TransformOf(*entry.effectorCollider)
                                 .TransformVector(Vector3f(-std::sin(offset), std::cos(offset), 0.0f));
    b2Vec2 up(upWorld.x, upWorld.y);
    if (up.Length() < kTiny)
        return;
    up.Normalize();
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    const b2Vec2 n = entry.effectorIsA ? manifold.normal : -manifold.normal;
    const float t = b2Dot(up, n);
    const float m = std::cos(m_SurfaceArc * 0.5f * kDegreesToRadians);
    if (m_UseOneWay && t < m && m - t > 1e-6f)
    {
        passThrough();
        return;
    }
    if (m_UseSideFriction && m_UseSideBounce)
        return;
    const float u = std::cos(m_SideArc * 0.5f * kDegreesToRadians);
    const float s = up.y * n.x - up.x * n.y;
    if (s < -u || s > u)
    {
        if (!m_UseSideFriction)
            contact->SetFriction(0.0f);
        if (!m_UseSideBounce)
            contact->SetRestitution(0.0f);
        return;
    }
    contact->SetFriction(
        b2MixFriction(contact->GetFixtureA()->GetFriction(), contact->GetFixtureB()->GetFriction()));
    contact->SetRestitution(
        b2MixRestitution(contact->GetFixtureA()->GetRestitution(), contact->GetFixtureB()->GetRestitution()));
}

template <class TransferFunction> void PlatformEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_RotationalOffset, "m_RotationalOffset");
    transfer.Transfer(m_UseOneWay, "m_UseOneWay");
    transfer.Transfer(m_UseOneWayGrouping, "m_UseOneWayGrouping");
    transfer.Align();
    transfer.Transfer(m_SurfaceArc, "m_SurfaceArc");
    transfer.Transfer(m_UseSideFriction, "m_UseSideFriction");
    transfer.Transfer(m_UseSideBounce, "m_UseSideBounce");
    transfer.Align();
    transfer.Transfer(m_SideArc, "m_SideArc");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(PlatformEffector2D)

// Surface.

SurfaceEffector2D::SurfaceEffector2D(MemLabelId label, ObjectCreationMode mode) : Effector2D(label, mode)
{
    SurfaceEffector2D::Reset();
}
SurfaceEffector2D::~SurfaceEffector2D() = default;

void SurfaceEffector2D::Reset()
{
    Super::Reset();
    m_Speed = 1.0f;
    m_SpeedVariation = 0.0f;
    m_ForceScale = 0.1f;
    m_UseContactForce = false;
    m_UseFriction = true;
    m_UseBounce = true;
}

void SurfaceEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Speed = ClampFloat(m_Speed, -kLimit, kLimit);
    m_SpeedVariation = ClampFloat(m_SpeedVariation, -kLimit, kLimit);
    m_ForceScale = ClampFloat(m_ForceScale, 0.0f, 1.0f);
}

void SurfaceEffector2D::SetSpeed(float speed, float variation, float forceScale)
{
    m_Speed = speed;
    m_SpeedVariation = variation;
    m_ForceScale = forceScale;
    CheckConsistency();
}

void SurfaceEffector2D::OnContactBegin(EffectorContact2D& entry)
{
    if (!m_UseFriction)
        entry.contact->SetFriction(0.0f);
    if (!m_UseBounce)
        entry.contact->SetRestitution(0.0f);
}

void SurfaceEffector2D::UpdateEffector(float)
{
    for (const EffectorContact2D& entry : m_Contacts)
    {
        b2WorldManifold manifold;
        entry.contact->GetWorldManifold(&manifold);
        const b2Vec2 n = entry.effectorIsA ? manifold.normal : -manifold.normal;
        const float r = m_Random.Next();
        b2Body* body = entry.otherBody;
        if (body->GetType() != b2_dynamicBody)
            continue;
        const b2Vec2 point = m_UseContactForce ? manifold.points[0] : body->GetWorldCenter();
        body->SetAwake(true);
        const b2Vec2 tangent(n.y, -n.x);
        const float speed = m_Speed + m_SpeedVariation * r;
        const float j = body->GetMass() * m_ForceScale * (speed - b2Dot(body->GetLinearVelocity(), tangent));
        body->ApplyLinearImpulse(j * tangent, point, true);
    }
}

template <class TransferFunction> void SurfaceEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_SpeedVariation, "m_SpeedVariation");
    transfer.Transfer(m_ForceScale, "m_ForceScale");
    transfer.Transfer(m_UseContactForce, "m_UseContactForce");
    transfer.Transfer(m_UseFriction, "m_UseFriction");
    transfer.Transfer(m_UseBounce, "m_UseBounce");
    transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(SurfaceEffector2D)

// Buoyancy.

float ComputeSubmergedArea2D(const b2Transform& xf, int count, const b2Vec2* vertices, float fullArea,
                             const b2Vec2& fullCenterLocal, float surface, b2Vec2& center)
{
    const b2Vec2 normal = b2MulT(xf.q, b2Vec2(0.0f, 1.0f));
    const float offset = surface - xf.p.y;
    float depths[b2_maxPolygonVertices];
    bool submerged[b2_maxPolygonVertices];
    for (int i = 0; i < count; ++i)
    {
        depths[i] = b2Dot(normal, vertices[i]) - offset;
        submerged[i] = depths[i] < -kTiny;
    }
    int into = -1, out = -1, crossings = 0;
    for (int i = 1; i < count; ++i)
    {
        if (submerged[i] && !submerged[i - 1])
        {
            ++crossings;
            into = i - 1;
        }
        else if (!submerged[i] && submerged[i - 1])
        {
            ++crossings;
            out = i - 1;
        }
    }
    if (crossings == 0)
    {
        if (!submerged[count - 1])
            return 0.0f;
        center = b2Mul(xf, fullCenterLocal);
        return fullArea;
    }
    if (crossings == 1)
    {
        if (into < 0)
            into = count - 1;
        else
            out = count - 1;
    }
    const int into2 = (into + 1) % count;
    const int out2 = (out + 1) % count;
    if (into2 == out2)
        return 0.0f;
    const float lambdaIn = -depths[into] / (depths[into2] - depths[into]);
    const float lambdaOut = -depths[out] / (depths[out2] - depths[out]);
    const b2Vec2 pin = (1.0f - lambdaIn) * vertices[into] + lambdaIn * vertices[into2];
    const b2Vec2 pout = (1.0f - lambdaOut) * vertices[out] + lambdaOut * vertices[out2];
    float area = 0.0f;
    b2Vec2 sum(0.0f, 0.0f);
    b2Vec2 q2 = vertices[into2];
    int i = into2;
    do
    {
        i = (i + 1) % count;
        const b2Vec2 q3 = i == out2 ? pout : vertices[i];
        const float triangle = 0.5f * b2Cross(q2 - pin, q3 - pin);
        area += triangle;
        sum += (triangle * 0.33333334f) * (pin + q2 + q3);
        q2 = q3;
    } while (i != out2);
    if (area == 0.0f)
        return 0.0f;
    center = b2Mul(xf, (1.0f / area) * sum);
    return area;
}

BuoyancyEffector2D::BuoyancyEffector2D(MemLabelId label, ObjectCreationMode mode) : Effector2D(label, mode)
{
    BuoyancyEffector2D::Reset();
}
BuoyancyEffector2D::~BuoyancyEffector2D() = default;

void BuoyancyEffector2D::Reset()
{
    Super::Reset();
    m_SurfaceLevel = 0.0f;
    m_Density = 2.0f;
    m_LinearDrag = 5.0f;
    m_AngularDrag = 5.0f;
    m_FlowAngle = 0.0f;
    m_FlowMagnitude = 0.0f;
    m_FlowVariation = 0.0f;
}

void BuoyancyEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_SurfaceLevel = ClampFloat(m_SurfaceLevel, -kLimit, kLimit);
    m_Density = ClampFloat(m_Density, 0.0f, kLimit);
    m_LinearDrag = ClampFloat(m_LinearDrag, 0.0f, kLimit);
    m_AngularDrag = ClampFloat(m_AngularDrag, 0.0f, kLimit);
    m_FlowAngle = ClampFloat(m_FlowAngle, -kMaxAngle, kMaxAngle);
    m_FlowMagnitude = ClampFloat(m_FlowMagnitude, -kLimit, kLimit);
    m_FlowVariation = ClampFloat(m_FlowVariation, -kLimit, kLimit);
}

void BuoyancyEffector2D::SetFluid(float surfaceLevel, float density, float linearDrag, float angularDrag)
{
    m_SurfaceLevel = surfaceLevel;
    m_Density = density;
    m_LinearDrag = linearDrag;
    m_AngularDrag = angularDrag;
    CheckConsistency();
}

void BuoyancyEffector2D::SetFlow(float angleDegrees, float magnitude, float variation)
{
    m_FlowAngle = angleDegrees;
    m_FlowMagnitude = magnitude;
    m_FlowVariation = variation;
    CheckConsistency();
}

void BuoyancyEffector2D::UpdateEffector(float step)
{
    const float flowMagnitude = m_FlowMagnitude + m_FlowVariation * m_Random.Next();
    const float flowAngle = m_FlowAngle * kDegreesToRadians;
    const b2Vec2 flow(std::cos(flowAngle) * flowMagnitude, std::sin(flowAngle) * flowMagnitude);
    const Transform& transform = TransformOf(*this);
    const float surface = transform.GetPosition().y + m_SurfaceLevel * transform.GetLossyScale().y;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f);
    const float linearTolerance = settings != nullptr ? settings->GetLinearSleepTolerance() : 0.01f;
    const float angularTolerance =
        (settings != nullptr ? settings->GetAngularSleepTolerance() : 2.0f) * kDegreesToRadians;
    for (const EffectorContact2D& entry : m_Contacts)
    {
        b2Body* body = entry.otherBody;
        b2Fixture* fixture = entry.otherFixture;
        if (body->GetType() != b2_dynamicBody || fixture->IsSensor())
            continue;
        const Collider2D* collider = entry.otherCollider;
        const std::vector<b2Fixture*>& fixtures = collider->GetFixtures();
        const auto found = std::find(fixtures.begin(), fixtures.end(), fixture);
        if (found == fixtures.end())
            continue;
        const FixtureMass2D& record = collider->GetFixtureMasses()[found - fixtures.begin()];
        const Rigidbody2D* rigidbody = reinterpret_cast<const Rigidbody2D*>(body->GetUserData().pointer);
        if (record.area == 0.0f || fixture->GetDensity() == 0.0f)
            continue;
        const b2Transform& xf = body->GetTransform();
        const b2Shape* shape = fixture->GetShape();
        float area = 0.0f;
        b2Vec2 centroid(0.0f, 0.0f);
        if (shape->GetType() == b2Shape::e_circle)
        {
            const b2CircleShape* circle = static_cast<const b2CircleShape*>(shape);
            const float R = circle->m_radius;
            const b2Vec2 p = b2Mul(xf, circle->m_p);
            const float L = p.y - surface;
            const float h = -L;
            if (h < 1.1754944e-38f - R)
            {
                area = 0.0f;
            }
            else if (h > R)
            {
                area = 3.1415927f * R * R;
                centroid = p;
            }
            else
            {
                area = R * R * (std::asin(h / R) + 3.1415927f * 0.5f) + h * std::sqrt(R * R - L * L);
                centroid.Set(p.x, p.y - (2.0f / 3.0f) * std::pow(R * R - L * L, 1.5f) / area);
            }
        }
        else if (IsCapsuleShape(*shape))
        {
            const CapsuleShape2D* capsule = static_cast<const CapsuleShape2D*>(shape);
            const float R = capsule->m_radius;
            b2Vec2 d = capsule->GetVertex2() - capsule->GetVertex1();
            const float length = d.Length();
            if (length >= kTiny)
                d *= 1.0f / length;
            const b2Vec2 e = R * d;
            const b2Vec2 n = R * b2Vec2(-d.y, d.x);
            const b2Vec2 corners[4] = {capsule->GetVertex1() - e + n, capsule->GetVertex1() - e - n,
                                       capsule->GetVertex2() + e - n, capsule->GetVertex2() + e + n};
            area = ComputeSubmergedArea2D(xf, 4, corners, record.area, record.center, surface, centroid);
        }
        else if (shape->GetType() == b2Shape::e_polygon)
        {
            const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
            area = ComputeSubmergedArea2D(xf, polygon->m_count, polygon->m_vertices, record.area,
                                          record.center, surface, centroid);
        }
        if (area < kTiny)
            continue;
        const float mass = area * m_Density;
        const b2Vec2 relative = VelocityAt(body, centroid) - VelocityAt(entry.effectorBody, centroid);
        const float k = std::min(area * m_LinearDrag, body->GetMass() / step);
        const float gravityScale = rigidbody != nullptr ? rigidbody->GetGravityScale() : 1.0f;
        const b2Vec2 force =
            area * flow - (mass * gravityScale) * b2Vec2(gravity.x, gravity.y) - k * relative;
        if (force.LengthSquared() > linearTolerance * linearTolerance)
            body->ApplyForce(force, centroid, true);
        const float torque =
            body->GetAngularVelocity() * std::min(area * m_AngularDrag, body->GetInertia() / step);
        if (torque * torque > angularTolerance * angularTolerance)
            body->ApplyTorque(-torque, true);
    }
}

template <class TransferFunction> void BuoyancyEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_SurfaceLevel, "m_SurfaceLevel");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_FlowAngle, "m_FlowAngle");
    transfer.Transfer(m_FlowMagnitude, "m_FlowMagnitude");
    transfer.Transfer(m_FlowVariation, "m_FlowVariation");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(BuoyancyEffector2D)

// Constant force.

PhysicsUpdateBehaviour2D::PhysicsUpdateBehaviour2D(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
{
}

PhysicsUpdateBehaviour2D::~PhysicsUpdateBehaviour2D() = default;

void PhysicsUpdateBehaviour2D::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, -1);
}

void PhysicsUpdateBehaviour2D::RemoveFromManager()
{
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
}

ConstantForce2D::ConstantForce2D(MemLabelId label, ObjectCreationMode mode)
    : PhysicsUpdateBehaviour2D(label, mode)
{
    ConstantForce2D::Reset();
}
ConstantForce2D::~ConstantForce2D() = default;

void ConstantForce2D::Reset()
{
    Super::Reset();
    m_Force = Vector2f();
    m_RelativeForce = Vector2f();
    m_Torque = 0.0f;
}

void ConstantForce2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (!IsFinite(m_Force))
        m_Force = Vector2f();
    if (!IsFinite(m_RelativeForce))
        m_RelativeForce = Vector2f();
    if (!std::isfinite(m_Torque))
        m_Torque = 0.0f;
}

void ConstantForce2D::FixedUpdate()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    Rigidbody2D* rigidbody = GetGameObject().QueryComponent<Rigidbody2D>();
    if (rigidbody == nullptr)
        return;
    rigidbody->AddForce(m_Force, kForceMode2D);
    rigidbody->AddRelativeForce(m_RelativeForce, kForceMode2D);
    rigidbody->AddTorque(m_Torque * kDegreesToRadians, kForceMode2D);
}

template <class TransferFunction> void ConstantForce2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(ConstantForce2D)
