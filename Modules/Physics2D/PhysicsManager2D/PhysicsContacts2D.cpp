// The world's contact filter and listener, and the contact records they keep: the listener only
// records, inside the step; the messages go out after the step (ProcessContactReports) with immediate
// destruction refused while they are delivered.
#include "Modules/Physics2D/PhysicsManager2D/PhysicsContacts2D.h"
#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <algorithm>
#include <bit>
#include <functional>
#include <unordered_set>
#include "Modules/Physics2D/Effectors/Effector2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Physics2DUtility.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/Object.h"

using Physics2D::ColliderOf;

namespace
{
std::unordered_set<const b2Contact*> gKeepDisabled;

// The entry of a fixture pair inside a record, or null.
ContactPoint2D* FindEntry(Collision2D& record, const b2Contact* contact)
{
    for (ContactPoint2D& entry : record.contacts)
    {
        if (entry.fixtureA == contact->GetFixtureA() && entry.fixtureB == contact->GetFixtureB() &&
            entry.childA == contact->GetChildIndexA() && entry.childB == contact->GetChildIndexB())
            return &entry;
    }
    return nullptr;
}

// Whether any of the pair's recipients handles the message (natively or through a script).
bool AnyRecipientHandles(const Collision2D& record, const MessageDescriptor& message)
{
    const Component* recipients[4] = {record.colliderA, record.rigidbodyA, record.colliderB,
                                      record.rigidbodyB};
    const GameObject* asked[4];
    int askedCount = 0;
    for (const Component* recipient : recipients)
    {
        const GameObject* gameObject = recipient != nullptr ? recipient->GetGameObjectPtr() : nullptr;
        // A collider and its rigid body usually share their game object: it is asked once.
        if (gameObject == nullptr || std::find(asked, asked + askedCount, gameObject) != asked + askedCount)
            continue;
        if (gameObject->WillHandleMessage(message))
            return true;
        asked[askedCount++] = gameObject;
    }
    return false;
}

bool IsAwakeRigidbody(const Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr && rigidbody->GetBody() != nullptr && rigidbody->GetBody()->IsAwake();
}
} // namespace

void SetContactKeepDisabled(b2Contact* contact, bool keepDisabled)
{
    if (keepDisabled)
        gKeepDisabled.insert(contact);
    else
        gKeepDisabled.erase(contact);
}

bool IsContactKeepDisabled(const b2Contact* contact)
{
    return !gKeepDisabled.empty() && gKeepDisabled.count(contact) != 0;
}

void ClearContactKeepDisabledMarks()
{
    gKeepDisabled.clear();
}

ColliderPair2D MakeColliderPair2D(Collider2D* first, Collider2D* second)
{
    if (second->GetInstanceID() < first->GetInstanceID())
        return ColliderPair2D{second, first};
    return ColliderPair2D{first, second};
}

size_t ColliderPairHash2D::operator()(const ColliderPair2D& pair) const
{
    const size_t a = std::hash<const void*>()(pair.a);
    const size_t b = std::hash<const void*>()(pair.b);
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

bool WorldContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    Collider2D* colliderA = ColliderOf(fixtureA);
    Collider2D* colliderB = ColliderOf(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr || !colliderA->GetEnabled() || !colliderB->GetEnabled())
        return false;
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();
    if (bodyA->GetType() != b2_dynamicBody && bodyB->GetType() != b2_dynamicBody)
    {
        auto fullKinematic = [](b2Body* body)
        {
            if (body->GetType() != b2_kinematicBody)
                return false;
            const Rigidbody2D* rigidbody = reinterpret_cast<const Rigidbody2D*>(body->GetUserData().pointer);
            return rigidbody != nullptr && rigidbody->GetUseFullKinematicContacts();
        };
        if (!fullKinematic(bodyA) && !fullKinematic(bodyB) && !fixtureA->IsSensor() && !fixtureB->IsSensor())
            return false;
    }
    if (Effector2D::DecidesCollision(*colliderA, *colliderB))
    {
        if (!Effector2D::ShouldCollide(*colliderA, *colliderB))
            return false;
    }
    else if (const Physics2DSettings* settings = GetPhysics2DSettings())
    {
        if (!settings->GetLayerCollision(colliderA->GetGameObject().GetLayer(),
                                         colliderB->GetGameObject().GetLayer()))
            return false;
    }
    return !m_Manager.IsColliderPairIgnored(colliderA, colliderB);
}

