// The hierarchy-change dispatch: registration limits (on a dispatch of the test's own), and, against the
// process's dispatch with real game objects, which systems hear of which tree edits and with which
// transforms, in which order.
#include <gtest/gtest.h>
#include <functional>
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Tests/ChangeDispatchTestSupport.h"

namespace
{
typedef std::vector<std::string> Calls;

Calls& RecordedCalls()
{
    static Calls calls;
    return calls;
}

std::string DescribeCall(const char* system, const TransformAccess* transforms, uint32_t count)
{
    std::string text = std::string(system) + "(";
    for (uint32_t i = 0; i < count; ++i)
        text += (i > 0 ? "," : "") + SlotOwnerName(transforms[i]);
    return text + ")";
}

template <int Type> void RecordNotification(const TransformAccess* transforms, uint32_t count)
{
    static const char* const kNames[] = {"Rebuilt", "Children", "Parent", "Destroyed", "Replaced"};
    RecordedCalls().push_back(DescribeCall(kNames[Type], transforms, count));
}

Calls TakeCalls()
{
    Calls calls;
    calls.swap(RecordedCalls());
    return calls;
}

void IgnoreNotification(const TransformAccess*, uint32_t)
{
}

TEST(TransformHierarchyChangeDispatchRegistration, Takes31SystemsRefusesThe32ndAndReusesFreedEntries)
{
    TransformHierarchyChangeDispatch dispatch;
    int32_t handles[31];
    for (int32_t i = 0; i < 31; ++i)
    {
        handles[i] = dispatch.RegisterSystem(("system" + std::to_string(i)).c_str(), kHierarchyChangeParent,
                                             IgnoreNotification);
        ASSERT_EQ(i, handles[i]);
    }
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        EXPECT_EQ(-1, dispatch.RegisterSystem("one too many", kHierarchyChangeParent, IgnoreNotification));
        EXPECT_EQ(-1, dispatch.RegisterSystemForTypes("typed", TypeOf<ChangeDispatchTestComponent>(),
                                                      kHierarchyChangeParent, IgnoreNotification));
        EXPECT_EQ(2, capture.Count("TransformHierarchyChangeDispatch only supports up to 31 systems"));
        EXPECT_TRUE(capture.Has("TransformHierarchyChangeDispatch only supports up to 31 systems", kLogModeError));
    }
    EXPECT_EQ(0u, dispatch.GetTypeDrivenSystems());
    EXPECT_EQ(0u, dispatch.GetTypeSystems(TypeOf<ChangeDispatchTestComponent>()->runtimeTypeIndex));

    dispatch.UnregisterSystem(handles[7]);
    EXPECT_EQ(-1, handles[7]);
    EXPECT_FALSE(dispatch.IsSystemRegistered(7));
    EXPECT_EQ(0u, dispatch.GetInterestTypes(7));
    EXPECT_STREQ("", dispatch.GetSystemName(7));
    EXPECT_EQ(7, dispatch.RegisterSystemForTypes("typed", TypeOf<ChangeDispatchTestComponent>(),
                                                  kHierarchyChangeChildren, IgnoreNotification));
    EXPECT_STREQ("typed", dispatch.GetSystemName(7));
    EXPECT_EQ(kHierarchyChangeChildren, dispatch.GetInterestTypes(7));
    EXPECT_EQ(1u << 7, dispatch.GetTypeSystems(TypeOf<ChangeDispatchTestDerivedComponent>()->runtimeTypeIndex));
    int32_t typed = 7;
    dispatch.UnregisterSystem(typed);
    EXPECT_EQ(0u, dispatch.GetTypeSystems(TypeOf<ChangeDispatchTestDerivedComponent>()->runtimeTypeIndex));
    EXPECT_EQ(0u, dispatch.GetTypeDrivenSystems());
    int32_t none = -1;
    dispatch.UnregisterSystem(none);
    EXPECT_TRUE(dispatch.IsSystemRegistered(30));
}

TEST(TransformHierarchyChangeDispatchRegistration, ASystemWithoutInterestTypesKeepsItsEntry)
{
    TransformHierarchyChangeDispatch dispatch;
    EXPECT_EQ(0, dispatch.RegisterSystem("silent", 0, IgnoreNotification));
    EXPECT_EQ(1, dispatch.RegisterSystem("next", kHierarchyChangeParent, IgnoreNotification));
}

