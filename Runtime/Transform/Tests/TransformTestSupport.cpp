#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <set>
#include <sstream>
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"

VELMO_DEFINE_OBJECT_RECORD(TransformMessageRecorder);

namespace TransformTestSupportInternals
{
ScopedTestScenes* gActiveScenes = nullptr;
ScopedTestDispatch* gActiveDispatch = nullptr;

// Scene manager stand-in.
RuntimeScene* TestGetLoadingScene()
{
    return gActiveScenes != nullptr && gActiveScenes->loading != nullptr ? gActiveScenes->loading->Get() : nullptr;
}

RuntimeScene* TestGetCurrentScene()
{
    return gActiveScenes != nullptr && gActiveScenes->current != nullptr ? gActiveScenes->current->Get() : nullptr;
}

void TestAddRootToScene(RuntimeScene* scene, Transform& transform)
{
    TestScene* record = TestScene::From(scene);
    transform.GetSceneRootNode().InsertAtTail(record->roots);
    transform.SetSceneInternal(scene);
    record->registered.push_back(transform.GetName());
}

int TestGetSceneHandle(const RuntimeScene* scene)
{
    return TestScene::From(scene)->handle;
}

TransformSceneInterface MakeTestSceneInterface()
{
    TransformSceneInterface scenes;
    scenes.getLoadingScene = TestGetLoadingScene;
    scenes.getCurrentScene = TestGetCurrentScene;
    scenes.addRootToScene = TestAddRootToScene;
    scenes.getSceneHandle = TestGetSceneHandle;
    return scenes;
}

const TransformSceneInterface kTestSceneInterface = MakeTestSceneInterface();

// Change dispatch stand-in.
uint64_t TestGetSystemsForKinds(uint32_t kinds)
{
    const uint32_t worldKinds = kTransformChangePosition | kTransformChangeRotation | kTransformChangeScale;
    return uint64_t(kinds) | ((kinds & worldKinds) != 0 ? ScopedTestDispatch::kHasChangedBit : 0);
}

uint64_t TestGetHasChangedMask()
{
    return ScopedTestDispatch::kHasChangedBit;
}

void TestQueue(TransformHierarchy& hierarchy)
{
    ++gActiveDispatch->queueCalls;
    gActiveDispatch->queued.QueueChangedHierarchy(hierarchy);
}

void TestDequeue(TransformHierarchy& hierarchy)
{
    gActiveDispatch->queued.DequeueHierarchy(hierarchy);
}

void TestRecomputeInterest(TransformHierarchy& hierarchy, uint32_t slot)
{
    hierarchy.m_InterestedSystems[slot] = gActiveDispatch->interest;
    hierarchy.m_ChangedSystems[slot] &= gActiveDispatch->interest;
}

std::string SlotName(const TransformHierarchy& hierarchy, int32_t slot)
{
    return hierarchy.m_Transforms[slot]->GetName();
}

void RecordNotification(const char* call, TransformHierarchy& hierarchy, const std::vector<uint32_t>& slots,
                        uint32_t types)
{
    ScopedTestDispatch::Notification notification{call, types, {}};
    for (uint32_t slot : slots)
        notification.names.push_back(SlotName(hierarchy, static_cast<int32_t>(slot)));
    gActiveDispatch->notifications.push_back(notification);
}

void TestNotifySubtree(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types)
{
    RecordNotification("Subtree", hierarchy, SubtreeSlots(hierarchy, slot), types);
}

void TestNotifyAncestors(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types)
{
    RecordNotification("Ancestors", hierarchy, AncestorSlots(hierarchy, slot), types);
}

void TestNotifyTransform(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types)
{
    gActiveDispatch->notifications.push_back(
        ScopedTestDispatch::Notification{"Transform", types, {SlotName(hierarchy, static_cast<int32_t>(slot))}});
}

TransformDispatchHooks MakeTestDispatchHooks()
{
    TransformDispatchHooks hooks;
    hooks.getSystemsForKinds = TestGetSystemsForKinds;
    hooks.getHasChangedMask = TestGetHasChangedMask;
    hooks.queueChangedHierarchy = TestQueue;
    hooks.dequeueHierarchy = TestDequeue;
    hooks.recomputeInterest = TestRecomputeInterest;
    hooks.notifySubtree = TestNotifySubtree;
    hooks.notifyAncestors = TestNotifyAncestors;
    hooks.notifyTransform = TestNotifyTransform;
    return hooks;
}

const TransformDispatchHooks kTestDispatchHooks = MakeTestDispatchHooks();

void RegisterTransformTestClasses(TypeRegistry& registry)
{
    RegisterTestClass<TransformMessageRecorder>(registry, TypeOf<Component>(), "TransformMessageRecorder",
                                                kClassIDTransformMessageRecorder);
}

void RegisterTransformTestMessages()
{
    MessageHandler& handler = GetMessageHandler();
    for (MessageDescriptor* message :
         {&kOnBeforeTransformParentChanged, &kOnTransformParentChanged, &kOnTransformChildrenChanged})
        handler.RegisterCallback(TypeOf<TransformMessageRecorder>(), *message, TransformMessageRecorder::OnMessage,
                                 nullptr);
}

const bool gTransformTestRegistration =
    AddObjectModelTestRegistration(RegisterTransformTestClasses, RegisterTransformTestMessages);

void CollectPreOrder(Transform* transform, std::vector<Transform*>& out)
{
    out.push_back(transform);
    for (Transform* child : transform->GetChildren())
        CollectPreOrder(child, out);
}

std::string NameOf(const Transform* transform)
{
    return transform != nullptr ? transform->GetName() : "null";
}

float Tolerance(float tolerance, float reference)
{
    return tolerance * std::max(1.0f, std::fabs(reference));
}
} // namespace TransformTestSupportInternals

