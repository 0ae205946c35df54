// The internal calls of VelmoEngine.Transform, VelmoEngine.Time and VelmoEngine.Hash128, the instantiation
// calls of VelmoEngine.Object, and the engine's value types crossing the invoker.
#include <cmath>
#include <cstring>
#include <string>
#include <gtest/gtest.h>
#include "Managed/VelmoEngine/TimeSource.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Invoke.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
using TransformInternalCalls = ScriptTest;
using Hash128InternalCalls = ScriptTest;
using TimeInternalCalls = ScriptTest;

VelmoEngine::Transform* WrapperOf(Transform* transform)
{
    return static_cast<VelmoEngine::Transform*>(GetOrCreateScriptingWrapper(transform));
}

std::string MessageOf(Korlex::Exception* exception)
{
    return exception != nullptr && exception->GetMessage() != nullptr
               ? std::string(ScriptingStringToCoreString(exception->GetMessage()).c_str())
               : std::string();
}

std::string ClassOf(Korlex::Exception* exception)
{
    return exception != nullptr ? Korlex::GetFullClassName(exception->GetClass()) : std::string();
}

void ExpectNear(const VelmoEngine::Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST_F(TransformInternalCalls, PositionsCrossBetweenWorldAndParentSpace)
{
    GameObject* parentObject = NewGameObject("Parent");
    GameObject* childObject = NewGameObject("Child");
    SetParent(*childObject, parentObject);
    Transform* parent = TransformOf(*parentObject);
    parent->SetLocalPosition(Vector3f(10, 0, 0));
    parent->SetLocalScale(Vector3f(2, 2, 2));
    VelmoEngine::Transform* child = WrapperOf(TransformOf(*childObject));

    child->set_position(VelmoEngine::Vector3{14, 2, 0});
    ExpectNear(child->get_localPosition(), 2, 1, 0);
    ExpectNear(child->get_position(), 14, 2, 0);
    ExpectNear(child->TransformPoint(VelmoEngine::Vector3{1, 0, 0}), 16, 2, 0);
    ExpectNear(child->InverseTransformPoint(VelmoEngine::Vector3{16, 2, 0}), 1, 0, 0);
    ExpectNear(child->TransformVector(VelmoEngine::Vector3{1, 0, 0}), 2, 0, 0);
    ExpectNear(child->TransformDirection(VelmoEngine::Vector3{1, 0, 0}), 1, 0, 0);
    ExpectNear(child->get_lossyScale(), 2, 2, 2);
    // The matrix columns as the engine stores them: the translation in the last column.
    const VelmoEngine::Matrix4x4 matrix = child->get_localToWorldMatrix();
    EXPECT_NEAR(matrix.m03, 14.0f, 1e-5f);
    EXPECT_NEAR(matrix.m13, 2.0f, 1e-5f);
    EXPECT_NEAR(matrix.m00, 2.0f, 1e-5f);
    EXPECT_EQ(child->get_parent(), WrapperOf(parent));
    EXPECT_EQ(child->get_root(), WrapperOf(parent));

    // Reparenting to null keeps the world pose; with worldPositionStays false the local values stay.
    child->set_parent(nullptr);
    EXPECT_EQ(child->get_parent(), nullptr);
    ExpectNear(child->get_position(), 14, 2, 0);
    child->SetParent(WrapperOf(parent), false);
    ExpectNear(child->get_localPosition(), 14, 2, 0);
    ExpectNear(child->get_position(), 38, 4, 0);
}

TEST_F(TransformInternalCalls, RotationsNormaliseAndLookAtFollowsItsFallbacks)
{
    VelmoEngine::Transform* t = WrapperOf(TransformOf(*NewGameObject("Turner")));
    t->set_localRotation(VelmoEngine::Quaternion{0, 0, 0, 0});
    const VelmoEngine::Quaternion identity = t->get_localRotation();
    EXPECT_EQ(identity.w, 1.0f);
    EXPECT_EQ(identity.x, 0.0f);
    t->set_localRotation(VelmoEngine::Quaternion{0, 0, 0, 2});
    EXPECT_NEAR(t->get_localRotation().w, 1.0f, 1e-6f);

    // Looking at its own position leaves the rotation as it was.
    const float half = std::sqrt(0.5f);
    t->set_rotation(VelmoEngine::Quaternion{0, half, 0, half});
    t->LookAt(VelmoEngine::Vector3{0, 0, 0}, VelmoEngine::Vector3{0, 1, 0});
    EXPECT_NEAR(t->get_rotation().y, half, 1e-6f);
    // An up vector parallel to the view still turns the forward axis toward the target.
    t->LookAt(VelmoEngine::Vector3{0, 5, 0}, VelmoEngine::Vector3{0, 1, 0});
    ExpectNear(t->TransformDirection(VelmoEngine::Vector3{0, 0, 1}), 0, 1, 0);
    t->LookAt(VelmoEngine::Vector3{3, 0, 0}, VelmoEngine::Vector3{0, 1, 0});
    ExpectNear(t->TransformDirection(VelmoEngine::Vector3{0, 0, 1}), 1, 0, 0);

    // A quarter turn about y by the radians the managed side passes.
    t->set_rotation(VelmoEngine::Quaternion{0, 0, 0, 1});
    VelmoEngine::Vector3 axis{0, 1, 0};
    VelmoEngine::Transform::INTERNAL_CALL_RotateAroundInternal(t, axis, 3.14159265f / 2.0f);
    ExpectNear(t->TransformDirection(VelmoEngine::Vector3{0, 0, 1}), 1, 0, 0);
}

TEST_F(TransformInternalCalls, HierarchyQueriesAndSiblingMoves)
{
    GameObject* rootObject = NewGameObject("Root");
    GameObject* a = NewGameObject("a");
    GameObject* b = NewGameObject("b");
    GameObject* c = NewGameObject("c", false);
    SetParent(*a, rootObject);
    SetParent(*b, rootObject);
    SetParent(*c, rootObject);
    VelmoEngine::Transform* root = WrapperOf(TransformOf(*rootObject));
    VelmoEngine::Transform* ta = WrapperOf(TransformOf(*a));
    VelmoEngine::Transform* tc = WrapperOf(TransformOf(*c));

    EXPECT_EQ(root->get_childCount(), 3);
    EXPECT_EQ(root->Find(ScriptingStringNew("a/../b")), WrapperOf(TransformOf(*b)));
    EXPECT_EQ(root->Find(ScriptingStringNew("")), root);
    EXPECT_EQ(root->Find(ScriptingStringNew("c")), tc) << "inactive children are found";
    EXPECT_EQ(root->Find(ScriptingStringNew("A")), nullptr) << "letter case counts";
    EXPECT_TRUE(ta->IsChildOf(root));
    EXPECT_TRUE(ta->IsChildOf(ta));
    EXPECT_FALSE(root->IsChildOf(ta));
    EXPECT_EQ(ClassOf(Korlex::CatchManaged([&] { ta->IsChildOf(nullptr); })),
              "System.NullReferenceException");

    // Indices are limited to the list's positions; a transform without a parent does not move.
    struct Move
    {
        int index;
        int expected;
    };
    for (const Move move : {Move{-5, 0}, Move{1, 1}, Move{99, 2}, Move{0, 0}})
    {
        ta->SetSiblingIndex(move.index);
        EXPECT_EQ(ta->GetSiblingIndex(), move.expected) << move.index;
    }
    tc->SetAsFirstSibling();
    EXPECT_EQ(root->GetChild(0), tc);
    tc->SetAsLastSibling();
    EXPECT_EQ(root->GetChild(2), tc);
    root->SetSiblingIndex(3);
    EXPECT_EQ(root->get_parent(), nullptr);

    Korlex::Exception* outOfBounds = Korlex::CatchManaged([&] { root->GetChild(3); });
    EXPECT_EQ(ClassOf(outOfBounds), "VelmoEngine.VelmoException");
    EXPECT_EQ(MessageOf(outOfBounds), "Transform child out of bounds");
    EXPECT_NE(Korlex::CatchManaged([&] { root->GetChild(-1); }), nullptr);

    // A capacity below the hierarchy's count becomes the count, with the warning.
    EXPECT_EQ(root->get_hierarchyCount(), 4);
    {
        LogCapture capture;
        root->set_hierarchyCapacity(2);
        EXPECT_TRUE(capture.Has(
            "Changing desired transform hierarchy capacity (2) to the current transform count (4)",
            kLogModeWarning));
    }
    EXPECT_EQ(root->get_hierarchyCapacity(), 4);
    root->set_hierarchyCapacity(16);
    EXPECT_EQ(root->get_hierarchyCapacity(), 16);
    EXPECT_EQ(root->get_hierarchyCount(), 4);

    root->set_hasChanged(false);
    EXPECT_FALSE(root->get_hasChanged());
    root->set_position(VelmoEngine::Vector3{1, 2, 3});
    EXPECT_TRUE(root->get_hasChanged());

    // Detaching keeps the children's world poses.
    root->set_position(VelmoEngine::Vector3{5, 0, 0});
    root->DetachChildren();
    EXPECT_EQ(root->get_childCount(), 0);
    EXPECT_EQ(ta->get_parent(), nullptr);
    ExpectNear(ta->get_position(), 5, 0, 0);
}

TEST_F(TransformInternalCalls, ANullOrDestroyedTransformRaisesNullReference)
{
    GameObject* gameObject = NewGameObject("Gone");
    VelmoEngine::Transform* t = WrapperOf(TransformOf(*gameObject));
    DestroyObjectImmediate(gameObject);
    EXPECT_EQ(ClassOf(Korlex::CatchManaged([&] { t->get_position(); })), "System.NullReferenceException");
    EXPECT_EQ(ClassOf(Korlex::CatchManaged([&] { t->get_childCount(); })), "System.NullReferenceException");
    VelmoEngine::Vector3 point{};
    EXPECT_EQ(ClassOf(Korlex::CatchManaged(
                  [&] { VelmoEngine::Transform::INTERNAL_CALL_TransformPoint(nullptr, point, point); })),
              "System.NullReferenceException");
}

TEST_F(TransformInternalCalls, ValueTypesCrossTheInvokerByValueAndBoxed)
{
    VelmoEngine::Transform* t = WrapperOf(TransformOf(*NewGameObject("Boxed")));
    t->set_localPosition(VelmoEngine::Vector3{1.5f, -2, 4});
    const ScriptingMethod* getter =
        ScriptingClassFindMethod(VelmoEngine::Transform::StaticClass(), "get_localPosition", 0, 0);
    ASSERT_NE(getter, nullptr);
    Korlex::Exception* exception = nullptr;
    Korlex::Object* boxed = Korlex::InvokeMethod(getter, t, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->GetClass(), VelmoEngine::Vector3::StaticClass());
    VelmoEngine::Vector3 value{};
    std::memcpy(&value, Korlex::Unbox(boxed, VelmoEngine::Vector3::StaticClass()), sizeof(value));
    ExpectNear(value, 1.5f, -2, 4);

    // An instance method of a value type sees the value the caller passes (as the data of a box).
    VelmoEngine::Hash128 hash{};
    hash.ctor(1, 0, 0, 0);
    const ScriptingMethod* toString =
        ScriptingClassFindMethod(VelmoEngine::Hash128::StaticClass(), "ToString", 0, 0);
    ASSERT_NE(toString, nullptr);
    auto* target =
        reinterpret_cast<Korlex::Object*>(reinterpret_cast<char*>(&hash) - Korlex::kObjectHeaderSize);
    Korlex::Object* text = Korlex::InvokeMethod(toString, target, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(ScriptingStringToCoreString(static_cast<Korlex::String*>(text)), "01" + std::string(30, '0'));

    // The records: value types of 12, 16 and 64 bytes after the header, with fields after the header.
    EXPECT_TRUE(VelmoEngine::Vector3::StaticClass()->isValueType);
    EXPECT_EQ(VelmoEngine::Vector3::StaticClass()->instanceSize, Korlex::kObjectHeaderSize + 12);
    EXPECT_EQ(VelmoEngine::Quaternion::StaticClass()->instanceSize, Korlex::kObjectHeaderSize + 16);
    EXPECT_EQ(VelmoEngine::Matrix4x4::StaticClass()->instanceSize, Korlex::kObjectHeaderSize + 64);
    const Korlex::FieldInfo* y = nullptr;
    for (const Korlex::FieldInfo& field : VelmoEngine::Vector3::StaticClass()->fields)
        if (std::strcmp(field.name, "y") == 0)
            y = &field;
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->offset, Korlex::kObjectHeaderSize + 4);
}

// Texts and words: the text is the 16 bytes (each word least significant byte first) as lower-case hex.
TEST_F(Hash128InternalCalls, TextFormAndParsing)
{
    EXPECT_EQ(ScriptingStringToCoreString(VelmoEngine::Hash128::Internal_Hash128ToString(1, 0, 0, 0)),
              "01" + std::string(30, '0'));
    EXPECT_EQ(ScriptingStringToCoreString(
                  VelmoEngine::Hash128::Internal_Hash128ToString(0x04030201u, 0xdeadbeefu, 0, 0xff000000u)),
              "01020304efbeadde00000000000000ff");

    struct Case
    {
        const char* text;
        uint32_t words[4];
    };
    const Case cases[] = {
        {"01000000000000000000000000000000", {1, 0, 0, 0}},
        {"ABCDEF", {0x00efcdabu, 0, 0, 0}},
        {"abcdef", {0x00efcdabu, 0, 0, 0}},
        {"zz", {0, 0, 0, 0}},
        {"1", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"123", {0x12u, 0, 0, 0}},
        // 40 characters: only the first 32 count.
        {"0102030405060708090a0b0c0d0e0f10ffffffff", {0x04030201u, 0x08070605u, 0x0c0b0a09u, 0x100f0e0du}},
    };
    for (const Case& c : cases)
    {
        VelmoEngine::Hash128 parsed{};
        parsed.ctor(0xeeeeeeeeu, 0xeeeeeeeeu, 0xeeeeeeeeu, 0xeeeeeeeeu);
        VelmoEngine::Hash128::INTERNAL_CALL_Parse(ScriptingStringNew(c.text), parsed);
        uint32_t words[4];
        std::memcpy(words, &parsed, sizeof(words));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(words[i], c.words[i]) << c.text << " word " << i;
    }
    // Printing then parsing gives the words back.
    VelmoEngine::Hash128 original{};
    original.ctor(0x12345678u, 0x9abcdef0u, 0x0fedcba9u, 0x87654321u);
    VelmoEngine::Hash128 back = VelmoEngine::Hash128::Parse(original.ToString());
    EXPECT_EQ(std::memcmp(&back, &original, sizeof(back)), 0);
    EXPECT_TRUE(back.get_isValid());
    EXPECT_FALSE(VelmoEngine::Hash128{}.get_isValid());
    EXPECT_FALSE(VelmoEngine::Hash128::Parse(nullptr).get_isValid());
}

// A clock that records what the setters pass.
class RecordingTime final : public VelmoEngine::TimeSource
{
  public:
    void Read(VelmoEngine::TimeValues& out) const override { out = values; }
    void Set(VelmoEngine::TimeSetting setting, double value) override
    {
        lastSetting = setting;
        lastValue = value;
    }
    VelmoEngine::TimeValues values;
    VelmoEngine::TimeSetting lastSetting = VelmoEngine::TimeSetting::kTimeScale;
    double lastValue = -1.0;
};

TEST_F(TimeInternalCalls, ClocksReadTheInstalledSourceAndZeroWithout)
{
    ASSERT_EQ(VelmoEngine::GetTimeSource(), nullptr);
    EXPECT_EQ(VelmoEngine::Time::get_time(), 0.0f);
    EXPECT_EQ(VelmoEngine::Time::get_frameCount(), 0);
    VelmoEngine::Time::set_timeScale(3.0f);

    RecordingTime clock;
    // 64-bit clocks arrive as 32-bit floats.
    clock.values.time = 16777217.0;
    clock.values.timeSinceLevelLoad = 2.5;
    clock.values.realtimeSinceStartup = 7.25;
    clock.values.deltaTime = 0.02f;
    clock.values.fixedDeltaTime = 0.01f;
    clock.values.timeScale = 0.5f;
    clock.values.frameCount = 42;
    clock.values.renderedFrameCount = 40;
    clock.values.captureFramerate = 30;
    clock.values.inFixedTimeStep = true;
    EXPECT_EQ(VelmoEngine::SetTimeSource(&clock), nullptr);
    EXPECT_EQ(VelmoEngine::Time::get_time(), 16777216.0f);
    EXPECT_EQ(VelmoEngine::Time::get_timeSinceLevelLoad(), 2.5f);
    EXPECT_EQ(VelmoEngine::Time::get_realtimeSinceStartup(), 7.25f);
    EXPECT_EQ(VelmoEngine::Time::get_deltaTime(), 0.02f);
    EXPECT_EQ(VelmoEngine::Time::get_fixedDeltaTime(), 0.01f);
    EXPECT_EQ(VelmoEngine::Time::get_timeScale(), 0.5f);
    EXPECT_EQ(VelmoEngine::Time::get_frameCount(), 42);
    EXPECT_EQ(VelmoEngine::Time::get_renderedFrameCount(), 40);
    EXPECT_EQ(VelmoEngine::Time::get_captureFramerate(), 30);
    EXPECT_TRUE(VelmoEngine::Time::get_inFixedTimeStep());

    VelmoEngine::Time::set_captureFramerate(24);
    EXPECT_EQ(clock.lastSetting, VelmoEngine::TimeSetting::kCaptureFramerate);
    EXPECT_EQ(clock.lastValue, 24.0);
    VelmoEngine::Time::set_maximumParticleDeltaTime(0.25f);
    EXPECT_EQ(clock.lastSetting, VelmoEngine::TimeSetting::kMaximumParticleDeltaTime);
    EXPECT_EQ(clock.lastValue, 0.25);
    EXPECT_EQ(VelmoEngine::SetTimeSource(nullptr), &clock);
}

using ObjectInstantiationCalls = ScriptTest;

TEST_F(ObjectInstantiationCalls, CopiesArePlacedAndParentedOrRefusedWithTheirErrors)
{
    GameObject* enemy = NewGameObject("Enemy");
    GameObject* holder = NewGameObject("Holder");
    Transform* holderTransform = TransformOf(*holder);
    holderTransform->SetLocalPosition(Vector3f(0, 10, 0));
    auto* source = static_cast<VelmoEngine::Object*>(GetOrCreateScriptingWrapper(enemy));
    VelmoEngine::Transform* parent = WrapperOf(holderTransform);

    VelmoEngine::Vector3 position{1, 2, 3};
    VelmoEngine::Quaternion rotation{0, 0, 0, 1};
    auto* placed = static_cast<VelmoEngine::GameObject*>(
        VelmoEngine::Object::INTERNAL_CALL_Internal_InstantiateSingle(source, position, rotation));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(ScriptingStringToCoreString(placed->get_name()), "Enemy(Clone)");
    Transform* placedTransform = TransformOf(UnwrapScriptingObject<GameObject>(placed));
    EXPECT_EQ(placedTransform->GetPosition(), Vector3f(1, 2, 3));

    auto* underParent = static_cast<VelmoEngine::GameObject*>(
        VelmoEngine::Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(source, parent, position,
                                                                                rotation));
    Transform* underTransform = TransformOf(UnwrapScriptingObject<GameObject>(underParent));
    EXPECT_EQ(underTransform->GetParent(), holderTransform);
    EXPECT_EQ(underTransform->GetPosition(), Vector3f(1, 2, 3));

    // With worldPositionStays false the copy keeps its source's local values under the parent.
    TransformOf(*enemy)->SetLocalPosition(Vector3f(0, 1, 0));
    auto* kept = static_cast<VelmoEngine::GameObject*>(
        VelmoEngine::Object::Internal_CloneSingleWithParent(source, parent, false));
    Transform* keptTransform = TransformOf(UnwrapScriptingObject<GameObject>(kept));
    EXPECT_EQ(keptTransform->GetParent(), holderTransform);
    EXPECT_EQ(keptTransform->GetPosition(), Vector3f(0, 11, 0));
    auto* stays = static_cast<VelmoEngine::GameObject*>(
        VelmoEngine::Object::Internal_CloneSingleWithParent(source, parent, true));
    EXPECT_EQ(TransformOf(UnwrapScriptingObject<GameObject>(stays))->GetPosition(), Vector3f(0, 1, 0));

    // A persistent parent: the error, and a copy without parent.
    holderTransform->SetIsPersistent(true);
    {
        LogCapture capture;
        auto* refused = static_cast<VelmoEngine::GameObject*>(
            VelmoEngine::Object::Internal_CloneSingleWithParent(source, parent, true));
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(TransformOf(UnwrapScriptingObject<GameObject>(refused))->GetParent(), nullptr);
        EXPECT_TRUE(
            capture.Has("Cannot instantiate objects with a parent which is persistent. New object will be "
                        "created without a parent.",
                        kLogModeError));
    }
    holderTransform->SetIsPersistent(false);

    // A null source or parent raises NullReferenceException.
    EXPECT_EQ(ClassOf(Korlex::CatchManaged(
                  [&] { VelmoEngine::Object::Internal_CloneSingleWithParent(nullptr, parent, true); })),
              "System.NullReferenceException");
    EXPECT_EQ(ClassOf(Korlex::CatchManaged(
                  [&] { VelmoEngine::Object::Internal_CloneSingleWithParent(source, nullptr, true); })),
              "System.NullReferenceException");
}
} // namespace