class TransformHierarchyChangeDispatchTest : public ChangeDispatchTest
{
  protected:
    void SetUp() override
    {
        ChangeDispatchTest::SetUp();
        RecordedCalls().clear();
    }

  public:
    // (Public: the table of cases edits through these.)
    using ChangeDispatchTest::NewTransform;
    using ChangeDispatchTest::NewUnattachedTransform;

    // One system per notification type, every transform interested.
    void RegisterRecorders()
    {
        const RuntimeTypeRecord* all = TypeOf<Transform>();
        RegisterHierarchySystem("Rebuilt", kHierarchyChangeRebuilt, RecordNotification<0>, all);
        RegisterHierarchySystem("Children", kHierarchyChangeChildren, RecordNotification<1>, all);
        RegisterHierarchySystem("Parent", kHierarchyChangeParent, RecordNotification<2>, all);
        RegisterHierarchySystem("Destroyed", kHierarchyChangeWillBeDestroyed, RecordNotification<3>, all);
        RegisterHierarchySystem("Replaced", kHierarchyChangeTransformReplaced, RecordNotification<4>, all);
    }

    // a ── b ── d
    // │    └── e
    // └── c
    void BuildTree()
    {
        a = NewTransform("a");
        b = NewTransform("b", a);
        c = NewTransform("c", a);
        d = NewTransform("d", b);
        e = NewTransform("e", b);
    }

    Transform* a = nullptr;
    Transform* b = nullptr;
    Transform* c = nullptr;
    Transform* d = nullptr;
    Transform* e = nullptr;
};

