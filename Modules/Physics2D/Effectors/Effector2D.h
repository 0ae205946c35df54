#pragma once
// Effectors act on the bodies whose colliders touch their own game object's colliders that are used by
// an effector: the base keeps the contacts reaching those colliders (fed by the contact listener),
// offers the contact filter a collider-mask test, and is called by the manager after every step.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"

class b2Body;
class b2Contact;
class b2Fixture;
class Collider2D;

// A stored layer mask ("BitField" with "m_Bits").
struct LayerBitField2D
{
    static const char* GetTypeString() { return "BitField"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    uint32_t m_Bits = 0xFFFFFFFFu;
};

struct EffectorContact2D
{
    b2Body* effectorBody;
    Collider2D* effectorCollider;
    b2Fixture* effectorFixture;
    int32_t effectorChild;
    b2Body* otherBody;
    Collider2D* otherCollider;
    b2Fixture* otherFixture;
    int32_t otherChild;
    b2Contact* contact;
    bool effectorIsA;
};

// The effectors' random numbers: xorshift128 from a fixed seed, so every effector starts alike.
class EffectorRandom2D
{
  public:
    // In [0, 1).
    float Next();

  private:
    uint32_t m_X = 0, m_Y = 1, m_Z = 1812433254u, m_W = 1900727103u;
};

class Effector2D : public Behaviour
{
    VELMO_DECLARE_OBJECT(Effector2D, Behaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Effector2D(MemLabelId label, ObjectCreationMode mode);
    ~Effector2D() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void OnContactBegin(EffectorContact2D& entry) {}
    virtual void OnContactPreSolve(EffectorContact2D& entry) {}
    virtual void UpdateEffector(float step) {}
    virtual bool RejectsCollider(const Collider2D* collider) const { return false; }
    virtual void RefreshColliders();

    bool GetUseColliderMask() const { return m_UseColliderMask; }
    void SetUseColliderMask(bool use);
    uint32_t GetColliderMask() const { return m_ColliderMask; }
    void SetColliderMask(uint32_t mask);
    const std::vector<EffectorContact2D>& GetContacts() const { return m_Contacts; }
    // The world that held the contacts is gone.
    void ForgetContacts() { m_Contacts.clear(); }

    // The contact listener's and filter's hooks.
    static void BeginContactHooks(b2Contact* contact);
    static void PreSolveHooks(b2Contact* contact);
    static void EndContactHooks(b2Contact* contact);
    // Whether either side uses an effector whose collider mask decides the pair.
    static bool DecidesCollision(const Collider2D& a, const Collider2D& b);
    static bool ShouldCollide(const Collider2D& a, const Collider2D& b);

  protected:
    // Wakes a dynamic body (a static one is left at rest).
    static void Wake(b2Body* body);
    // The effector's linear and angular drag on a dynamic body.
    static void ApplyDrag(b2Body* body, float drag, float angularDrag, float step);
    // Sorts the contacts so that each other body's entries are adjacent.
    void SortContactsByBody();

    std::vector<EffectorContact2D> m_Contacts;
    bool m_UseColliderMask;
    uint32_t m_ColliderMask;
    EffectorRandom2D m_Random;
};
