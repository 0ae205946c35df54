// The collider base: which body the fixtures go on, their building from the kind's shapes, their
// destruction with the contact bookkeeping of each mode, and the fixture mass records the rigid body's
// mass is computed from (fixtures are made with density 0, so Box2D never computes a mass of its own).
#include "Modules/Physics2D/Public/Collider2D.h"
#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_shape.h>
#include <box2d/b2_world.h>
#include <algorithm>
#include <cmath>
#include "Modules/Physics2D/Box2D/CapsuleShape2D.h"
#include "Modules/Physics2D/Colliders/CompositeCollider2D.h"
#include "Modules/Physics2D/Colliders/PolygonCollider2D.h"
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/Public/Polygon2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Physics2DUtility.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

using Physics2D::TransformOf;

namespace
{

Rigidbody2D* RigidbodyOf(b2Body* body)
{
    return body != nullptr ? reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer) : nullptr;
}

// The rigid body that can carry fixtures: active and with a body.
bool CanCarry(Rigidbody2D* rigidbody, Rigidbody2D* excluded)
{
    return rigidbody != nullptr && rigidbody != excluded &&
           rigidbody->GetGameObject().IsActiveInHierarchy() && rigidbody->CreateBodyIfNeeded() != nullptr;
}

// Rotation about z by `angle` (radians) as a matrix.
Matrix4x4f RotationZ(float angle)
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    matrix.Get(0, 0) = c;
    matrix.Get(0, 1) = -s;
    matrix.Get(1, 0) = s;
    matrix.Get(1, 1) = c;
    return matrix;
}

// The inverse of a rigid pose in the plane: translation (x, y) and rotation about z.
Matrix4x4f InversePlanarPose(const Vector3f& position, float angle)
{
    Matrix4x4f rotation = RotationZ(-angle);
    Matrix4x4f translation = Matrix4x4f::identity;
    translation.Get(0, 3) = -position.x;
    translation.Get(1, 3) = -position.y;
    return rotation * translation;
}

void ShapeMass(const b2Shape& shape, FixtureMass2D& record)
{
    b2MassData data;
    if (shape.GetType() == b2Shape::e_edge || shape.GetType() == b2Shape::e_chain)
    {
        record = FixtureMass2D();
        return;
    }
    shape.ComputeMass(&data, 1.0f);
    record.area = data.mass;
    record.center = data.center;
    record.inertia = data.I;
}
} // namespace

void WakeBody2D(b2Body* body)
{
    if (body == nullptr)
        return;
    if (body->GetType() == b2_staticBody)
    {
        body->SetAwake(false);
        body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        body->SetAngularVelocity(0.0f);
    }
    else
    {
        body->SetAwake(true);
    }
}

ColliderShapes2D::~ColliderShapes2D()
{
    for (b2Shape* shape : m_Shapes)
    {
        // Kinds allocate their shapes with new; Box2D copies them into its own blocks.
        delete shape;
    }
}

Collider2D::Collider2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_RelativePose = Matrix4x4f::identity;
    m_BodyScale = Vector3f(1.0f, 1.0f, 1.0f);
    Collider2D::Reset();
}

Collider2D::~Collider2D() = default;

