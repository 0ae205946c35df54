#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include "Runtime/Transform/RectTransform.h"
#include <map>
#include <memory>
#include <set>
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObjectManagedEntryPoints.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/Tests/AddComponentTestSupport.h"
#include "Runtime/BaseClasses/Tests/NamedTestCase.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
enum AddComponentTestClassID : int32_t
{
    kClassIDAddTestPlain = 916001,
    kClassIDAddTestRequired,
    kClassIDAddTestRequiredDerived,
    kClassIDAddTestRequirer,
    kClassIDAddTestAbstractBase,
    kClassIDAddTestConcreteA,
    kClassIDAddTestConcreteB,
    kClassIDAddTestNeedsAbstract,
    kClassIDAddTestChainTop,
    kClassIDAddTestChainMiddle,
    kClassIDAddTestChainBottom,
    kClassIDAddTestConflictA,
    kClassIDAddTestConflictB,
    kClassIDAddTestConflictingRequirer,
    kClassIDAddTestRepeatable,
    kClassIDAddTestCanvas,
    kClassIDAddTestCycleA,
    kClassIDAddTestCycleB,
    kClassIDAddTestSelfDestroying,
    kClassIDAddTestScriptBehaviour,
};

#define ADD_TEST_COMPONENT(Name, Base)                                                                       \
    class Name : public Base                                                                                 \
    {                                                                                                        \
        VELMO_DECLARE_OBJECT(Name, Base)                                                                     \
      public:                                                                                                \
        Name(MemLabelId label, ObjectCreationMode mode) : Base(label, mode) {}                               \
    };

ADD_TEST_COMPONENT(AddTestPlain, JournalingComponent)
ADD_TEST_COMPONENT(AddTestRequired, JournalingComponent)
ADD_TEST_COMPONENT(AddTestRequiredDerived, AddTestRequired)
ADD_TEST_COMPONENT(AddTestRequirer, JournalingComponent)
ADD_TEST_COMPONENT(AddTestAbstractBase, JournalingComponent)
ADD_TEST_COMPONENT(AddTestConcreteA, AddTestAbstractBase)
ADD_TEST_COMPONENT(AddTestConcreteB, AddTestAbstractBase)
ADD_TEST_COMPONENT(AddTestNeedsAbstract, JournalingComponent)
ADD_TEST_COMPONENT(AddTestChainTop, JournalingComponent)
ADD_TEST_COMPONENT(AddTestChainMiddle, JournalingComponent)
ADD_TEST_COMPONENT(AddTestChainBottom, JournalingComponent)
ADD_TEST_COMPONENT(AddTestConflictA, JournalingComponent)
ADD_TEST_COMPONENT(AddTestConflictB, JournalingComponent)
ADD_TEST_COMPONENT(AddTestConflictingRequirer, AddTestConflictA)
ADD_TEST_COMPONENT(AddTestRepeatable, JournalingComponent)
ADD_TEST_COMPONENT(AddTestCanvas, JournalingComponent)
ADD_TEST_COMPONENT(AddTestCycleA, JournalingComponent)
ADD_TEST_COMPONENT(AddTestCycleB, JournalingComponent)
#undef ADD_TEST_COMPONENT

// Removes the component from its game object and deletes it (what destroying a component amounts to
// for these tests).
void DestroyComponentForTest(Component* component)
{
    if (GameObject* gameObject = component->GetGameObjectPtr())
        gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(component));
    Object::DeleteObject(component);
}

// Destroys itself at the stage named by gSelfDestroyStage ("awake" or "message").
std::string gSelfDestroyStage;

class AddTestSelfDestroying : public JournalingComponent
{
    VELMO_DECLARE_OBJECT(AddTestSelfDestroying, JournalingComponent)
  public:
    AddTestSelfDestroying(MemLabelId label, ObjectCreationMode mode) : JournalingComponent(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        JournalingComponent::AwakeFromLoad(mode);
        if (gSelfDestroyStage == "awake" && mode == kInstantiateOrCreateFromCodeAwakeFromLoad)
            DestroyComponentForTest(this);
    }
    static void OnDidAddComponentMessage(Component* receiver, int messageIndex, MessageData& data)
    {
        JournalingComponent::OnDidAddComponent(receiver, messageIndex, data);
        if (gSelfDestroyStage == "message" && data.GetPointer<Component>() == receiver)
            DestroyComponentForTest(receiver);
    }
};

// The stand-in of the script component: the object the MonoBehaviour record's factory makes in these
// tests (registered under MonoBehaviour). Its script class is a FakeScriptClass.
class AddTestScriptBehaviour : public JournalingComponent
{
    VELMO_DECLARE_OBJECT(AddTestScriptBehaviour, JournalingComponent)
  public:
    AddTestScriptBehaviour(MemLabelId label, ObjectCreationMode mode) : JournalingComponent(label, mode) {}
    ScriptingClassPtr scriptClass = nullptr;
};

VELMO_DEFINE_OBJECT_RECORD(AddTestPlain);
VELMO_DEFINE_OBJECT_RECORD(AddTestRequired);
VELMO_DEFINE_OBJECT_RECORD(AddTestRequiredDerived);
VELMO_DEFINE_OBJECT_RECORD(AddTestRequirer);
VELMO_DEFINE_OBJECT_RECORD(AddTestAbstractBase);
VELMO_DEFINE_OBJECT_RECORD(AddTestConcreteA);
VELMO_DEFINE_OBJECT_RECORD(AddTestConcreteB);
VELMO_DEFINE_OBJECT_RECORD(AddTestNeedsAbstract);
VELMO_DEFINE_OBJECT_RECORD(AddTestChainTop);
VELMO_DEFINE_OBJECT_RECORD(AddTestChainMiddle);
VELMO_DEFINE_OBJECT_RECORD(AddTestChainBottom);
VELMO_DEFINE_OBJECT_RECORD(AddTestConflictA);
VELMO_DEFINE_OBJECT_RECORD(AddTestConflictB);
VELMO_DEFINE_OBJECT_RECORD(AddTestConflictingRequirer);
VELMO_DEFINE_OBJECT_RECORD(AddTestRepeatable);
VELMO_DEFINE_OBJECT_RECORD(AddTestCanvas);
VELMO_DEFINE_OBJECT_RECORD(AddTestCycleA);
VELMO_DEFINE_OBJECT_RECORD(AddTestCycleB);
VELMO_DEFINE_OBJECT_RECORD(AddTestSelfDestroying);
VELMO_DEFINE_OBJECT_RECORD(AddTestScriptBehaviour);

