#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/NamedTestCase.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
typedef std::vector<std::string> Journal;

std::vector<std::string> NamesOf(const MessageDescriptorList& list)
{
    std::vector<std::string> names;
    for (const MessageDescriptor* descriptor : list)
        names.push_back(descriptor->name);
    return names;
}

std::vector<std::string> ErrorsOf(const LogCapture& capture)
{
    std::vector<std::string> errors;
    for (const CapturedLogRecord& record : capture.Records())
        if (record.type == kLogTypeError)
            errors.push_back(record.message);
    return errors;
}

// The engine's list.

TEST(EngineMessagesTest, MaskMessagesComeFirstThenEveryOtherMessageByName)
{
    const MessageHandler& handler = GetMessageHandler();
    ASSERT_NE(nullptr, handler.GetMessages());
    const MessageDescriptorList& list = *handler.GetMessages();
    ASSERT_EQ(static_cast<size_t>(kEngineMessageCount), list.size());
    EXPECT_EQ(11u, GetMaskMessageCount());
    const std::vector<std::string> names = NamesOf(list);
    const std::vector<std::string> maskNames(names.begin(), names.begin() + 11);
    EXPECT_EQ((std::vector<std::string>{"OnAnimatorIK", "OnAnimatorMove", "OnCollisionEnter", "OnCollisionEnter2D",
                                        "OnCollisionExit", "OnCollisionExit2D", "OnCollisionStay", "OnCollisionStay2D",
                                        "OnDidVelocityChange", "OnTriggerStay", "OnWillRenderObject"}),
              maskNames);
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(static_cast<int32_t>(i), list[i]->messageIndex) << list[i]->name;
        EXPECT_EQ(i < 11, list[i]->IsUsedInMask()) << list[i]->name;
        EXPECT_EQ(list[i], handler.GetDescriptor(static_cast<int>(i)));
        if (i > 11)
        {
            EXPECT_LT(std::strcmp(list[i - 1]->name, list[i]->name), 0) << list[i]->name;
        }
    }
    EXPECT_EQ(nullptr, handler.GetDescriptor(-1));
    EXPECT_EQ(nullptr, handler.GetDescriptor(kEngineMessageCount));
    EXPECT_EQ(1u, kOnAnimatorIK.GetMaskBit());
    EXPECT_EQ(1u << 10, kOnWillRenderObject.GetMaskBit());
    EXPECT_EQ(0u, kOnLayersChanged.GetMaskBit());
}

TEST(EngineMessagesTest, DescriptorsCarryTheirOptionsAndResolvedParameterTypes)
{
    struct Row
    {
        const MessageDescriptor* message;
        uint32_t options;
        const char* parameterTypeName;
        const char* scriptParameterTypeName;
    };
    const Row rows[] = {
        {&kOnLayersChanged, 0, nullptr, nullptr},
        {&kOnDidAddComponent, 0, "Component", nullptr},
        {&kOnDidRemoveComponent, 0, "Component", nullptr},
        {&kOnDidModifyMeshDelete, 0, "Mesh", nullptr},
        {&kOnSetPolygon2D, 0, "Polygon2D", nullptr},
        {&kOnSpriteTilingPropertyChange, 0, "SpriteTilingProperty", nullptr},
        {&kOnTilemapTileChanged, 0, "TilemapTileChange", nullptr},
        {&kOnParticleCollision, 1, "GameObject", nullptr},
        {&kOnTriggerEnter, 1, "Collider", nullptr},
        {&kOnJointBreak, 1, "float", nullptr},
        {&kOnApplicationPause, 1, "bool", nullptr},
        {&kOnFailedToConnect, 1, "int", "NetworkConnectionError"},
        {&kOnTerrainChanged, 1, "int", "TerrainChangedFlags"},
        {&kOnJointBreak2D, 1, "Joint2D", nullptr},
        {&kOnTransformParentChanged, 1, nullptr, nullptr},
        {&kOnPreRender, 5, nullptr, nullptr},
        {&kOnCollisionStay, 9, "Collision", nullptr},
        {&kOnCollisionExit2D, 9, "Collision2D", nullptr},
        {&kOnDidVelocityChange, 12, "Vector3f", nullptr},
        {&kOnAnimatorIK, 13, "int", nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message->name);
        EXPECT_EQ(row.options, row.message->options);
        const RuntimeTypeRecord* type = row.message->parameterType;
        EXPECT_STREQ(row.parameterTypeName, type != nullptr ? type->className : nullptr);
        EXPECT_STREQ(row.scriptParameterTypeName, row.message->scriptParameterTypeName);
    }
    EXPECT_EQ(TypeOf<Component>(), kOnDidRemoveComponent.parameterType);
    EXPECT_EQ(&kSpriteTilingParameterType, kOnSpriteTilingPropertyChange.parameterType);
}

