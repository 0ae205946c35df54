#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"

VELMO_DEFINE_OBJECT_RECORD(TestComponent);
VELMO_DEFINE_OBJECT_RECORD(TestDerivedComponent);
VELMO_DEFINE_OBJECT_RECORD(TestOverridingComponent);
VELMO_DEFINE_OBJECT_RECORD(TestScriptComponent);
VELMO_DEFINE_OBJECT_RECORD(TestDerivedScriptComponent);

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

void RegisterGameObjectTestClasses(TypeRegistry& registry)
{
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

// Fixture

void GameObjectTest::SetUp()
{
    ObjectModelTest::SetUp();
    GameObjectTestJournal().clear();
}

GameObject* GameObjectTest::NewGameObject(const char* name, bool active)
{
    GameObject* gameObject = NewTestObject<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    Transform* transform = NewTestObject<Transform>();
    transform->Reset();
    gameObject->AddComponentInternal(transform);
    if (active)
        gameObject->Activate();
    return gameObject;
}

void GameObjectTest::SetParent(GameObject& child, GameObject* parent)
{
    TransformOf(child)->SetParent(parent != nullptr ? TransformOf(*parent) : nullptr, 0);
}

std::vector<std::string> GameObjectTest::TakeJournal()
{
    std::vector<std::string> journal;
    journal.swap(GameObjectTestJournal());
    return journal;
}
