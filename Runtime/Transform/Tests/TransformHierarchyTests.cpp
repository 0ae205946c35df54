#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include "Runtime/BaseClasses/Tests/NamedTestCase.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformSpatial.h"

namespace
{
typedef std::vector<std::string> Strings;

TEST_F(TransformTest, ANewBlockHasEverySlotOnTheFreeChainAndTheDispatchMasks)
{
    TransformHierarchy* block = TransformHierarchy::Create(5, kMemTransform);
    EXPECT_EQ(5u, block->m_Capacity);
    EXPECT_EQ(0, block->m_FirstFree);
    EXPECT_EQ(-1, block->m_QueueIndex);
    EXPECT_EQ(0u, block->m_CombinedChanged);
    EXPECT_EQ(kMemTransform, block->m_MemoryLabel);
    for (int32_t slot = 0; slot < 5; ++slot)
    {
        EXPECT_EQ(slot == 4 ? -1 : slot + 1, block->m_Next[slot]);
        EXPECT_EQ(slot - 1, block->m_Prev[slot]);
    }
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block->m_LocalTRS) % 16);
    EXPECT_EQ(block->m_LocalTRS, &GetSlotTRS(*block, 0));
    EXPECT_EQ(uint64_t(kTransformChangeOwn), block->m_OwnKindSystems);
    EXPECT_EQ(kTransformChangePosition | ScopedTestDispatch::kHasChangedBit, block->m_PositionSystems);
    EXPECT_EQ(kTransformChangeRotation | ScopedTestDispatch::kHasChangedBit, block->m_RotationSystems);
    EXPECT_EQ(kTransformChangeScale | ScopedTestDispatch::kHasChangedBit, block->m_ScaleSystems);
    TransformHierarchy::Destroy(block);
}

TEST_F(TransformTest, RebuildingPutsTheTreeInPreOrderIntoABlockOfExactlyItsSize)
{
    Transform* root = NewTransform("root");
    Transform* a = NewTransform("a", root);
    NewTransform("a1", a);
    NewTransform("a2", a);
    Transform* b = NewTransform("b", root);
    NewTransform("b1", b);
    a->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    b->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));

    // Detaching gives the values back to the serialized fields and frees the block.
    root->DetachHierarchy();
    EXPECT_FALSE(root->IsAttached());
    EXPECT_FALSE(a->IsAttached());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), a->GetSerializedLocalPosition());
    EXPECT_EQ(Vector3f(2.0f, 2.0f, 2.0f), b->GetSerializedLocalScale());

    // The first awake of any transform of the tree attaches the whole tree.
    m_Dispatch.TakeNotifications();
    b->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ("", CheckHierarchyAgainstTree(*root));
    EXPECT_EQ(6, root->GetHierarchyCapacity());
    EXPECT_EQ(6, root->GetHierarchyCount());
    EXPECT_EQ(-1, root->GetHierarchy()->m_FirstFree);
    EXPECT_EQ("root,a,a1,a2,b,b1", BlockOrder(*root));
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), a->GetLocalPosition());
    EXPECT_EQ(uint32_t(kTransformUniformScale), root->GetHierarchy()->m_TransformTypes[b->GetHierarchyIndex()]);
    EXPECT_EQ((Strings{"Subtree(1:root,a,a1,a2,b,b1)"}), m_Dispatch.TakeNotifications());
    // Freshly attached transforms carry the has-changed bit; it alone does not queue the block.
    EXPECT_TRUE(a->GetHasChanged());
    EXPECT_EQ(-1, root->GetHierarchy()->m_QueueIndex);
    a->SetHasChanged(false);
    EXPECT_FALSE(a->GetHasChanged());
    EXPECT_TRUE(b->GetHasChanged());
}

TEST_F(TransformTest, RebuildingKeepsTheSlotValuesOfTransformsThatWereAttached)
{
    Transform* root = NewTransform("root");
    Transform* child = NewTransform("child", root);
    child->SetLocalPosition(Vector3f(4.0f, 0.0f, 0.0f));
    child->SetHasChanged(false);
    const TransformHierarchy* old = root->GetHierarchy();
    child->RebuildTransformHierarchy();
    EXPECT_NE(old, root->GetHierarchy());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*root));
    // The slot, not the stale serialized field, is the truth.
    EXPECT_EQ(Vector3f::zero, child->GetSerializedLocalPosition());
    EXPECT_EQ(Vector3f(4.0f, 0.0f, 0.0f), child->GetLocalPosition());
    EXPECT_FALSE(child->GetHasChanged());
}

