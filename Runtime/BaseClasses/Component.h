#pragma once
// The base of everything attached to a game object: transforms, renderers, colliders, behaviours. A
// component knows its game object through m_GameObject (null while detached); the game object's
// component list is the authority, and CheckConsistency repairs a component that its game object does
// not list.
//
// The operations a component adds after Object's, in this order: GetHandledMessagesMask,
// SetGameObjectMessagesMask, OnGameObjectDestroying, Deactivate, HasEnabledState, GetEnabled,
// SetEnabled. Derived classes hook into the game object's life through them:
//   - AwakeFromLoad(kActivateAwakeFromLoad) when the game object becomes active in the hierarchy (and
//     AwakeFromLoad(8 or 0) when the component is attached);
//   - Deactivate(mode) when it stops being active in the hierarchy (mode: see DeactivateOperation);
//   - OnGameObjectDestroying when the game object's destruction begins;
//   - SetGameObjectMessagesMask when the combined message mask of the game object's components changes.
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageData.h"

class GameObject;
class MessageDescriptor;

// Why a component is deactivated.
enum DeactivateOperation : int
{
    // Its game object stopped being active in the hierarchy.
    kNormalDeactivate = 0,
    // The component itself is being destroyed while its game object is active.
    kWillDestroySingleComponentDeactivate = 1,
    // Its game object is being destroyed.
    kWillDestroyGameObjectDeactivate = 2,
};

namespace Velmo
{
class Component : public EditorExtension
{
    VELMO_DECLARE_OBJECT(Component, EditorExtension)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Component(MemLabelId label, ObjectCreationMode mode);
    ~Component() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override {}
    // A component attached to a game object that does not list it is appended to the list.
    void CheckConsistency() override;
    // The game object's name, or the class name while detached.
    const char* GetName() const override;
    // Renames the game object (nothing while detached).
    void SetName(const char* name) override;

    // Which message groups (bits of mask messages, see MessageDescriptor::GetMaskBit) this component
    // wants.
    virtual uint32_t GetHandledMessagesMask() const { return 0; }
    // Told the game object's combined mask whenever it changes.
    virtual void SetGameObjectMessagesMask(uint32_t mask) {}
    // Called on every component when its game object enters destruction.
    virtual void OnGameObjectDestroying() {}
    // Called when the game object stops being active in the hierarchy (or the component or game object
    // is being destroyed).
    virtual void Deactivate(DeactivateOperation mode) {}
    // True for components that can be switched on and off (behaviours).
    virtual bool HasEnabledState() const { return false; }
    virtual bool GetEnabled() const { return true; }
    // Components without an enabled state log a warning.
    virtual void SetEnabled(bool enabled);

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    // True when attached to a game object that is active in the hierarchy.
    bool IsActive() const;
    // Sets the link without any attach step (the game object and instantiation use it).
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    // Delivers an engine message to the components of this component's game object (nothing while
    // detached).
    void SendMessage(const MessageDescriptor& message, MessageData& data);
    void SendMessage(const MessageDescriptor& message);

  private:
    GameObject* m_GameObject;
};
} // namespace Velmo

using Velmo::Component;