// Numbering and tables of a private handler.

MessageDescriptor gTestNative("TestNative", kMessageNativeOnly, MessageParameterType(), nullptr, false);
MessageDescriptor gTestScript("TestScript", kMessageSendToScripts, MessageParameterType(), nullptr, false);
MessageDescriptor gTestEnabledOnly("TestEnabledOnly", kMessageSendToScripts | kMessageSendToScriptsOnlyEnabled,
                                   MessageParameterType(), nullptr, false);
MessageDescriptor gTestFloat("TestFloat", kMessageSendToScripts, MessageParameterType::ByClassID(kTypeIDFloat),
                             nullptr, false);
MessageDescriptor gTestMaskZ("TestMaskZ", kMessageSendToScripts | kMessageUsedInMask, MessageParameterType(), nullptr,
                             false);
MessageDescriptor gTestMaskA("TestMaskA", kMessageUsedInMask, MessageParameterType(), nullptr, false);
MessageDescriptor gTestNeverNumbered("TestNeverNumbered", kMessageSendToScripts, MessageParameterType(), nullptr,
                                     false);

void CallbackOfBase(Component*, int, MessageData&)
{
}
void CallbackOfOverride(Component*, int, MessageData&)
{
}
void FallbackOfScript(Component*, int, MessageData&)
{
}

class PrivateMessageHandlerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (MessageDescriptor* message :
             {&gTestNative, &gTestScript, &gTestEnabledOnly, &gTestFloat, &gTestMaskZ, &gTestMaskA})
            m_List.push_back(message);
        m_Handler.Initialize(TypeOf<Object>(), &m_List);
    }

    MessageDescriptorList m_List{kMemTempAlloc};
    MessageHandler m_Handler{kMemDefault};
};

TEST_F(PrivateMessageHandlerTest, NumberingSortsMaskMessagesFirstThenByName)
{
    EXPECT_EQ((std::vector<std::string>{"TestMaskA", "TestMaskZ", "TestEnabledOnly", "TestFloat", "TestNative",
                                        "TestScript"}),
              NamesOf(m_List));
    EXPECT_EQ(2u, m_Handler.GetMaskMessageCount());
    EXPECT_EQ(1, gTestMaskZ.messageIndex);
    EXPECT_EQ(2u, gTestMaskZ.GetMaskBit());
    EXPECT_EQ(5, gTestScript.messageIndex);
    EXPECT_EQ(TypeOf<Object>(), m_Handler.GetRootType());
    // The parameter named by ClassID is resolved to the registered record.
    ASSERT_NE(nullptr, gTestFloat.parameterType);
    EXPECT_STREQ("float", gTestFloat.parameterType->className);
}

