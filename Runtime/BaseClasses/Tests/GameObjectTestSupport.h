#pragma once
// Test components for the game-object and message tests: components that record what happens to them
// and a script-like component with an enabled state and a message fallback.
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Transform/Transform.h"

enum GameObjectTestClassID : int32_t
{
    kClassIDTestComponent = 912003,
    kClassIDTestDerivedComponent = 912004,
    kClassIDTestOverridingComponent = 912005,
    kClassIDTestScriptComponent = 912006,
    kClassIDTestDerivedScriptComponent = 912007,
};

// What the test components record, in order ("Awake(a,8)", "Deactivate(b,0)", "OnLayersChanged(c)", ...).
std::vector<std::string>& GameObjectTestJournal();

class TestComponent : public Component
{
    VELMO_DECLARE_OBJECT(TestComponent, Component)
  public:
    TestComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation mode) override;
    void OnGameObjectDestroying() override;
    uint32_t GetHandledMessagesMask() const override { return handledMask; }
    void SetGameObjectMessagesMask(uint32_t mask) override;

    // Journals "<message>(<label>)" and runs onMessage.
    static void OnMessage(Component* receiver, int messageIndex, MessageData& data);

    std::string label;
    uint32_t handledMask = 0;
    std::vector<uint32_t> maskUpdates;
    std::function<void(TestComponent&)> onAwake;
    std::function<void(TestComponent&)> onDeactivate;
    std::function<void(TestComponent&, MessageData&)> onMessage;
};

// Registers no callback of its own: handles what TestComponent handles.
class TestDerivedComponent : public TestComponent
{
    VELMO_DECLARE_OBJECT(TestDerivedComponent, TestComponent)
  public:
    TestDerivedComponent(MemLabelId label, ObjectCreationMode mode) : TestComponent(label, mode) {}
};

// Registers its own callback for "OnBecameVisible" (journaled as "Overriding.OnBecameVisible(<label>)").
class TestOverridingComponent : public TestComponent
{
    VELMO_DECLARE_OBJECT(TestOverridingComponent, TestComponent)
  public:
    TestOverridingComponent(MemLabelId label, ObjectCreationMode mode) : TestComponent(label, mode) {}
    static void OnBecameVisibleOverride(Component* receiver, int messageIndex, MessageData& data);
};

// A script-like component: an enabled state and the class fallback, which journals
// "Fallback.<message>(<label>)"; its predicate accepts the messages named in methods.
class TestScriptComponent : public Component
{
    VELMO_DECLARE_OBJECT(TestScriptComponent, Component)
  public:
    TestScriptComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}

    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }

    static void Fallback(Component* receiver, int messageIndex, MessageData& data);
    static bool CanHandle(Component* receiver, int messageIndex);

    std::string label;
    bool enabled = true;
    std::set<std::string> methods;
};

class TestDerivedScriptComponent : public TestScriptComponent
{
    VELMO_DECLARE_OBJECT(TestDerivedScriptComponent, TestScriptComponent)
  public:
    TestDerivedScriptComponent(MemLabelId label, ObjectCreationMode mode) : TestScriptComponent(label, mode) {}
};

class GameObjectTest : public ObjectModelTest
{
  protected:
    void SetUp() override;

    // A game object named name with a Transform, made as the engine makes one from code (Reset, name,
    // AwakeFromLoad(4)) and activated when asked.
    GameObject* NewGameObject(const char* name, bool active = true);
    template <class T> T* AddComponent(GameObject& gameObject, const char* label)
    {
        T* component = NewTestObject<T>();
        component->label = label;
        gameObject.AddComponentInternal(component);
        return component;
    }
    static Transform* TransformOf(const GameObject& gameObject)
    {
        return static_cast<Transform*>(gameObject.GetTransformComponent());
    }
    // Reparents the child's transform (keeping its local values).
    static void SetParent(GameObject& child, GameObject* parent);
    static std::vector<std::string> TakeJournal();
};
