#pragma once
// The contact records of 2D physics: one Collision2D record per pair of colliders (lower instance id
// first), kept from the world's contact reports and turned into the "OnCollision*2D" / "OnTrigger*2D"
// messages after each step.
#include <cstdint>
#include <unordered_map>
#include <vector>
#include <box2d/b2_world_callbacks.h>
#include "Runtime/Math/Vector2.h"

class b2Fixture;
class b2Contact;
class Collider2D;
class Rigidbody2D;
class PhysicsManager2D;

// The state of a pair's record between two deliveries.
enum Collision2DState : int32_t
{
    kCollision2DNone = 0,
    kCollision2DEnter = 1,
    kCollision2DExit = 2,
    kCollision2DEnterExit = 3,
    kCollision2DStay = 4,
};

struct ContactPoint2D
{
    bool removed = false;
    bool enabled = true;
    b2Fixture* fixtureA = nullptr;
    b2Fixture* fixtureB = nullptr;
    int32_t childA = 0;
    int32_t childB = 0;
    int32_t pointCount = 0;
    Vector2f normal;
    Vector2f points[2];
    Vector2f relativeVelocities[2];
    float separations[2] = {0, 0};
    float normalImpulses[2] = {0, 0};
    float tangentImpulses[2] = {0, 0};
};

struct Collision2D
{
    std::vector<ContactPoint2D> contacts;
    int32_t state = kCollision2DEnter;
    int32_t touchingCount = 0;
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    bool enabled = true;
    bool trigger = false;
    bool beingRecreated = false;
    // Only in the copies handed to message delivery: the collider whose game object receives it.
    Collider2D* receiver = nullptr;
};

struct ColliderPair2D
{
    Collider2D* a;
    Collider2D* b;
    bool operator==(const ColliderPair2D& other) const { return a == other.a && b == other.b; }
};

// The pair in record order: the collider with the lower instance id (signed) first.
ColliderPair2D MakeColliderPair2D(Collider2D* first, Collider2D* second);

struct ColliderPairHash2D
{
    size_t operator()(const ColliderPair2D& pair) const;
};
typedef std::unordered_map<ColliderPair2D, Collision2D, ColliderPairHash2D> ContactMap2D;

class WorldContactFilter2D final : public b2ContactFilter
{
  public:
    explicit WorldContactFilter2D(PhysicsManager2D& manager) : m_Manager(manager) {}
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;

  private:
    PhysicsManager2D& m_Manager;
};

class WorldContactListener2D final : public b2ContactListener
{
  public:
    explicit WorldContactListener2D(PhysicsManager2D& manager) : m_Manager(manager) {}
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

  private:
    // Where a contact's record entry was last found. The pre-solve of every touching contact and the
    // post-solve after it would otherwise each look the pair up in the record map; a slot is trusted
    // only while no record was erased, no entry list changed and no contact ended since (the manager's
    // entry generation).
    struct EntrySlot
    {
        const b2Contact* contact = nullptr;
        Collision2D* record = nullptr;
        ContactPoint2D* entry = nullptr;
        uint32_t generation = 0;
    };
    static constexpr int kSlotWays = 4;
    EntrySlot* SlotsOf(const b2Contact* contact);
    ContactPoint2D* FindEntryCached(b2Contact* contact, Collision2D*& record);
    void RememberEntry(const b2Contact* contact, Collision2D& record, ContactPoint2D& entry);

    PhysicsManager2D& m_Manager;
    std::vector<EntrySlot> m_Slots;
};

// The keep-disabled marks, kept beside the contacts (Box2D's contact flags are not open to us): a
// marked contact is disabled again at every pre-solve; the mark is dropped when the contact ends.
void SetContactKeepDisabled(b2Contact* contact, bool keepDisabled);
bool IsContactKeepDisabled(const b2Contact* contact);
void ClearContactKeepDisabledMarks();