TEST_F(PrivateMessageHandlerTest, ClassesHandleWhatTheyOrTheirBasesRegisteredAndScriptsTheirMessages)
{
    m_Handler.RegisterCallback(TypeOf<TestComponent>(), gTestNative, CallbackOfBase, nullptr);
    m_Handler.RegisterCallback(TypeOf<TestComponent>(), gTestScript, CallbackOfBase, nullptr);
    m_Handler.RegisterCallback(TypeOf<TestOverridingComponent>(), gTestNative, CallbackOfOverride, nullptr);
    m_Handler.RegisterFallback(TypeOf<TestScriptComponent>(), FallbackOfScript, nullptr);
    m_Handler.BuildTables();
    EXPECT_EQ(TypeOf<Object>()->descendantCount, m_Handler.GetClassCount());
    EXPECT_EQ(6u, m_Handler.GetMessageCount());

    struct Row
    {
        const RuntimeTypeRecord* type;
        const MessageDescriptor* message;
        bool handled;
        MessageCallback callback;
    };
    const Row rows[] = {
        {TypeOf<TestComponent>(), &gTestNative, true, CallbackOfBase},
        {TypeOf<TestComponent>(), &gTestScript, true, CallbackOfBase},
        {TypeOf<TestComponent>(), &gTestMaskZ, false, nullptr},
        // Inherited from the base.
        {TypeOf<TestDerivedComponent>(), &gTestNative, true, CallbackOfBase},
        // Replaced for the subclass only, inherited otherwise.
        {TypeOf<TestOverridingComponent>(), &gTestNative, true, CallbackOfOverride},
        {TypeOf<TestOverridingComponent>(), &gTestScript, true, CallbackOfBase},
        // Bases do not get what their subclasses registered.
        {TypeOf<Component>(), &gTestNative, false, nullptr},
        {TypeOf<Object>(), &gTestNative, false, nullptr},
        // The fallback covers every message scripts may receive, for the class and its subclasses.
        {TypeOf<TestScriptComponent>(), &gTestNative, false, nullptr},
        {TypeOf<TestScriptComponent>(), &gTestMaskA, false, nullptr},
        {TypeOf<TestScriptComponent>(), &gTestScript, true, nullptr},
        {TypeOf<TestScriptComponent>(), &gTestEnabledOnly, true, nullptr},
        {TypeOf<TestScriptComponent>(), &gTestMaskZ, true, nullptr},
        {TypeOf<TestDerivedScriptComponent>(), &gTestScript, true, nullptr},
        {TypeOf<TestDerivedScriptComponent>(), &gTestNative, false, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.type->className) + " / " + row.message->name);
        EXPECT_EQ(row.handled, m_Handler.HasMessageCallback(row.type->runtimeTypeIndex, row.message->messageIndex));
        EXPECT_EQ(row.callback, m_Handler.GetCallback(row.type->runtimeTypeIndex, row.message->messageIndex));
    }
    // Indices outside the tables have no bit.
    EXPECT_FALSE(m_Handler.HasMessageCallback(ComponentPair::kNullTypeIndex, gTestNative.messageIndex));
    EXPECT_FALSE(m_Handler.HasMessageCallback(TypeOf<TestComponent>()->runtimeTypeIndex, -1));
    EXPECT_FALSE(m_Handler.HasMessageCallback(TypeOf<TestComponent>()->runtimeTypeIndex, 6));

    m_Handler.Clear();
    EXPECT_EQ(nullptr, m_Handler.GetRootType());
    EXPECT_FALSE(m_Handler.HasMessageCallback(TypeOf<TestComponent>()->runtimeTypeIndex, gTestNative.messageIndex));
}

