#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"

namespace dynamic_array_tests
{
// Counts live objects and catches use of a destroyed or never-constructed one.
struct Tracked
{
    static constexpr uint32_t kAlive = 0xA11CE;
    static int s_live;
    static int s_constructions;

    uint32_t magic;
    int value;
    std::string payload; // a heap block: a missed destruction leaks, a double one double-frees

    explicit Tracked(int v = 0) : magic(kAlive), value(v), payload(40, char('a' + v % 26)) { Count(); }
    Tracked(const Tracked& o) : magic(kAlive), value(o.Check().value), payload(o.payload) { Count(); }
    Tracked(Tracked&& o) noexcept : magic(kAlive), value(o.Check().value), payload(std::move(o.payload))
    {
        Count();
    }
    Tracked& operator=(const Tracked& o)
    {
        Check();
        value = o.Check().value;
        payload = o.payload;
        return *this;
    }
    Tracked& operator=(Tracked&& o) noexcept
    {
        Check();
        value = o.Check().value;
        payload = std::move(o.payload);
        return *this;
    }
    ~Tracked()
    {
        Check();
        magic = 0;
        --s_live;
    }
    const Tracked& Check() const
    {
        EXPECT_EQ(kAlive, magic) << "use of an object that is not alive";
        return *this;
    }
    bool operator==(const Tracked& o) const { return value == o.value; }

private:
    void Count()
    {
        ++s_live;
        ++s_constructions;
    }
};
int Tracked::s_live = 0;
int Tracked::s_constructions = 0;

template <class T, size_t A>
std::vector<int> Values(const dynamic_array<T, A>& a)
{
    std::vector<int> out;
    for (const T& t : a)
    {
        if constexpr (std::is_same_v<T, Tracked>)
            out.push_back(t.value);
        else
            out.push_back(static_cast<int>(t));
    }
    return out;
}

class TrackedArrays : public ::testing::Test
{
protected:
    void SetUp() override { Tracked::s_live = 0; }
    void TearDown() override { EXPECT_EQ(0, Tracked::s_live) << "objects leaked or destroyed twice"; }
};
} // namespace dynamic_array_tests

using namespace dynamic_array_tests;

TEST(DynamicArray, LayoutAndDefaults)
{
    EXPECT_EQ(32u, sizeof(dynamic_array<int>));
    dynamic_array<int> a;
    EXPECT_EQ(kMemDynamicArray, a.get_memory_label());
    EXPECT_EQ(nullptr, a.data());
    EXPECT_EQ(0u, a.size());
    EXPECT_EQ(0u, a.capacity());
    EXPECT_TRUE(a.owns_data());
}

TEST(DynamicArray, PushBackDoublesFromOne)
{
    dynamic_array<int> a(kMemTest);
    std::vector<size_t> capacities;
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        capacities.push_back(a.capacity());
    }
    EXPECT_EQ((std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}), capacities);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}), Values(a));

    dynamic_array<int> b;
    b.emplace_back(5);
    EXPECT_EQ(1u, b.capacity());
}

TEST(DynamicArray, ReserveAndResizeAreExact)
{
    dynamic_array<int> a;
    a.reserve(10);
    EXPECT_EQ(10u, a.capacity());
    int* block = a.data();
    a.reserve(5); // enough already
    EXPECT_EQ(block, a.data());
    EXPECT_EQ(10u, a.capacity());
    a.resize_uninitialized(13);
    EXPECT_EQ(13u, a.capacity());
    EXPECT_EQ(13u, a.size());
    a.resize_initialized(20);
    EXPECT_EQ(20u, a.capacity());
    for (size_t i = 13; i < 20; ++i)
        EXPECT_EQ(0, a[i]);
    a.resize_initialized(25, 7);
    EXPECT_EQ(7, a[24]);
    a.resize_uninitialized(2);
    EXPECT_EQ(2u, a.size());
    EXPECT_EQ(25u, a.capacity());
    a.shrink_to_fit();
    EXPECT_EQ(2u, a.capacity());
}

TEST(DynamicArray, RangeGrowthTakesTheLargerOfNeedAndDouble)
{
    struct Case
    {
        size_t startSize;
        size_t added;
        size_t expectedCapacity;
    };
    // Starting arrays are full (capacity == size).
    const Case cases[] = {{0, 3, 3}, {4, 1, 8}, {4, 4, 8}, {4, 5, 9}, {8, 20, 28}, {5, 0, 5}};
    for (const Case& c : cases)
    {
        dynamic_array<int> a;
        a.resize_initialized(c.startSize);
        ASSERT_EQ(c.startSize, a.capacity());
        std::vector<int> extra(c.added, 9);
        a.append(extra.data(), extra.size());
        EXPECT_EQ(c.expectedCapacity, a.capacity()) << c.startSize << "+" << c.added;
        EXPECT_EQ(c.startSize + c.added, a.size());
    }
}

