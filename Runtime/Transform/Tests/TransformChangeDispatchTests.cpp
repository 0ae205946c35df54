// The change dispatch: registration limits and masks (on a dispatch of the test's own), and, against the
// process's dispatch with real game objects, which systems see which changed transforms, the queue of
// blocks, type-driven interest and the collection in jobs.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Tests/ChangeDispatchTestSupport.h"

namespace
{
const uint32_t kWorldKinds = kTransformChangePosition | kTransformChangeRotation | kTransformChangeScale;

typedef std::vector<std::string> Names;

// Registration on a dispatch of the test's own

TEST(TransformChangeDispatchRegistration, Takes64SystemsRefusesThe65thAndReusesTheLowestFreeHandle)
{
    TransformChangeDispatch dispatch;
    int32_t handles[64];
    for (int32_t i = 0; i < 64; ++i)
    {
        handles[i] = dispatch.RegisterSystem(("system" + std::to_string(i)).c_str(), kTransformChangePosition);
        ASSERT_EQ(i, handles[i]);
    }
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        EXPECT_EQ(-1, dispatch.RegisterSystem("one too many", kTransformChangePosition));
        EXPECT_TRUE(capture.Has("Only up to 64 systems are supported in TransformChangeDispatch", kLogModeError))
            << capture.Messages();
        EXPECT_EQ(-1, dispatch.RegisterSystemForTypes("typed, one too many", TypeOf<ChangeDispatchTestComponent>(),
                                                      kTransformChangePosition));
        EXPECT_EQ(2, capture.Count("Only up to 64 systems"));
    }
    // The refused typed registration left no type-driven trace.
    EXPECT_EQ(0u, dispatch.GetTypeDrivenSystems());
    EXPECT_EQ(0u, dispatch.GetTypeSystems(TypeOf<ChangeDispatchTestComponent>()->runtimeTypeIndex));
    EXPECT_EQ(~uint64_t(0), dispatch.GetSystemsForKinds(kTransformChangePosition));

    dispatch.UnregisterSystem(handles[5]);
    EXPECT_EQ(-1, handles[5]);
    EXPECT_FALSE(dispatch.IsSystemRegistered(5));
    EXPECT_STREQ("", dispatch.GetSystemName(5));
    EXPECT_EQ(~(uint64_t(1) << 5), dispatch.GetSystemsForKinds(kTransformChangePosition));
    EXPECT_EQ(5, dispatch.RegisterSystem("again", kTransformChangeRotation));
    EXPECT_STREQ("again", dispatch.GetSystemName(5));

    int32_t none = -1;
    dispatch.UnregisterSystem(none);
    EXPECT_EQ(-1, none);
    EXPECT_TRUE(dispatch.IsSystemRegistered(63));
}

TEST(TransformChangeDispatchRegistration, KindMasksCollectTheSystemsOfEachKind)
{
    TransformChangeDispatch dispatch;
    int32_t moves = dispatch.RegisterSystem("moves", kTransformChangePosition | kTransformChangeRotation);
    const int32_t own = dispatch.RegisterSystem("own", kTransformChangeOwn);
    const int32_t order = dispatch.RegisterSystem("order", kTransformChangeSiblingOrder | kTransformChangeKind6);
    const uint64_t m = uint64_t(1) << moves, o = uint64_t(1) << own, s = uint64_t(1) << order;
    EXPECT_EQ(m, dispatch.GetSystemsForKinds(kTransformChangePosition));
    EXPECT_EQ(m, dispatch.GetSystemsForKinds(kTransformChangeRotation));
    EXPECT_EQ(0u, dispatch.GetSystemsForKinds(kTransformChangeScale));
    EXPECT_EQ(m | o, dispatch.GetSystemsForKinds(kTransformChangePosition | kTransformChangeOwn));
    EXPECT_EQ(s, dispatch.GetSystemsForKinds(kTransformChangeKind6));
    EXPECT_EQ(m | o | s, dispatch.GetSystemsForKinds(0xFF));
    dispatch.UnregisterSystem(moves);
    EXPECT_EQ(0u, dispatch.GetSystemsForKinds(kTransformChangePosition | kTransformChangeRotation));
    EXPECT_EQ(o | s, dispatch.GetSystemsForKinds(0xFF));
}

