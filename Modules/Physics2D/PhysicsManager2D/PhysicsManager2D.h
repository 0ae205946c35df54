#pragma once
// The one 2D physics manager of the process: owns the Box2D world and its static ground body, keeps
// the world in step with the transforms (TransformSync2D.cpp), steps it from the player loop and turns
// its contact reports into messages (PhysicsContacts2D.cpp). Main thread only.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <box2d/b2_math.h>
#include "Modules/Physics2D/PhysicsManager2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Public/IPhysics2D.h"

class b2World;
class b2Body;
class Rigidbody2D;
class Collider2D;
class Joint2D;
class Effector2D;
class WorldDestructionListener2D;

inline constexpr int kRigidbody2DDepthLists = 64;

class PhysicsManager2D final : public IPhysics2D
{
  public:
    PhysicsManager2D();
    ~PhysicsManager2D() override;

    // IPhysics2D
    void FixedUpdate() override;
    void DynamicUpdate() override;
    bool GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance,
                            int32_t layerMask, RaycastHit2D& hit) override
    {
        return m_Query.GetRayIntersection(origin, direction, distance, layerMask, hit);
    }
    GameObject* GetHitGameObject(Collider2D* collider) override;
    void FindParticleCollisions(float stepTime, const ParticleBlock2D* blocks, int blockCount,
                                int particleCount, const ParticleCollisionParameters2D& parameters,
                                std::vector<ParticleCollision2D>& collisions,
                                std::vector<ParticleForce2D>& forces) override
    {
        m_Query.FindParticleCollisions(stepTime, blocks, blockCount, particleCount, parameters, collisions,
                                       forces);
    }
    void FindParticleTriggerHits(ParticleTriggerBlock2D* blocks, int blockCount,
                                 const std::vector<Collider2D*>& colliders) override
    {
        m_Query.FindParticleTriggerHits(blocks, blockCount, colliders);
    }
    void ApplyParticleForces(const ParticleForce2D* forces, int count) override;
    Vector2f GetRigidbodyVelocity(const Rigidbody2D* rigidbody) override;
    bool IsRigidbodyKinematic(const Rigidbody2D* rigidbody) override;
    void AutoSyncTransforms() override;
    void SetAutoSyncTransforms(bool value) override;
    bool GetAutoSyncTransforms() override;
    PhysicsManager2D* AsPhysicsManager2D() override { return this; }

    // World life cycle (the settings' class callbacks and the end of a scene unload).
    void CreateWorld(const Vector2f& gravity);
    void DestroyWorld();
    void RecreateWorldIfEmpty();
    bool IsWorldEmpty() const;
    b2World* GetWorld() const { return m_World; }
    b2Body* GetGroundBody() const { return m_GroundBody; }

    PhysicsQuery2D& GetQuery() { return m_Query; }

    // One step of the world; false (with a warning) for a negative or non-finite step and for a call
    // from inside a physics callback. True without stepping when there is no world or it is empty.
    bool Simulate(float step);
    bool IsSimulating() const { return m_Simulating; }
    double GetLastSimulationTime() const { return m_LastSimulationTime; }
    float GetLastSimulationStep() const { return m_LastSimulationStep; }

    // Transform synchronisation (TransformSync2D.cpp).
    void SyncTransforms();
    void AddRigidbodyToDepthList(Rigidbody2D& rigidbody);
    void RemoveRigidbodyFromDepthList(Rigidbody2D& rigidbody);
    void AddRigidbodyTransformInterest(Rigidbody2D& rigidbody);
    void RemoveRigidbodyTransformInterest(Rigidbody2D& rigidbody);
    void AddColliderTransformInterest(Collider2D& collider);
    void RemoveColliderTransformInterest(Collider2D& collider);
    const std::vector<Rigidbody2D*>& GetDepthList(int depth) const { return m_DepthLists[depth]; }

    // Collider pairs that never collide.
    void IgnoreColliderPair(Collider2D* a, Collider2D* b, bool ignore);
    bool IsColliderPairIgnored(Collider2D* a, Collider2D* b) const;
    void RemoveIgnoredPairs(Collider2D* collider);

    // Contacts (PhysicsContacts2D.cpp).
    ContactMap2D& GetContactMap() { return m_Contacts; }
    // Changes whenever a record leaves the map, a record's entry list changes or a contact ends: entry
    // look-ups remembered before are then stale.
    uint32_t GetContactEntryGeneration() const { return m_ContactEntryGeneration; }
    void ContactEntriesChanged() { ++m_ContactEntryGeneration; }
    void ProcessContactReports(Collider2D* onlyCollider, bool sendCallbacks);
    void MarkContactsForRecreation(Collider2D* collider);
    void RemoveContacts(Collider2D* collider);
    void FlagColliderContacts(Collider2D* collider);
    bool IsSendingCallbacks() const { return m_SendingCallbacks; }

    // Effectors updated after every step.
    void AddEffector(Effector2D* effector);
    void RemoveEffector(Effector2D* effector);

    // Joints that can break, tested after every step.
    void AddBreakableJoint(Joint2D* joint);
    void RemoveBreakableJoint(Joint2D* joint);
    const std::vector<Joint2D*>& GetBreakableJoints() const { return m_Joints; }

  private:
    friend class WorldContactListener2D;
    friend class TransformSync2D;
    void StorePreviousPoses();
    void WriteBackBodies();
    void ClearTransformChanges();
    void BreakJoints(float step);
    void RebuildInterpolationList();
    void SendContactMessages(std::vector<Collision2D>& messages);
    void RegisterTransformSystems();
    void UnregisterTransformSystems();

    std::unordered_set<ColliderPair2D, ColliderPairHash2D> m_IgnoredPairs;
    b2World* m_World = nullptr;
    b2Body* m_GroundBody = nullptr;
    WorldContactFilter2D* m_ContactFilter = nullptr;
    WorldContactListener2D* m_ContactListener = nullptr;
    WorldDestructionListener2D* m_DestructionListener = nullptr;
    std::vector<Joint2D*> m_Joints;
    std::vector<Effector2D*> m_Effectors;
    ContactMap2D m_Contacts;
    uint32_t m_ContactEntryGeneration = 1;
    PhysicsQuery2D m_Query;
    std::vector<Rigidbody2D*> m_DepthLists[kRigidbody2DDepthLists];
    std::vector<Rigidbody2D*> m_InterpolationList;
    double m_LastSimulationTime = 0.0;
    float m_LastSimulationStep = 0.0f;
    bool m_InterpolationListDirty = true;
    bool m_Simulating = false;
    bool m_SendingCallbacks = false;
    int32_t m_RigidbodySystemT = -1;
    int32_t m_RigidbodySystemR = -1;
    int32_t m_RigidbodySystemS = -1;
    int32_t m_RigidbodySystemAnim = -1;
    int32_t m_ColliderSystemTRS = -1;
    int32_t m_RigidbodyHierarchySystem = -1;
    int32_t m_ColliderHierarchySystem = -1;
    std::unordered_map<int, int> m_ColliderGameObjects;
};

// The manager (null before the module started and after it stopped).
PhysicsManager2D* GetPhysicsManager2DPtr();
PhysicsManager2D& GetPhysicsManager2D();
// The manager's world, or null.
b2World* GetWorld2D();

// The accessors of the rest of 2D physics: the manager's query interface, its world and ground body
// (null without a manager or world), and whether the world holds nothing but an empty ground body.
PhysicsQuery2D* GetPhysicsQuery2D();
b2World* GetPhysics2DWorld();
b2Body* GetPhysics2DGroundBody();
bool IsPhysics2DWorldEmpty();

// Module start and stop (the engine's life-cycle callbacks; tests call them around their start-up).
void Physics2DModuleInitialize();
void Physics2DModuleCleanup();