TEST(DynamicArray, BorrowedMemoryIsMarkedByTheTopBit)
{
    int memory[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    dynamic_array<int> a(kMemTest);
    a.assign_external(memory, memory + 4);
    EXPECT_FALSE(a.owns_data());
    EXPECT_EQ(memory, a.data());
    EXPECT_EQ(4u, a.size());
    EXPECT_EQ(4u, a.capacity());

    // The array reads and writes the borrowed memory in place.
    a[1] = 111;
    EXPECT_EQ(111, memory[1]);

    // Growth copies the used elements into an owned buffer and clears the bit.
    a.reserve(6);
    EXPECT_TRUE(a.owns_data());
    EXPECT_NE(memory, a.data());
    EXPECT_EQ(6u, a.capacity());
    EXPECT_EQ((std::vector<int>{10, 111, 12, 13}), Values(a));
    a.push_back(99);
    EXPECT_EQ(14, memory[4]); // the borrowed memory beyond the used part was never touched
    EXPECT_EQ(10, memory[0]);

    // push_back on a full borrowed array doubles and copies too.
    dynamic_array<int> b;
    b.assign_external(memory, memory + 3);
    b.push_back(5);
    EXPECT_TRUE(b.owns_data());
    EXPECT_EQ(6u, b.capacity());
    EXPECT_EQ((std::vector<int>{10, 111, 12, 5}), Values(b));
    EXPECT_EQ(13, memory[3]);
}

TEST(DynamicArray, DestroyingOrReleasingBorrowedMemoryFreesNothing)
{
    // Freeing stack memory would abort the process.
    int memory[4] = {1, 2, 3, 4};
    {
        dynamic_array<int> a;
        a.assign_external(memory, memory + 4);
        dynamic_array<int> moved(std::move(a));
        EXPECT_FALSE(moved.owns_data());
        dynamic_array<int> c;
        c = std::move(moved);
        EXPECT_EQ(memory, c.data());
    }
    dynamic_array<int> d;
    d.push_back(1);
    d.assign_external(memory, memory + 2); // frees its owned buffer, then borrows
    EXPECT_EQ(memory, d.data());
    d.clear_dealloc();
    EXPECT_EQ(nullptr, d.data());
    EXPECT_EQ(0u, d.capacity());
    EXPECT_TRUE(d.owns_data());
    EXPECT_EQ(4, memory[3]);
}

TEST(DynamicArray, InsertAndEraseMatchStdVector)
{
    struct Op
    {
        const char* name;
        void (*ours)(dynamic_array<int>&);
        void (*reference)(std::vector<int>&);
    };
    const Op ops[] = {
        {"insert front", [](dynamic_array<int>& a) { a.insert(a.begin(), 42); },
         [](std::vector<int>& v) { v.insert(v.begin(), 42); }},
        {"insert range middle",
         [](dynamic_array<int>& a) {
             int x[] = {7, 8, 9};
             a.insert(a.begin() + 2, x, x + 3);
         },
         [](std::vector<int>& v) {
             int x[] = {7, 8, 9};
             v.insert(v.begin() + 2, x, x + 3);
         }},
        {"insert own elements", [](dynamic_array<int>& a) { a.insert(a.begin() + 1, a.begin(), a.end()); },
         [](std::vector<int>& v) {
             std::vector<int> copy = v;
             v.insert(v.begin() + 1, copy.begin(), copy.end());
         }},
        {"insert count", [](dynamic_array<int>& a) { a.insert(a.begin() + 1, 3, a[0]); },
         [](std::vector<int>& v) { v.insert(v.begin() + 1, 3, int(v[0])); }},
        {"erase one", [](dynamic_array<int>& a) { a.erase(a.begin() + 1); },
         [](std::vector<int>& v) { v.erase(v.begin() + 1); }},
        {"erase range", [](dynamic_array<int>& a) { a.erase(a.begin() + 1, a.begin() + 3); },
         [](std::vector<int>& v) { v.erase(v.begin() + 1, v.begin() + 3); }},
        {"erase swap back", [](dynamic_array<int>& a) { a.erase_swap_back(a.begin()); },
         [](std::vector<int>& v) {
             v.front() = v.back();
             v.pop_back();
         }},
        {"push own element", [](dynamic_array<int>& a) { a.push_back(a[1]); },
         [](std::vector<int>& v) { v.push_back(int(v[1])); }},
        {"pop", [](dynamic_array<int>& a) { a.pop_back(); }, [](std::vector<int>& v) { v.pop_back(); }},
    };
    for (const Op& op : ops)
    {
        dynamic_array<int> a = {1, 2, 3, 4, 5};
        a.shrink_to_fit(); // full, so that every insertion grows
        std::vector<int> v = {1, 2, 3, 4, 5};
        op.ours(a);
        op.reference(v);
        EXPECT_EQ(v, Values(a)) << op.name;
    }
}

TEST(DynamicArray, AssignmentCopiesAndKeepsTheLabel)
{
    dynamic_array<int> source = {1, 2, 3};
    dynamic_array<int> target(kMemTest);
    target = source;
    EXPECT_EQ(kMemTest, target.get_memory_label());
    EXPECT_EQ(3u, target.capacity());
    EXPECT_EQ(source, target);

    dynamic_array<int> copy(source);
    EXPECT_EQ(source.get_memory_label(), copy.get_memory_label());
    EXPECT_NE(source.data(), copy.data());

    // Move under the same label takes the buffer; under another label it copies the elements.
    int* block = copy.data();
    dynamic_array<int> sameLabel;
    sameLabel = std::move(copy);
    EXPECT_EQ(block, sameLabel.data());
    dynamic_array<int> otherLabel(kMemFile);
    otherLabel = std::move(sameLabel);
    EXPECT_NE(block, otherLabel.data());
    EXPECT_EQ(kMemFile, otherLabel.get_memory_label());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Values(otherLabel));

    // Swap keeps each array's label.
    dynamic_array<int> x = {1};
    dynamic_array<int> y(kMemAudio);
    y.push_back(2);
    y.push_back(3);
    x.swap(y);
    EXPECT_EQ((std::vector<int>{2, 3}), Values(x));
    EXPECT_EQ((std::vector<int>{1}), Values(y));
    EXPECT_EQ(kMemDynamicArray, x.get_memory_label());
    EXPECT_EQ(kMemAudio, y.get_memory_label());
}