const RuntimeTypeRecord* TestScriptComponentType()
{
    return GetTypeRegistry().FindTypeByClassID(kClassIDMonoBehaviour);
}

void RegisterAddComponentTestClasses(TypeRegistry& registry)
{
    const RuntimeTypeRecord* journaling = TypeOf<JournalingComponent>();
    RegisterTestClass<AddTestPlain>(registry, journaling, "AddTestPlain", kClassIDAddTestPlain);
    RegisterTestClass<AddTestRequired>(registry, journaling, "AddTestRequired", kClassIDAddTestRequired);
    RegisterTestClass<AddTestRequiredDerived>(registry, TypeOf<AddTestRequired>(), "AddTestRequiredDerived",
                                              kClassIDAddTestRequiredDerived);
    RegisterTestClass<AddTestRequirer>(registry, journaling, "AddTestRequirer", kClassIDAddTestRequirer);
    registry.RegisterRuntimeType(MakeObjectTypeDescriptor<AddTestAbstractBase>(
        journaling, "AddTestAbstractBase", "", kClassIDAddTestAbstractBase, true, false));
    // Registered B before A: the refusal lists them in the tree's (name) order all the same.
    RegisterTestClass<AddTestConcreteB>(registry, TypeOf<AddTestAbstractBase>(), "AddTestConcreteB",
                                        kClassIDAddTestConcreteB);
    RegisterTestClass<AddTestConcreteA>(registry, TypeOf<AddTestAbstractBase>(), "AddTestConcreteA",
                                        kClassIDAddTestConcreteA);
    RegisterTestClass<AddTestNeedsAbstract>(registry, journaling, "AddTestNeedsAbstract",
                                            kClassIDAddTestNeedsAbstract);
    RegisterTestClass<AddTestChainTop>(registry, journaling, "AddTestChainTop", kClassIDAddTestChainTop);
    RegisterTestClass<AddTestChainMiddle>(registry, journaling, "AddTestChainMiddle",
                                          kClassIDAddTestChainMiddle);
    RegisterTestClass<AddTestChainBottom>(registry, journaling, "AddTestChainBottom",
                                          kClassIDAddTestChainBottom);
    RegisterTestClass<AddTestConflictA>(registry, journaling, "AddTestConflictA", kClassIDAddTestConflictA);
    RegisterTestClass<AddTestConflictB>(registry, journaling, "AddTestConflictB", kClassIDAddTestConflictB);
    RegisterTestClass<AddTestConflictingRequirer>(registry, TypeOf<AddTestConflictA>(),
                                                  "AddTestConflictingRequirer",
                                                  kClassIDAddTestConflictingRequirer);
    RegisterTestClass<AddTestRepeatable>(registry, journaling, "AddTestRepeatable",
                                         kClassIDAddTestRepeatable);
    RegisterTestClass<AddTestCanvas>(registry, journaling, "AddTestCanvas", kClassIDAddTestCanvas);
    RegisterTestClass<AddTestCycleA>(registry, journaling, "AddTestCycleA", kClassIDAddTestCycleA);
    RegisterTestClass<AddTestCycleB>(registry, journaling, "AddTestCycleB", kClassIDAddTestCycleB);
    RegisterTestClass<AddTestSelfDestroying>(registry, journaling, "AddTestSelfDestroying",
                                             kClassIDAddTestSelfDestroying);
    RegisterTestClass<AddTestScriptBehaviour>(registry, registry.FindTypeByName("MonoBehaviour"),
                                              "AddTestScriptBehaviour", kClassIDAddTestScriptBehaviour);
}

void RegisterAddComponentTestMessages()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterCallback(TypeOf<AddTestSelfDestroying>(), kOnDidAddComponent,
                             AddTestSelfDestroying::OnDidAddComponentMessage, nullptr);
    handler.RegisterCallback(TypeOf<AddTestScriptBehaviour>(), kOnDidAddComponent,
                             JournalingComponent::OnDidAddComponent, nullptr);
}

const bool gAddComponentTestRegistration =
    AddObjectModelTestRegistration(RegisterAddComponentTestClasses, RegisterAddComponentTestMessages);

// The managed side seen by adding: classes with a name, a namespace, a base, the disallow-multiple
// attribute, required-component attributes and (unless hasScript is false) a script asset. The script
// asset of a class is the class record itself.
struct FakeScriptClass
{
    std::string name;
    std::string classNamespace;
    const FakeScriptClass* base = nullptr;
    bool disallowMultiple = false;
    bool hasScript = true;
    int scriptType = kScriptTypeValid;
    bool editorScript = false;
    bool destroysItsBehaviour = false;
    std::vector<const FakeScriptClass*> required;
};