TEST(TransformChangeDispatchRegistration, TypeDrivenSystemsCoverTheConcreteSubclasses)
{
    TransformChangeDispatch dispatch;
    const uint32_t base = TypeOf<ChangeDispatchTestComponent>()->runtimeTypeIndex;
    const uint32_t derived = TypeOf<ChangeDispatchTestDerivedComponent>()->runtimeTypeIndex;
    const uint32_t abstract = TypeOf<ChangeDispatchTestAbstractComponent>()->runtimeTypeIndex;
    const uint32_t concrete = TypeOf<ChangeDispatchTestConcreteComponent>()->runtimeTypeIndex;

    int32_t plain = dispatch.RegisterSystem("plain", kTransformChangePosition);
    int32_t byBase = dispatch.RegisterSystemForTypes("byBase", TypeOf<ChangeDispatchTestComponent>(),
                                                     kTransformChangePosition);
    int32_t byAbstract = dispatch.RegisterSystemForTypes("byAbstract", TypeOf<ChangeDispatchTestAbstractComponent>(),
                                                         kTransformChangeScale);
    const uint64_t b = uint64_t(1) << byBase, a = uint64_t(1) << byAbstract;
    EXPECT_EQ(b | a, dispatch.GetTypeDrivenSystems());
    EXPECT_EQ(b, dispatch.GetTypeSystems(base));
    EXPECT_EQ(b, dispatch.GetTypeSystems(derived));
    EXPECT_EQ(0u, dispatch.GetTypeSystems(abstract)) << "abstract classes get no entry";
    EXPECT_EQ(a, dispatch.GetTypeSystems(concrete));
    EXPECT_EQ(0u, dispatch.GetTypeSystems(TypeOf<Transform>()->runtimeTypeIndex));

    dispatch.UnregisterSystem(byBase);
    EXPECT_EQ(a, dispatch.GetTypeDrivenSystems());
    EXPECT_EQ(0u, dispatch.GetTypeSystems(base));
    EXPECT_EQ(0u, dispatch.GetTypeSystems(derived));
    EXPECT_EQ(a, dispatch.GetTypeSystems(concrete));
    dispatch.UnregisterSystem(plain);
    dispatch.UnregisterSystem(byAbstract);
    EXPECT_EQ(0u, dispatch.GetTypeDrivenSystems());
    EXPECT_EQ(0u, dispatch.GetTypeSystems(concrete));
}

TEST(TransformChangeDispatchRegistration, TheTransformClassRegistersTheHasChangedSystem)
{
    const TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const uint64_t hasChanged = dispatch.GetHasChangedMask();
    ASSERT_NE(0u, hasChanged);
    int32_t handle = 0;
    while ((uint64_t(1) << handle) != hasChanged)
        ++handle;
    EXPECT_STREQ("gHasChangedDeprecatedSystem", dispatch.GetSystemName(handle));
    EXPECT_EQ(hasChanged, dispatch.GetSystemsForKinds(kTransformChangePosition) & hasChanged);
    EXPECT_EQ(hasChanged, dispatch.GetSystemsForKinds(kTransformChangeRotation) & hasChanged);
    EXPECT_EQ(hasChanged, dispatch.GetSystemsForKinds(kTransformChangeScale) & hasChanged);
    EXPECT_EQ(0u, dispatch.GetSystemsForKinds(kTransformChangeOwn | kTransformChangeParent) & hasChanged);
    EXPECT_EQ(hasChanged, dispatch.GetTypeSystems(TypeOf<Transform>()->runtimeTypeIndex));
    // Rect transforms are transforms too; they also drive the rect transform class's own system.
    EXPECT_EQ(hasChanged, dispatch.GetTypeSystems(TypeOf<UI::RectTransform>()->runtimeTypeIndex) & hasChanged);
}

TEST(TransformChangeDispatchRegistration, UnregisteringTheHasChangedSystemClearsItsMask)
{
    TransformChangeDispatch dispatch;
    int32_t handle = dispatch.RegisterSystem("flag", kWorldKinds);
    dispatch.SetHasChangedSystem(handle);
    EXPECT_EQ(uint64_t(1) << handle, dispatch.GetHasChangedMask());
    dispatch.UnregisterSystem(handle);
    EXPECT_EQ(0u, dispatch.GetHasChangedMask());
}

// The process's dispatch with game objects

class TransformChangeDispatchTest : public ChangeDispatchTest
{
  public:
    // (Public: the table of cases edits through these.)
    // a ── b ── d
    //  └── c
    void BuildTree()
    {
        a = NewTransform("a");
        b = NewTransform("b", a);
        c = NewTransform("c", a);
        d = NewTransform("d", b);
    }

    Transform* a = nullptr;
    Transform* b = nullptr;
    Transform* c = nullptr;
    Transform* d = nullptr;
};