void WorldContactListener2D::BeginContact(b2Contact* contact)
{
    Effector2D::BeginContactHooks(contact);
    Collider2D* first = ColliderOf(contact->GetFixtureA());
    Collider2D* second = ColliderOf(contact->GetFixtureB());
    const ColliderPair2D pair = MakeColliderPair2D(first, second);
    const bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    ContactMap2D& contacts = m_Manager.GetContactMap();
    auto found = contacts.find(pair);
    if (found == contacts.end())
    {
        Collision2D& record = contacts[pair];
        record.contacts.reserve(4);
        record.touchingCount = 1;
        record.state = kCollision2DEnter;
        record.enabled = contact->IsEnabled();
        record.trigger = trigger;
        record.colliderA = pair.a;
        record.colliderB = pair.b;
        record.rigidbodyA = pair.a->GetAttachedRigidbody(false);
        record.rigidbodyB = pair.b->GetAttachedRigidbody(false);
        return;
    }
    Collision2D& record = found->second;
    record.trigger = trigger;
    ++record.touchingCount;
    if (record.beingRecreated)
    {
        contact->SetEnabled(record.enabled);
        SetContactKeepDisabled(contact, !record.enabled);
        return;
    }
    record.enabled = contact->IsEnabled();
    if (record.state == kCollision2DExit)
        record.state = kCollision2DStay;
    else if (record.state == kCollision2DEnterExit)
        record.state = kCollision2DEnter;
}

WorldContactListener2D::EntrySlot* WorldContactListener2D::SlotsOf(const b2Contact* contact)
{
    // Four slots per record, a power of two; a new size forgets every slot. A contact may sit in any of
    // the kSlotWays slots from its hashed position.
    const size_t wanted = std::max<size_t>(256, std::bit_ceil(m_Manager.GetContactMap().size() * 4));
    if (m_Slots.size() < wanted)
        m_Slots.assign(wanted + kSlotWays, EntrySlot());
    const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(contact)) * 0x9e3779b97f4a7c15ull;
    return &m_Slots[(key >> 32) & (m_Slots.size() - kSlotWays - 1)];
}

ContactPoint2D* WorldContactListener2D::FindEntryCached(b2Contact* contact, Collision2D*& record)
{
    const uint32_t generation = m_Manager.GetContactEntryGeneration();
    EntrySlot* slots = SlotsOf(contact);
    for (int way = 0; way < kSlotWays; ++way)
    {
        const EntrySlot& slot = slots[way];
        if (slot.contact != contact || slot.generation != generation)
            continue;
        ContactPoint2D& entry = *slot.entry;
        if (entry.fixtureA == contact->GetFixtureA() && entry.fixtureB == contact->GetFixtureB() &&
            entry.childA == contact->GetChildIndexA() && entry.childB == contact->GetChildIndexB())
        {
            record = slot.record;
            return &entry;
        }
    }
    const ColliderPair2D pair =
        MakeColliderPair2D(ColliderOf(contact->GetFixtureA()), ColliderOf(contact->GetFixtureB()));
    auto found = m_Manager.GetContactMap().find(pair);
    if (found == m_Manager.GetContactMap().end())
    {
        record = nullptr;
        return nullptr;
    }
    record = &found->second;
    ContactPoint2D* entry = FindEntry(*record, contact);
    if (entry != nullptr)
        RememberEntry(contact, *record, *entry);
    return entry;
}

void WorldContactListener2D::RememberEntry(const b2Contact* contact, Collision2D& record,
                                           ContactPoint2D& entry)
{
    const uint32_t generation = m_Manager.GetContactEntryGeneration();
    EntrySlot* slots = SlotsOf(contact);
    // The contact's own slot, else a free or stale one, else the first.
    EntrySlot* chosen = nullptr;
    for (int way = 0; way < kSlotWays && chosen == nullptr; ++way)
    {
        if (slots[way].contact == contact)
            chosen = &slots[way];
    }
    for (int way = 0; way < kSlotWays && chosen == nullptr; ++way)
    {
        if (slots[way].contact == nullptr || slots[way].generation != generation)
            chosen = &slots[way];
    }
    if (chosen == nullptr)
        chosen = &slots[0];
    chosen->contact = contact;
    chosen->record = &record;
    chosen->entry = &entry;
    chosen->generation = generation;
}

void WorldContactListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    if (IsContactKeepDisabled(contact))
        contact->SetEnabled(false);
    else
        Effector2D::PreSolveHooks(contact);
    Collider2D* colliderA = ColliderOf(contact->GetFixtureA());
    Collision2D* found = nullptr;
    ContactPoint2D* entry = FindEntryCached(contact, found);
    if (found == nullptr)
        return;
    Collision2D& record = *found;
    if (entry == nullptr)
    {
        record.contacts.emplace_back();
        m_Manager.ContactEntriesChanged();
        entry = &record.contacts.back();
        entry->fixtureA = contact->GetFixtureA();
        entry->fixtureB = contact->GetFixtureB();
        entry->childA = contact->GetChildIndexA();
        entry->childB = contact->GetChildIndexB();
        RememberEntry(contact, record, *entry);
    }
    record.enabled = contact->IsEnabled();
    entry->enabled = record.enabled;
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    // Box2D's normal points from its fixture A to B; the record's from collider B towards collider A.
    b2Vec2 normal = manifold.normal;
    if (colliderA == record.colliderA)
        normal = -normal;
    entry->normal = Vector2f(normal.x, normal.y);
    entry->pointCount = contact->GetManifold()->pointCount;
    const b2Body* bodyA =
        record.colliderA == colliderA ? contact->GetFixtureA()->GetBody() : contact->GetFixtureB()->GetBody();
    const b2Body* bodyB =
        record.colliderA == colliderA ? contact->GetFixtureB()->GetBody() : contact->GetFixtureA()->GetBody();
    for (int i = 0; i < entry->pointCount; ++i)
    {
        const b2Vec2 point = manifold.points[i];
        entry->points[i] = Vector2f(point.x, point.y);
        entry->separations[i] = manifold.separations[i];
        const b2Vec2 velocity =
            bodyB->GetLinearVelocityFromWorldPoint(point) - bodyA->GetLinearVelocityFromWorldPoint(point);
        entry->relativeVelocities[i] = Vector2f(velocity.x, velocity.y);
    }
}

void WorldContactListener2D::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
{
    Collision2D* record = nullptr;
    ContactPoint2D* entry = FindEntryCached(contact, record);
    if (entry == nullptr)
        return;
    for (int i = 0; i < entry->pointCount && i < impulse->count; ++i)
    {
        entry->normalImpulses[i] = impulse->normalImpulses[i];
        entry->tangentImpulses[i] = impulse->tangentImpulses[i];
    }
}

void WorldContactListener2D::EndContact(b2Contact* contact)
{
    // The contact may be freed after this and its address reused by another pair's contact.
    m_Manager.ContactEntriesChanged();
    Effector2D::EndContactHooks(contact);
    contact->SetEnabled(true);
    SetContactKeepDisabled(contact, false);
    const ColliderPair2D pair =
        MakeColliderPair2D(ColliderOf(contact->GetFixtureA()), ColliderOf(contact->GetFixtureB()));
    auto found = m_Manager.GetContactMap().find(pair);
    if (found == m_Manager.GetContactMap().end())
        return;
    Collision2D& record = found->second;
    --record.touchingCount;
    if (!record.trigger)
    {
        ContactPoint2D* entry = FindEntry(record, contact);
        if (entry != nullptr)
        {
            if (record.state == kCollision2DEnter || record.state == kCollision2DEnterExit)
            {
                entry->removed = true;
            }
            else
            {
                *entry = record.contacts.back();
                record.contacts.pop_back();
            }
        }
    }
    if (record.touchingCount > 0 || record.beingRecreated)
        return;
    if (record.state == kCollision2DStay)
        record.state = kCollision2DExit;
    else if (record.state == kCollision2DEnter)
        record.state = kCollision2DEnterExit;
}

void PhysicsManager2D::ProcessContactReports(Collider2D* onlyCollider, bool sendCallbacks)
{
    std::vector<Collision2D> messages;
    for (auto it = m_Contacts.begin(); it != m_Contacts.end();)
    {
        Collision2D& record = it->second;
        if (onlyCollider != nullptr && record.colliderA != onlyCollider && record.colliderB != onlyCollider)
        {
            ++it;
            continue;
        }
        if (record.beingRecreated)
        {
            record.beingRecreated = false;
            if (record.touchingCount == 0)
                record.state = kCollision2DExit;
        }
        // The rigid bodies as they are now (a record outlives a rigid body removed since it began).
        record.rigidbodyA = record.colliderA->GetAttachedRigidbody(false);
        record.rigidbodyB = record.colliderB->GetAttachedRigidbody(false);
        bool queued = false;
        // A Stay nobody listens to is not copied at all (most pairs of a busy scene are such).
        if (sendCallbacks &&
            (record.state != kCollision2DStay ||
             ((IsAwakeRigidbody(record.rigidbodyA) || IsAwakeRigidbody(record.rigidbodyB)) &&
              AnyRecipientHandles(record, record.trigger ? kOnTriggerStay2D : kOnCollisionStay2D))))
        {
            messages.push_back(record);
            queued = true;
        }
        if (static_cast<int32_t>(record.contacts.size()) != record.touchingCount)
        {
            ++m_ContactEntryGeneration;
            record.contacts.erase(std::remove_if(record.contacts.begin(), record.contacts.end(),
                                                 [](const ContactPoint2D& entry) { return entry.removed; }),
                                  record.contacts.end());
        }
        if (record.state == kCollision2DEnterExit)
        {
            if (queued)
            {
                messages.back().state = kCollision2DEnter;
                Collision2D exit = messages.back();
                exit.state = kCollision2DExit;
                exit.contacts.clear();
                messages.push_back(std::move(exit));
            }
            it = m_Contacts.erase(it);
            ++m_ContactEntryGeneration;
            continue;
        }
        if (record.state == kCollision2DExit)
        {
            it = m_Contacts.erase(it);
            ++m_ContactEntryGeneration;
            continue;
        }
        if (record.state == kCollision2DEnter)
            record.state = kCollision2DStay;
        ++it;
    }
    if (sendCallbacks && !m_SendingCallbacks && !messages.empty())
        SendContactMessages(messages);
}