TEST_F(TransformTest, AwakeWithModeZeroCopiesTheSerializedValuesIntoTheSlot)
{
    Transform* root = NewTransform("root");
    Transform* child = NewTransform("child", root);
    child->SetSerializedTRS(Vector3f(0.0f, 5.0f, 0.0f), Quaternionf::identity(), Vector3f(-1.0f, -1.0f, -1.0f));
    child->GetHierarchy()->m_ChangedSystems[child->GetHierarchyIndex()] = 0;
    child->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(Vector3f(0.0f, 5.0f, 0.0f), child->GetLocalPosition());
    EXPECT_EQ(uint32_t(kTransformNonUniformScale | kTransformMirrored),
              child->GetHierarchy()->m_TransformTypes[child->GetHierarchyIndex()]);
    const uint64_t world = kTransformChangePosition | kTransformChangeRotation | kTransformChangeScale;
    EXPECT_EQ(world | kTransformChangeOwn | ScopedTestDispatch::kHasChangedBit,
              child->GetHierarchy()->m_ChangedSystems[child->GetHierarchyIndex()]);
}

// What instantiation does with the block operations: copy a subtree with the interest filter into a
// fresh block, give the slots new owners and rebind them.
TEST_F(TransformTest, ACopiedSubtreeRebindsToNewOwnersWithFilteredMasks)
{
    Transform* root = NewTransform("root");
    Transform* source = NewTransform("source", root);
    Transform* a = NewTransform("a", source);
    NewTransform("a1", a);
    NewTransform("b", source);
    a->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    TransformHierarchy& from = *root->GetHierarchy();
    for (uint32_t slot = 0; slot < from.m_Capacity; ++slot)
        from.m_ChangedSystems[slot] = 0;
    from.m_ChangedSystems[a->GetHierarchyIndex()] = kTransformChangeRotation;
    from.m_HierarchySystemInterests[a->GetHierarchyIndex()] = 0x7;

    const uint32_t count = from.m_DeepChildCounts[source->GetHierarchyIndex()];
    TransformHierarchy* fresh = TransformHierarchy::Create(count, kMemTransform);
    const uint64_t typeSystems = kTransformChangeRotation | kTransformChangePosition;
    TransformHierarchy::CopySubtreeToNew(from, static_cast<uint32_t>(source->GetHierarchyIndex()), *fresh, typeSystems,
                                         ScopedTestDispatch::kHasChangedBit, 0x2, true);
    EXPECT_EQ(-1, fresh->m_FirstFree);

    std::vector<Transform*> sourceOfSlot(count);
    std::vector<int32_t> destinationOfSourceSlot(from.m_Capacity, -1);
    int32_t sourceSlot = source->GetHierarchyIndex();
    for (uint32_t slot = 0; slot < count; ++slot, sourceSlot = from.m_Next[sourceSlot])
    {
        sourceOfSlot[slot] = from.m_Transforms[sourceSlot];
        destinationOfSourceSlot[sourceSlot] = static_cast<int32_t>(slot);
        Transform* copy = NewTestObject<Transform>();
        fresh->m_Transforms[slot] = copy;
        const int32_t sourceParent = from.m_Parents[sourceSlot];
        fresh->m_Parents[slot] = slot == 0 ? -1 : destinationOfSourceSlot[sourceParent];
    }
    TransformHierarchy::RebindCopiedTransforms(*fresh, sourceOfSlot.data(), destinationOfSourceSlot.data(), 0);
    Transform* copyRoot = fresh->m_Transforms[0];
    EXPECT_EQ("", CheckHierarchyAgainstTree(*copyRoot));
    ASSERT_EQ(2, copyRoot->GetChildCount());
    Transform* copyA = copyRoot->GetChild(0);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), copyA->GetLocalPosition());
    EXPECT_EQ(1, copyA->GetChildCount());
    EXPECT_EQ(typeSystems, fresh->m_InterestedSystems[copyA->GetHierarchyIndex()]);
    EXPECT_EQ(uint64_t(kTransformChangeRotation), fresh->m_ChangedSystems[copyA->GetHierarchyIndex()]);
    EXPECT_EQ(0x2u, fresh->m_HierarchySystemInterests[copyA->GetHierarchyIndex()]);
    EXPECT_EQ(uint64_t(kTransformChangeRotation), fresh->m_CombinedChanged);
}