TEST_F(TransformChangeDispatchTest, EachChangeKindReachesTheSystemsRegisteredForIt)
{
    struct Case
    {
        const char* what;
        std::function<void(TransformChangeDispatchTest&)> edit;
        // Expected per system: position, rotation, scale, own, parent, sibling order.
        Names expected[6];
    };
    const Case cases[] = {
        {"position of b",
         [](TransformChangeDispatchTest& t) { t.b->SetLocalPosition(Vector3f(1, 2, 3)); },
         {{"b", "d"}, {}, {}, {"b"}, {}, {}}},
        {"rotation of b",
         [](TransformChangeDispatchTest& t) { t.b->SetLocalRotation(Quaternionf(0, 0.7071f, 0, 0.7071f)); },
         {{"d"}, {"b", "d"}, {}, {"b"}, {}, {}}},
        {"scale of b",
         [](TransformChangeDispatchTest& t) { t.b->SetLocalScale(Vector3f(2, 2, 2)); },
         {{"d"}, {"d"}, {"b", "d"}, {"b"}, {}, {}}},
        {"position of the leaf d",
         [](TransformChangeDispatchTest& t) { t.d->SetLocalPosition(Vector3f(0, 1, 0)); },
         {{"d"}, {}, {}, {"d"}, {}, {}}},
        {"b moved under c",
         [](TransformChangeDispatchTest& t) { t.b->SetParent(t.c, 0); },
         {{"b", "d"}, {"b", "d"}, {"b", "d"}, {}, {"b", "d"}, {}}},
        {"d split off to the root",
         [](TransformChangeDispatchTest& t) { t.d->SetParent(nullptr, 0); },
         {{"d"}, {"d"}, {"d"}, {}, {"d"}, {}}},
        {"c made the first sibling",
         [](TransformChangeDispatchTest& t) { t.c->SetSiblingIndex(0); },
         {{}, {}, {}, {}, {}, {"c"}}},
        {"b made the last sibling",
         [](TransformChangeDispatchTest& t) { t.b->SetSiblingIndex(-1); },
         {{}, {}, {}, {}, {}, {"b", "d"}}},
        {"the same position again", [](TransformChangeDispatchTest& t) { t.b->SetLocalPosition(Vector3f::zero); },
         {{}, {}, {}, {}, {}, {}}},
    };
    const uint32_t kinds[6] = {kTransformChangePosition, kTransformChangeRotation,    kTransformChangeScale,
                               kTransformChangeOwn,      kTransformChangeParent, kTransformChangeSiblingOrder};
    int32_t systems[6];
    for (int k = 0; k < 6; ++k)
        systems[k] = RegisterChangeSystem(("kind" + std::to_string(k)).c_str(), kinds[k], TypeOf<Transform>());

    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        BuildTree();
        Drain();
        test.edit(*this);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(test.expected[k], Collect(Bit(systems[k]))) << "system of kind bit " << kinds[k];
        const bool splitOff = d->GetParent() == nullptr;
        DestroyTree(a);
        if (splitOff)
            DestroyTree(d);
    }
}

TEST_F(TransformChangeDispatchTest, EverySystemSeesWhatChangedSinceItsOwnLastLookOnce)
{
    const int32_t first = RegisterChangeSystem("first", kTransformChangePosition, TypeOf<Transform>());
    const int32_t second = RegisterChangeSystem("second", kTransformChangePosition, TypeOf<Transform>());
    BuildTree();
    Transform* other = NewTransform("other");
    Drain();

    for (float x = 1; x <= 3; ++x)
        c->SetLocalPosition(Vector3f(x, 0, 0));
    EXPECT_EQ(Names({"c"}), Collect(Bit(first)));
    d->SetLocalPosition(Vector3f(0, 4, 0));
    other->SetLocalPosition(Vector3f(0, 5, 0));
    EXPECT_EQ(Names({"c", "d", "other"}), Collect(Bit(second)));
    EXPECT_EQ(Names({"d", "other"}), Collect(Bit(first)));
    EXPECT_EQ(Names(), Collect(Bit(first)));
    EXPECT_EQ(Names(), Collect(Bit(second)));

    // Collecting for both at once gives each transform once.
    b->SetLocalPosition(Vector3f(0, 0, 6));
    EXPECT_EQ(Names({"b", "d"}), Collect(Bit(first) | Bit(second)));
    EXPECT_EQ(Names(), Collect(Bit(first) | Bit(second)));
}