ScriptingClassPtr FakeClassPtr(const FakeScriptClass* klass)
{
    return const_cast<FakeScriptClass*>(klass);
}
const FakeScriptClass* FakeClassFrom(ScriptingClassPtr klass)
{
    return static_cast<const FakeScriptClass*>(klass);
}
MonoScript* FakeScriptOf(const FakeScriptClass* klass)
{
    return reinterpret_cast<MonoScript*>(const_cast<FakeScriptClass*>(klass));
}
const FakeScriptClass* FakeClassOfScript(MonoScript* script)
{
    return reinterpret_cast<const FakeScriptClass*>(script);
}

struct FakeScripting
{
    std::vector<const FakeScriptClass*> classes;
    std::map<const RuntimeTypeRecord*, const FakeScriptClass*> managedClassOfType;
};
FakeScripting* gFakeScripting = nullptr;

AddComponentScriptingInterface MakeFakeScriptingInterface()
{
    AddComponentScriptingInterface hooks;
    hooks.findScriptForClass = [](ScriptingClassPtr klass) -> MonoScript*
    { return FakeClassFrom(klass)->hasScript ? FakeScriptOf(FakeClassFrom(klass)) : nullptr; };
    hooks.findScriptByClassName = [](const char* name) -> MonoScript*
    {
        for (const FakeScriptClass* klass : gFakeScripting->classes)
            if (klass->hasScript && klass->name == name)
                return FakeScriptOf(klass);
        return nullptr;
    };
    hooks.getScriptClass = [](MonoScript* script) -> ScriptingClassPtr
    { return FakeClassPtr(FakeClassOfScript(script)); };
    hooks.getScriptType = [](MonoScript* script) { return FakeClassOfScript(script)->scriptType; };
    hooks.isEditorScript = [](MonoScript* script) { return FakeClassOfScript(script)->editorScript; };
    hooks.getScriptClassName = [](MonoScript* script) { return FakeClassOfScript(script)->name.c_str(); };
    hooks.findDisallowMultipleClass = [](ScriptingClassPtr klass) -> ScriptingClassPtr
    {
        for (const FakeScriptClass* walk = FakeClassFrom(klass); walk != nullptr; walk = walk->base)
            if (walk->disallowMultiple)
                return FakeClassPtr(walk);
        return nullptr;
    };
    hooks.getRequiredComponentClasses = [](ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& result)
    {
        for (const FakeScriptClass* required : FakeClassFrom(klass)->required)
            result.push_back(FakeClassPtr(required));
    };
    hooks.getClassName = [](ScriptingClassPtr klass) { return FakeClassFrom(klass)->name.c_str(); };
    hooks.getClassNamespace = [](ScriptingClassPtr klass)
    { return FakeClassFrom(klass)->classNamespace.c_str(); };
    hooks.isSubclassOf = [](ScriptingClassPtr klass, ScriptingClassPtr base)
    {
        for (const FakeScriptClass* walk = FakeClassFrom(klass)->base; walk != nullptr; walk = walk->base)
            if (walk == FakeClassFrom(base))
                return true;
        return false;
    };
    hooks.getManagedClassForType = [](const RuntimeTypeRecord* type) -> ScriptingClassPtr
    {
        auto found = gFakeScripting->managedClassOfType.find(type);
        return found != gFakeScripting->managedClassOfType.end() ? FakeClassPtr(found->second) : nullptr;
    };
    hooks.getBehaviourScriptClass = [](Component* behaviour)
    { return static_cast<AddTestScriptBehaviour*>(behaviour)->scriptClass; };
    hooks.setBehaviourScript = [](Component* behaviour, MonoScript* script, ScriptingClassPtr klass)
    {
        const FakeScriptClass* chosen = script != nullptr ? FakeClassOfScript(script) : FakeClassFrom(klass);
        static_cast<AddTestScriptBehaviour*>(behaviour)->scriptClass = FakeClassPtr(chosen);
        AddComponentJournal().push_back(std::string("SetScript(") +
                                        (chosen != nullptr ? chosen->name : "null") +
                                        (script != nullptr ? ",asset)" : ",class)"));
        if (chosen != nullptr && chosen->destroysItsBehaviour)
            DestroyComponentForTest(behaviour);
    };
    return hooks;
}
const AddComponentScriptingInterface kFakeScriptingInterface = MakeFakeScriptingInterface();

class AddComponentTest : public AddComponentTestBase
{
  protected:
    void SetUp() override
    {
        AddComponentTestBase::SetUp();
        InstallTables(
            {
                {kClassIDAddTestRequirer, kClassIDAddTestRequired},
                {kClassIDAddTestNeedsAbstract, kClassIDAddTestAbstractBase},
                {kClassIDAddTestChainTop, kClassIDAddTestChainMiddle},
                {kClassIDAddTestChainMiddle, kClassIDAddTestChainBottom},
                {kClassIDAddTestConflictingRequirer, kClassIDAddTestConflictB},
                {kClassIDAddTestCanvas, kClassIDRectTransform},
                {kClassIDAddTestCycleA, kClassIDAddTestCycleB},
                {kClassIDAddTestCycleB, kClassIDAddTestCycleA},
            },
            {
                {kClassIDAddTestConflictA, kClassIDAddTestConflictB},
                {kClassIDAddTestConflictB, kClassIDAddTestConflictA},
            },
            {kClassIDAddTestRepeatable});
        gFakeScripting = &m_Scripting;
        m_PreviousScripting = SetAddComponentScriptingInterface(&kFakeScriptingInterface);
        m_ScriptFactory = std::make_unique<ScopedStandInFactory>(TestScriptComponentType(),
                                                                 &ProduceObject<AddTestScriptBehaviour>);
        gSelfDestroyStage.clear();
        m_GameObject = NewGameObject("Thing");
        TakeAddComponentJournal();
    }

    void TearDown() override
    {
        m_ScriptFactory.reset();
        SetAddComponentScriptingInterface(m_PreviousScripting);
        gFakeScripting = nullptr;
        AddComponentTestBase::TearDown();
    }