TEST_F(TransformTest, CopyingIntoABlockWithTooFewFreeSlotsIsRefused)
{
    Transform* root = NewTransform("root");
    NewTransform("a", root);
    NewTransform("b", root);
    TransformHierarchy* small = TransformHierarchy::Create(2, kMemTransform);
    LogCapture capture;
    const TransformSlotRun run = TransformHierarchy::CopySubtreeToFreeSlots(*root->GetHierarchy(), 0, *small, 0, 0, 0,
                                                                            false);
    EXPECT_EQ(-1, run.first);
    EXPECT_EQ(0, small->m_FirstFree);
    EXPECT_EQ(1, capture.CountMode(kLogModeAssert));
    TransformHierarchy::Destroy(small);
}

// Growth and the free chain.

TEST_F(TransformTest, ASubtreeSplitOffGetsABlockOfExactlyItsSize)
{
    Transform* root = NewTransform("root");
    Transform* branch = NewTransform("branch", root);
    Transform* parent = branch;
    for (int i = 0; i < 9; ++i)
        parent = NewTransform(("t" + std::to_string(i)).c_str(), i % 2 == 0 ? branch : parent);
    ASSERT_EQ(10, branch->CountTransformsInSubtree());
    const int rootCapacity = root->GetHierarchyCapacity();

    EXPECT_TRUE(branch->SetParent(nullptr, 0));
    EXPECT_EQ(10, branch->GetHierarchyCapacity());
    EXPECT_EQ(10, branch->GetHierarchyCount());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*branch));
    // The old block keeps its size; the released slots are free again.
    EXPECT_EQ(rootCapacity, root->GetHierarchyCapacity());
    EXPECT_EQ(1, root->GetHierarchyCount());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*root));
}

TEST_F(TransformTest, AttachingAnotherTreeGrowsTheBlockToTwiceTheNeed)
{
    Transform* root = NewTransform("root");
    for (int i = 0; i < 11; ++i)
        NewTransform(("c" + std::to_string(i)).c_str(), root);
    root->SetHierarchyCapacity(16);
    ASSERT_EQ(12, root->GetHierarchyCount());
    Transform* other = NewTransform("other");
    for (int i = 0; i < 4; ++i)
        NewTransform(("o" + std::to_string(i)).c_str(), other);
    ASSERT_EQ(5, other->GetHierarchyCount());

    EXPECT_TRUE(other->SetParent(root, 0));
    EXPECT_EQ(34, root->GetHierarchyCapacity());
    EXPECT_EQ(17, root->GetHierarchyCount());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*root));

    // When the tree fits, nothing grows.
    Transform* small = NewTransform("small");
    EXPECT_TRUE(small->SetParent(root, 0));
    EXPECT_EQ(34, root->GetHierarchyCapacity());
}

TEST_F(TransformTest, CapacityNeverDropsBelowTheCountAndUnchangedCapacityKeepsTheBlock)
{
    Transform* root = NewTransform("root");
    NewTransform("a", root);
    NewTransform("b", root);
    TransformHierarchy* block = root->GetHierarchy();
    root->SetHierarchyCapacity(static_cast<uint32_t>(root->GetHierarchyCapacity()));
    EXPECT_EQ(block, root->GetHierarchy());

    root->SetHierarchyCapacity(1);
    EXPECT_EQ(3, root->GetHierarchyCapacity());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*root));
    root->SetHierarchyCapacity(40);
    EXPECT_EQ(40, root->GetHierarchyCapacity());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*root));

    root->EnsureHierarchyCapacity(37);
    EXPECT_EQ(40, root->GetHierarchyCapacity());
    root->EnsureHierarchyCapacity(38);
    EXPECT_EQ(82, root->GetHierarchyCapacity());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*root));
}