TEST(DynamicArray, HonoursTheElementAlignment)
{
    dynamic_array<float, 64> a;
    for (int i = 0; i < 100; ++i)
    {
        a.push_back(float(i));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a.data()) % 64);
    }
}

// A count whose byte size wraps around size_t must not buy a small block: the request is refused as
// an overflow, which stops the process (trivial elements grow by reallocation, others by a new block).
TEST(DynamicArrayDeathTest, ByteSizeOverflowIsFatal)
{
    const size_t wrappingInts = SIZE_MAX / sizeof(uint32_t) + 2;         // 4 bytes once wrapped
    const size_t wrappingStrings = SIZE_MAX / sizeof(core::string) + 2; // a few bytes once wrapped
    EXPECT_DEATH(
        {
            AllocatorTestSupport::EchoLogsToStderr();
            dynamic_array<uint32_t> values;
            values.resize_uninitialized(wrappingInts);
        },
        "\\[log mode 17\\] Overflow in memory allocator\\.");
    EXPECT_DEATH(
        {
            AllocatorTestSupport::EchoLogsToStderr();
            dynamic_array<core::string> names;
            names.reserve(wrappingStrings);
        },
        "\\[log mode 17\\] Overflow in memory allocator\\.");
}

TEST(DynamicArray, StringElementsGetTheArraysLabel)
{
    dynamic_array<core::string> names(kMemAnimation);
    names.resize_initialized(200);
    for (const core::string& n : names)
        EXPECT_EQ(kMemAnimation, n.get_memory_label());
    names[3] = "a name long enough to need a heap block";
    names.push_back(core::string("pushed"));
    names.resize_initialized(4);
    EXPECT_EQ("a name long enough to need a heap block", names[3]);
}

TEST_F(TrackedArrays, EveryElementIsConstructedAndDestroyedOnce)
{
    {
        dynamic_array<Tracked> a;
        for (int i = 0; i < 20; ++i)
            a.emplace_back(i);
        EXPECT_EQ(20, Tracked::s_live);
        a.push_back(a[0]); // the source moves while the buffer grows
        EXPECT_EQ(0, a.back().value);

        a.insert(a.begin() + 3, Tracked(100));
        a.insert(a.begin() + 1, a.begin(), a.begin() + 4); // own elements
        a.insert(a.begin(), 2, a[5]);
        a.erase(a.begin() + 2, a.begin() + 6);
        a.erase_swap_back(a.begin());
        a.pop_back();
        EXPECT_EQ(static_cast<int>(a.size()), Tracked::s_live);

        std::vector<int> expected;
        {
            std::vector<int> v;
            for (int i = 0; i < 20; ++i)
                v.push_back(i);
            v.push_back(0);
            v.insert(v.begin() + 3, 100);
            std::vector<int> head(v.begin(), v.begin() + 4);
            v.insert(v.begin() + 1, head.begin(), head.end());
            int fifth = v[5];
            v.insert(v.begin(), 2, fifth);
            v.erase(v.begin() + 2, v.begin() + 6);
            v.front() = v.back();
            v.pop_back();
            v.pop_back();
            expected = v;
        }
        EXPECT_EQ(expected, Values(a));

        dynamic_array<Tracked> b(kMemTest);
        b = a;
        EXPECT_EQ(expected, Values(b));
        b.resize_initialized(3);
        b.resize_initialized(6, Tracked(7));
        b.swap(a); // different labels: elements move, labels stay
        EXPECT_EQ(kMemTest, b.get_memory_label());
        EXPECT_EQ(expected, Values(b));
        a.shrink_to_fit();
        a.set_memory_label(kMemFile);
        EXPECT_EQ(6u, a.size());
        b.clear();
        EXPECT_TRUE(b.empty());
        a.clear_dealloc();
    }
}
