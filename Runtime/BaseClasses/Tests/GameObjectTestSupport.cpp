#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include <algorithm>
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"

VELMO_DEFINE_OBJECT_RECORD(TestComponent);
VELMO_DEFINE_OBJECT_RECORD(TestDerivedComponent);
VELMO_DEFINE_OBJECT_RECORD(TestOverridingComponent);
VELMO_DEFINE_OBJECT_RECORD(TestScriptComponent);
VELMO_DEFINE_OBJECT_RECORD(TestDerivedScriptComponent);
VELMO_DEFINE_OBJECT_RECORD(TestTransform);
VELMO_DEFINE_OBJECT_RECORD(TestRectTransform);

std::vector<std::string>& GameObjectTestJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

namespace GameObjectTestSupportInternals
{
void Journal(const std::string& entry)
{
    GameObjectTestJournal().push_back(entry);
}

const char* MessageName(int messageIndex)
{
    const MessageDescriptor* descriptor = GetMessageHandler().GetDescriptor(messageIndex);
    return descriptor != nullptr ? descriptor->name : "?";
}

// The transform interface over TestTransform's links.
Component* TestGetParent(Component* transform)
{
    return static_cast<TestTransform*>(transform)->parent;
}

int TestGetChildCount(Component* transform)
{
    return static_cast<int>(static_cast<TestTransform*>(transform)->children.size());
}

Component* TestGetChild(Component* transform, int index)
{
    return static_cast<TestTransform*>(transform)->children[index];
}

int TestGetSceneHandle(Component* transform)
{
    TestTransform* root = static_cast<TestTransform*>(transform);
    while (root->parent != nullptr)
        root = root->parent;
    return root->sceneHandle;
}

void Unlink(TestTransform* transform)
{
    if (transform->parent == nullptr)
        return;
    std::vector<TestTransform*>& siblings = transform->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), transform), siblings.end());
    transform->parent = nullptr;
}

// Moves the old transform's parent link and children to the new one (in the old one's place).
void MoveLinks(TestTransform* to, TestTransform* from)
{
    if (from->parent != nullptr)
    {
        std::vector<TestTransform*>& siblings = from->parent->children;
        std::replace(siblings.begin(), siblings.end(), from, to);
        to->parent = from->parent;
        from->parent = nullptr;
    }
    for (TestTransform* child : from->children)
    {
        child->parent = to;
        to->children.push_back(child);
    }
    from->children.clear();
    to->sceneHandle = from->sceneHandle;
}

// Journals "<what>(<to class><-<from class>)" and moves the links.
TestTransform* JournalAndMoveLinks(const char* what, Component* to, Component* from)
{
    Journal(std::string(what) + "(" + to->GetClassName() + "<-" + from->GetClassName() + ")");
    MoveLinks(static_cast<TestTransform*>(to), static_cast<TestTransform*>(from));
    return static_cast<TestTransform*>(to);
}

void TestMergeTransforms(Component* kept, Component* discarded)
{
    TestTransform* to = JournalAndMoveLinks("Merge", kept, discarded);
    if (kept->GetType() != discarded->GetType())
        to->localX = static_cast<TestTransform*>(discarded)->localX;
}

void TestTakeOverTransform(Component* newTransform, Component* oldTransform)
{
    TestTransform* to = JournalAndMoveLinks("TakeOver", newTransform, oldTransform);
    if (newTransform->Is<TestRectTransform>())
        static_cast<TestRectTransform*>(to)->anchoredX = static_cast<TestTransform*>(oldTransform)->localX;
}

void TestDidReplaceTransform(Component* newTransform)
{
    Journal("DidReplace(" + std::string(newTransform->GetClassName()) + ")");
}

Component* TestAddMissingTransform(GameObject& gameObject)
{
    TestTransform* transform = NewTestObject<TestTransform>();
    gameObject.AddComponentInternal(transform);
    return transform;
}

GameObjectTransformInterface MakeTestTransformInterface()
{
    GameObjectTransformInterface hooks;
    hooks.getParent = TestGetParent;
    hooks.getChildCount = TestGetChildCount;
    hooks.getChild = TestGetChild;
    hooks.getSceneHandle = TestGetSceneHandle;
    hooks.mergeTransforms = TestMergeTransforms;
    hooks.takeOverTransform = TestTakeOverTransform;
    hooks.didReplaceTransform = TestDidReplaceTransform;
    hooks.addMissingTransform = TestAddMissingTransform;
    return hooks;
}

const GameObjectTransformInterface kTestTransformInterface = MakeTestTransformInterface();