TEST_F(TransformChangeDispatchTest, MasksReportTheCollectingSystemsBitsOfEachTransform)
{
    const int32_t position = RegisterChangeSystem("position", kTransformChangePosition, TypeOf<Transform>());
    const int32_t rotation = RegisterChangeSystem("rotation", kTransformChangeRotation, TypeOf<Transform>());
    const int32_t own = RegisterChangeSystem("own", kTransformChangeOwn, TypeOf<Transform>());
    BuildTree();
    Drain();
    b->SetLocalRotation(Quaternionf(0.7071f, 0, 0, 0.7071f));

    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> bits(kMemTempAlloc);
    ASSERT_EQ(2u, Changes().GetChangedTransformsAndMasks(Bit(position) | Bit(rotation), changed, bits));
    ASSERT_EQ(2u, bits.size());
    std::map<std::string, uint64_t> byName;
    for (size_t i = 0; i < changed.size(); ++i)
        byName[SlotOwnerName(changed[i])] = bits[i];
    EXPECT_EQ(Bit(rotation), byName["b"]);
    EXPECT_EQ(Bit(position) | Bit(rotation), byName["d"]);
    // The own-change system was not collected: its change of b is still pending.
    EXPECT_EQ(Names({"b"}), Collect(Bit(own)));
}

TEST_F(TransformChangeDispatchTest, CollectingWithNothingPendingOnlyCompletes)
{
    const int32_t system = RegisterChangeSystem("system", kTransformChangePosition, TypeOf<Transform>());
    BuildTree();
    Drain();
    struct Calls
    {
        int chunks = 0;
        int completions = 0;
    } calls;
    auto chunk = [](void* user, unsigned, const TransformAccess*, const uint64_t*, unsigned) {
        ++static_cast<Calls*>(user)->chunks;
    };
    auto completion = [](void* user) { ++static_cast<Calls*>(user)->completions; };
    Changes().CollectChanges(Bit(system), chunk, &calls, completion);
    EXPECT_EQ(0, calls.chunks);
    EXPECT_EQ(1, calls.completions);
    EXPECT_FALSE(Changes().ConsumeAnyChanged(Bit(system)));

    c->SetLocalPosition(Vector3f(1, 1, 1));
    EXPECT_TRUE(Changes().ConsumeAnyChanged(Bit(system)));
    EXPECT_FALSE(Changes().ConsumeAnyChanged(Bit(system)));
    Changes().CollectChanges(Bit(system), chunk, &calls, completion);
    EXPECT_EQ(0, calls.chunks);
    EXPECT_EQ(2, calls.completions);
}

// The queue of blocks

TEST_F(TransformChangeDispatchTest, ABlockIsQueuedOnceAndLeavesTheQueueWhenDestroyed)
{
    const int32_t system = RegisterChangeSystem("system", kTransformChangePosition, TypeOf<Transform>());
    BuildTree();
    Transform* x = NewTransform("x");
    Transform* y = NewTransform("y");
    Drain();
    const dynamic_array<TransformHierarchy*>& queue = Changes().GetQueue();
    ASSERT_EQ(0u, queue.size());

    for (float v = 1; v <= 4; ++v)
    {
        b->SetLocalPosition(Vector3f(v, 0, 0));
        d->SetLocalPosition(Vector3f(0, v, 0));
    }
    ASSERT_EQ(1u, queue.size());
    EXPECT_EQ(a->GetHierarchy(), queue[0]);
    EXPECT_EQ(0, a->GetHierarchy()->m_QueueIndex);
    x->SetLocalPosition(Vector3f(1, 0, 0));
    y->SetLocalPosition(Vector3f(1, 0, 0));
    ASSERT_EQ(3u, queue.size());

    // The tree's block goes away with its root; the last queued block takes its place.
    DestroyTree(a);
    ASSERT_EQ(2u, queue.size());
    EXPECT_EQ(y->GetHierarchy(), queue[0]);
    EXPECT_EQ(x->GetHierarchy(), queue[1]);
    for (size_t i = 0; i < queue.size(); ++i)
        EXPECT_EQ(static_cast<int32_t>(i), queue[i]->m_QueueIndex);
    EXPECT_EQ(Names({"x", "y"}), Collect(Bit(system)));
    EXPECT_EQ(0u, queue.size());
    EXPECT_EQ(-1, x->GetHierarchy()->m_QueueIndex);
    EXPECT_EQ(-1, y->GetHierarchy()->m_QueueIndex);
}