    const FakeScriptClass* NewScriptClass(const char* name, const char* classNamespace = "")
    {
        m_ClassStore.push_back(std::make_unique<FakeScriptClass>());
        FakeScriptClass* klass = m_ClassStore.back().get();
        klass->name = name;
        klass->classNamespace = classNamespace;
        m_Scripting.classes.push_back(klass);
        return klass;
    }
    FakeScriptClass& Edit(const FakeScriptClass* klass) { return *const_cast<FakeScriptClass*>(klass); }

    Component* Add(const RuntimeTypeRecord* type, std::string* message = nullptr,
                   const FakeScriptClass* scriptClass = nullptr)
    {
        core::string error;
        Component* component = ::AddComponent(*m_GameObject, type, FakeClassPtr(scriptClass), &error);
        if (message != nullptr)
            *message = error.c_str();
        return component;
    }
    Component* AddScript(const FakeScriptClass* scriptClass, std::string* message = nullptr)
    {
        return Add(TestScriptComponentType(), message, scriptClass);
    }
    std::vector<std::string> Classes() const { return ComponentClasses(*m_GameObject); }

    GameObject* m_GameObject = nullptr;
    FakeScripting m_Scripting;
    std::vector<std::unique_ptr<FakeScriptClass>> m_ClassStore;
    const AddComponentScriptingInterface* m_PreviousScripting = nullptr;
    std::unique_ptr<ScopedStandInFactory> m_ScriptFactory;
};

// The tables

TEST_F(ObjectModelTest, EngineRequirementTablesApplyEachRuleToTheClassAndItsSubclasses)
{
    const ComponentRequirementTables& tables = GetComponentRequirementTables();
    TypeRegistry& registry = GetTypeRegistry();
    auto type = [&](int32_t classID) { return registry.FindTypeByClassID(classID); };

    EXPECT_TRUE(tables.IsClassRequired(type(kClassIDMeshFilter), type(kClassIDTransform)));
    // Joint's rule reaches every joint; the required class itself is exact.
    EXPECT_TRUE(tables.IsClassRequired(type(kClassIDFixedJoint), type(kClassIDRigidbody)));
    EXPECT_TRUE(tables.IsClassRequired(type(kClassIDHingeJoint), type(kClassIDRigidbody)));
    EXPECT_TRUE(tables.IsClassRequired(type(kClassIDCanvas), type(kClassIDRectTransform)));
    EXPECT_FALSE(tables.IsClassRequired(type(kClassIDCanvas), type(kClassIDTransform)));
    EXPECT_FALSE(tables.IsClassRequired(type(kClassIDRigidbody), type(kClassIDRigidbody)));

    size_t count = 99;
    EXPECT_EQ(nullptr, tables.GetRequiredClasses(type(kClassIDTransform), count));
    EXPECT_EQ(0u, count);
    const RuntimeTypeRecord* const* required = tables.GetRequiredClasses(type(kClassIDMeshFilter), count);
    ASSERT_EQ(1u, count);
    EXPECT_EQ(type(kClassIDTransform), required[0]);

    EXPECT_TRUE(tables.IsRepeatable(type(kClassIDMonoBehaviour)));
    EXPECT_FALSE(tables.IsRepeatable(type(kClassIDTransform)));
    EXPECT_FALSE(tables.IsRepeatable(type(kClassIDMeshFilter)));
    EXPECT_FALSE(tables.IsRepeatable(nullptr));
}

TEST_F(ObjectModelTest, RequiredClassesAreMergedSortedByAddressAndFoundByBisection)
{
    // The base's rules and the subclass's own rules merge; a class reached twice is listed once; a rule
    // naming an unknown ClassID is left out.
    std::vector<const RuntimeTypeRecord*> candidates = {
        TypeOf<AddTestPlain>(),       TypeOf<AddTestRequired>(),    TypeOf<AddTestChainTop>(),
        TypeOf<AddTestChainMiddle>(), TypeOf<AddTestChainBottom>(), TypeOf<AddTestConflictA>(),
        TypeOf<AddTestCycleA>(),      TypeOf<AddTestCycleB>(),      TypeOf<Transform>(),
    };
    std::vector<ComponentClassPair> requirements;
    for (size_t i = 0; i < candidates.size(); i += 2)
        requirements.push_back({kClassIDAddTestAbstractBase, candidates[i]->persistentTypeID});
    for (size_t i = 1; i < candidates.size(); i += 3)
        requirements.push_back({kClassIDAddTestConcreteA, candidates[i]->persistentTypeID});
    requirements.push_back({kClassIDAddTestConcreteA, candidates[0]->persistentTypeID});
    requirements.push_back({kClassIDAddTestConcreteA, 987654321});
    ComponentRequirementTables tables;
    tables.Build(GetTypeRegistry(), requirements.data(), requirements.size(), nullptr, 0, nullptr, 0);

    std::set<const RuntimeTypeRecord*> expectedA;
    for (const ComponentClassPair& pair : requirements)
        if (const RuntimeTypeRecord* other = GetTypeRegistry().FindTypeByClassID(pair.otherClassID))
            expectedA.insert(other);
    size_t count;
    const RuntimeTypeRecord* const* listA = tables.GetRequiredClasses(TypeOf<AddTestConcreteA>(), count);
    ASSERT_EQ(expectedA.size(), count);
    EXPECT_TRUE(std::is_sorted(listA, listA + count, std::less<const RuntimeTypeRecord*>()));
    EXPECT_TRUE(std::equal(listA, listA + count, expectedA.begin()));

    // ConcreteB gets only the base's rules.
    tables.GetRequiredClasses(TypeOf<AddTestConcreteB>(), count);
    EXPECT_EQ((candidates.size() + 1) / 2, count);
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        EXPECT_EQ(expectedA.count(candidates[i]) != 0,
                  tables.IsClassRequired(TypeOf<AddTestConcreteA>(), candidates[i]))
            << candidates[i]->className;
        EXPECT_EQ(i % 2 == 0, tables.IsClassRequired(TypeOf<AddTestConcreteB>(), candidates[i]))
            << candidates[i]->className;
    }
    EXPECT_FALSE(tables.IsClassRequired(TypeOf<AddTestPlain>(), candidates[0]));
}