TEST_F(PrivateMessageHandlerTest, ACallbackExpectingAnotherParameterTypeIsReportedAndDisabled)
{
    const RuntimeTypeRecord* intType = GetTypeRegistry().FindTypeByClassID(kTypeIDInt);
    m_Handler.RegisterCallback(TypeOf<TestComponent>(), gTestFloat, CallbackOfBase, intType);
    m_Handler.RegisterCallback(TypeOf<TestScriptComponent>(), gTestFloat, CallbackOfBase, gTestFloat.parameterType);
    m_Handler.RegisterCallback(TypeOf<TestScriptComponent>(), gTestNative, CallbackOfBase, intType);
    LogCapture capture;
    m_Handler.BuildTables();
    const std::vector<std::string> errors = ErrorsOf(capture);
    const core::string own = FormatString("The message: TestFloat in the class with type index: %d uses a parameter "
                                          "type that is different from the message's parameter type: int != float.",
                                          static_cast<int>(TypeOf<TestComponent>()->runtimeTypeIndex));
    const core::string toNull = FormatString(
        "The message: TestNative in the class with type index: %d uses a parameter type that is different from the "
        "message's parameter type: int != null.",
        static_cast<int>(TypeOf<TestScriptComponent>()->runtimeTypeIndex));
    EXPECT_EQ(1, capture.Count(own.c_str()));
    EXPECT_EQ(1, capture.Count(toNull.c_str()));
    // The subclasses inherit the mismatching callback and are reported too.
    EXPECT_EQ(3 + 1 + 1, static_cast<int>(errors.size())) << capture.Messages();
    EXPECT_FALSE(m_Handler.HasMessageCallback(TypeOf<TestComponent>()->runtimeTypeIndex, gTestFloat.messageIndex));
    EXPECT_FALSE(
        m_Handler.HasMessageCallback(TypeOf<TestDerivedComponent>()->runtimeTypeIndex, gTestFloat.messageIndex));
    EXPECT_TRUE(m_Handler.HasMessageCallback(TypeOf<TestScriptComponent>()->runtimeTypeIndex, gTestFloat.messageIndex));
}

TEST_F(PrivateMessageHandlerTest, RegisteringForAMessageWithoutIndexIsRefused)
{
    LogCapture capture;
    m_Handler.RegisterCallback(TypeOf<TestComponent>(), gTestNeverNumbered, CallbackOfBase, nullptr);
    EXPECT_EQ(1, capture.CountType(kLogTypeError));
    m_Handler.BuildTables();
    for (uint32_t m = 0; m < m_Handler.GetMessageCount(); ++m)
        EXPECT_FALSE(m_Handler.HasMessageCallback(TypeOf<TestComponent>()->runtimeTypeIndex, static_cast<int>(m)));
}

struct ConflictCase
{
    const char* name;
    uint32_t options;
    int32_t parameterClassID;
    const char* scriptParameterTypeName;
    int definitionErrors;
    int optionErrors;
};
VELMO_PRINT_CASE_AS_NAME(ConflictCase)

class MessageConflictTest : public ::testing::TestWithParam<ConflictCase>
{
};

TEST_P(MessageConflictTest, RepeatedNamesAreComparedWithTheFirstDeclaration)
{
    const ConflictCase& row = GetParam();
    MessageDescriptor first("Repeated", kMessageSendToScripts, MessageParameterType(), nullptr, false);
    MessageDescriptor other("Other", kMessageNativeOnly, MessageParameterType(), nullptr, false);
    MessageDescriptor second("Repeated", row.options, MessageParameterType::ByClassID(row.parameterClassID),
                             row.scriptParameterTypeName, false);
    MessageDescriptorList list(kMemTempAlloc);
    list.push_back(&first);
    list.push_back(&other);
    list.push_back(&second);
    MessageHandler handler(kMemDefault);
    LogCapture capture;
    handler.Initialize(TypeOf<Object>(), &list);
    EXPECT_EQ(row.definitionErrors,
              capture.Count("There are conflicting definitions of the message: Repeated. The parameter of one "
                            "message has to be the same across all definitions of that message."));
    EXPECT_EQ(row.optionErrors, capture.Count("There are conflicting options of the message: Repeated"));
    EXPECT_EQ(static_cast<size_t>(row.definitionErrors + row.optionErrors), capture.Size());
    // Both declarations stay and are numbered.
    EXPECT_EQ((std::vector<std::string>{"Other", "Repeated", "Repeated"}), NamesOf(list));
    EXPECT_EQ(1, std::min(first.messageIndex, second.messageIndex));
    EXPECT_EQ(2, std::max(first.messageIndex, second.messageIndex));
}