TEST_F(TransformTest, RemovedSubtreesReturnTheirSlotsForTheNextTransforms)
{
    Transform* root = NewTransform("root");
    Transform* doomed = NewTransform("doomed", root);
    NewTransform("d1", doomed);
    NewTransform("d2", doomed);
    Transform* keep = NewTransform("keep", root);
    root->SetHierarchyCapacity(8);
    m_Dispatch.TakeNotifications();
    TakeJournal();

    DestroyHierarchy(doomed);
    EXPECT_EQ((Strings{"Subtree(8:doomed,d1,d2)", "Ancestors(2:root)"}), m_Dispatch.TakeNotifications());
    EXPECT_EQ((Strings{"OnTransformChildrenChanged(root)"}), TakeJournal());
    EXPECT_EQ(2, root->GetHierarchyCount());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*root));

    for (int i = 0; i < 6; ++i)
        NewTransform(("n" + std::to_string(i)).c_str(), i % 2 == 0 ? root : keep);
    EXPECT_EQ(8, root->GetHierarchyCapacity());
    EXPECT_EQ(8, root->GetHierarchyCount());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*root));
}

TEST_F(TransformTest, AGrandchildMovedUnderItsGrandparentFollowsItsLastRemainingDescendant)
{
    Transform* grandparent = NewTransform("grandparent");
    Transform* father = NewTransform("father", grandparent);
    Transform* moved = NewTransform("moved", father);
    NewTransform("movedChild", moved);
    NewTransform("sibling", father);
    NewTransform("uncle", grandparent);
    const TransformHierarchy* block = grandparent->GetHierarchy();
    ASSERT_EQ("grandparent,father,moved,movedChild,sibling,uncle", BlockOrder(*grandparent));

    EXPECT_TRUE(moved->SetParent(grandparent, 0));
    EXPECT_EQ("grandparent,father,sibling,uncle,moved,movedChild", BlockOrder(*grandparent));
    EXPECT_EQ(block, grandparent->GetHierarchy());
    EXPECT_EQ(2u, block->m_DeepChildCounts[father->GetHierarchyIndex()]);
    EXPECT_EQ(6u, block->m_DeepChildCounts[0]);
    EXPECT_EQ("", CheckHierarchyAgainstTree(*grandparent));
}

// Sibling order.

struct SiblingCase
{
    const char* name;
    int index;
    const char* childOrder;
    bool moves;
};
VELMO_PRINT_CASE_AS_NAME(SiblingCase)

class TransformSiblingTest : public TransformTest, public ::testing::WithParamInterface<SiblingCase>
{
};

TEST_P(TransformSiblingTest, MovesTheSubtreeInTheListAndTheBlock)
{
    const SiblingCase& testCase = GetParam();
    Transform* root = NewTransform("root");
    NewTransform("a", root);
    Transform* b = NewTransform("b", root);
    NewTransform("b1", b);
    NewTransform("c", root);
    m_Dispatch.TakeNotifications();
    TakeJournal();
    const int queueCalls = m_Dispatch.queueCalls;

    b->SetSiblingIndex(testCase.index, true);
    std::string order;
    for (Transform* child : root->GetChildren())
        order += child->GetName();
    EXPECT_EQ(testCase.childOrder, order);
    EXPECT_EQ("", CheckHierarchyAgainstTree(*root));
    if (testCase.moves)
    {
        EXPECT_EQ((Strings{"Ancestors(2:root)"}), m_Dispatch.TakeNotifications());
        EXPECT_EQ((Strings{"OnTransformChildrenChanged(root)"}), TakeJournal());
        const TransformHierarchy* block = root->GetHierarchy();
        EXPECT_NE(0u, block->m_ChangedSystems[b->GetHierarchyIndex()] & kTransformChangeSiblingOrder);
        EXPECT_NE(0u, block->m_ChangedSystems[b->GetChild(0)->GetHierarchyIndex()] & kTransformChangeSiblingOrder);
        EXPECT_EQ(queueCalls + 1, m_Dispatch.queueCalls);
    }
    else
    {
        EXPECT_TRUE(m_Dispatch.TakeNotifications().empty());
        EXPECT_TRUE(TakeJournal().empty());
    }
}