// Order of creation and messages

TEST_F(AddComponentTest, RequirementsAreCreatedFirstAndEachNewComponentIsAnnouncedOnce)
{
    m_GameObject->AddComponentInternal(NewTestObject<AddTestPlain>());
    TakeAddComponentJournal();

    Component* requirer = Add(TypeOf<AddTestRequirer>());
    ASSERT_NE(nullptr, requirer);
    EXPECT_EQ(TypeOf<AddTestRequirer>(), requirer->GetType());
    EXPECT_EQ((std::vector<std::string>{"Transform", "AddTestPlain", "AddTestRequired", "AddTestRequirer"}),
              Classes());

    const std::vector<std::string> expected = {
        "Reset(AddTestRequired)",
        "Awake(AddTestRequired,8)",
        "Reset(AddTestRequired)",
        "SmartReset(AddTestRequired)",
        "OnDidAddComponent(AddTestPlain:AddTestRequired)",
        "OnDidAddComponent(AddTestRequired:AddTestRequired)",
        "Awake(AddTestRequired,4)",
        "Reset(AddTestRequirer)",
        "Awake(AddTestRequirer,8)",
        "Reset(AddTestRequirer)",
        "SmartReset(AddTestRequirer)",
        "OnDidAddComponent(AddTestPlain:AddTestRequirer)",
        "OnDidAddComponent(AddTestRequired:AddTestRequirer)",
        "OnDidAddComponent(AddTestRequirer:AddTestRequirer)",
        "Awake(AddTestRequirer,4)",
    };
    EXPECT_EQ(expected, TakeAddComponentJournal());
}

TEST_F(AddComponentTest, ChainsAreCreatedBottomUpAndCyclesEnd)
{
    ASSERT_NE(nullptr, Add(TypeOf<AddTestChainTop>()));
    ASSERT_NE(nullptr, Add(TypeOf<AddTestCycleA>()));
    EXPECT_EQ((std::vector<std::string>{"Transform", "AddTestChainBottom", "AddTestChainMiddle",
                                        "AddTestChainTop", "AddTestCycleB", "AddTestCycleA"}),
              Classes());
}

TEST_F(AddComponentTest, RequiredClassAlreadyPresentOrOfASubclassIsNotAddedAgain)
{
    for (const RuntimeTypeRecord* present : {TypeOf<AddTestRequired>(), TypeOf<AddTestRequiredDerived>()})
    {
        SCOPED_TRACE(present->className);
        GameObject* gameObject = NewGameObject("Other");
        ASSERT_NE(nullptr, ::AddComponent(*gameObject, present, nullptr, nullptr));
        ASSERT_NE(nullptr, ::AddComponent(*gameObject, TypeOf<AddTestRequirer>(), nullptr, nullptr));
        EXPECT_EQ((std::vector<std::string>{"Transform", present->className, "AddTestRequirer"}),
                  ComponentClasses(*gameObject));
        EXPECT_EQ(1, CountComponentsOfType(*gameObject, TypeOf<AddTestRequired>()));
    }
}

TEST_F(AddComponentTest, RepeatableClassesMayOccurMoreThanOnce)
{
    EXPECT_NE(nullptr, Add(TypeOf<AddTestRepeatable>()));
    EXPECT_NE(nullptr, Add(TypeOf<AddTestRepeatable>()));
    EXPECT_EQ(2, CountComponentsOfType(*m_GameObject, TypeOf<AddTestRepeatable>()));
    EXPECT_EQ(3, CountComponentsOfType(*m_GameObject, TypeOf<Component>()));
}

// Refusals

struct RefusalCase
{
    const char* name;
    std::function<void(GameObject&)> prepare;
    std::function<const RuntimeTypeRecord*()> type;
    const char* message;
};
VELMO_PRINT_CASE_AS_NAME(RefusalCase)

class AddComponentRefusalTest : public AddComponentTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(AddComponentRefusalTest, RefusesWithItsTextAndLeavesTheGameObjectAlone)
{
    const RefusalCase& refusal = GetParam();
    if (refusal.prepare)
        refusal.prepare(*m_GameObject);
    const std::vector<std::string> before = Classes();
    TakeAddComponentJournal();

    LogCapture capture;
    std::string message;
    EXPECT_EQ(nullptr, Add(refusal.type(), &message));
    EXPECT_EQ(refusal.message, message);
    EXPECT_EQ(before, Classes());
    EXPECT_TRUE(TakeAddComponentJournal().empty());
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();

    // Without an error string: the same result and no text anywhere.
    EXPECT_EQ(nullptr, ::AddComponent(*m_GameObject, refusal.type(), nullptr, nullptr));
    EXPECT_EQ(before, Classes());
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
}

