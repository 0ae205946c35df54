#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include <box2d/b2_world.h>
#include <ostream>
#include "Modules/Physics2D/PhysicsManager2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/PlayerLoop/PlayerFrameTimings.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataWriter/DataWriterCommands.h"

VELMO_DEFINE_OBJECT_RECORD(ContactRecorder2D);

namespace
{
std::vector<RecordedMessage2D> gMessages;
std::function<void(const RecordedMessage2D&)> gOnMessage;

} // namespace

void RegisterPhysics2DTestClasses(TypeRegistry& registry)
{
    RuntimeTypeDescriptor descriptor = MakeObjectTypeDescriptor<ContactRecorder2D>(
        TypeOf<Behaviour>(), "ContactRecorder2D", "", kClassIDContactRecorder2D, false, true);
    descriptor.initialize = &ContactRecorder2D::InitializeClass;
    registry.RegisterRuntimeType(descriptor);
}

namespace
{
class Physics2DTestEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        Physics2DModuleInitialize();
        InitializeDataWriterEngine(&RegisterPhysics2DTestClasses);
    }
    // The module stops first, while the engine's memory is still served as it was at the start.
    void TearDown() override
    {
        Physics2DModuleCleanup();
        ShutdownDataWriterEngine();
    }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new Physics2DTestEnvironment);

const char* NameOf(const Component* component)
{
    return component != nullptr && component->GetGameObjectPtr() != nullptr
               ? component->GetGameObject().GetName()
               : "";
}

void Record(const char* message, Component* receiver, MessageData& data, bool collision)
{
    RecordedMessage2D recorded;
    recorded.message = message;
    recorded.receiver = NameOf(receiver);
    if (collision)
    {
        const Collision2D* record = data.GetPointer<Collision2D>();
        const Collider2D* other =
            record->receiver == record->colliderA ? record->colliderB : record->colliderA;
        recorded.other = NameOf(other);
        recorded.contacts = static_cast<int>(record->contacts.size());
    }
    else
    {
        recorded.other = NameOf(data.GetPointer<Collider2D>());
    }
    gMessages.push_back(recorded);
    if (gOnMessage)
        gOnMessage(recorded);
}

template <const MessageDescriptor* Message, bool Collision>
void RecordCallback(Component* receiver, int, MessageData& data)
{
    Record(Message->name, receiver, data, Collision);
}
} // namespace

std::ostream& operator<<(std::ostream& stream, const RecordedMessage2D& message)
{
    return stream << message.message << "(" << message.receiver << " <- " << message.other << ")";
}

Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.GetTransformComponent());
}

std::vector<RecordedMessage2D>& RecordedMessages2D()
{
    return gMessages;
}

std::function<void(const RecordedMessage2D&)>& OnRecordedMessage2D()
{
    return gOnMessage;
}

void ContactRecorder2D::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    const RuntimeTypeRecord* type = TypeOf<ContactRecorder2D>();
    handler.RegisterCallback(type, kOnCollisionEnter2D, &RecordCallback<&kOnCollisionEnter2D, true>,
                             kOnCollisionEnter2D.parameterType);
    handler.RegisterCallback(type, kOnCollisionStay2D, &RecordCallback<&kOnCollisionStay2D, true>,
                             kOnCollisionStay2D.parameterType);
    handler.RegisterCallback(type, kOnCollisionExit2D, &RecordCallback<&kOnCollisionExit2D, true>,
                             kOnCollisionExit2D.parameterType);
    handler.RegisterCallback(type, kOnTriggerEnter2D, &RecordCallback<&kOnTriggerEnter2D, false>,
                             kOnTriggerEnter2D.parameterType);
    handler.RegisterCallback(type, kOnTriggerStay2D, &RecordCallback<&kOnTriggerStay2D, false>,
                             kOnTriggerStay2D.parameterType);
    handler.RegisterCallback(type, kOnTriggerExit2D, &RecordCallback<&kOnTriggerExit2D, false>,
                             kOnTriggerExit2D.parameterType);
    handler.RegisterCallback(
        type, kOnJointBreak2D,
        [](Component* receiver, int, MessageData& data)
        {
            RecordedMessage2D recorded;
            recorded.message = kOnJointBreak2D.name;
            recorded.receiver = NameOf(receiver);
            recorded.other = NameOf(data.GetPointer<Component>());
            gMessages.push_back(recorded);
            if (gOnMessage)
                gOnMessage(recorded);
        },
        kOnJointBreak2D.parameterType);
}

void Physics2DSceneTest::SetUp()
{
    gMessages.clear();
    m_Time = static_cast<TimeManager*>(Object::CreateObjectOfType(
        TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Time->Reset();
    m_Time->SetFixedDeltaTime(kFixedStep2D);
    m_Time->AwakeFromLoad(kDefaultAwakeFromLoad);
    m_PreviousTime = GameManagerTable::GetManagerIfExists(kManagerSlotTimeManager);
    GameManagerTable::SetManager(kManagerSlotTimeManager, m_Time);
    m_Settings = static_cast<Physics2DSettings*>(Object::CreateObjectOfType(
        TypeOf<Physics2DSettings>(), TypeOf<Physics2DSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Settings->Reset();
    GameManagerTable::SetManager(kManagerSlotPhysics2DSettings, m_Settings);
    m_Settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_NE(nullptr, manager().GetWorld());
    ASSERT_TRUE(manager().IsWorldEmpty());
    SetPlayerLoopEnabled(true);
    SetRenderingEnabled(false);
}

void Physics2DSceneTest::TearDown()
{
    gOnMessage = nullptr;
    for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
        DestroyObjectImmediate(*it);
    m_GameObjects.clear();
    SetPlayerLoopEnabled(false);
    SetRenderingEnabled(true);
    EXPECT_TRUE(manager().IsWorldEmpty()) << "every body and fixture left with its component";
    manager().RecreateWorldIfEmpty();
    Object::DeleteObject(m_Settings);
    GameManagerTable::SetManager(kManagerSlotPhysics2DSettings, nullptr);
    Object::DeleteObject(m_Time);
    GameManagerTable::SetManager(kManagerSlotTimeManager, m_PreviousTime);
}

GameObject* Physics2DSceneTest::NewGameObject(const char* name, const Vector3f& position, float angleDegrees)
{
    GameObject* gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
    Transform* transform = static_cast<Transform*>(gameObject->GetTransformComponent());
    transform->SetPositionAndRotation(position,
                                      AxisAngleToQuaternion(Vector3f(0, 0, 1), angleDegrees * 0.017453292f));
    m_GameObjects.push_back(gameObject);
    return gameObject;
}

Component* Physics2DSceneTest::AddComponentOfType(GameObject& gameObject, const RuntimeTypeRecord* type)
{
    core::string error;
    Component* component = AddComponent(gameObject, type, nullptr, &error);
    EXPECT_NE(nullptr, component) << error.c_str();
    return component;
}

int Physics2DSceneTest::RunFrame()
{
    if (!m_FirstFrame)
        clock.Advance(static_cast<uint64_t>(kFixedStep2D * 1e9));
    m_FirstFrame = false;
    PlayerLoop();
    return GetPlayerFrameTimings().GetFixedUpdateCount();
}