TEST_F(TransformChangeDispatchTest, AKeptBlockStaysQueuedAtItsPosition)
{
    const int32_t position = RegisterChangeSystem("position", kTransformChangePosition, TypeOf<Transform>());
    const int32_t rotation = RegisterChangeSystem("rotation", kTransformChangeRotation, TypeOf<Transform>());
    Transform* x = NewTransform("x");
    Transform* y = NewTransform("y");
    Transform* z = NewTransform("z");
    Drain();
    x->SetLocalPosition(Vector3f(1, 0, 0));
    y->SetLocalRotation(Quaternionf(0, 0, 0.7071f, 0.7071f));
    z->SetLocalPosition(Vector3f(1, 0, 0));
    z->SetLocalRotation(Quaternionf(0, 0, 0.7071f, 0.7071f));

    EXPECT_EQ(Names({"x", "z"}), Collect(Bit(position)));
    const dynamic_array<TransformHierarchy*>& queue = Changes().GetQueue();
    ASSERT_EQ(2u, queue.size());
    EXPECT_EQ(y->GetHierarchy(), queue[0]);
    EXPECT_EQ(z->GetHierarchy(), queue[1]);
    EXPECT_EQ(0, y->GetHierarchy()->m_QueueIndex);
    EXPECT_EQ(1, z->GetHierarchy()->m_QueueIndex);
    EXPECT_EQ(-1, x->GetHierarchy()->m_QueueIndex);
    EXPECT_EQ(Names({"y", "z"}), Collect(Bit(rotation)));
    EXPECT_EQ(0u, queue.size());
}

TEST(TransformChangeDispatchQueue, DequeuedBlocksLeaveTheQueueWhereverTheyStand)
{
    TransformChangeDispatch dispatch;
    TransformHierarchy* blocks[3];
    for (TransformHierarchy*& block : blocks)
    {
        block = TransformHierarchy::Create(1, kMemDefault);
        block->m_CombinedChanged = 1;
        dispatch.QueueChangedHierarchy(*block);
    }
    ASSERT_EQ(3u, dispatch.GetQueue().size());

    // The last one: nothing moves, and the block no longer claims a place.
    dispatch.DequeueHierarchy(*blocks[2]);
    EXPECT_EQ(-1, blocks[2]->m_QueueIndex);
    ASSERT_EQ(2u, dispatch.GetQueue().size());
    // The first one: the last takes its place.
    dispatch.DequeueHierarchy(*blocks[0]);
    EXPECT_EQ(-1, blocks[0]->m_QueueIndex);
    ASSERT_EQ(1u, dispatch.GetQueue().size());
    EXPECT_EQ(blocks[1], dispatch.GetQueue()[0]);
    EXPECT_EQ(0, blocks[1]->m_QueueIndex);

    // A dequeued block is queued again by its next change.
    dispatch.QueueChangedHierarchy(*blocks[2]);
    ASSERT_EQ(2u, dispatch.GetQueue().size());
    EXPECT_EQ(blocks[2], dispatch.GetQueue()[1]);
    EXPECT_EQ(1, blocks[2]->m_QueueIndex);

    for (TransformHierarchy* block : blocks)
    {
        dispatch.DequeueHierarchy(*block);
        EXPECT_EQ(-1, block->m_QueueIndex);
    }
    EXPECT_EQ(0u, dispatch.GetQueue().size());
    for (TransformHierarchy* block : blocks)
        TransformHierarchy::Destroy(block);
}

TEST_F(TransformChangeDispatchTest, HasChangedBitsAloneNeverQueueABlock)
{
    Transform* x = NewTransform("x");
    EXPECT_TRUE(x->GetHasChanged()) << "a transform attached for the first time has changed";
    EXPECT_EQ(0u, Changes().GetQueue().size());
    x->SetHasChanged(false);
    EXPECT_FALSE(x->GetHasChanged());
    x->SetLocalPosition(Vector3f(3, 0, 0));
    EXPECT_TRUE(x->GetHasChanged());
    EXPECT_EQ(0u, Changes().GetQueue().size());

    // Another system's collection leaves the flag alone.
    const int32_t system = RegisterChangeSystem("system", kTransformChangePosition, TypeOf<Transform>());
    Transform* y = NewTransform("y");
    y->SetHasChanged(false);
    y->SetLocalPosition(Vector3f(0, 3, 0));
    EXPECT_EQ(1u, Changes().GetQueue().size());
    EXPECT_EQ(Names({"y"}), Collect(Bit(system)));
    EXPECT_TRUE(y->GetHasChanged());
    EXPECT_EQ(0u, Changes().GetQueue().size());
}

