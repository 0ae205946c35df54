#pragma once
// A component that can be switched on and off. A behaviour is "added" exactly while it is enabled and
// its game object is active in the hierarchy; becoming added calls AddToManager and stopping calls
// RemoveFromManager, which is where a derived class registers with whatever drives it (a behaviour
// manager, a render list, a physics world).
//
// State changes that add or remove:
//   - AwakeFromLoad (after loading, creation, cloning, attaching, and the activation of the game object):
//     added when enabled and the game object is active in the hierarchy, removed otherwise;
//   - SetEnabled with a new value: the same test;
//   - Deactivate (the game object stops being active, or the behaviour or its game object is being
//     destroyed): removed.
// m_IsAdded changes before AddToManager/RemoveFromManager run, so those see the new state.
//
// A derived class that wants per-phase calls embeds one BehaviourListNode per manager it uses (see
// BehaviourManager.h) and puts the node into the manager from AddToManager and takes it out in
// RemoveFromManager.
#include "Runtime/BaseClasses/Component.h"

class Behaviour : public Velmo::Component
{
    VELMO_DECLARE_OBJECT(Behaviour, Velmo::Component)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Behaviour(MemLabelId label, ObjectCreationMode mode);
    ~Behaviour() override;

    // Class callbacks: create and destroy the behaviour managers.
    static void InitializeClass();
    static void CleanupClass();

    // The component's operations, then UpdateAddedState with whether the game object is active.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Removes the behaviour when it is added; the mode does not matter here.
    void Deactivate(DeactivateOperation mode) override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    // Nothing when the value is unchanged; otherwise stores it and re-evaluates the added state.
    void SetEnabled(bool enabled) override;

    // The per-phase calls made by the behaviour managers; empty here.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    // Called when the behaviour becomes added / stops being added. Every concrete behaviour supplies both.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    bool IsAdded() const { return m_IsAdded; }
    // Adds or removes as needed: should be added when active and enabled.
    void UpdateAddedState(bool active);

  protected:
    // The stored enabled flag ("m_Enabled"). Reading it (loading) neither adds nor removes; the
    // AwakeFromLoad that follows does.
    bool m_Enabled;

  private:
    bool m_IsAdded;
};