void RegisterGameObjectTestClasses(TypeRegistry& registry)
{
    RegisterTestClass<TestTransform>(registry, registry.FindTypeByName("Transform"), "TestTransform",
                                               kClassIDTestTransform);
    RegisterTestClass<TestRectTransform>(registry, registry.FindTypeByName("RectTransform"),
                                                   "TestRectTransform", kClassIDTestRectTransform);
    RegisterTestClass<TestComponent>(registry, TypeOf<Component>(), "TestComponent",
                                               kClassIDTestComponent);
    RegisterTestClass<TestDerivedComponent>(registry, TypeOf<TestComponent>(), "TestDerivedComponent",
                                                      kClassIDTestDerivedComponent);
    RegisterTestClass<TestOverridingComponent>(registry, TypeOf<TestComponent>(),
                                                         "TestOverridingComponent", kClassIDTestOverridingComponent);
    RegisterTestClass<TestScriptComponent>(registry, TypeOf<Component>(), "TestScriptComponent",
                                                     kClassIDTestScriptComponent);
    RegisterTestClass<TestDerivedScriptComponent>(registry, TypeOf<TestScriptComponent>(),
                                                            "TestDerivedScriptComponent",
                                                            kClassIDTestDerivedScriptComponent);
}

void RegisterGameObjectTestMessages()
{
    MessageHandler& handler = GetMessageHandler();
    for (MessageDescriptor* message : {&kOnBecameVisible, &kOnLayersChanged, &kOnDidRemoveComponent, &kOnPreCull})
        handler.RegisterCallback(TypeOf<TestComponent>(), *message, TestComponent::OnMessage, nullptr);
    handler.RegisterCallback(TypeOf<TestOverridingComponent>(), kOnBecameVisible,
                             TestOverridingComponent::OnBecameVisibleOverride, nullptr);
    handler.RegisterFallback(TypeOf<TestScriptComponent>(), TestScriptComponent::Fallback,
                             TestScriptComponent::CanHandle);
}

const bool gGameObjectTestRegistration =
    AddObjectModelTestRegistration(RegisterGameObjectTestClasses, RegisterGameObjectTestMessages);
} // namespace GameObjectTestSupportInternals

using namespace GameObjectTestSupportInternals;

void TestComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Journal("Awake(" + label + "," + std::to_string(mode) + ")");
    if (onAwake)
        onAwake(*this);
}

void TestComponent::Deactivate(DeactivateOperation mode)
{
    Journal("Deactivate(" + label + "," + std::to_string(mode) + ")");
    if (onDeactivate)
        onDeactivate(*this);
}

void TestComponent::OnGameObjectDestroying()
{
    Journal("Destroying(" + label + ")");
}

void TestComponent::SetGameObjectMessagesMask(uint32_t mask)
{
    maskUpdates.push_back(mask);
}

void TestComponent::OnMessage(Component* receiver, int messageIndex, MessageData& data)
{
    TestComponent* self = static_cast<TestComponent*>(receiver);
    std::string entry = std::string(MessageName(messageIndex)) + "(" + self->label;
    if (messageIndex == kOnDidRemoveComponent.messageIndex && data.GetPointer<Component>() != nullptr)
        entry += "," + std::string(data.GetPointer<Component>()->GetClassName());
    Journal(entry + ")");
    if (self->onMessage)
        self->onMessage(*self, data);
}

void TestOverridingComponent::OnBecameVisibleOverride(Component* receiver, int messageIndex, MessageData& data)
{
    Journal("Overriding." + std::string(MessageName(messageIndex)) + "(" +
            static_cast<TestComponent*>(receiver)->label + ")");
}

void TestScriptComponent::Fallback(Component* receiver, int messageIndex, MessageData& data)
{
    Journal("Fallback." + std::string(MessageName(messageIndex)) + "(" +
            static_cast<TestScriptComponent*>(receiver)->label + ")");
}

bool TestScriptComponent::CanHandle(Component* receiver, int messageIndex)
{
    return static_cast<TestScriptComponent*>(receiver)->methods.count(MessageName(messageIndex)) != 0;
}

const GameObjectTransformInterface& GetTestTransformInterface()
{
    return kTestTransformInterface;
}

// Fixture

void GameObjectTest::SetUp()
{
    ObjectModelTest::SetUp();
    m_PreviousTransformInterface = SetGameObjectTransformInterface(&kTestTransformInterface);
    GameObjectTestJournal().clear();
}

void GameObjectTest::TearDown()
{
    // Links between test transforms do not outlive the test: the base deletes objects in any order.
    dynamic_array<Object*> transforms(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<TestTransform>(), transforms, false);
    for (Object* object : transforms)
    {
        static_cast<TestTransform*>(object)->parent = nullptr;
        static_cast<TestTransform*>(object)->children.clear();
    }
    SetGameObjectTransformInterface(m_PreviousTransformInterface);
    ObjectModelTest::TearDown();
}

GameObject* GameObjectTest::NewGameObject(const char* name, bool active)
{
    GameObject* gameObject = NewTestObject<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    gameObject->AddComponentInternal(NewTestObject<TestTransform>());
    if (active)
        gameObject->Activate();
    return gameObject;
}

void GameObjectTest::SetParent(GameObject& child, GameObject* parent)
{
    TestTransform* transform = TransformOf(child);
    Unlink(transform);
    if (parent != nullptr)
    {
        transform->parent = TransformOf(*parent);
        transform->parent->children.push_back(transform);
    }
    child.ReactivateAfterParentChange();
}

std::vector<std::string> GameObjectTest::TakeJournal()
{
    std::vector<std::string> journal;
    journal.swap(GameObjectTestJournal());
    return journal;
}