void Collider2D::InitializeClass()
{
    GetMessageHandler().RegisterCallback(
        TypeOf<Collider2D>(), kOnLayersChanged,
        [](Component* receiver, int, MessageData&) { static_cast<Collider2D*>(receiver)->RefreshFixtures(); },
        nullptr);
    // "OnSpriteTilingPropertyChange": the box and the polygon cache the sprite renderer's tiling.
    GetMessageHandler().RegisterCallback(
        TypeOf<BoxCollider2D>(), kOnSpriteTilingPropertyChange,
        [](Component* receiver, int, MessageData& data) {
            static_cast<BoxCollider2D*>(receiver)->SetSpriteTilingProperty(
                data.GetPointer<SpriteTilingProperty>());
        },
        kOnSpriteTilingPropertyChange.parameterType);
    GetMessageHandler().RegisterCallback(
        TypeOf<PolygonCollider2D>(), kOnSpriteTilingPropertyChange,
        [](Component* receiver, int, MessageData& data)
        {
            static_cast<PolygonCollider2D*>(receiver)->SetSpriteTilingProperty(
                data.GetPointer<SpriteTilingProperty>());
        },
        kOnSpriteTilingPropertyChange.parameterType);
    // "OnSetPolygon2D": the box takes the polygon's bounds, the edge its first path.
    GetMessageHandler().RegisterCallback(
        TypeOf<BoxCollider2D>(), kOnSetPolygon2D,
        [](Component* receiver, int, MessageData& data)
        {
            if (const Polygon2D* polygon = data.GetPointer<Polygon2D>())
                static_cast<BoxCollider2D*>(receiver)->SetPolygon(polygon->m_Paths);
        },
        kOnSetPolygon2D.parameterType);
    GetMessageHandler().RegisterCallback(
        TypeOf<EdgeCollider2D>(), kOnSetPolygon2D,
        [](Component* receiver, int, MessageData& data)
        {
            if (const Polygon2D* polygon = data.GetPointer<Polygon2D>())
                static_cast<EdgeCollider2D*>(receiver)->SetPolygon(polygon->m_Paths);
        },
        kOnSetPolygon2D.parameterType);
}

void Collider2D::Reset()
{
    Super::Reset();
    m_Density = 1.0f;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_IsTrigger = false;
    m_UsedByEffector = false;
    m_UsedByComposite = false;
    m_Offset = Vector2f();
}

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Density = std::isnan(m_Density) ? 0.0f : std::clamp(m_Density, 0.0f, 1000000.0f);
    if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
        m_Offset = Vector2f();
    if (m_UsedByComposite && GetCompositeUsage() == 0)
        m_UsedByComposite = false;
}

bool Collider2D::IsGameObjectActive() const
{
    return GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy();
}

void Collider2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!IsGameObjectActive())
        return;
    if ((mode & (kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad)) != 0 ||
        (mode & 0x3) != 0)
    {
        DestroyFixtures(kColliderRebuild2D, true);
        if (GetEnabled())
            CreateFixtures(nullptr);
    }
    else if (GetEnabled())
    {
        Recreate(nullptr);
    }
    else
    {
        DestroyFixtures(kColliderDisable2D, true);
    }
}

void Collider2D::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    Super::SetEnabled(enabled);
    if (!enabled)
        DestroyFixtures(kColliderDisable2D, true);
    else if (IsGameObjectActive())
        CreateFixtures(nullptr);
}

void Collider2D::Deactivate(DeactivateOperation operation)
{
    DestroyFixtures(kColliderDeactivate2D, operation != kWillDestroyGameObjectDeactivate);
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->RemoveIgnoredPairs(this);
    Super::Deactivate(operation);
}

void Collider2D::AddToManager()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->AddColliderTransformInterest(*this);
}

void Collider2D::RemoveFromManager()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->RemoveColliderTransformInterest(*this);
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    if (!m_Fixtures.empty())
        return m_FixtureRigidbody;
    if (!search)
        return nullptr;
    return Rigidbody2D::FindAttachedRigidbody2D(GetGameObjectPtr(), nullptr);
}

