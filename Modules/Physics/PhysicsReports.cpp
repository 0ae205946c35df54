// After each step: trigger pairs, trigger stays, collisions and joint breaks become messages, with
// immediate destruction forbidden while they are delivered.
#include <map>
#include <utility>
#include <vector>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/Collision.h"
#include "Modules/Physics/Joint.h"
#include "Modules/Physics/PhysicsBodies.h"
#include "Modules/Physics/PhysicsConversions.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Platform/Kits/Physics/PhysicsKitJoints.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
struct TriggerEntry
{
    bool removed = false;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

typedef std::pair<uint64_t, uint64_t> TriggerKey;
// Pairs whose participants handle "OnTriggerStay", and all others; each with its removal list.
std::map<TriggerKey, TriggerEntry> gStayPairs;
std::map<TriggerKey, TriggerEntry> gPlainPairs;
std::vector<TriggerKey> gStayRemovals;
std::vector<TriggerKey> gPlainRemovals;

uint64_t ShapeId(const Collider* collider)
{
    return collider->GetShape() != nullptr ? collider->GetShape()->GetId() : 0;
}

GameObject* BodyObjectOrOwn(const Collider* collider)
{
    Rigidbody* body = collider->GetRigidbody();
    return body != nullptr ? body->GetGameObjectPtr() : collider->GetGameObjectPtr();
}

void Send(GameObject* target, const MessageDescriptor& message, Collider* argument)
{
    if (target == nullptr)
        return;
    MessageData data;
    data.SetPointer(argument, message.parameterType);
    target->SendMessageToComponents(message, data);
}

void SendTriggerMessage(Collider* trigger, Collider* other, const MessageDescriptor& message)
{
    Send(trigger->GetGameObjectPtr(), message, other);
    GameObject* otherBody = BodyObjectOrOwn(other);
    Send(otherBody, message, trigger);
    if (otherBody != other->GetGameObjectPtr() && other->GetIsTrigger())
        Send(other->GetGameObjectPtr(), message, trigger);
    GameObject* triggerBody = BodyObjectOrOwn(trigger);
    if (triggerBody != trigger->GetGameObjectPtr())
        Send(triggerBody, message, other);
}

bool Handles(GameObject* gameObject, const MessageDescriptor& message)
{
    return gameObject != nullptr && MaskHandles(gameObject->GetSupportedMessages(), message);
}

void MarkRemoved(std::map<TriggerKey, TriggerEntry>& map, std::vector<TriggerKey>& removals,
                 const TriggerKey& key)
{
    auto it = map.find(key);
    if (it != map.end() && !it->second.removed)
    {
        it->second.removed = true;
        removals.push_back(key);
    }
}

template <class Predicate> void MarkWhere(Predicate predicate)
{
    for (auto& [key, entry] : gStayPairs)
        if (!entry.removed && predicate(entry))
            MarkRemoved(gStayPairs, gStayRemovals, key);
    for (auto& [key, entry] : gPlainPairs)
        if (!entry.removed && predicate(entry))
            MarkRemoved(gPlainPairs, gPlainRemovals, key);
}

void PurgeRemovedTriggerPairs()
{
    for (const TriggerKey& key : gStayRemovals)
    {
        auto it = gStayPairs.find(key);
        if (it != gStayPairs.end() && it->second.removed)
            gStayPairs.erase(it);
    }
    for (const TriggerKey& key : gPlainRemovals)
    {
        auto it = gPlainPairs.find(key);
        if (it != gPlainPairs.end() && it->second.removed)
            gPlainPairs.erase(it);
    }
    gStayRemovals.clear();
    gPlainRemovals.clear();
}

// The colliders of a reported trigger pair: from the shapes, or from the maps when a shape is gone.
bool TriggerColliders(const PhysicsKit::TriggerPair& pair, Collider*& trigger, Collider*& other)
{
    if (!pair.triggerRemoved && !pair.otherRemoved)
    {
        trigger = static_cast<Collider*>(pair.triggerShape->userData);
        other = static_cast<Collider*>(pair.otherShape->userData);
        return trigger != nullptr && other != nullptr;
    }
    TriggerKey key(pair.triggerId, pair.otherId);
    bool found = false;
    for (auto* map : {&gStayPairs, &gPlainPairs})
    {
        auto it = map->find(key);
        if (it == map->end() || it->second.removed)
            continue;
        MarkRemoved(*map, map == &gStayPairs ? gStayRemovals : gPlainRemovals, key);
        trigger = it->second.trigger;
        other = it->second.other;
        found = true;
    }
    return found;
}

void DeliverTriggers(const std::vector<PhysicsKit::TriggerPair>& pairs)
{
    struct Record
    {
        uint32_t status;
        Collider* trigger;
        Collider* other;
    };
    std::vector<Record> records;
    for (const PhysicsKit::TriggerPair& pair : pairs)
    {
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        if (TriggerColliders(pair, trigger, other))
            records.push_back(Record{pair.status, trigger, other});
    }
    for (const Record& record : records)
    {
        if (record.trigger->GetShape() == nullptr || record.other->GetShape() == nullptr)
            continue;
        TriggerKey key(ShapeId(record.trigger), ShapeId(record.other));
        if (record.status == PhysicsKit::kPairNotifyTouchLost)
        {
            MarkRemoved(gStayPairs, gStayRemovals, key);
            MarkRemoved(gPlainPairs, gPlainRemovals, key);
            SendTriggerMessage(record.trigger, record.other, kOnTriggerExit);
            continue;
        }
        bool stay = Handles(record.trigger->GetGameObjectPtr(), kOnTriggerStay) ||
                    Handles(record.other->GetGameObjectPtr(), kOnTriggerStay) ||
                    Handles(BodyObjectOrOwn(record.other), kOnTriggerStay) ||
                    Handles(BodyObjectOrOwn(record.trigger), kOnTriggerStay);
        TriggerEntry& entry = (stay ? gStayPairs : gPlainPairs)[key];
        entry = TriggerEntry{false, record.trigger, record.other};
        SendTriggerMessage(record.trigger, record.other, kOnTriggerEnter);
    }
}

void DeliverTriggerStays()
{
    // Entries are only marked during the walk, never erased, so scripts may disable colliders.
    for (auto& [key, entry] : gStayPairs)
    {
        if (entry.removed)
            continue;
        if (ShapeId(entry.trigger) == key.first && ShapeId(entry.other) == key.second)
            SendTriggerMessage(entry.trigger, entry.other, kOnTriggerStay);
        else
            MarkRemoved(gStayPairs, gStayRemovals, key);
    }
}

std::vector<Collision> BuildCollisions(const PhysicsKit::Scene& scene)
{
    std::vector<Collision> records;
    const std::vector<PhysicsKit::ContactPoint>& points = scene.GetContactPoints();
    for (const PhysicsKit::ContactPair& pair : scene.GetContactPairs())
    {
        Collision record;
        record.events = pair.events;
        record.collider[0] = static_cast<Collider*>(pair.shape0->userData);
        record.collider[1] = static_cast<Collider*>(pair.shape1->userData);
        if (record.collider[0] == nullptr || record.collider[1] == nullptr)
            continue;
        record.body[0] = GetRigidbodyOfActor(pair.shape0->GetActor());
        record.body[1] = GetRigidbodyOfActor(pair.shape1->GetActor());
        Vector3f velocity[2];
        for (int side = 0; side < 2; ++side)
        {
            PhysicsKit::Actor* actor = (side == 0 ? pair.shape0 : pair.shape1)->GetActor();
            velocity[side] =
                actor->IsDynamic() ? FromKit(actor->GetLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
        }
        record.relativeVelocity = velocity[0] - velocity[1];
        record.impulse = Vector3f(0.0f, 0.0f, 0.0f);
        for (size_t i = 0; i < pair.pointCount; ++i)
        {
            const PhysicsKit::ContactPoint& source = points[pair.firstPoint + i];
            CollisionContactPoint point;
            point.point = FromKit(source.position);
            point.normal = FromKit(source.normal);
            point.separation = source.separation;
            point.thisCollider = record.collider[0];
            point.otherCollider = record.collider[1];
            record.impulse = record.impulse + FromKit(source.impulse);
            record.points.push_back(point);
        }
        records.push_back(std::move(record));
    }
    return records;
}

void SendCollision(Collision& record, int side, const MessageDescriptor& message)
{
    Collider* collider = record.collider[side];
    if (collider->GetShape() == nullptr)
        return;
    Component* target = record.body[side] != nullptr ? static_cast<Component*>(record.body[side]) : collider;
    if (target->GetGameObjectPtr() == nullptr)
        return;
    record.flipped = static_cast<uint8_t>(side);
    MessageData data;
    data.SetPointer(&record, message.parameterType);
    target->GetGameObject().SendMessageToComponents(message, data);
}

void DeliverCollisions(std::vector<Collision>& records)
{
    for (Collision& record : records)
    {
        const std::pair<uint32_t, const MessageDescriptor*> order[] = {
            {PhysicsKit::kPairNotifyTouchFound, &kOnCollisionEnter},
            {PhysicsKit::kPairNotifyTouchLost, &kOnCollisionExit},
            {PhysicsKit::kPairNotifyTouchPersists, &kOnCollisionStay}};
        for (auto [event, message] : order)
        {
            if ((record.events & event) == 0)
                continue;
            SendCollision(record, 0, *message);
            SendCollision(record, 1, *message);
        }
    }
}
// Broken joints: "OnJointBreak" with the force they carried, to active game objects only, then the joint
// is destroyed (also on inactive game objects).
void DeliverJointBreaks(const PhysicsKit::Scene& scene)
{
    std::vector<std::pair<int, float>> broken;
    for (PhysicsKit::Joint* kitJoint : scene.GetBrokenJoints())
    {
        Velmo::Joint* joint = static_cast<Velmo::Joint*>(kitJoint->userData);
        if (joint == nullptr)
            continue;
        Vector3f force, torque;
        joint->GetCurrentForceAndTorque(force, torque);
        broken.emplace_back(joint->GetInstanceID(), Magnitude(force));
    }
    for (auto [id, force] : broken)
    {
        Velmo::Joint* joint = static_cast<Velmo::Joint*>(Object::IDToPointer(id));
        if (joint == nullptr || joint->GetGameObjectPtr() == nullptr)
            continue;
        if (joint->GetGameObject().IsActiveInHierarchy())
        {
            DisallowedOperationsScope scope(kDisallowImmediateDestroy);
            MessageData data;
            data.SetFloat(force, kOnJointBreak.parameterType);
            joint->GetGameObject().SendMessageToComponents(kOnJointBreak, data);
        }
        joint = static_cast<Velmo::Joint*>(Object::IDToPointer(id));
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
            DestroyObjectImmediate(joint);
    }
}
} // namespace

void DeliverPhysicsReports(PhysicsManager&, PhysicsKit::Scene& scene)
{
    {
        DisallowedOperationsScope scope(kDisallowImmediateDestroy);
        DeliverTriggers(scene.GetTriggerPairs());
        DeliverTriggerStays();
        std::vector<Collision> collisions = BuildCollisions(scene);
        DeliverCollisions(collisions);
    }
    DeliverJointBreaks(scene);
    PurgeRemovedTriggerPairs();
}

void RemoveColliderTriggerPairs(const Collider& collider)
{
    MarkWhere([&](const TriggerEntry& entry)
              { return entry.trigger == &collider || entry.other == &collider; });
}

void RemoveBodyTriggerPairs(const Rigidbody& body)
{
    MarkWhere([&](const TriggerEntry& entry)
              { return entry.trigger->GetRigidbody() == &body || entry.other->GetRigidbody() == &body; });
}

void ClearTriggerPairs()
{
    gStayPairs.clear();
    gPlainPairs.clear();
    gStayRemovals.clear();
    gPlainRemovals.clear();
}