TEST_F(TransformHierarchyChangeDispatchTest, TreeEditsNotifyTheSystemsOfTheirTypes)
{
    RegisterRecorders();
    struct Case
    {
        const char* what;
        // Runs the edit; returns the roots to destroy afterwards.
        std::function<std::vector<Transform*>(TransformHierarchyChangeDispatchTest&)> edit;
        Calls expected;
    };
    const Case cases[] = {
        {"b moved under c within the block",
         [](TransformHierarchyChangeDispatchTest& t) {
             t.b->SetParent(t.c, 0);
             return std::vector<Transform*>{t.a};
         },
         {"Parent(b,d,e)", "Children(a)", "Children(c,a)"}},
        {"b split off to the root",
         [](TransformHierarchyChangeDispatchTest& t) {
             t.b->SetParent(nullptr, 0);
             return std::vector<Transform*>{t.a, t.b};
         },
         {"Rebuilt(b,d,e)", "Parent(b,d,e)", "Children(a)"}},
        {"another tree brought under c",
         [](TransformHierarchyChangeDispatchTest& t) {
             Transform* x = t.NewTransform("x");
             t.NewTransform("y", x);
             TakeCalls();
             x->SetParent(t.c, 0);
             return std::vector<Transform*>{t.a};
         },
         {"Rebuilt(x,y)", "Parent(x,y)", "Children(c,a)"}},
        {"e made the first sibling",
         [](TransformHierarchyChangeDispatchTest& t) {
             t.e->SetSiblingIndex(0);
             return std::vector<Transform*>{t.a};
         },
         {"Children(b,a)"}},
        {"sibling order set without notification",
         [](TransformHierarchyChangeDispatchTest& t) {
             t.e->SetSiblingIndex(0, false);
             return std::vector<Transform*>{t.a};
         },
         {}},
        {"b destroyed",
         [](TransformHierarchyChangeDispatchTest& t) {
             DestroyTree(t.b);
             return std::vector<Transform*>{t.a};
         },
         {"Destroyed(b,d,e)", "Children(a)"}},
        {"block resized",
         [](TransformHierarchyChangeDispatchTest& t) {
             t.a->SetHierarchyCapacity(64);
             return std::vector<Transform*>{t.a};
         },
         {"Rebuilt(a,b,d,e,c)"}},
        {"a transform attached by its first awake",
         [](TransformHierarchyChangeDispatchTest& t) {
             Transform* n = t.NewUnattachedTransform("n");
             n->AwakeFromLoad(kDefaultAwakeFromLoad);
             return std::vector<Transform*>{t.a, n};
         },
         {"Rebuilt(n)"}},
        {"a's transform replaced",
         [](TransformHierarchyChangeDispatchTest& t) {
             GameObject& gameObject = t.a->GetGameObject();
             UI::RectTransform* replacement = NewTestObject<UI::RectTransform>();
             gameObject.ReplaceTransform(replacement);
             t.a = replacement;
             return std::vector<Transform*>{t.a};
         },
         {"Replaced(a)"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        BuildTree();
        // The block has room for what the cases add, so that no case grows it.
        a->SetHierarchyCapacity(32);
        TakeCalls();
        const std::vector<Transform*> roots = test.edit(*this);
        EXPECT_EQ(test.expected, TakeCalls());
        for (Transform* root : roots)
            DestroyTree(root);
        TakeCalls();
    }
}

TEST_F(TransformHierarchyChangeDispatchTest, OnlyInterestedTransformsAreListed)
{
    const int32_t parent = RegisterHierarchySystem("Parent", kHierarchyChangeParent, RecordNotification<2>, nullptr);
    const int32_t children =
        RegisterHierarchySystem("Children", kHierarchyChangeChildren, RecordNotification<1>, nullptr);
    BuildTree();
    const TransformAccess dAccess = d->GetTransformAccess();
    const TransformAccess aAccess = a->GetTransformAccess();
    TransformHierarchy::SetHierarchySystemInterested(*dAccess.hierarchy, dAccess.index, parent, true);
    TransformHierarchy::SetHierarchySystemInterested(*aAccess.hierarchy, aAccess.index, children, true);
    EXPECT_TRUE(TransformHierarchy::IsHierarchySystemInterested(*dAccess.hierarchy, dAccess.index, parent));
    EXPECT_FALSE(TransformHierarchy::IsHierarchySystemInterested(*dAccess.hierarchy, dAccess.index, children));
    EXPECT_FALSE(TransformHierarchy::IsHierarchySystemInterested(*dAccess.hierarchy, dAccess.index, -1));
    TakeCalls();

    b->SetParent(c, 0);
    EXPECT_EQ(Calls({"Parent(d)", "Children(a)", "Children(a)"}), TakeCalls());
    // The interests travel with the transforms into another block.
    Transform* other = NewTransform("other");
    TakeCalls();
    b->SetParent(other, 0);
    EXPECT_EQ(Calls({"Parent(d)", "Children(a)"}), TakeCalls());

    const TransformAccess moved = d->GetTransformAccess();
    TransformHierarchy::SetHierarchySystemInterested(*moved.hierarchy, moved.index, parent, false);
    b->SetParent(a, 0);
    EXPECT_EQ(Calls({"Children(a)"}), TakeCalls());
}

TEST_F(TransformHierarchyChangeDispatchTest, LongSubtreesAndAncestorChainsAreListedInOrder)
{
    RegisterRecorders();
    // A chain of 150 with a wide fan of 150 under its second transform: both lists exceed the stack
    // buffer.
    std::vector<Transform*> chain;
    for (int i = 0; i < 150; ++i)
        chain.push_back(NewTransform(("c" + std::to_string(i)).c_str(), chain.empty() ? nullptr : chain.back()));
    std::vector<Transform*> fan;
    for (int i = 0; i < 150; ++i)
        fan.push_back(NewTransform(("f" + std::to_string(i)).c_str(), chain[1]));
    Transform* target = NewTransform("target");
    // Room for every move below, so that no block grows.
    chain[0]->SetHierarchyCapacity(400);
    target->SetHierarchyCapacity(400);
    TakeCalls();

    // Ancestors nearest first: adding a child under the last of the chain.
    Transform* leaf = NewTransform("leaf");
    TakeCalls();
    leaf->SetParent(chain.back(), 0);
    std::string ancestors = "Children(";
    for (int i = 149; i >= 0; --i)
        ancestors += chain[i]->GetName() + std::string(i > 0 ? "," : "");
    const Calls calls = TakeCalls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ(ancestors + ")", calls[2]);

    // Subtree in pre-order: chain[1], then its children in order (the rest of the chain first).
    chain[1]->SetParent(target, 0);
    std::string subtree = "(";
    for (int i = 1; i < 150; ++i)
        subtree += std::string(chain[i]->GetName()) + ",";
    subtree += "leaf";
    for (Transform* each : fan)
        subtree += std::string(",") + each->GetName();
    subtree += ")";
    const Calls moved = TakeCalls();
    ASSERT_EQ(4u, moved.size());
    EXPECT_EQ("Rebuilt" + subtree, moved[0]);
    EXPECT_EQ("Parent" + subtree, moved[1]);
    EXPECT_EQ("Children(c0)", moved[2]);
    EXPECT_EQ("Children(target)", moved[3]);
}
} // namespace
