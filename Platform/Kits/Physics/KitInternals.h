#pragma once
// What the kit's sources share behind the facade: Bullet, the conversions and the scene's state.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <map>
#include <utility>
#include <vector>
#include "Platform/Kits/Physics/PhysicsKit.h"

namespace PhysicsKit
{
// The user index of every Bullet object the kit made; Bullet's process-wide callbacks act on these only.
inline constexpr int kKitTag = 0x4B495450;

inline btVector3 ToBt(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBt(const Quat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline btTransform ToBt(const Pose& p)
{
    return btTransform(ToBt(p.q), ToBt(p.p));
}
inline Vec3 FromBt(const btVector3& v)
{
    return Vec3{v.x(), v.y(), v.z()};
}
inline Quat FromBt(const btQuaternion& q)
{
    return Quat{q.x(), q.y(), q.z(), q.w()};
}
inline Pose FromBt(const btTransform& t)
{
    return Pose{FromBt(t.getOrigin()), FromBt(t.getRotation())};
}

inline bool IsKitObject(const btCollisionObject* object)
{
    return object != nullptr && object->getUserIndex() == kKitTag;
}
inline bool IsKitShape(const btCollisionShape* shape)
{
    return shape != nullptr && shape->getUserIndex() == kKitTag;
}
inline Actor* ActorOf(const btCollisionObject* object)
{
    return static_cast<Actor*>(object->getUserPointer());
}
// The kit shape behind a Bullet shape (null for the compound of an actor and for foreign shapes).
inline Shape* ShapeOf(const btCollisionShape* shape)
{
    return IsKitShape(shape) ? static_cast<Shape*>(shape->getUserPointer()) : nullptr;
}

// Installs the kit's process-wide Bullet callbacks once (chained to those installed before).
void InstallGlobalCallbacks();

// A new Bullet shape for a valid geometry (tagged, user pointer the shape); null for meshes without data.
btCollisionShape* CreateBulletShape(const Geometry& geometry, Shape* owner);
// The volume of a geometry (0 for triangle meshes), its centroid in its own frame and its inertia tensor
// per unit mass about the centroid.
void GeometryMassProperties(const Geometry& geometry, float& volume, btVector3& centroid,
                            btMatrix3x3& unitInertia);

typedef std::pair<uint64_t, uint64_t> PairKey;

struct ContactState
{
    Shape* shape0 = nullptr;
    Shape* shape1 = nullptr;
    uint32_t pairFlags = 0;
};

struct TriggerState
{
    Shape* trigger = nullptr;
    Shape* other = nullptr;
};

class KitOverlapFilter;

// Bullet's solver with one addition: before the solved push velocities move the bodies out of deep
// penetrations, each kit body's push is capped at its maximum depenetration velocity.
class KitSolver : public btSequentialImpulseConstraintSolver
{
  public:
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                           const btContactSolverInfo& info) override;
};

// Bullet's dispatcher with one addition: a new manifold of two kit actors takes the sum of their largest
// shape contact offsets as its contact threshold when that is larger than Bullet's own.
class KitDispatcher : public btCollisionDispatcher
{
  public:
    using btCollisionDispatcher::btCollisionDispatcher;
    btPersistentManifold* getNewManifold(const btCollisionObject* body0,
                                         const btCollisionObject* body1) override;
};

// Bullet's world with one addition: the bounds of a kit actor whose shapes have a contact offset larger
// than Bullet's own threshold are widened by it, so pairs within their offsets meet in the broadphase.
class KitWorld : public btDiscreteDynamicsWorld
{
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override;
};

struct SceneInternals
{
    btDefaultCollisionConfiguration* configuration = nullptr;
    KitDispatcher* dispatcher = nullptr;
    btBroadphaseInterface* broadphase = nullptr;
    KitSolver* solver = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;
    // The scene's own iteration count (the least a step runs).
    int baseIterations = 10;
    KitOverlapFilter* filter = nullptr;
    std::vector<Actor*> staticActors;
    std::vector<Actor*> dynamicActors;
    std::vector<Shape*> triggerShapes;
    std::map<PairKey, ContactState> contacts;
    std::map<PairKey, TriggerState> triggers;
    std::vector<TriggerPair> removedTriggerPairs;
    std::vector<Joint*> joints;
};

// Whether two actors may form pairs at all (static-static never; kinematic pairs as the scene says).
bool ActorsMayPair(const SceneDesc& desc, const Actor& a, const Actor& b);
// Runs the scene's filter shader for two shapes; false when the pair is suppressed.
bool FilterShapes(const SceneDesc& desc, const Shape& a, const Shape& b, uint32_t& pairFlags);
} // namespace PhysicsKit