const ConflictCase kConflictCases[] = {
    {"Identical", kMessageSendToScripts, -1, nullptr, 0, 0},
    {"ParameterType", kMessageSendToScripts, kTypeIDInt, nullptr, 1, 0},
    {"ScriptParameterType", kMessageSendToScripts, -1, "NetworkPlayer", 1, 0},
    {"BothParameters", kMessageSendToScripts, kTypeIDInt, "NetworkPlayer", 2, 0},
    {"Options", kMessageNativeOnly, -1, nullptr, 0, 1},
    {"Everything", kMessageSendToScripts | kMessageSendToScriptsOnlyEnabled, kTypeIDBool, "X", 2, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, MessageConflictTest, ::testing::ValuesIn(kConflictCases),
                         CaseNameGenerator());

TEST(MessageDataTest, ValuesRoundTripWithTheirType)
{
    const RuntimeTypeRecord* floatType = GetTypeRegistry().FindTypeByClassID(kTypeIDFloat);
    MessageData data;
    EXPECT_EQ(nullptr, data.type);
    EXPECT_EQ(0u, data.extra);
    data.SetFloat(-2.5f, floatType);
    EXPECT_EQ(floatType, data.type);
    EXPECT_EQ(-2.5f, data.GetFloat());
    data.SetInt(-7, nullptr);
    EXPECT_EQ(-7, data.GetInt());
    data.SetBool(true, nullptr);
    EXPECT_TRUE(data.GetBool());
    int target = 0;
    data.SetPointer(&target, nullptr);
    EXPECT_EQ(&target, data.GetPointer<int>());
}

// Delivery through the engine's handler (the test classes registered their callbacks at start-up).

class MessageDeliveryTest : public GameObjectTest
{
  protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_GameObject = NewGameObject("receiver");
        m_A = AddComponent<TestComponent>(*m_GameObject, "a");
        m_Script = AddComponent<TestScriptComponent>(*m_GameObject, "s");
        m_Derived = AddComponent<TestDerivedComponent>(*m_GameObject, "d");
        m_Overriding = AddComponent<TestOverridingComponent>(*m_GameObject, "o");
        TakeJournal();
    }

    GameObject* m_GameObject = nullptr;
    TestComponent* m_A = nullptr;
    TestScriptComponent* m_Script = nullptr;
    TestDerivedComponent* m_Derived = nullptr;
    TestOverridingComponent* m_Overriding = nullptr;
};