b2Body* Collider2D::FindBody(Matrix4x4f& relativePose, Rigidbody2D* excluded) const
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    if (manager == nullptr || manager->GetWorld() == nullptr || GetGameObjectPtr() == nullptr)
        return nullptr;
    Transform& transform = TransformOf(*this);
    const Matrix4x4f localToWorld = transform.GetLocalToWorldMatrix();
    Rigidbody2D* own = GetGameObject().QueryComponent<Rigidbody2D>();
    if (CanCarry(own, excluded))
    {
        if (Is<CompositeCollider2D>())
        {
            relativePose = Matrix4x4f::identity;
            return own->GetBody();
        }
        Matrix4x4f withoutTranslation = localToWorld;
        withoutTranslation.Get(0, 3) = 0.0f;
        withoutTranslation.Get(1, 3) = 0.0f;
        withoutTranslation.Get(2, 3) = 0.0f;
        relativePose = RotationZ(-ZAngleOfRotation(transform.GetRotation())) * withoutTranslation;
        return own->GetBody();
    }
    for (Transform* parent = transform.GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        Rigidbody2D* rigidbody = parent->GetGameObject().QueryComponent<Rigidbody2D>();
        if (!CanCarry(rigidbody, excluded))
            continue;
        Vector3f position;
        Quaternionf rotation;
        parent->GetPositionAndRotation(position, rotation);
        relativePose = InversePlanarPose(position, ZAngleOfRotation(rotation)) * localToWorld;
        return rigidbody->GetBody();
    }
    relativePose = localToWorld;
    return manager->GetGroundBody();
}

void Collider2D::GetMaterialValues(float& friction, float& bounciness) const
{
    const PhysicsMaterial2D* material = m_Material;
    if (material == nullptr)
    {
        if (const Rigidbody2D* rigidbody = GetAttachedRigidbody(true))
            material = rigidbody->GetMaterial();
    }
    if (material == nullptr)
    {
        if (const Physics2DSettings* settings = GetPhysics2DSettings())
            material = settings->GetDefaultMaterial();
    }
    friction = material != nullptr ? material->GetFriction() : kDefaultFriction2D;
    bounciness = material != nullptr ? material->GetBounciness() : kDefaultBounciness2D;
}

bool Collider2D::CreateFixtures(Rigidbody2D* excluded)
{
    m_ShapeInvalid = false;
    if (!IsGameObjectActive() || !GetEnabled())
        return false;
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    if (manager == nullptr || manager->GetWorld() == nullptr || manager->GetWorld()->IsLocked())
        return false;
    Matrix4x4f relativePose;
    b2Body* body = FindBody(relativePose, excluded);
    if (body == nullptr)
        return false;
    Rigidbody2D* rigidbody = RigidbodyOf(body);
    m_Composite = FindComposite(rigidbody);
    if (IsCompositeMember())
    {
        // A member hands its geometry to the composite and has no fixtures of its own.
        m_RelativePose = relativePose;
        m_BodyScale =
            rigidbody != nullptr ? TransformOf(*rigidbody).GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
        if (GetCompositeUsage() == 1)
        {
            ColliderShapes2D shapes;
            const bool made = CreateShapes(shapes, relativePose);
            GetComposite()->RegisterShapes(*this, shapes);
            return made;
        }
        std::vector<std::vector<Vector2f>> paths;
        const bool made = CreatePaths(paths, relativePose);
        GetComposite()->RegisterPaths(*this, paths);
        return made;
    }
    ColliderShapes2D shapes;
    if (!CreateShapes(shapes, relativePose) || shapes.size() == 0)
    {
        m_ShapeInvalid = true;
        return false;
    }
    float friction;
    float bounciness;
    GetMaterialValues(friction, bounciness);
    const bool autoMassDensity = rigidbody != nullptr && rigidbody->GetUseAutoMass() &&
                                 rigidbody->GetBodyType() == kRigidbodyDynamic2D;
    const float density = autoMassDensity ? m_Density : 1.0f;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const float restitutionThreshold = settings != nullptr ? settings->GetVelocityThreshold() : 1.0f;
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        b2FixtureDef definition;
        definition.shape = shapes[i];
        definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
        definition.friction = friction;
        definition.restitution = bounciness;
        definition.restitutionThreshold = restitutionThreshold;
        // Created without mass (Box2D would compute its own); the density goes on afterwards.
        definition.density = 0.0f;
        definition.isSensor = m_IsTrigger;
        definition.filter.categoryBits = 0x0001;
        definition.filter.maskBits = 0xFFFF;
        definition.filter.groupIndex = 0;
        b2Fixture* fixture = body->CreateFixture(&definition);
        fixture->SetDensity(density);
        FixtureMass2D record;
        ShapeMass(*shapes[i], record);
        m_Fixtures.push_back(fixture);
        m_FixtureMasses.push_back(record);
    }
    m_FixtureRigidbody = m_Fixtures.empty() ? nullptr : rigidbody;
    ++m_FixtureGeneration;
    if (rigidbody != nullptr)
        rigidbody->UpdateMassData();
    m_RelativePose = relativePose;
    m_BodyScale = rigidbody != nullptr ? TransformOf(*rigidbody).GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
    return true;
}

