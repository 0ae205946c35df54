#pragma once
// Shared pieces of the transform tests: stand-ins for the scene manager and the change dispatch that
// record what the transforms ask of them, a component that journals the transform messages, a check
// of a block against its object tree, and GLM references built from local TRS values.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

enum TransformTestClassID : int32_t
{
    kClassIDTransformMessageRecorder = 914001,
};

// A scene record of the stand-in scene manager: a handle and a root list. Its destructor unlinks the
// roots still listed.
struct TestScene
{
    explicit TestScene(int sceneHandle);
    ~TestScene();
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

    RuntimeScene* Get() { return reinterpret_cast<RuntimeScene*>(this); }
    static TestScene* From(const RuntimeScene* scene)
    {
        return reinterpret_cast<TestScene*>(const_cast<RuntimeScene*>(scene));
    }
    // Names of the listed roots' game objects, in list order.
    std::vector<std::string> RootNames() const;

    int handle;
    SceneRootListNode roots;
    // Names of the game objects the scene registered when their transforms joined it.
    std::vector<std::string> registered;
};

// Installs the stand-in scene manager's interface for its lifetime.
class ScopedTestScenes
{
  public:
    ScopedTestScenes();
    ~ScopedTestScenes();
    ScopedTestScenes(const ScopedTestScenes&) = delete;
    ScopedTestScenes& operator=(const ScopedTestScenes&) = delete;

    TestScene* loading = nullptr;
    TestScene* current = nullptr;

  private:
    const TransformSceneInterface* m_Previous;
};

// Installs a stand-in change dispatch for its lifetime. Change system k is registered for change kind
// k (bit k), and the has-changed system is bit 8 (registered for kinds 0, 1 and 2). Recomputed
// interests are `interest`. Blocks are queued in a dispatch of the stand-in's own (a block joins once,
// and only with a pending bit other than the has-changed one); notifications are recorded with the
// names of the game objects they list.
class ScopedTestDispatch
{
  public:
    static constexpr int32_t kHasChangedHandle = 8;
    static constexpr uint64_t kHasChangedBit = uint64_t(1) << kHasChangedHandle;

    struct Notification
    {
        // "Subtree", "Ancestors" or "Transform".
        std::string call;
        uint32_t types;
        std::vector<std::string> names;
    };

    ScopedTestDispatch();
    ~ScopedTestDispatch();
    ScopedTestDispatch(const ScopedTestDispatch&) = delete;
    ScopedTestDispatch& operator=(const ScopedTestDispatch&) = delete;

    // "Subtree(5:a,b)" etc., one per recorded notification.
    std::vector<std::string> TakeNotifications();
    // Empties the queue as a collection that consumed everything would (pending bits stay in the slots).
    void ClearQueue();
    // The queued blocks, in queue order.
    std::vector<TransformHierarchy*> Queue() const;

    uint64_t interest = ~uint64_t(0);
    std::vector<Notification> notifications;
    // Holds the queue only: no system is registered with it.
    TransformChangeDispatch queued;
    int queueCalls = 0;

  private:
    const TransformDispatchHooks* m_Previous;
};

// Steps shared by the stand-in change dispatches.
// The slots of the slot's subtree in pre-order; the slot and its ancestors, nearest first.
std::vector<uint32_t> SubtreeSlots(const TransformHierarchy& hierarchy, uint32_t slot);
std::vector<uint32_t> AncestorSlots(const TransformHierarchy& hierarchy, uint32_t slot);

// A component that journals "<message>(<game object name>)" for the transform messages.
class TransformMessageRecorder : public Component
{
    VELMO_DECLARE_OBJECT(TransformMessageRecorder, Component)
  public:
    TransformMessageRecorder(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static void OnMessage(Component* receiver, int messageIndex, MessageData& data);
};

// "" when the block of the transform's tree mirrors the object tree (owners, slots, parent slots,
// deep counts, the pre-order chain with its back links, the free chain); otherwise the first problem.
std::string CheckHierarchyAgainstTree(Transform& transform);

// Names of the slot owners along the block's chain from slot 0.
std::string BlockOrder(const Transform& transform);

// GLM references from local values, in double precision: T(p)·R(q)·S(s), and the product up the object
// tree.
glm::dmat4 ReferenceLocalMatrix(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
glm::dmat4 ReferenceWorldMatrix(const Transform& transform);
// Every element within tolerance x max(1, |reference element|).
::testing::AssertionResult MatrixNear(const Matrix4x4f& ours, const glm::dmat4& reference, float tolerance);
::testing::AssertionResult VectorNear(const Vector3f& ours, const Vector3f& reference, float tolerance);
::testing::AssertionResult RotationNear(const Quaternionf& ours, const Quaternionf& reference, float tolerance);

// Destroys the game object of the transform and its descendants' by hand, the way the engine does
// (RemoveFromParent first, then components last to first, then the game objects).
void DestroyGameObjectTree(Transform* transform);

// Game objects with transforms and a message recorder, built and destroyed the way the engine does.
class TransformTest : public GameObjectTest
{
  protected:
    // A game object with a Transform (and, with withRecorder, a TransformMessageRecorder), placed under
    // parent keeping its local values.
    Transform* NewTransform(const char* name, Transform* parent = nullptr, bool active = true, bool withRecorder = true);
    static void DestroyHierarchy(Transform* transform) { DestroyGameObjectTree(transform); }
    static std::string Name(const Transform* transform);

    ScopedTestDispatch m_Dispatch;
};