const SiblingCase kSiblingCases[] = {
    {"First", 0, "bac", true},
    {"Same", 1, "abc", false},
    {"Last", 2, "acb", true},
    {"MinusOneIsLast", -1, "acb", true},
    {"MaxIntIsLast", 2147483647, "acb", true},
    {"BeyondTheEndIsLast", 3, "acb", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, TransformSiblingTest, ::testing::ValuesIn(kSiblingCases),
                         CaseNameGenerator());

TEST_F(TransformTest, SiblingIndexWithoutNotificationAndOnARoot)
{
    Transform* root = NewTransform("root");
    NewTransform("a", root);
    Transform* b = NewTransform("b", root);
    m_Dispatch.TakeNotifications();
    TakeJournal();
    b->SetSiblingIndex(0, false);
    EXPECT_EQ(0, b->GetSiblingIndex());
    EXPECT_EQ("root,b,a", BlockOrder(*root));
    EXPECT_TRUE(m_Dispatch.TakeNotifications().empty());
    EXPECT_TRUE(TakeJournal().empty());
    root->SetSiblingIndex(3, true);
    EXPECT_EQ(0, root->GetSiblingIndex());
    EXPECT_TRUE(TakeJournal().empty());
}

// Tree queries.

TEST_F(TransformTest, TreeQueries)
{
    Transform* root = NewTransform("root");
    Transform* a = NewTransform("a", root);
    Transform* a1 = NewTransform("a1", a);
    Transform* b = NewTransform("b", root);
    EXPECT_EQ(root, a1->GetRoot());
    EXPECT_EQ(root, root->GetRoot());
    EXPECT_EQ(2, a1->GetHierarchyDepth());
    EXPECT_EQ(0, root->GetHierarchyDepth());
    EXPECT_EQ(4, root->CountTransformsInSubtree());
    EXPECT_TRUE(a1->IsChildOf(a1));
    EXPECT_TRUE(a1->IsChildOf(root));
    EXPECT_FALSE(a1->IsChildOf(b));
    EXPECT_FALSE(root->IsChildOf(a));
    EXPECT_FALSE(root->IsChildOf(nullptr));
    EXPECT_EQ(1, b->GetSiblingIndex());
    EXPECT_EQ(a1->GetHierarchyIndex(), a->GetLastDescendantSlot());
    EXPECT_EQ(b->GetHierarchyIndex(), root->GetLastDescendantSlot());
    EXPECT_EQ(b->GetHierarchyIndex(), b->GetLastDescendantSlot());
    EXPECT_EQ(2, root->GetChildCount());
    EXPECT_EQ(b, root->GetChild(1));
}

// Find by path.

struct FindCase
{
    const char* name;
    const char* start;
    const char* path;
    // Name path of the expected transform from the root ("" for null).
    const char* expected;
};
VELMO_PRINT_CASE_AS_NAME(FindCase)

// root
//   x (first)  -> y
//   x (second) -> z -> deep
//   w
class TransformFindTest : public TransformTest, public ::testing::WithParamInterface<FindCase>
{
  protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        m_Root = NewTransform("root");
        Transform* first = NewTransform("x", m_Root);
        NewTransform("y", first);
        Transform* second = NewTransform("x", m_Root);
        Transform* z = NewTransform("z", second);
        NewTransform("deep", z);
        NewTransform("w", m_Root);
    }

    Transform* Start(const char* name)
    {
        return std::string(name) == "root" ? m_Root : m_Root->Find(name);
    }

    Transform* m_Root = nullptr;
};

TEST_P(TransformFindTest, ResolvesNamePaths)
{
    const FindCase& testCase = GetParam();
    Transform* start = Start(testCase.start);
    ASSERT_NE(nullptr, start);
    Transform* found = start->Find(testCase.path);
    if (*testCase.expected == '\0')
    {
        EXPECT_EQ(nullptr, found) << found->BuildPathTo(nullptr).c_str();
        return;
    }
    ASSERT_NE(nullptr, found);
    EXPECT_STREQ(testCase.expected, found->BuildPathTo(nullptr).c_str());
}