using namespace TransformTestSupportInternals;

// Steps of the stand-in dispatches

std::vector<uint32_t> SubtreeSlots(const TransformHierarchy& hierarchy, uint32_t slot)
{
    std::vector<uint32_t> slots;
    int32_t walk = static_cast<int32_t>(slot);
    for (uint32_t i = 0; i < hierarchy.m_DeepChildCounts[slot]; ++i, walk = hierarchy.m_Next[walk])
        slots.push_back(static_cast<uint32_t>(walk));
    return slots;
}

std::vector<uint32_t> AncestorSlots(const TransformHierarchy& hierarchy, uint32_t slot)
{
    std::vector<uint32_t> slots;
    for (int32_t walk = static_cast<int32_t>(slot); walk != -1; walk = GetParentSlot(hierarchy, walk))
        slots.push_back(static_cast<uint32_t>(walk));
    return slots;
}

// Scenes

TestScene::TestScene(int sceneHandle) : handle(sceneHandle)
{
    roots.InitializeAsHead();
}

TestScene::~TestScene()
{
    while (roots.next != &roots)
    {
        SceneRootListNode* node = roots.next;
        node->RemoveFromList();
        node->owner->SetSceneInternal(nullptr);
    }
}

std::vector<std::string> TestScene::RootNames() const
{
    std::vector<std::string> names;
    for (const SceneRootListNode* node = roots.next; node != &roots; node = node->next)
        names.push_back(node->owner->GetName());
    return names;
}

ScopedTestScenes::ScopedTestScenes() : m_Previous(SetTransformSceneInterface(&kTestSceneInterface))
{
    gActiveScenes = this;
}

ScopedTestScenes::~ScopedTestScenes()
{
    gActiveScenes = nullptr;
    SetTransformSceneInterface(m_Previous);
}

// Dispatch

ScopedTestDispatch::ScopedTestDispatch() : m_Previous(SetTransformDispatchHooks(&kTestDispatchHooks))
{
    gActiveDispatch = this;
    queued.SetHasChangedSystem(kHasChangedHandle);
}

