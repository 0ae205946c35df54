// After a step: the touching shape pairs and the trigger overlaps, diffed against the previous step.
#include <algorithm>
#include "Platform/Kits/Physics/KitInternals.h"

namespace PhysicsKit
{
namespace
{
// The kit shape on one side of a manifold: the compound child named by the point's index, or the
// actor's own shape.
Shape* ManifoldShape(const btCollisionObject* object, int index)
{
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->isCompound())
    {
        const btCompoundShape* compound = static_cast<const btCompoundShape*>(shape);
        if (index < 0 || index >= compound->getNumChildShapes())
            return nullptr;
        return ShapeOf(compound->getChildShape(index));
    }
    return ShapeOf(shape);
}

struct AabbCandidates : btBroadphaseAabbCallback
{
    std::vector<const btCollisionObject*> objects;
    bool process(const btBroadphaseProxy* proxy) override
    {
        objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

struct OverlapResult : btCollisionWorld::ContactResultCallback
{
    bool overlap = false;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        if (point.getDistance() <= 0)
            overlap = true;
        return 0;
    }
};

bool ShapesOverlap(btCollisionWorld& world, const Shape& a, const Shape& b, btCollisionShape* shapeA,
                   btCollisionShape* shapeB)
{
    btCollisionObject objectA;
    objectA.setCollisionShape(shapeA);
    objectA.setWorldTransform(ToBt(a.GetGlobalPose()));
    btCollisionObject objectB;
    objectB.setCollisionShape(shapeB);
    objectB.setWorldTransform(ToBt(b.GetGlobalPose()));
    OverlapResult result;
    world.contactPairTest(&objectA, &objectB, result);
    return result.overlap;
}
} // namespace

void Scene::CollectContacts()
{
    SceneInternals& in = *m_Internals;
    struct Touch
    {
        PairKey key;
        Shape* shape0;
        Shape* shape1;
        btPersistentManifold* manifold;
        bool swapped;
        uint32_t pairFlags;
    };
    // Only pairs whose flags ask for an event are tracked: bodies without handlers cost no bookkeeping.
    constexpr uint32_t kNotify = kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost;
    std::vector<Touch> touches;
    btDispatcher* dispatcher = in.world->getDispatcher();
    for (int i = 0, count = dispatcher->getNumManifolds(); i < count; ++i)
    {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        if (manifold->getNumContacts() == 0 || !IsKitObject(manifold->getBody0()) ||
            !IsKitObject(manifold->getBody1()))
            continue;
        const btManifoldPoint& first = manifold->getContactPoint(0);
        Shape* a = ManifoldShape(manifold->getBody0(), first.m_index0);
        Shape* b = ManifoldShape(manifold->getBody1(), first.m_index1);
        if (a == nullptr || b == nullptr)
            continue;
        uint32_t flags = 0;
        if (!FilterShapes(m_Desc, *a, *b, flags) || (flags & kNotify) == 0)
            continue;
        bool swapped = b->GetId() < a->GetId();
        PairKey key = swapped ? PairKey(b->GetId(), a->GetId()) : PairKey(a->GetId(), b->GetId());
        touches.push_back(Touch{key, swapped ? b : a, swapped ? a : b, manifold, swapped, flags});
    }
    std::sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });

    auto emit = [&](Shape* shape0, Shape* shape1, uint32_t events, uint32_t flags, const Touch* begin,
                    const Touch* end)
    {
        ContactPair pair;
        pair.shape0 = shape0;
        pair.shape1 = shape1;
        pair.events = events;
        pair.pairFlags = flags;
        pair.firstPoint = m_ContactPoints.size();
        if (begin != nullptr && (flags & kPairNotifyContactPoints) != 0)
        {
            for (const Touch* touchIt = begin; touchIt != end; ++touchIt)
            {
                const Touch& touch = *touchIt;
                for (int p = 0; p < touch.manifold->getNumContacts(); ++p)
                {
                    const btManifoldPoint& mp = touch.manifold->getContactPoint(p);
                    ContactPoint point;
                    point.position = FromBt(touch.swapped ? mp.m_positionWorldOnA : mp.m_positionWorldOnB);
                    btVector3 normal = touch.swapped ? -mp.m_normalWorldOnB : mp.m_normalWorldOnB;
                    point.normal = FromBt(normal);
                    point.separation = mp.getDistance();
                    point.impulse = FromBt(normal * mp.getAppliedImpulse());
                    int face0 = touch.swapped ? mp.m_index1 : mp.m_index0;
                    int face1 = touch.swapped ? mp.m_index0 : mp.m_index1;
                    point.faceIndex0 = shape0->GetGeometry().type == GeometryType::kTriangleMesh ? face0 : -1;
                    point.faceIndex1 = shape1->GetGeometry().type == GeometryType::kTriangleMesh ? face1 : -1;
                    m_ContactPoints.push_back(point);
                }
            }
        }
        pair.pointCount = m_ContactPoints.size() - pair.firstPoint;
        m_ContactPairs.push_back(pair);
    };

    // Merge the previous pairs (ordered) with this step's (sorted), both in key order.
    auto previous = in.contacts.begin();
    size_t current = 0;
    std::map<PairKey, ContactState> next;
    while (previous != in.contacts.end() || current < touches.size())
    {
        bool takePrevious = current == touches.size() ||
                            (previous != in.contacts.end() && previous->first < touches[current].key);
        if (takePrevious)
        {
            const ContactState& state = previous->second;
            if (state.pairFlags & kPairNotifyTouchLost)
                emit(state.shape0, state.shape1, kPairNotifyTouchLost, state.pairFlags, nullptr, nullptr);
            ++previous;
            continue;
        }
        size_t last = current + 1;
        while (last < touches.size() && touches[last].key == touches[current].key)
            ++last;
        const Touch& touch = touches[current];
        bool persists = previous != in.contacts.end() && previous->first == touch.key;
        ContactState state{touch.shape0, touch.shape1, touch.pairFlags};
        uint32_t wanted = persists ? kPairNotifyTouchPersists : kPairNotifyTouchFound;
        if (state.pairFlags & wanted)
            emit(state.shape0, state.shape1, wanted, state.pairFlags, &touches[current],
                 touches.data() + last);
        next.emplace_hint(next.end(), touch.key, state);
        if (persists)
            ++previous;
        current = last;
    }
    in.contacts.swap(next);
}