TEST_F(MessageDeliveryTest, EveryHandlingComponentIsCalledInListOrder)
{
    m_GameObject->SendMessageToComponents(kOnBecameVisible);
    EXPECT_EQ((Journal{"OnBecameVisible(a)", "Fallback.OnBecameVisible(s)", "OnBecameVisible(d)",
                       "Overriding.OnBecameVisible(o)"}),
              TakeJournal());
    // A native-only message never reaches the script fallback.
    m_GameObject->SendMessageToComponents(kOnLayersChanged);
    EXPECT_EQ((Journal{"OnLayersChanged(a)", "OnLayersChanged(d)", "OnLayersChanged(o)"}), TakeJournal());
    // Nobody handles it: nothing is called.
    m_GameObject->SendMessageToComponents(kOnDidVelocityChange);
    EXPECT_TRUE(TakeJournal().empty());
    // A game object without components.
    NewTestObject<GameObject>()->SendMessageToComponents(kOnBecameVisible);
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(MessageDeliveryTest, DisabledScriptsMissOnlyTheEnabledOnlyMessages)
{
    m_Script->SetEnabled(false);
    m_GameObject->SendMessageToComponents(kOnPreCull);
    EXPECT_EQ((Journal{"OnPreCull(a)", "OnPreCull(d)", "OnPreCull(o)"}), TakeJournal());
    m_GameObject->SendMessageToComponents(kOnBecameVisible);
    EXPECT_EQ(4u, TakeJournal().size());
    m_Script->SetEnabled(true);
    m_GameObject->SendMessageToComponents(kOnPreCull);
    EXPECT_EQ((Journal{"OnPreCull(a)", "Fallback.OnPreCull(s)", "OnPreCull(d)", "OnPreCull(o)"}), TakeJournal());

    // A subclass inherits the fallback with its rules.
    GameObject* other = NewGameObject("other");
    TestDerivedScriptComponent* derived = AddComponent<TestDerivedScriptComponent>(*other, "ds");
    derived->SetEnabled(false);
    other->SendMessageToComponents(kOnPreCull);
    other->SendMessageToComponents(kOnBecameInvisible);
    EXPECT_EQ((Journal{"Fallback.OnBecameInvisible(ds)"}), TakeJournal());
}

TEST_F(MessageDeliveryTest, AComponentAddedDuringDeliveryReceivesTheSameMessage)
{
    m_A->onMessage = [this](TestComponent& self, MessageData&)
    {
        self.onMessage = nullptr;
        AddComponent<TestComponent>(*m_GameObject, "late");
    };
    m_GameObject->SendMessageToComponents(kOnBecameVisible);
    const Journal journal = TakeJournal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ("Awake(late,8)", journal[1]);
    EXPECT_EQ("OnBecameVisible(late)", journal.back());
}

TEST_F(MessageDeliveryTest, DestroyingTheGameObjectEndsTheDelivery)
{
    m_A->onMessage = [this](TestComponent&, MessageData&)
    {
        Object::DeleteObject(m_GameObject);
        m_GameObject = nullptr;
    };
    NewGameObject("bystander")->SendMessageToComponents(kOnBecameVisible);
    m_GameObject->SendMessageToComponents(kOnBecameVisible);
    EXPECT_EQ((Journal{"OnBecameVisible(a)"}), TakeJournal());
    EXPECT_EQ(nullptr, m_GameObject);
}

TEST_F(MessageDeliveryTest, SendingDuringConsistencyChecksWarnsAndStillDelivers)
{
    LogCapture capture;
    {
        DisallowedOperationsScope scope(kDisallowSendMessage);
        m_GameObject->SendMessageToComponents(kOnLayersChanged);
    }
    EXPECT_TRUE(capture.Has("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate",
                            kLogModeWarning));
    EXPECT_EQ(3u, TakeJournal().size());
    capture.Clear();
    m_GameObject->SendMessageToComponents(kOnLayersChanged);
    EXPECT_EQ(0u, capture.Size());
}

TEST_F(MessageDeliveryTest, WillHandleAsksTheFallbackOnlyForScriptMessages)
{
    GameObject* scripted = NewGameObject("scripted");
    TestScriptComponent* script = AddComponent<TestScriptComponent>(*scripted, "s");
    EXPECT_FALSE(scripted->WillHandleMessage(kOnBecameVisible));
    script->methods = {"OnBecameVisible", "OnLayersChanged", "OnDidVelocityChange"};
    EXPECT_TRUE(scripted->WillHandleMessage(kOnBecameVisible));
    EXPECT_FALSE(scripted->WillHandleMessage(kOnLayersChanged));
    EXPECT_FALSE(scripted->WillHandleMessage(kOnDidVelocityChange));
    EXPECT_TRUE(m_GameObject->WillHandleMessage(kOnLayersChanged));
    EXPECT_FALSE(m_GameObject->WillHandleMessage(kOnDidVelocityChange));
}

TEST_F(MessageDeliveryTest, SingleComponentAndComponentSideSends)
{
    MessageData data;
    GetMessageHandler().SendMessageToComponent(m_Overriding, kOnBecameVisible, data);
    GetMessageHandler().SendMessageToComponent(TransformOf(*m_GameObject), kOnBecameVisible, data);
    EXPECT_EQ((Journal{"Overriding.OnBecameVisible(o)"}), TakeJournal());

    m_Derived->SendMessage(kOnLayersChanged);
    EXPECT_EQ(3u, TakeJournal().size());
    TestComponent* detached = NewTestObject<TestComponent>();
    detached->SendMessage(kOnLayersChanged);
    EXPECT_TRUE(TakeJournal().empty());
}
} // namespace
