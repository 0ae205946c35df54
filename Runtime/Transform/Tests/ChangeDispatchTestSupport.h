#pragma once
// Shared pieces of the change-dispatch tests: component classes that drive type interest, and a fixture
// that builds game objects with transforms against the process's real change dispatches, registers
// systems for a test and unregisters them afterwards.
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

enum ChangeDispatchTestClassID : int32_t
{
    kClassIDChangeDispatchTestComponent = 918001,
    kClassIDChangeDispatchTestDerivedComponent = 918002,
    kClassIDChangeDispatchTestAbstractComponent = 918003,
    kClassIDChangeDispatchTestConcreteComponent = 918004,
};

class ChangeDispatchTestComponent : public Component
{
    VELMO_DECLARE_OBJECT(ChangeDispatchTestComponent, Component)
  public:
    ChangeDispatchTestComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};

class ChangeDispatchTestDerivedComponent : public ChangeDispatchTestComponent
{
    VELMO_DECLARE_OBJECT(ChangeDispatchTestDerivedComponent, ChangeDispatchTestComponent)
  public:
    ChangeDispatchTestDerivedComponent(MemLabelId label, ObjectCreationMode mode)
        : ChangeDispatchTestComponent(label, mode)
    {
    }
};

// Registered as abstract (no factory); its subclass below is concrete.
class ChangeDispatchTestAbstractComponent : public Component
{
    VELMO_DECLARE_OBJECT(ChangeDispatchTestAbstractComponent, Component)
  public:
    ChangeDispatchTestAbstractComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};

class ChangeDispatchTestConcreteComponent : public ChangeDispatchTestAbstractComponent
{
    VELMO_DECLARE_OBJECT(ChangeDispatchTestConcreteComponent, ChangeDispatchTestAbstractComponent)
  public:
    ChangeDispatchTestConcreteComponent(MemLabelId label, ObjectCreationMode mode)
        : ChangeDispatchTestAbstractComponent(label, mode)
    {
    }
};

// Names of the game objects of the transforms, sorted (duplicates kept, so a transform reported twice
// shows).
std::vector<std::string> SortedNames(const TransformAccess* transforms, size_t count);
std::string SlotOwnerName(const TransformAccess& access);

class ChangeDispatchTest : public GameObjectTest
{
  protected:
    void TearDown() override;

    static TransformChangeDispatch& Changes() { return GetTransformChangeDispatch(); }
    static TransformHierarchyChangeDispatch& Hierarchy() { return GetTransformHierarchyChangeDispatch(); }

    // An active game object with a transform, placed under parent (local values kept).
    Transform* NewTransform(const char* name, Transform* parent = nullptr, bool active = true);
    // A game object as loading builds one: its transform (and the extra component, when given) only
    // linked; the transform is attached by its first awake.
    Transform* NewUnattachedTransform(const char* name, Component* extra = nullptr);
    // Adds a component through the engine's adding road ("OnDidAddComponent" included).
    Component* AddComponentOfType(Transform& transform, const RuntimeTypeRecord* type);
    // Takes the component off its game object ("OnDidRemoveComponent") and deletes it.
    static void RemoveComponent(Component* component);
    // Destroys the game objects of the transform's subtree the way the engine does.
    static void DestroyTree(Transform* transform);

    // Change systems and hierarchy systems, unregistered in TearDown; with a type they are type-driven
    // (for Transform: every transform is interested), without one plain.
    int32_t RegisterChangeSystem(const char* name, uint32_t kinds, const RuntimeTypeRecord* type);
    int32_t RegisterHierarchySystem(const char* name, uint32_t types, TransformHierarchyChangeDispatch::Callback callback,
                                    const RuntimeTypeRecord* type);
    static uint64_t Bit(int32_t handle) { return uint64_t(1) << handle; }

    // Sorted names of what the systems collect (GetChangedTransforms).
    static std::vector<std::string> Collect(uint64_t systems);
    // Empties every system's pending changes.
    void Drain();

    std::vector<int32_t> m_ChangeSystems;
    std::vector<int32_t> m_HierarchySystems;
};