void Scene::CollectTriggers()
{
    SceneInternals& in = *m_Internals;
    std::map<PairKey, TriggerState> overlapping;
    AabbCandidates candidates;
    for (Shape* trigger : in.triggerShapes)
    {
        Actor* owner = trigger->GetActor();
        if (!owner->m_InWorld)
            continue;
        btVector3 lo, hi;
        trigger->m_BulletShape->getAabb(ToBt(trigger->GetGlobalPose()), lo, hi);
        candidates.objects.clear();
        in.broadphase->aabbTest(lo, hi, candidates);
        for (const btCollisionObject* object : candidates.objects)
        {
            if (!IsKitObject(object))
                continue;
            Actor* other = ActorOf(object);
            if (other == owner || !ActorsMayPair(m_Desc, *owner, *other))
                continue;
            for (Shape* shape : other->m_Shapes)
            {
                if (!shape->IsSimulationShape() && !shape->IsTrigger())
                    continue;
                // Two triggers make one pair, reported from the lower id.
                if (shape->IsTrigger() && shape->GetId() < trigger->GetId())
                    continue;
                uint32_t flags = 0;
                if (!FilterShapes(m_Desc, *trigger, *shape, flags))
                    continue;
                btVector3 shapeLo, shapeHi;
                shape->m_BulletShape->getAabb(ToBt(shape->GetGlobalPose()), shapeLo, shapeHi);
                if (!TestAabbAgainstAabb2(lo, hi, shapeLo, shapeHi))
                    continue;
                if (ShapesOverlap(*in.world, *trigger, *shape, trigger->m_BulletShape, shape->m_BulletShape))
                    overlapping[PairKey(trigger->GetId(), shape->GetId())] = TriggerState{trigger, shape};
            }
        }
    }

    m_TriggerPairs = std::move(in.removedTriggerPairs);
    in.removedTriggerPairs.clear();
    auto report = [&](uint32_t status, const TriggerState& state)
    {
        TriggerPair pair;
        pair.status = status;
        pair.triggerShape = state.trigger;
        pair.otherShape = state.other;
        pair.triggerId = state.trigger->GetId();
        pair.otherId = state.other->GetId();
        pair.triggerUserData = state.trigger->userData;
        pair.otherUserData = state.other->userData;
        m_TriggerPairs.push_back(pair);
    };
    for (const auto& [key, state] : in.triggers)
        if (overlapping.find(key) == overlapping.end())
            report(kPairNotifyTouchLost, state);
    for (const auto& [key, state] : overlapping)
        if (in.triggers.find(key) == in.triggers.end())
            report(kPairNotifyTouchFound, state);
    in.triggers.swap(overlapping);
}
} // namespace PhysicsKit