void PhysicsManager2D::SendContactMessages(std::vector<Collision2D>& messages)
{
    if (m_SendingCallbacks)
        return;
    m_SendingCallbacks = true;
    DisallowedOperationsScope noImmediateDestruction(kDisallowImmediateDestroy);
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const bool changeStops = settings != nullptr && settings->GetChangeStopsCallbacks();
    for (Collision2D& message : messages)
    {
        if (message.state == kCollision2DNone)
            continue;
        const MessageDescriptor* descriptor;
        if (message.trigger)
            descriptor = message.state == kCollision2DEnter  ? &kOnTriggerEnter2D
                         : message.state == kCollision2DExit ? &kOnTriggerExit2D
                                                             : &kOnTriggerStay2D;
        else
            descriptor = message.state == kCollision2DEnter  ? &kOnCollisionEnter2D
                         : message.state == kCollision2DExit ? &kOnCollisionExit2D
                                                             : &kOnCollisionStay2D;
        // A change made by a handler (a collider disabled, destroyed or rebuilt) stops the remaining
        // recipients when the settings ask for it: the pair no longer has fixtures to report.
        const uint32_t generationA = message.colliderA->GetFixtureGeneration();
        const uint32_t generationB = message.colliderB->GetFixtureGeneration();
        auto stopped = [&]()
        {
            return changeStops && (generationA != message.colliderA->GetFixtureGeneration() ||
                                   generationB != message.colliderB->GetFixtureGeneration() ||
                                   !message.colliderA->GetEnabled() || !message.colliderB->GetEnabled());
        };
        for (int recipient = 0; recipient < 4; ++recipient)
        {
            if (recipient > 0 && stopped())
                break;
            const bool sideA = recipient < 2;
            Collider2D* own = sideA ? message.colliderA : message.colliderB;
            Collider2D* other = sideA ? message.colliderB : message.colliderA;
            Rigidbody2D* rigidbody = sideA ? message.rigidbodyA : message.rigidbodyB;
            Component* target = own;
            if (recipient % 2 == 1)
            {
                if (rigidbody == nullptr || rigidbody->GetGameObjectPtr() == own->GetGameObjectPtr())
                    continue;
                target = rigidbody;
            }
            if (target->GetGameObjectPtr() == nullptr)
                continue;
            message.receiver = own;
            MessageData data;
            if (message.trigger)
                data.SetPointer(other, descriptor->parameterType);
            else
                data.SetPointer(&message, descriptor->parameterType);
            target->SendMessage(*descriptor, data);
        }
    }
    m_SendingCallbacks = false;
}

void PhysicsManager2D::MarkContactsForRecreation(Collider2D* collider)
{
    for (auto& [pair, record] : m_Contacts)
    {
        if (pair.a != collider && pair.b != collider)
            continue;
        record.beingRecreated = true;
        record.state = kCollision2DStay;
    }
}

void PhysicsManager2D::RemoveContacts(Collider2D* collider)
{
    for (auto it = m_Contacts.begin(); it != m_Contacts.end();)
    {
        if (it->first.a == collider || it->first.b == collider)
        {
            it = m_Contacts.erase(it);
            ++m_ContactEntryGeneration;
        }
        else
            ++it;
    }
}

void PhysicsManager2D::FlagColliderContacts(Collider2D* collider)
{
    for (auto& [pair, record] : m_Contacts)
    {
        if (pair.a != collider && pair.b != collider)
            continue;
        record.touchingCount = 0;
        record.state = record.state == kCollision2DEnter ? kCollision2DEnterExit : kCollision2DExit;
    }
}