const FindCase kFindCases[] = {
    {"Empty", "root", "", "root"},
    {"Child", "root", "w", "root/w"},
    {"FirstOfTwoNames", "root", "x", "root/x"},
    {"BacktracksToTheSecondChildOfTheName", "root", "x/z/deep", "root/x/z/deep"},
    {"ParentAlone", "x/z", "..", "root/x"},
    {"ParentOfRoot", "root", "..", ""},
    {"NameDotDotName", "root", "x/../w", "root/w"},
    {"UpAndDown", "x/z/deep", "../../../x/y", "root/x/y"},
    {"Missing", "root", "v", ""},
    {"MissingBelow", "root", "x/v", ""},
    {"CaseCounts", "root", "W", ""},
    {"TrailingSlash", "root", "w/", "root/w"},
    {"RootedSearch", "x/z", "/root/w", "root/w"},
    {"RootedNeedsARoot", "root", "/x", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, TransformFindTest, ::testing::ValuesIn(kFindCases),
                         CaseNameGenerator());

TEST_F(TransformTest, FindByPathSearchesActiveGameObjectsAndSkipsInactiveFirstLevelChildren)
{
    Transform* root = NewTransform("root");
    Transform* hidden = NewTransform("hidden", root);
    NewTransform("leaf", hidden);
    Transform* shown = NewTransform("shown", root);
    Transform* below = NewTransform("below", shown);
    Transform* inactiveBelow = NewTransform("inactiveBelow", below);
    hidden->GetGameObject().Deactivate();
    inactiveBelow->GetGameObject().Deactivate();

    EXPECT_EQ(root, FindTransformByPath("root"));
    EXPECT_EQ(root, FindTransformByPath("/root"));
    EXPECT_EQ(shown, FindTransformByPath("shown"));
    EXPECT_EQ(nullptr, FindTransformByPath("/shown"));
    EXPECT_EQ(below, FindTransformByPath("root/shown/below"));
    // Only the first level below the found game object must be active.
    EXPECT_EQ(nullptr, FindTransformByPath("root/hidden"));
    EXPECT_EQ(inactiveBelow, FindTransformByPath("shown/below/inactiveBelow"));
    EXPECT_EQ(nullptr, FindTransformByPath("/"));
    EXPECT_EQ(nullptr, FindTransformByPath(""));
    // Transform::Find itself sees inactive children.
    EXPECT_EQ(hidden, root->Find("hidden"));
}

TEST_F(TransformTest, NestedFindsDeeperThanTheLimitGiveNull)
{
    Transform* root = NewTransform("root");
    Transform* parent = root;
    for (int i = 0; i < 2005; ++i)
        parent = NewTransform("n", parent);
    // Each segment is one nested call: 2000 segments resolve, 2001 do not.
    std::string path = "n";
    for (int i = 1; i < 2000; ++i)
        path += "/n";
    Transform* found = root->Find(path.c_str());
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(2000, found->GetHierarchyDepth());
    EXPECT_EQ(nullptr, root->Find((path + "/n").c_str()));
    // The counter is back at zero afterwards.
    EXPECT_EQ(found, root->Find(path.c_str()));
}

TEST_F(TransformTest, PathsBuiltFromTheGameObjectNames)
{
    Transform* root = NewTransform("root");
    Transform* a = NewTransform("a", root);
    Transform* b = NewTransform("b", a);
    EXPECT_STREQ("root/a/b", b->BuildPathTo(nullptr).c_str());
    EXPECT_STREQ("a/b", b->BuildPathTo(root).c_str());
    EXPECT_STREQ("", b->BuildPathTo(b).c_str());
    Transform* stranger = NewTransform("stranger");
    EXPECT_STREQ("root/a/b", b->BuildPathTo(stranger).c_str());
    EXPECT_LE(512u, b->BuildPathTo(nullptr).capacity());
    core::string path;
    AppendPathComponent(path, "first");
    AppendPathComponent(path, "second");
    EXPECT_STREQ("first/second", path.c_str());
}

// Load-time repair.

TEST_F(TransformTest, ConsistencyRepairsValuesAndChildLists)
{
    Transform* parent = NewTransform("parent");
    Transform* a = NewTransform("a", parent);
    Transform* b = NewTransform("b", parent);
    Transform* stranger = NewTransform("stranger");
    parent->DetachHierarchy();
    stranger->DetachHierarchy();
    // What a broken file could hold: [a, b, a, stranger, null] while stranger's father is none.
    Transform::TransformList& children = const_cast<Transform::TransformList&>(parent->GetChildren());
    children.push_back(a);
    children.push_back(stranger);
    children.push_back(nullptr);
    parent->SetSerializedTRS(Vector3f(HUGE_VALF, 1.0f, std::nanf("")), Quaternionf(0.0f, 0.0f, 0.0f, 2.0f),
                             Vector3f(1.0f, -HUGE_VALF, 1.0f));

    LogCapture capture;
    parent->CheckConsistency();
    EXPECT_EQ((std::vector<Transform*>{a, b}), std::vector<Transform*>(children.begin(), children.end()));
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), parent->GetSerializedLocalPosition());
    EXPECT_EQ(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), parent->GetSerializedLocalRotation());
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 1.0f), parent->GetSerializedLocalScale());
    ASSERT_EQ(3u, capture.Size()) << capture.Messages();
    const std::vector<CapturedLogRecord> records = capture.Records();
    EXPECT_EQ("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from "
              "parent",
              records[0].message);
    EXPECT_EQ(a->GetInstanceID(), records[0].instanceID);
    EXPECT_EQ("CheckConsistency: Transform child has another parent", records[1].message);
    EXPECT_EQ(stranger->GetInstanceID(), records[1].instanceID);
    EXPECT_EQ("CheckConsistency: Transform child can't be loaded", records[2].message);
    EXPECT_EQ(parent->GetInstanceID(), records[2].instanceID);
    parent->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ("", CheckHierarchyAgainstTree(*parent));
}