ScopedTestDispatch::~ScopedTestDispatch()
{
    gActiveDispatch = nullptr;
    SetTransformDispatchHooks(m_Previous);
}

std::vector<std::string> ScopedTestDispatch::TakeNotifications()
{
    std::vector<std::string> described;
    for (const Notification& notification : notifications)
    {
        std::string text = notification.call + "(" + std::to_string(notification.types) + ":";
        for (size_t i = 0; i < notification.names.size(); ++i)
            text += (i > 0 ? "," : "") + notification.names[i];
        described.push_back(text + ")");
    }
    notifications.clear();
    return described;
}

void ScopedTestDispatch::ClearQueue()
{
    for (TransformHierarchy* hierarchy : Queue())
    {
        queued.DequeueHierarchy(*hierarchy);
        hierarchy->m_CombinedChanged = 0;
    }
}

std::vector<TransformHierarchy*> ScopedTestDispatch::Queue() const
{
    return std::vector<TransformHierarchy*>(queued.GetQueue().begin(), queued.GetQueue().end());
}

void TransformMessageRecorder::OnMessage(Component* receiver, int messageIndex, MessageData& data)
{
    const MessageDescriptor* descriptor = GetMessageHandler().GetDescriptor(messageIndex);
    GameObjectTestJournal().push_back(std::string(descriptor != nullptr ? descriptor->name : "?") + "(" +
                                      receiver->GetName() + ")");
}

// Checks

std::string CheckHierarchyAgainstTree(Transform& transform)
{
    Transform* root = transform.GetRoot();
    const TransformHierarchy* hierarchy = root->GetHierarchy();
    if (hierarchy == nullptr)
        return "the root is not attached";
    std::vector<Transform*> preOrder;
    CollectPreOrder(root, preOrder);
    std::ostringstream problem;
    std::set<int32_t> live;
    int32_t slot = 0;
    int32_t previous = -1;
    for (Transform* expected : preOrder)
    {
        if (slot == -1)
            return "the chain ends before " + NameOf(expected);
        live.insert(slot);
        const std::string at = "slot " + std::to_string(slot) + " (" + NameOf(expected) + "): ";
        if (hierarchy->m_Prev[slot] != previous)
            return at + "previous link " + std::to_string(hierarchy->m_Prev[slot]);
        if (hierarchy->m_Transforms[slot] != expected)
            return at + "owner is " + NameOf(hierarchy->m_Transforms[slot]);
        if (expected->GetHierarchy() != hierarchy || expected->GetHierarchyIndex() != slot)
            return at + "the transform names slot " + std::to_string(expected->GetHierarchyIndex());
        const int32_t parentSlot = expected->GetParent() != nullptr ? expected->GetParent()->GetHierarchyIndex() : -1;
        if (hierarchy->m_Parents[slot] != parentSlot)
            return at + "parent slot " + std::to_string(hierarchy->m_Parents[slot]);
        if (hierarchy->m_DeepChildCounts[slot] != static_cast<uint32_t>(expected->CountTransformsInSubtree()))
            return at + "deep count " + std::to_string(hierarchy->m_DeepChildCounts[slot]);
        previous = slot;
        slot = hierarchy->m_Next[slot];
    }
    if (slot != -1)
        return "the chain goes on after the last transform";
    size_t freeCount = 0;
    previous = -1;
    for (int32_t free = hierarchy->m_FirstFree; free != -1; free = hierarchy->m_Next[free])
    {
        if (free < 0 || static_cast<uint32_t>(free) >= hierarchy->m_Capacity || live.count(free) != 0)
            return "free chain reaches slot " + std::to_string(free);
        if (hierarchy->m_Prev[free] != previous)
            return "free slot " + std::to_string(free) + " has previous link " + std::to_string(hierarchy->m_Prev[free]);
        if (++freeCount > hierarchy->m_Capacity)
            return "the free chain loops";
        previous = free;
    }
    if (live.size() + freeCount != hierarchy->m_Capacity)
        return std::to_string(live.size()) + " live and " + std::to_string(freeCount) + " free slots in a block of " +
               std::to_string(hierarchy->m_Capacity);
    return "";
}

