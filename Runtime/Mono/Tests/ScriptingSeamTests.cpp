// The object model's scripting interfaces as the bridge fills them, seen through managed calls: adding a
// component by System.Type, and the tag lookup's exceptions raised into the managed caller.
#include <gtest/gtest.h>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/SystemType.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/BridgeTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace ScriptingSeamTests
{
// A managed class named after the test support's engine component class.
Korlex::Class gManagedTestComponent{.name = "TestComponent",
                                    .nameSpace = "VelmoEngine",
                                    .parent = VelmoEngine::Component::StaticClass(),
                                    .instanceSize = sizeof(VelmoEngine::Component),
                                    .construct = &Korlex::ConstructAs<VelmoEngine::Component>};

using ScriptingSeams = ManagedGameObjectTest;

TEST_F(ScriptingSeams, AComponentIsAddedByItsManagedType)
{
    GameObject* gameObject = NewGameObject("Holder");
    auto* wrapper = static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingWrapper(gameObject));
    VelmoEngine::Component* added =
        wrapper->Internal_AddComponentWithType(Korlex::GetSystemType(&gManagedTestComponent));
    ASSERT_NE(added, nullptr);
    auto* native = static_cast<Component*>(ScriptingObjectGetNativePtr(added));
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native->GetClassName(), "TestComponent");
    EXPECT_EQ(native->GetGameObjectPtr(), gameObject);
    EXPECT_EQ(added->get_gameObject(), wrapper);

    // The script base class itself cannot be added; a null type adds nothing.
    LogCapture log;
    EXPECT_EQ(wrapper->Internal_AddComponentWithType(
                  Korlex::GetSystemType(VelmoEngine::MonoBehaviour::StaticClass())),
              nullptr);
    EXPECT_TRUE(log.Has("AddComponent with MonoBehaviour is not allowed"));
    EXPECT_EQ(wrapper->Internal_AddComponentWithType(nullptr), nullptr);
    EXPECT_TRUE(log.Has("AddComponent asking for invalid type"));
}

TEST_F(ScriptingSeams, TheComponentFastPathWritesTheCallersSlot)
{
    GameObject* gameObject = NewGameObject("Holder");
    Component* native = AddComponent<TestComponent>(*gameObject, "first");
    auto* transform =
        static_cast<VelmoEngine::Component*>(GetOrCreateScriptingWrapper(TransformOf(*gameObject)));
    Korlex::Object* slots[2] = {nullptr, reinterpret_cast<Korlex::Object*>(1)};
    // An engine class: the first component of its type or a subclass (the transform comes first).
    transform->GetComponentFastPath(Korlex::GetSystemType(VelmoEngine::Component::StaticClass()), &slots[1]);
    EXPECT_EQ(slots[0], transform);
    EXPECT_EQ(slots[1], reinterpret_cast<Korlex::Object*>(1)) << "nothing written past the slot";
    // A class that stands for no engine type exactly goes through the component query: none here.
    slots[0] = transform;
    transform->GetComponentFastPath(Korlex::GetSystemType(&gManagedTestComponent), &slots[1]);
    EXPECT_EQ(slots[0], nullptr);

    // A type of no component: null.
    transform->GetComponentFastPath(Korlex::GetSystemType(VelmoEngine::GameObject::StaticClass()), &slots[1]);
    EXPECT_EQ(slots[0], nullptr);

    // A destroyed component: null is written, then NullReferenceException.
    slots[0] = transform;
    auto* added = static_cast<VelmoEngine::Component*>(GetOrCreateScriptingWrapper(native));
    DestroyObjectImmediate(native);
    Korlex::Exception* exception = Korlex::CatchManaged(
        [&] { added->GetComponentFastPath(Korlex::GetSystemType(&gManagedTestComponent), &slots[1]); });
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass(), &Korlex::gNullReferenceExceptionClass);
    EXPECT_EQ(slots[0], nullptr);
}

TEST_F(ScriptingSeams, TagsAreSetAndFoundByName)
{
    TagManager* tags = NewTestObject<TagManager>();
    ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotTagManager, tags));
    tags->RegisterUserTags(dynamic_array<core::string>{core::string("Enemy")});
    GameObject* gameObject = NewGameObject("Tagged");
    auto* wrapper = static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingWrapper(gameObject));
    EXPECT_EQ(ScriptingStringToCoreString(wrapper->get_tag()), "Untagged");
    wrapper->set_tag(ScriptingStringNew("Enemy"));
    EXPECT_EQ(gameObject->GetTag(), kFirstUserTag);
    EXPECT_EQ(ScriptingStringToCoreString(wrapper->get_tag()), "Enemy");
    EXPECT_EQ(VelmoEngine::GameObject::FindGameObjectWithTag(ScriptingStringNew("Enemy")), wrapper);
    Korlex::Exception* exception =
        Korlex::CatchManaged([&] { wrapper->set_tag(ScriptingStringNew("Boss")); });
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(Korlex::ToUtf8(exception->GetMessage()), "Tag: Boss is not defined.");
    EXPECT_EQ(gameObject->GetTag(), kFirstUserTag);
    GameManagerTable::SetManager(kManagerSlotTagManager, nullptr);
    DestroyObjectImmediate(tags);
}

TEST_F(ScriptingSeams, TagLookupsRaiseIntoTheManagedCaller)
{
    struct Row
    {
        const char* tag;
        Korlex::Class* expected;
        const char* message;
    };
    Korlex::Class* velmoException =
        ScriptingClassLookup("VelmoEngine.CoreModule.dll", "VelmoEngine", "VelmoException");
    ASSERT_NE(velmoException, nullptr);
    const Row rows[] = {
        {nullptr, &Korlex::gArgumentExceptionClass, "Tag: tag name is null or empty."},
        {"", &Korlex::gArgumentExceptionClass, "Tag: tag name is null or empty."},
        {"NoSuchTag", velmoException, "Tag: NoSuchTag is not defined."},
    };
    for (const Row& row : rows)
    {
        Korlex::String* tag = row.tag != nullptr ? ScriptingStringNew(row.tag) : nullptr;
        Korlex::Exception* exception =
            Korlex::CatchManaged([&] { VelmoEngine::GameObject::FindGameObjectWithTag(tag); });
        ASSERT_NE(exception, nullptr) << (row.tag != nullptr ? row.tag : "null");
        EXPECT_EQ(exception->GetClass(), row.expected);
        EXPECT_EQ(Korlex::ToUtf8(exception->GetMessage()), row.message);
    }
}
} // namespace ScriptingSeamTests