struct RotationRepairCase
{
    Quaternionf stored;
    Quaternionf repaired;
};

TEST_F(TransformTest, ConsistencyNormalisesOnlyRotationsThatAreOffByMoreThanTheTolerance)
{
    const RotationRepairCase cases[] = {
        {Quaternionf(0.0f, 0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)},
        {Quaternionf(0.0f, 0.0f, 0.0f, 2.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)},
        {Quaternionf(0.0f, 0.0f, 0.0f, 1.000001f), Quaternionf(0.0f, 0.0f, 0.0f, 1.000001f)},
        {Quaternionf(0.0f, 3.0f, 0.0f, 4.0f), Quaternionf(0.0f, 0.6f, 0.0f, 0.8f)},
    };
    Transform* transform = NewTestObject<Transform>();
    for (const RotationRepairCase& testCase : cases)
    {
        transform->SetSerializedTRS(Vector3f::zero, testCase.stored, Vector3f::one);
        transform->CheckConsistency();
        EXPECT_TRUE(CompareApproximately(testCase.repaired, transform->GetSerializedLocalRotation(), 1e-7f));
    }
}

// A father that does not list its child gets it appended.
TEST_F(TransformTest, ConsistencyAppendsAChildItsFatherDoesNotList)
{
    Transform* parent = NewTransform("parent");
    Transform* child = NewTransform("child", parent);
    parent->DetachHierarchy();
    const_cast<Transform::TransformList&>(parent->GetChildren()).clear();
    child->CheckConsistency();
    EXPECT_EQ(1, parent->GetChildCount());
    EXPECT_EQ(child, parent->GetChild(0));
}
} // namespace

namespace
{
TEST_F(TransformTest, AReplacedTransformKeepsItsSceneListingAndIsReportedToTheChangeSystem)
{
    ScopedTestScenes scenes;
    TestScene scene(5);
    scenes.current = &scene;
    NewTransform("first");
    Transform* old = NewTransform("replaced");
    NewTransform("last");
    NewTransform("child", old);
    m_Dispatch.interest = kTransformChangePosition;
    m_Dispatch.TakeNotifications();

    UI::RectTransform* rect = NewTestObject<UI::RectTransform>();
    old->GetGameObject().ReplaceTransform(rect);
    EXPECT_EQ((Strings{"first", "replaced", "last"}), scene.RootNames());
    EXPECT_EQ(scene.Get(), rect->GetScene());
    EXPECT_EQ((Strings{"Transform(16:replaced)"}), m_Dispatch.TakeNotifications());
    EXPECT_EQ(uint64_t(kTransformChangePosition), rect->GetHierarchy()->m_InterestedSystems[0]);
    EXPECT_EQ("", CheckHierarchyAgainstTree(*rect));
    EXPECT_EQ("replaced,child", BlockOrder(*rect));
}
} // namespace
