#include "Modules/Physics2D/Effectors/Effector2D.h"
#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <algorithm>
#include "Modules/Physics2D/Physics2DUtility.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TransferFunctions.h"

using Physics2D::ColliderOf;

template <class TransferFunction> void LayerBitField2D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Bits, "m_Bits", kBitFieldFlag | kHideInEditorMask);
}

namespace
{
Effector2D* EffectorOf(const Collider2D* collider)
{
    if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
        return nullptr;
    return collider->GetGameObject().QueryComponent<Effector2D>();
}

// The entry of one side of a contact (side A: fixture A is the effector's).
EffectorContact2D MakeEntry(b2Contact* contact, bool sideA)
{
    b2Fixture* own = sideA ? contact->GetFixtureA() : contact->GetFixtureB();
    b2Fixture* other = sideA ? contact->GetFixtureB() : contact->GetFixtureA();
    EffectorContact2D entry;
    entry.effectorBody = own->GetBody();
    entry.effectorCollider = ColliderOf(own);
    entry.effectorFixture = own;
    entry.effectorChild = sideA ? contact->GetChildIndexA() : contact->GetChildIndexB();
    entry.otherBody = other->GetBody();
    entry.otherCollider = ColliderOf(other);
    entry.otherFixture = other;
    entry.otherChild = sideA ? contact->GetChildIndexB() : contact->GetChildIndexA();
    entry.contact = contact;
    entry.effectorIsA = sideA;
    return entry;
}

// Side `own` accepts collider `other` under the collider-mask test.
bool Accepts(const Collider2D& own, const Collider2D& other)
{
    if (!own.GetUsedByEffector())
        return true;
    const Effector2D* effector = EffectorOf(&own);
    if (effector == nullptr)
        return false;
    if (!effector->GetUseColliderMask())
        return true;
    if (effector->RejectsCollider(&other))
        return false;
    return (effector->GetColliderMask() & (1u << (other.GetGameObject().GetLayer() & 31))) != 0;
}
} // namespace

float EffectorRandom2D::Next()
{
    const uint32_t t = m_X ^ (m_X << 11);
    m_X = m_Y;
    m_Y = m_Z;
    m_Z = m_W;
    m_W = m_W ^ (m_W >> 19) ^ t ^ (t >> 8);
    return static_cast<float>(m_W & 0x7FFFFFu) * 1.192093e-7f;
}

Effector2D::Effector2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    Effector2D::Reset();
}

Effector2D::~Effector2D()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->RemoveEffector(this);
}

void Effector2D::Reset()
{
    Super::Reset();
    m_UseColliderMask = true;
    m_ColliderMask = 0xFFFFFFFFu;
}

void Effector2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode == 0 || (mode & (4 | 16)) != 0)
        RefreshColliders();
}

void Effector2D::AddToManager()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->AddEffector(this);
}

void Effector2D::RemoveFromManager()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->RemoveEffector(this);
}

void Effector2D::SetUseColliderMask(bool use)
{
    m_UseColliderMask = use;
    RefreshColliders();
}

void Effector2D::SetColliderMask(uint32_t mask)
{
    m_ColliderMask = mask;
    RefreshColliders();
}

void Effector2D::RefreshColliders()
{
    if (!GetEnabled() || GetGameObjectPtr() == nullptr)
        return;
    bool any = false;
    GameObject& gameObject = GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Collider2D* collider = ObjectDynamicCast<Collider2D>(gameObject.GetComponentAtIndex(i));
        if (collider == nullptr || !collider->GetUsedByEffector() || !collider->GetEnabled() ||
            collider->GetFixtures().empty())
            continue;
        collider->RefreshFixtures();
        any = true;
    }
    if (!any)
        return;
    for (const EffectorContact2D& entry : m_Contacts)
        Wake(entry.otherBody);
}

void Effector2D::Wake(b2Body* body)
{
    if (body != nullptr && body->GetType() != b2_staticBody)
        body->SetAwake(true);
}

void Effector2D::ApplyDrag(b2Body* body, float drag, float angularDrag, float step)
{
    if (body->GetType() != b2_dynamicBody)
        return;
    if (drag > 0.0f)
    {
        const b2Vec2 velocity = (1.0f / (drag * step + 1.0f)) * body->GetLinearVelocity();
        body->SetLinearVelocity(velocity);
    }
    if (angularDrag > 0.0f && !body->IsFixedRotation())
        body->SetAngularVelocity(body->GetAngularVelocity() * (1.0f / (angularDrag * step + 1.0f)));
}

void Effector2D::SortContactsByBody()
{
    std::sort(m_Contacts.begin(), m_Contacts.end(),
              [](const EffectorContact2D& a, const EffectorContact2D& b) {
                  return a.otherBody != b.otherBody ? a.otherBody < b.otherBody
                                                    : a.otherFixture < b.otherFixture;
              });
}

void Effector2D::BeginContactHooks(b2Contact* contact)
{
    for (bool sideA : {true, false})
    {
        Collider2D* collider = ColliderOf(sideA ? contact->GetFixtureA() : contact->GetFixtureB());
        if (collider == nullptr || !collider->GetUsedByEffector())
            continue;
        Effector2D* effector = EffectorOf(collider);
        if (effector == nullptr)
            continue;
        effector->m_Contacts.push_back(MakeEntry(contact, sideA));
        if (effector->GetEnabled())
        {
            // A copy: the kind's hook may not keep a reference into the growing list.
            EffectorContact2D entry = effector->m_Contacts.back();
            effector->OnContactBegin(entry);
        }
    }
}

void Effector2D::PreSolveHooks(b2Contact* contact)
{
    for (bool sideA : {true, false})
    {
        Collider2D* collider = ColliderOf(sideA ? contact->GetFixtureA() : contact->GetFixtureB());
        if (collider == nullptr || !collider->GetUsedByEffector())
            continue;
        Effector2D* effector = EffectorOf(collider);
        if (effector == nullptr || !effector->GetEnabled())
            continue;
        EffectorContact2D entry = MakeEntry(contact, sideA);
        effector->OnContactPreSolve(entry);
    }
}

void Effector2D::EndContactHooks(b2Contact* contact)
{
    for (b2Fixture* fixture : {contact->GetFixtureA(), contact->GetFixtureB()})
    {
        Effector2D* effector = EffectorOf(ColliderOf(fixture));
        if (effector == nullptr)
            continue;
        std::vector<EffectorContact2D>& contacts = effector->m_Contacts;
        for (size_t i = 0; i < contacts.size(); ++i)
        {
            if (contacts[i].contact == contact)
            {
                contacts[i] = contacts.back();
                contacts.pop_back();
                break;
            }
        }
    }
}

bool Effector2D::DecidesCollision(const Collider2D& a, const Collider2D& b)
{
    for (const Collider2D* collider : {&a, &b})
    {
        if (!collider->GetUsedByEffector())
            continue;
        const Effector2D* effector = EffectorOf(collider);
        if (effector != nullptr && effector->GetUseColliderMask())
            return true;
    }
    return false;
}

bool Effector2D::ShouldCollide(const Collider2D& a, const Collider2D& b)
{
    return a.GetEnabled() && b.GetEnabled() && Accepts(a, b) && Accepts(b, a);
}

template <class TransferFunction> void Effector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_UseColliderMask, "m_UseColliderMask");
    transfer.Align();
    LayerBitField2D mask{m_ColliderMask};
    transfer.Transfer(mask, "m_ColliderMask");
    m_ColliderMask = mask.m_Bits;
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Effector2D)