void Collider2D::DestroyFixtures(int32_t mode, bool sendCallbacks)
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    if (!m_Fixtures.empty())
    {
        if (mode == kColliderRebuild2D && manager != nullptr)
            manager->MarkContactsForRecreation(this);
        b2Body* body = m_Fixtures.front()->GetBody();
        if (manager != nullptr && manager->GetWorld() != nullptr && !manager->GetWorld()->IsLocked())
        {
            for (b2Fixture* fixture : m_Fixtures)
                body->DestroyFixture(fixture);
        }
        m_Fixtures.clear();
        m_FixtureRigidbody = nullptr;
        m_FixtureMasses.clear();
        ++m_FixtureGeneration;
        // Box2D recomputed the mass from the remaining densities: put the engine's mass back.
        if (Rigidbody2D* rigidbody = RigidbodyOf(body))
            rigidbody->UpdateMassData();
    }
    m_ShapeInvalid = false;
    m_RelativePose = Matrix4x4f::identity;
    if (mode == kColliderRebuild2D || manager == nullptr)
        return;
    if (CompositeCollider2D* composite = GetComposite(); composite != nullptr && composite->HasMember(*this))
        composite->RemoveMember(*this);
    if (mode == kColliderDeactivate2D)
        SetComposite(nullptr);
    const Physics2DSettings* settings = GetPhysics2DSettings();
    if (mode == kColliderDisable2D)
    {
        if (settings == nullptr || settings->GetCallbacksOnDisable())
            manager->ProcessContactReports(this, sendCallbacks);
    }
    else
    {
        manager->RemoveContacts(this);
    }
}

void Collider2D::ForgetFixtures()
{
    m_Fixtures.clear();
    m_FixtureRigidbody = nullptr;
    m_FixtureMasses.clear();
    ++m_FixtureGeneration;
}

void Collider2D::Recreate(Rigidbody2D* excluded)
{
    WakeContactBodies();
    DestroyFixtures(excluded != nullptr ? kColliderMoveBody2D : kColliderRebuild2D, true);
    if (!CreateFixtures(excluded))
    {
        if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
            manager->RemoveContacts(this);
        return;
    }
    if (Rigidbody2D* rigidbody = RigidbodyOf(m_Fixtures.front()->GetBody()))
        WakeBody2D(rigidbody->GetBody());
}

void Collider2D::Reattach()
{
    Rigidbody2D* previous = m_Fixtures.empty() ? nullptr : RigidbodyOf(m_Fixtures.front()->GetBody());
    Rigidbody2D* current = Rigidbody2D::FindAttachedRigidbody2D(GetGameObjectPtr(), nullptr);
    Recreate(previous != current ? previous : nullptr);
}

void Collider2D::RefreshMaterial()
{
    float friction;
    float bounciness;
    GetMaterialValues(friction, bounciness);
    for (b2Fixture* fixture : m_Fixtures)
    {
        fixture->SetFriction(friction);
        fixture->SetRestitution(bounciness);
    }
    RefreshFixtures();
}