// Interest

TEST_F(TransformChangeDispatchTest, SystemsSetTheirInterestPerTransform)
{
    BuildTree();
    // Registered after the block was made: switching interest on brings its kind into the block.
    const int32_t system = RegisterChangeSystem("late", kTransformChangePosition, nullptr);
    const TransformAccess bAccess = b->GetTransformAccess();
    EXPECT_FALSE(Changes().IsSystemInterested(*bAccess.hierarchy, bAccess.index, system));
    Changes().SetSystemInterested(*bAccess.hierarchy, bAccess.index, system, true);
    EXPECT_TRUE(Changes().IsSystemInterested(*bAccess.hierarchy, bAccess.index, system));

    a->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(Names({"b"}), Collect(Bit(system))) << "only b is interested";
    b->SetLocalPosition(Vector3f(1, 0, 0));
    Changes().SetSystemInterested(*bAccess.hierarchy, bAccess.index, system, false);
    EXPECT_FALSE(Changes().IsSystemInterested(*bAccess.hierarchy, bAccess.index, system));
    EXPECT_EQ(Names(), Collect(Bit(system))) << "switching interest off drops the pending change";
}

// The rect transform class's systems live in the process's dispatches, and its per-frame update collects
// the rect transforms that something else moved.
TEST_F(TransformChangeDispatchTest, RectTransformsKeepTheirSystemsInTheProcessDispatches)
{
    const int change = UI::RectTransform::GetChangeSystemHandle();
    const int hierarchy = UI::RectTransform::GetHierarchySystemHandle();
    ASSERT_GE(change, 0);
    ASSERT_GE(hierarchy, 0);
    EXPECT_STREQ("gRectTransformGlobalTChangeSystem", Changes().GetSystemName(change));
    EXPECT_STREQ("gRectTransformParentHierarchyChangeSystem", Hierarchy().GetSystemName(hierarchy));
    const uint64_t rectSystem = UI::RectTransform::GetChangeSystemMask();
    EXPECT_EQ(rectSystem, Changes().GetTypeSystems(TypeOf<UI::RectTransform>()->runtimeTypeIndex) & rectSystem);
    EXPECT_EQ(0u, Changes().GetTypeSystems(TypeOf<Transform>()->runtimeTypeIndex) & rectSystem);

    Transform* plain = NewTransform("plain");
    UI::RectTransform* rect = NewTestObject<UI::RectTransform>();
    NewTransform("rect")->GetGameObject().ReplaceTransform(rect);
    UI::RectTransform::UpdateAllRectTransforms();
    EXPECT_EQ(Names(), Collect(rectSystem));

    plain->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    rect->SetLocalPosition(Vector3f(30.0f, 40.0f, 0.0f));
    EXPECT_NE(0u, Changes().GetCombinedChanged() & rectSystem) << "the foreign move is pending";
    UI::RectTransform::UpdateAllRectTransforms();
    EXPECT_EQ(Names(), Collect(rectSystem)) << "the update collected it";
    EXPECT_EQ(Vector2f(30.0f, 40.0f), rect->GetAnchoredPosition());
    EXPECT_EQ(Vector3f(30, 40, 0), rect->GetLocalPosition());
}