void AddDirectlyForRefusal(GameObject& gameObject, const RuntimeTypeRecord* type)
{
    ASSERT_NE(nullptr, AddComponent(gameObject, type, nullptr, nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AddComponentRefusalTest,
    ::testing::Values(
        RefusalCase{
            "SecondOfANonRepeatableClass",
            [](GameObject& go) { AddDirectlyForRefusal(go, TypeOf<AddTestPlain>()); },
            [] { return TypeOf<AddTestPlain>(); },
            "Can't add component 'AddTestPlain' to Thing because such a component is already added to the "
            "game object!"},
        RefusalCase{
            "SecondTransform", nullptr, [] { return TypeOf<Transform>(); },
            "Can't add component 'Transform' to Thing because such a component is already added to the game "
            "object!"},
        RefusalCase{"ConflictWithAnExistingComponent",
                    [](GameObject& go) { AddDirectlyForRefusal(go, TypeOf<AddTestConflictB>()); },
                    [] { return TypeOf<AddTestConflictA>(); },
                    "Can't add component 'AddTestConflictA' to Thing because it conflicts with the existing "
                    "'AddTestConflictB' derived component!"},
        RefusalCase{"RequirementConflictsWithThePlan", nullptr,
                    [] { return TypeOf<AddTestConflictingRequirer>(); },
                    "Can't add component 'AddTestConflictB' to Thing because it conflicts with the "
                    "'AddTestConflictA' derived component!"},
        RefusalCase{"AbstractClass", nullptr, [] { return TypeOf<AddTestAbstractBase>(); },
                    "Cannot add component of type 'AddTestAbstractBase' because it is abstract. Add "
                    "component of type "
                    "that is derived from 'AddTestAbstractBase' instead."},
        RefusalCase{"AbstractRequiredClass", nullptr, [] { return TypeOf<AddTestNeedsAbstract>(); },
                    "Adding component failed. Add required component of type 'AddTestConcreteA' or "
                    "'AddTestConcreteB' to the game object 'Thing' first."},
        RefusalCase{"NotAComponent", nullptr, [] { return TypeOf<TestObject>(); },
                    "Can't add component because 'TestObject' is not derived from Component."},
        RefusalCase{"GameObjectBeingDestroyedComesFirst", [](GameObject& go) { go.MarkBeingDestroyed(); },
                    [] { return TypeOf<TestObject>(); },
                    "Can't add component to object that is being destroyed."},
        RefusalCase{
            "GeneratedPrefab",
            [](GameObject& go)
            {
                go.SetIsPersistent(true);
                go.SetHideFlags(8);
            },
            [] { return TypeOf<AddTestPlain>(); },
            "Can't add component 'AddTestPlain' to Thing because the game object is a generated prefab and "
            "can only be modified through an AssetPostprocessor."}),
    CaseNameGenerator());

TEST_F(AddComponentTest, NullTypeGivesNullWithoutText)
{
    std::string message = "untouched";
    EXPECT_EQ(nullptr, Add(nullptr, &message));
    EXPECT_EQ("", message);
    EXPECT_EQ((std::vector<std::string>{"Transform"}), Classes());
}

TEST_F(AddComponentTest, ClassWithoutFactoryFailsAtCreationWithItsClassID)
{
    LogCapture capture;
    std::string message;
    // Rigidbody (ClassID 54) is a class record whose C++ class has not landed.
    EXPECT_EQ(nullptr, Add(GetTypeRegistry().FindTypeByClassID(kClassIDRigidbody), &message));
    EXPECT_EQ("Failure to create component of type 'Rigidbody' (0x00000036)", message);
    EXPECT_EQ((std::vector<std::string>{"Transform"}), Classes());
    EXPECT_EQ(0u, capture.Size());
}

// Transforms

TEST_F(AddComponentTest, TransformSubclassReplacesTheTransformInPlace)
{
    Component* oldTransform = m_GameObject->GetComponentAtIndex(0);
    const int oldID = oldTransform->GetInstanceID();
    ASSERT_NE(nullptr, Add(TypeOf<AddTestPlain>()));
    TakeAddComponentJournal();
    Component* rect = Add(TypeOf<UI::RectTransform>());
    ASSERT_NE(nullptr, rect);
    EXPECT_EQ(rect, m_GameObject->GetComponentAtIndex(0));
    EXPECT_EQ((std::vector<std::string>{"RectTransform", "AddTestPlain"}), Classes());
    EXPECT_FALSE(GetObjectIDMap().Contains(oldID));
    EXPECT_EQ((std::vector<std::string>{"OnDidAddComponent(AddTestPlain:RectTransform)"}),
              TakeAddComponentJournal());
}

TEST_F(AddComponentTest, CanvasRequirementReplacesThePlainTransformBeforeTheCanvasIsAdded)
{
    Component* canvas = Add(TypeOf<AddTestCanvas>());
    ASSERT_NE(nullptr, canvas);
    EXPECT_EQ((std::vector<std::string>{"RectTransform", "AddTestCanvas"}), Classes());
    EXPECT_EQ(1, CountComponentsOfType(*m_GameObject, TypeOf<Transform>()));
    EXPECT_EQ(m_GameObject->GetComponentAtIndex(0), m_GameObject->GetTransformComponent());
}

TEST_F(AddComponentTest, TransformGoesToTheFrontOfAGameObjectWithoutOne)
{
    GameObject* gameObject = CreateGameObjectWithComponents("Empty", "AddTestPlain", "Transform",
                                                            static_cast<const char*>(nullptr));
    ASSERT_NE(nullptr, gameObject);
    EXPECT_EQ((std::vector<std::string>{"Transform", "AddTestPlain"}), ComponentClasses(*gameObject));
    EXPECT_TRUE(static_cast<Transform*>(gameObject->GetComponentAtIndex(0))->IsAttached());
}

TEST_F(AddComponentTest, AttachingAnExactSecondTransformIsRefused)
{
    core::string error;
    EXPECT_EQ(nullptr, AttachNewComponent(*m_GameObject, TypeOf<Transform>(), nullptr, nullptr, &error));
    EXPECT_STREQ("Can't add a Transform component because one is already added.", error.c_str());
    EXPECT_EQ((std::vector<std::string>{"Transform"}), Classes());
}

// Set-up code that destroys what is being added

TEST_F(AddComponentTest, ComponentDestroyedWhileBeingAddedGivesNull)
{
    for (const char* stage : {"message", "awake"})
    {
        SCOPED_TRACE(stage);
        gSelfDestroyStage = stage;
        const uint32_t objectsBefore = GetObjectIDMap().GetCount();
        EXPECT_EQ(nullptr, Add(TypeOf<AddTestSelfDestroying>()));
        EXPECT_EQ((std::vector<std::string>{"Transform"}), Classes());
        EXPECT_EQ(objectsBefore, GetObjectIDMap().GetCount());
    }
}

// Adding by name and building game objects

TEST_F(AddComponentTest, AddingByNameCutsTheEnginePrefixAndFindsScripts)
{
    const FakeScriptClass* mover = NewScriptClass("Mover");
    std::string message;
    core::string error;
    Component* plain = AddComponentByName(*m_GameObject, "VelmoEngine.AddTestPlain", &error);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(TypeOf<AddTestPlain>(), plain->GetType());

    Component* script = AddComponentByName(*m_GameObject, "Mover", &error);
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(FakeClassPtr(mover), static_cast<AddTestScriptBehaviour*>(script)->scriptClass);
    EXPECT_TRUE(error.empty()) << error.c_str();

    const std::pair<const char*, const char*> refusals[] = {
        {"NoSuchClass", "Can't add component because class 'NoSuchClass' doesn't exist!"},
        {"VelmoEngine.TestObject", "Can't add component because 'TestObject' is not derived from Component."},
        {nullptr, "Can't add component because class '' doesn't exist!"},
    };
    for (const auto& [name, text] : refusals)
    {
        error.clear();
        EXPECT_EQ(nullptr, AddComponentByName(*m_GameObject, name, &error));
        EXPECT_STREQ(text, error.c_str());
    }
}

TEST_F(AddComponentTest, AddingByNamesLogsEachFailureAndGoesOn)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    AddComponentsByName(*m_GameObject, "NoSuchClass", "AddTestPlain", "AddTestAbstractBase",
                        "AddTestRequirer", static_cast<const char*>(nullptr));
    EXPECT_EQ((std::vector<std::string>{"Transform", "AddTestPlain", "AddTestRequired", "AddTestRequirer"}),
              Classes());
    ASSERT_EQ(2u, capture.Size()) << capture.Messages();
    const std::vector<CapturedLogRecord> records = capture.Records();
    EXPECT_EQ("Can't add component because class 'NoSuchClass' doesn't exist!", records[0].message);
    EXPECT_EQ(0u, records[1].message.find("Cannot add component of type 'AddTestAbstractBase'"));
    for (const CapturedLogRecord& record : records)
    {
        EXPECT_EQ(kLogModeError, record.mode);
        EXPECT_EQ(m_GameObject->GetInstanceID(), record.instanceID);
    }

    // A null first name adds nothing.
    AddComponentsByName(*m_GameObject, static_cast<const char*>(nullptr), static_cast<const char*>(nullptr));
    EXPECT_EQ(4, m_GameObject->GetComponentCount());
}

TEST_F(AddComponentTest, CreatedGameObjectsAreNamedActivatedAndCarryTheirHideFlags)
{
    GameObject* active =
        CreateGameObjectWithComponents("Built", "AddTestRequirer", static_cast<const char*>(nullptr));
    ASSERT_NE(nullptr, active);
    EXPECT_STREQ("Built", active->GetName());
    EXPECT_TRUE(active->IsActiveInHierarchy());
    EXPECT_EQ((std::vector<std::string>{"AddTestRequired", "AddTestRequirer"}), ComponentClasses(*active));

    GameObject* hidden = CreateGameObjectWithHideFlags("Hidden", false, 3, "Transform", "AddTestPlain",
                                                       static_cast<const char*>(nullptr));
    ASSERT_NE(nullptr, hidden);
    EXPECT_FALSE(hidden->IsSelfActive());
    EXPECT_EQ(3, hidden->GetHideFlags());
    EXPECT_EQ((std::vector<std::string>{"Transform", "AddTestPlain"}), ComponentClasses(*hidden));
    for (int i = 0; i < hidden->GetComponentCount(); ++i)
        EXPECT_EQ(3, hidden->GetComponentAtIndex(i)->GetHideFlags());
}

TEST_F(AddComponentTest, ManagedEntryPointsGoThroughTheAddingLayer)
{
    const GameObjectComponentCreationInterface* previous =
        SetGameObjectComponentCreationInterface(&GetAddComponentCreationInterface());
    GameObject* gameObject = GameObjectInternalCreateGameObject(nullptr);
    SetGameObjectComponentCreationInterface(previous);
    ASSERT_NE(nullptr, gameObject);
    EXPECT_STREQ("New Game Object", gameObject->GetName());
    EXPECT_EQ((std::vector<std::string>{"Transform"}), ComponentClasses(*gameObject));
    EXPECT_TRUE(gameObject->IsActiveInHierarchy());
}

// Script components

TEST_F(AddComponentTest, ScriptRequirementsAreResolvedToNativeOrScriptComponents)
{
    const FakeScriptClass* engineRequired = NewScriptClass("AddTestRequired", "VelmoEngine");
    const FakeScriptClass* helper = NewScriptClass("Helper");
    const FakeScriptClass* withoutScript = NewScriptClass("NoAsset");
    Edit(withoutScript).hasScript = false;
    const FakeScriptClass* user = NewScriptClass("User");
    Edit(user).required = {nullptr, withoutScript, engineRequired, helper};

    std::string message;
    Component* component = AddScript(user, &message);
    ASSERT_NE(nullptr, component) << message;
    EXPECT_EQ("", message);
    EXPECT_EQ((std::vector<std::string>{"Transform", "AddTestRequired", "AddTestScriptBehaviour",
                                        "AddTestScriptBehaviour"}),
              Classes());
    EXPECT_EQ(FakeClassPtr(helper),
              static_cast<AddTestScriptBehaviour*>(m_GameObject->GetComponentAtIndex(2))->scriptClass);
    EXPECT_EQ(FakeClassPtr(user), static_cast<AddTestScriptBehaviour*>(component)->scriptClass);
    std::vector<std::string> setUps;
    for (const std::string& entry : TakeAddComponentJournal())
        if (entry.rfind("SetScript", 0) == 0)
            setUps.push_back(entry);
    EXPECT_EQ((std::vector<std::string>{"SetScript(Helper,asset)", "SetScript(User,asset)"}), setUps);
}

TEST_F(AddComponentTest, ScriptRequirementsAlreadyMetAreSkipped)
{
    // A native component whose managed class derives from the required one, and a planned script request.
    const FakeScriptClass* componentBase = NewScriptClass("Component", "VelmoEngine");
    const FakeScriptClass* plainClass = NewScriptClass("AddTestPlain", "VelmoEngine");
    Edit(plainClass).base = componentBase;
    m_Scripting.managedClassOfType[TypeOf<AddTestPlain>()] = plainClass;
    ASSERT_NE(nullptr, Add(TypeOf<AddTestPlain>()));

    const FakeScriptClass* user = NewScriptClass("User");
    Edit(user).required = {componentBase, user};
    ASSERT_NE(nullptr, AddScript(user));
    EXPECT_EQ((std::vector<std::string>{"Transform", "AddTestPlain", "AddTestScriptBehaviour"}), Classes());
}

TEST_F(AddComponentTest, DisallowMultipleRefusesTheClassAndItsSubclasses)
{
    const FakeScriptClass* single = NewScriptClass("Single");
    Edit(single).disallowMultiple = true;
    const FakeScriptClass* derived = NewScriptClass("DerivedSingle");
    Edit(derived).base = single;
    const FakeScriptClass* other = NewScriptClass("Other");

    ASSERT_NE(nullptr, AddScript(derived));
    // Script components are repeatable: other scripts join freely.
    ASSERT_NE(nullptr, AddScript(other));
    std::string message;
    EXPECT_EQ(nullptr, AddScript(single, &message));
    EXPECT_EQ("Can't add 'Single' to Thing because a 'DerivedSingle' is already added to the game object!\n"
              "A GameObject can only contain one 'Single' component.",
              message);

    GameObject* second = NewGameObject("Second");
    core::string error;
    ASSERT_NE(nullptr, ::AddComponent(*second, TestScriptComponentType(), FakeClassPtr(single), &error));
    EXPECT_EQ(nullptr, ::AddComponent(*second, TestScriptComponentType(), FakeClassPtr(derived), &error));
    EXPECT_STREQ(
        "Can't add 'DerivedSingle' to Second because a 'Single' is already added to the game object!",
        error.c_str());
}

TEST_F(AddComponentTest, ScriptAssetsThatCannotBeAttachedAreRefusedWithTheirText)
{
    struct ScriptCase
    {
        int scriptType;
        bool editorScript;
        const char* message;
    };
    const ScriptCase cases[] = {
        {kScriptTypeClassNameDoesNotMatchFileName, true,
         "Can't add script behaviour Broken. The scripts file name does not match the name of the class "
         "defined in "
         "the script!"},
        {kScriptTypeClassIsInterface, true,
         "Can't add script behaviour Broken because it is an editor script. To attach a script it needs to "
         "be outside "
         "the 'Editor' folder."},
        {kScriptTypeClassIsInterface, false,
         "Can't add script behaviour Broken. The script can't be an interface!"},
        {kScriptTypeClassIsAbstract, false,
         "Can't add script behaviour Broken. The script class can't be abstract!"},
        {kScriptTypeNotInitialized, false,
         "Script Broken has not finished compilation yet. Please wait until compilation of the script has "
         "finished and "
         "try again."},
        {kScriptTypeClassIsGeneric, false,
         "Can't add script behaviour Broken. Generic MonoBehaviours are not supported!"},
        {-2, false, "Can't add script behaviour Broken. The script needs to derive from MonoBehaviour!"},
        {7, false, "Can't add script behaviour Broken. The script needs to derive from MonoBehaviour!"},
    };
    const FakeScriptClass* broken = NewScriptClass("Broken");
    for (const ScriptCase& scriptCase : cases)
    {
        SCOPED_TRACE(scriptCase.message);
        Edit(broken).scriptType = scriptCase.scriptType;
        Edit(broken).editorScript = scriptCase.editorScript;
        std::string message;
        EXPECT_EQ(nullptr, AddScript(broken, &message));
        EXPECT_EQ(scriptCase.message, message);
        EXPECT_EQ(1, m_GameObject->GetComponentCount());
    }
    core::string error;
    EXPECT_FALSE(CheckScriptCanBeAdded(nullptr, &error));
    EXPECT_STREQ("Can't add script behaviour because the script couldn't be found.", error.c_str());
}

TEST_F(AddComponentTest, ScriptThatDestroysItsBehaviourDuringSetUpGivesNullWithoutMessage)
{
    const FakeScriptClass* suicidal = NewScriptClass("Suicidal");
    Edit(suicidal).destroysItsBehaviour = true;
    m_GameObject->AddComponentInternal(NewTestObject<AddTestPlain>());
    TakeAddComponentJournal();

    std::string message;
    EXPECT_EQ(nullptr, AddScript(suicidal, &message));
    EXPECT_EQ("", message);
    EXPECT_EQ((std::vector<std::string>{"Transform", "AddTestPlain"}), Classes());
    for (const std::string& entry : TakeAddComponentJournal())
        EXPECT_EQ(std::string::npos, entry.find("OnDidAddComponent")) << entry;
}

} // namespace
