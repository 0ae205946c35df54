// Delegates: combination and removal by the class library's rules, equality and invocation order.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Delegate.h"
#include "Platform/Korlex/Tests/KorlexTestSupport.h"

using namespace Korlex;
using KorlexTests::Node;

namespace
{
Class gAction{.name = "Action", .nameSpace = "System", .parent = &gMulticastDelegateClass};
Class gOtherAction{.name = "OtherAction", .nameSpace = "Tests", .parent = &gMulticastDelegateClass};

// Appends the target's value to the log (an int list in a std::vector: numbers only, no references).
std::vector<int32_t> gCalls;
Object* Record(const MethodInfo*, Object* self, void* const*)
{
    gCalls.push_back(static_cast<Node*>(self)->value);
    if (static_cast<Node*>(self)->value < 0)
        RaiseException(&gInvalidOperationExceptionClass, "stop");
    return Box(static_cast<Node*>(self)->value);
}
const MethodInfo kRecord{.name = "Record", .declaringClass = Node::StaticClass(), .invoker = &Record};
const MethodInfo kRecordAgain{.name = "RecordAgain", .declaringClass = Node::StaticClass(), .invoker = &Record};

class KorlexDelegates : public ::testing::Test
{
  protected:
    Delegate* Single(int32_t value, const MethodInfo* method = &kRecord)
    {
        Node* node = New<Node>();
        node->value = value;
        return CreateDelegate(&gAction, node, method);
    }
    // The values of the targets of the list, in order ("" for null).
    static std::string Values(const Delegate* d)
    {
        std::string text;
        for (int32_t i = 0; i < GetInvocationCount(d); ++i)
            text += std::to_string(static_cast<Node*>(GetInvocationEntry(d, i)->GetTarget())->value);
        return text;
    }
    void SetUp() override
    {
        a = Single(1);
        b = Single(2);
        c = Single(3);
    }
    void TearDown() override { a = b = c = nullptr; }
    // Static data: the collector scans it, unlike the fixture object, which lives in the C++ heap.
    static inline Delegate* a = nullptr;
    static inline Delegate* b = nullptr;
    static inline Delegate* c = nullptr;
};

TEST_F(KorlexDelegates, CombineAppendsListsAndIgnoresNull)
{
    EXPECT_EQ(Combine(nullptr, a), a);
    EXPECT_EQ(Combine(a, nullptr), a);
    EXPECT_EQ(Combine(nullptr, nullptr), nullptr);
    Delegate* abc = Combine(Combine(a, b), c);
    EXPECT_EQ(Values(abc), "123");
    EXPECT_EQ(Values(Combine(abc, Combine(b, a))), "12321");
    // The combined delegate reports its last entry's target and method.
    EXPECT_EQ(abc->GetTarget(), c->GetTarget());
    EXPECT_EQ(Values(a), "1");
}

TEST_F(KorlexDelegates, RemoveTakesTheLastContiguousOccurrence)
{
    Delegate* ab = Combine(a, b);
    Delegate* abcab = Combine(Combine(ab, c), ab);
    struct Row
    {
        const char* label;
        Delegate* source;
        Delegate* value;
        const char* expected;
    };
    const Row rows[] = {
        {"last occurrence of a run", abcab, ab, "123"},
        {"last occurrence of a single", abcab, a, "1232"},
        {"run not contiguous", Combine(ab, c), Combine(a, c), "123"},
        {"run in the wrong order", abcab, Combine(b, a), "12312"},
        {"not present", ab, c, "12"},
        {"longer than the source", a, ab, "1"},
        {"null value", ab, nullptr, "12"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Values(Remove(row.source, row.value)), row.expected) << row.label;

    EXPECT_EQ(Remove(a, a), nullptr);
    EXPECT_EQ(Remove(ab, ab), nullptr);
    EXPECT_EQ(Remove(nullptr, a), nullptr);
    // A rest of one is that single delegate itself; nothing found gives the source itself.
    EXPECT_EQ(Remove(ab, b), a);
    EXPECT_EQ(Remove(ab, c), ab);
    // A different delegate with the same target and method counts as the same entry.
    Delegate* sameAsA = CreateDelegate(&gAction, a->GetTarget(), &kRecord);
    EXPECT_EQ(Remove(ab, sameAsA), b);
    EXPECT_EQ(Remove(ab, CreateDelegate(&gAction, a->GetTarget(), &kRecordAgain)), ab);
}

TEST_F(KorlexDelegates, EqualityAndClassChecks)
{
    EXPECT_TRUE(DelegateEquals(a, CreateDelegate(&gAction, a->GetTarget(), &kRecord)));
    EXPECT_FALSE(DelegateEquals(a, CreateDelegate(&gOtherAction, a->GetTarget(), &kRecord)));
    EXPECT_TRUE(DelegateEquals(Combine(a, b), Combine(a, b)));
    EXPECT_FALSE(DelegateEquals(Combine(a, b), Combine(b, a)));
    Delegate* other = CreateDelegate(&gOtherAction, a->GetTarget(), &kRecord);
    for (auto body : {std::function<void()>([&] { Combine(a, other); }), std::function<void()>([&] { Remove(a, other); })})
    {
        auto raised = KorlexTests::Raised(body);
        ASSERT_TRUE(raised.has_value());
        EXPECT_EQ(raised->type, "System.ArgumentException");
        EXPECT_EQ(raised->message, "Delegates must be of the same type.");
    }
    EXPECT_EQ(KorlexTests::Raised([] { CreateDelegate(&gAction, nullptr, &kRecord); })->type,
              "System.ArgumentException");
}

TEST_F(KorlexDelegates, InvocationRunsTheListInOrderAndStopsAtAnException)
{
    gCalls.clear();
    Object* result = InvokeDelegate(Combine(Combine(a, b), Combine(c, a)), nullptr);
    EXPECT_EQ(gCalls, (std::vector<int32_t>{1, 2, 3, 1}));
    EXPECT_EQ(Unbox<int32_t>(result), 1);

    gCalls.clear();
    Delegate* failing = Single(-1);
    auto raised = KorlexTests::Raised([&] { InvokeDelegate(Combine(Combine(a, failing), b), nullptr); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->type, "System.InvalidOperationException");
    EXPECT_EQ(gCalls, (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(KorlexTests::Raised([] { InvokeDelegate(nullptr, nullptr); })->type, "System.NullReferenceException");
}
} // namespace