TEST_F(TransformChangeDispatchTest, ComponentTypesDriveInterestAsComponentsComeAndGo)
{
    const int32_t system =
        RegisterChangeSystem("typed", kTransformChangePosition, TypeOf<ChangeDispatchTestComponent>());
    const int32_t hierarchySystem = RegisterHierarchySystem(
        "typed", kHierarchyChangeParent, [](const TransformAccess*, uint32_t) {}, TypeOf<ChangeDispatchTestComponent>());
    Transform* with = NewTransform("with");
    Transform* derived = NewTransform("derived");
    Transform* without = NewTransform("without");
    Transform* loaded = NewUnattachedTransform("loaded", NewTestObject<ChangeDispatchTestComponent>());
    Component* component = AddComponentOfType(*with, TypeOf<ChangeDispatchTestComponent>());
    ASSERT_NE(nullptr, component);
    ASSERT_NE(nullptr, AddComponentOfType(*derived, TypeOf<ChangeDispatchTestDerivedComponent>()));
    ASSERT_FALSE(loaded->IsAttached());
    // Attached for the first time: the interest comes from the components already there.
    loaded->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(loaded->IsAttached());

    auto interested = [&](Transform* transform) {
        const TransformAccess access = transform->GetTransformAccess();
        const bool change = Changes().IsSystemInterested(*access.hierarchy, access.index, system);
        const bool hierarchy =
            TransformHierarchy::IsHierarchySystemInterested(*access.hierarchy, access.index, hierarchySystem);
        EXPECT_EQ(change, hierarchy) << transform->GetName();
        return change;
    };
    EXPECT_TRUE(interested(with));
    EXPECT_TRUE(interested(derived));
    EXPECT_TRUE(interested(loaded));
    EXPECT_FALSE(interested(without));

    for (Transform* each : {with, derived, without, loaded})
        each->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(Names({"derived", "loaded", "with"}), Collect(Bit(system)));

    // Added: interested at once.
    ASSERT_NE(nullptr, AddComponentOfType(*without, TypeOf<ChangeDispatchTestComponent>()));
    EXPECT_TRUE(interested(without));
    without->SetLocalPosition(Vector3f(2, 0, 0));
    // Removed: the interest and the pending change go.
    with->SetLocalPosition(Vector3f(2, 0, 0));
    RemoveComponent(component);
    EXPECT_FALSE(interested(with));
    EXPECT_EQ(Names({"without"}), Collect(Bit(system)));
    // Removing a component whose type drives nothing keeps the interest a system set by hand.
    const int32_t manual = RegisterChangeSystem("manual", kTransformChangePosition, nullptr);
    const TransformAccess access = derived->GetTransformAccess();
    Changes().SetSystemInterested(*access.hierarchy, access.index, manual, true);
    Component* plain = AddComponentOfType(*derived, TypeOf<TestComponent>());
    RemoveComponent(plain);
    EXPECT_TRUE(Changes().IsSystemInterested(*access.hierarchy, access.index, manual));
    EXPECT_TRUE(interested(derived));
}

// Collection in jobs

// Trees of transforms with random position and rotation changes; the expected collections are what the
// test changed.
struct ChangeScenario
{
    std::set<std::string> movedNames;
    std::set<std::string> turnedNames;
    std::vector<Transform*> roots;
};

class TransformChangeCollectionTest : public TransformChangeDispatchTest
{
  protected:
    static constexpr int kTrees = 150;
    static constexpr int kPerTree = 40;

    ChangeScenario MakeScenario(uint32_t seed)
    {
        ChangeScenario scenario;
        std::mt19937 random(seed);
        std::vector<Transform*> all;
        for (int tree = 0; tree < kTrees; ++tree)
        {
            std::vector<Transform*> members;
            for (int i = 0; i < kPerTree; ++i)
            {
                const std::string name = "t" + std::to_string(tree) + "_" + std::to_string(i);
                Transform* parent = members.empty() ? nullptr : members[random() % members.size()];
                members.push_back(NewTransform(name.c_str(), parent));
            }
            scenario.roots.push_back(members[0]);
            all.insert(all.end(), members.begin(), members.end());
        }
        Drain();
        for (Transform* transform : all)
        {
            // Leaves only: a moved parent would move its descendants too.
            if (transform->GetChildCount() != 0)
                continue;
            const uint32_t draw = random() % 10;
            if (draw < 3)
            {
                transform->SetLocalPosition(Vector3f(1, 2, 3));
                scenario.movedNames.insert(transform->GetName());
            }
            if (draw >= 2 && draw < 4)
            {
                transform->SetLocalRotation(Quaternionf(0, 0.7071f, 0, 0.7071f));
                scenario.turnedNames.insert(transform->GetName());
            }
        }
        return scenario;
    }

