#pragma once
// Shared pieces of the component-adding and primitive tests: a component base that journals what adding
// does to it, a stand-in factory for engine classes that have no C++ class yet, and a fixture that
// installs requirement tables made of the engine's rules plus the test's own.
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ComponentRequirementTables.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"

// ClassIDs 916000-916999 belong to the component-adding and primitive tests (see ObjectModelTestSupport.h):
// 916000 here, 916001-916499 AddComponentTests, 916500-916999 BuiltinPrimitivesTests.
inline constexpr int32_t kClassIDJournalingComponent = 916000;

// What the journaling components record, in order: "Reset(<class>)", "SmartReset(<class>)",
// "Awake(<class>,<mode>)" and "OnDidAddComponent(<receiver class>:<added class>)".
std::vector<std::string>& AddComponentJournal();
std::vector<std::string> TakeAddComponentJournal();

// A component that journals its resets, awakes and the "OnDidAddComponent" messages it receives.
// Registered (abstract, ClassID kClassIDJournalingComponent) under Component; the callback is registered
// for it and so reaches every subclass in the registry.
class JournalingComponent : public Component
{
    VELMO_DECLARE_OBJECT(JournalingComponent, Component)
  public:
    JournalingComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    void Reset() override;
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Journals the message and the added component's class.
    static void OnDidAddComponent(Component* receiver, int messageIndex, MessageData& data);
};

// Gives a class record another factory for the scope (engine classes whose C++ class has not landed yet
// get a test class registered under them; their objects are then of that subclass).
class ScopedStandInFactory
{
  public:
    ScopedStandInFactory(const RuntimeTypeRecord* type, ObjectFactoryFunction factory);
    ~ScopedStandInFactory();
    ScopedStandInFactory(const ScopedStandInFactory&) = delete;
    ScopedStandInFactory& operator=(const ScopedStandInFactory&) = delete;

  private:
    RuntimeTypeRecord* m_Type;
    ObjectFactoryFunction m_Previous;
};

// Installs requirement tables built from the engine's rules followed by the given test rules, and
// removes them afterwards.
class AddComponentTestBase : public GameObjectTest
{
  protected:
    void InstallTables(const std::vector<ComponentClassPair>& requirements,
                       const std::vector<ComponentClassPair>& conflicts,
                       const std::vector<int32_t>& repeatable);
    void TearDown() override;

    // The class names of the game object's components, in list order.
    static std::vector<std::string> ComponentClasses(const GameObject& gameObject);

    ComponentRequirementTables m_Tables;
    bool m_TablesInstalled = false;
};