std::string BlockOrder(const Transform& transform)
{
    const TransformHierarchy* hierarchy = transform.GetHierarchy();
    std::string order;
    for (int32_t slot = 0; slot != -1; slot = hierarchy->m_Next[slot])
        order += (order.empty() ? "" : ",") + SlotName(*hierarchy, slot);
    return order;
}

glm::dmat4 ReferenceLocalMatrix(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    return glm::translate(glm::dmat4(1.0), glm::dvec3(position.x, position.y, position.z)) *
           glm::mat4_cast(glm::dquat(rotation.w, rotation.x, rotation.y, rotation.z)) *
           glm::scale(glm::dmat4(1.0), glm::dvec3(scale.x, scale.y, scale.z));
}

glm::dmat4 ReferenceWorldMatrix(const Transform& transform)
{
    glm::dmat4 world(1.0);
    for (const Transform* walk = &transform; walk != nullptr; walk = walk->GetParent())
        world = ReferenceLocalMatrix(walk->GetLocalPosition(), walk->GetLocalRotation(), walk->GetLocalScale()) * world;
    return world;
}

::testing::AssertionResult MatrixNear(const Matrix4x4f& ours, const glm::dmat4& reference, float tolerance)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            const float expected = static_cast<float>(reference[c][r]);
            if (!(std::fabs(ours.Get(r, c) - expected) <= Tolerance(tolerance, expected)))
                return ::testing::AssertionFailure() << "element (" << r << ", " << c << "): " << ours.Get(r, c)
                                                     << " against " << expected;
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult VectorNear(const Vector3f& ours, const Vector3f& reference, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(ours[i] - reference[i]) <= Tolerance(tolerance, reference[i])))
            return ::testing::AssertionFailure() << "(" << ours.x << ", " << ours.y << ", " << ours.z << ") against ("
                                                 << reference.x << ", " << reference.y << ", " << reference.z << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RotationNear(const Quaternionf& ours, const Quaternionf& reference, float tolerance)
{
    if (SameRotation(ours, reference, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << ours.x << ", " << ours.y << ", " << ours.z << ", " << ours.w
                                         << ") against (" << reference.x << ", " << reference.y << ", "
                                         << reference.z << ", " << reference.w << ")";
}

// Fixture

Transform* TransformTest::NewTransform(const char* name, Transform* parent, bool active, bool withRecorder)
{
    GameObject* gameObject = NewGameObject(name, active);
    if (withRecorder)
        gameObject->AddComponentInternal(NewTestObject<TransformMessageRecorder>());
    Transform* transform = TransformOf(*gameObject);
    if (parent != nullptr)
        transform->SetParent(parent, 0);
    return transform;
}

void DestroyGameObjectTree(Transform* transform)
{
    std::vector<Transform*> doomed;
    CollectPreOrder(transform, doomed);
    for (Transform* each : doomed)
        each->GetGameObject().MarkBeingDestroyed();
    transform->RemoveFromParent();
    for (Transform* each : doomed)
    {
        GameObject* gameObject = each->GetGameObjectPtr();
        while (gameObject->GetComponentCount() > 0)
        {
            Component* component = gameObject->GetComponentAtIndex(gameObject->GetComponentCount() - 1);
            gameObject->RemoveComponentAtIndex(gameObject->GetComponentCount() - 1);
            Object::DeleteObject(component);
        }
        Object::DeleteObject(gameObject);
    }
}

std::string TransformTest::Name(const Transform* transform)
{
    return NameOf(transform);
}