void Collider2D::RefreshFixtures()
{
    if (m_Fixtures.empty())
        return;
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
    b2Body* body = m_Fixtures.front()->GetBody();
    WakeBody2D(body);
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        b2Contact* contact = edge->contact;
        contact->SetFriction(
            b2MixFriction(contact->GetFixtureA()->GetFriction(), contact->GetFixtureB()->GetFriction()));
        contact->SetRestitution(b2MixRestitution(contact->GetFixtureA()->GetRestitution(),
                                                 contact->GetFixtureB()->GetRestitution()));
    }
}

void Collider2D::WakeContactBodies()
{
    if (m_Fixtures.empty())
        return;
    for (b2ContactEdge* edge = m_Fixtures.front()->GetBody()->GetContactList(); edge != nullptr;
         edge = edge->next)
    {
        if (IsContactKeepDisabled(edge->contact))
            continue;
        WakeBody2D(edge->contact->GetFixtureA()->GetBody());
        WakeBody2D(edge->contact->GetFixtureB()->GetBody());
    }
}

bool Collider2D::OverlapPoint(const Vector2f& point)
{
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return false;
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->AutoSyncTransforms();
    for (b2Fixture* fixture : m_Fixtures)
    {
        if (fixture->TestPoint(b2Vec2(point.x, point.y)))
            return true;
    }
    return false;
}

void Collider2D::SetDensity(float density)
{
    m_Density = std::isnan(density) ? 0.0f : std::clamp(density, 0.0f, 1000000.0f);
    Recreate(nullptr);
}

void Collider2D::SetUsedByEffector(bool used)
{
    m_UsedByEffector = used;
    RefreshFixtures();
}

void Collider2D::SetUsedByComposite(bool used)
{
    if (used && GetCompositeUsage() == 0)
        used = false;
    if (used == m_UsedByComposite)
        return;
    CompositeCollider2D* composite = GetComposite();
    m_UsedByComposite = used;
    if (!used && composite != nullptr && composite->HasMember(*this))
        composite->RemoveMember(*this);
    Recreate(nullptr);
}

CompositeCollider2D* Collider2D::GetComposite() const
{
    return m_Composite;
}

void Collider2D::SetComposite(CompositeCollider2D* composite)
{
    m_Composite = composite;
}

CompositeCollider2D* Collider2D::FindComposite(Rigidbody2D* rigidbody) const
{
    if (GetCompositeUsage() == 0 || Is<CompositeCollider2D>())
        return nullptr;
    if (rigidbody == nullptr)
        rigidbody = Rigidbody2D::FindAttachedRigidbody2D(GetGameObjectPtr(), nullptr);
    if (rigidbody == nullptr || rigidbody->GetGameObjectPtr() == nullptr)
        return nullptr;
    CompositeCollider2D* composite = rigidbody->GetGameObject().QueryComponent<CompositeCollider2D>();
    return composite != nullptr && !composite->IsReleased() ? composite : nullptr;
}

bool Collider2D::IsCompositeMember() const
{
    return m_UsedByComposite && GetCompositeUsage() != 0 && GetComposite() != nullptr;
}

void Collider2D::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    Recreate(nullptr);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    const float dx = offset.x - m_Offset.x;
    const float dy = offset.y - m_Offset.y;
    if (dx * dx + dy * dy <= 1e-10f)
        return;
    m_Offset = offset;
    Recreate(nullptr);
}

PhysicsMaterial2D* Collider2D::GetMaterial() const
{
    return m_Material;
}

void Collider2D::SetMaterial(PhysicsMaterial2D* material)
{
    m_Material = material;
    RefreshMaterial();
}

template <class TransferFunction> void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Material, "m_Material");
        return;
    }
    else
    {
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
        transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
        transfer.Transfer(m_UsedByComposite, "m_UsedByComposite", kObjectReferenceFlag);
        transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset", kTransferUsingFlowMappingStyle);
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Collider2D)