    // Collects the position system's changes, checks them against the scenario and the queue left
    // behind, then the rotation system's. Returns the number of jobs that handed over more than one chunk.
    int CollectAndCheck(const ChangeScenario& scenario, int32_t position, int32_t rotation)
    {
        struct Gathered
        {
            std::mutex mutex;
            std::vector<std::string> names;
            std::map<unsigned, int> chunksPerJob;
            bool bitsRight = true;
            uint64_t expectedBits = 0;
        } gathered;
        gathered.expectedBits = Bit(position);
        auto chunk = [](void* user, unsigned job, const TransformAccess* transforms, const uint64_t* bits,
                        unsigned count) {
            Gathered& into = *static_cast<Gathered*>(user);
            std::lock_guard<std::mutex> lock(into.mutex);
            EXPECT_LE(count, TransformChangeDispatch::kChunkSize);
            ++into.chunksPerJob[job];
            for (unsigned i = 0; i < count; ++i)
            {
                into.names.push_back(SlotOwnerName(transforms[i]));
                into.bitsRight = into.bitsRight && bits[i] == into.expectedBits;
            }
        };
        Changes().CollectChanges(Bit(position), chunk, &gathered, nullptr);
        std::sort(gathered.names.begin(), gathered.names.end());
        EXPECT_EQ(Names(scenario.movedNames.begin(), scenario.movedNames.end()), gathered.names);
        EXPECT_TRUE(gathered.bitsRight);

        // Left queued: exactly the blocks with a pending rotation, each at its position.
        std::set<const TransformHierarchy*> turnedBlocks;
        for (Transform* root : scenario.roots)
        {
            std::function<void(Transform*)> walk = [&](Transform* t) {
                if (scenario.turnedNames.count(t->GetName()) != 0)
                    turnedBlocks.insert(t->GetHierarchy());
                for (Transform* child : t->GetChildren())
                    walk(child);
            };
            walk(root);
        }
        const dynamic_array<TransformHierarchy*>& queue = Changes().GetQueue();
        EXPECT_EQ(turnedBlocks.size(), queue.size());
        for (size_t i = 0; i < queue.size(); ++i)
        {
            EXPECT_EQ(1u, turnedBlocks.count(queue[i])) << "queue entry " << i;
            EXPECT_EQ(static_cast<int32_t>(i), queue[i]->m_QueueIndex);
        }

        EXPECT_EQ(Names(scenario.turnedNames.begin(), scenario.turnedNames.end()), Collect(Bit(rotation)));
        EXPECT_EQ(0u, queue.size());
        int multiChunkJobs = 0;
        for (const auto& [job, chunks] : gathered.chunksPerJob)
            multiChunkJobs += chunks > 1 ? 1 : 0;
        return multiChunkJobs;
    }

    void DestroyScenario(const ChangeScenario& scenario)
    {
        for (Transform* root : scenario.roots)
            DestroyTree(root);
    }
};

TEST_F(TransformChangeCollectionTest, JobsCollectWhatTheCallingThreadCollectsAlone)
{
    const int32_t position = RegisterChangeSystem("position", kTransformChangePosition, TypeOf<Transform>());
    const int32_t rotation = RegisterChangeSystem("rotation", kTransformChangeRotation, TypeOf<Transform>());
    ASSERT_EQ(nullptr, GetJobQueue());
    {
        SCOPED_TRACE("inline");
        const ChangeScenario scenario = MakeScenario(7);
        ASSERT_GT(scenario.movedNames.size(), 10 * TransformChangeDispatch::kChunkSize);
        CollectAndCheck(scenario, position, rotation);
        DestroyScenario(scenario);
    }
    {
        SCOPED_TRACE("in jobs");
        InitializeJobSystemWithWorkers(4);
        const ChangeScenario scenario = MakeScenario(7);
        JobRange ranges[kMaxJobRanges];
        ASSERT_GT(ComputeJobRanges(ranges, Changes().GetQueue().size(), 1), 4);
        EXPECT_GT(CollectAndCheck(scenario, position, rotation), 1) << "several jobs hand over several chunks";
        DestroyScenario(scenario);
        CleanupJobSystem();
    }
}

TEST_F(TransformChangeCollectionTest, GatheringWrappersAgreeInJobs)
{
    const int32_t position = RegisterChangeSystem("position", kTransformChangePosition, TypeOf<Transform>());
    const int32_t rotation = RegisterChangeSystem("rotation", kTransformChangeRotation, TypeOf<Transform>());
    InitializeJobSystemWithWorkers(4);
    const ChangeScenario scenario = MakeScenario(11);
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> bits(kMemTempAlloc);
    const size_t count = Changes().GetChangedTransformsAndMasks(Bit(position) | Bit(rotation), changed, bits);
    std::set<std::string> expected = scenario.movedNames;
    expected.insert(scenario.turnedNames.begin(), scenario.turnedNames.end());
    EXPECT_EQ(expected.size(), count);
    EXPECT_EQ(Names(expected.begin(), expected.end()), SortedNames(changed.data(), changed.size()));
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = SlotOwnerName(changed[i]);
        const uint64_t wanted = (scenario.movedNames.count(name) != 0 ? Bit(position) : 0) |
                                (scenario.turnedNames.count(name) != 0 ? Bit(rotation) : 0);
        EXPECT_EQ(wanted, bits[i]) << name;
    }
    EXPECT_FALSE(Changes().ConsumeAnyChanged(Bit(position) | Bit(rotation)));
    DestroyScenario(scenario);
    CleanupJobSystem();
}
} // namespace
