#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <unordered_set>
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/Tests/CoreStringTestHelpers.h"

using string_test_helpers::ToStd;

namespace core_string_tests
{
// True when the characters sit inside the string object itself (the inline buffer).
bool TextIsInsideObject(const core::string& s)
{
    auto text = reinterpret_cast<uintptr_t>(s.c_str());
    auto object = reinterpret_cast<uintptr_t>(&s);
    return text >= object && text < object + sizeof(core::string);
}

bool IsTerminated(const core::string& s)
{
    return s.c_str()[s.size()] == '\0';
}
} // namespace core_string_tests

using namespace core_string_tests;

TEST(CoreString, LayoutIsPointerUnionSizeLabel)
{
    EXPECT_EQ(40u, sizeof(core::string));
    core::string s;
    EXPECT_EQ(kMemString, s.get_memory_label());
    EXPECT_TRUE(s.is_inline());
    EXPECT_EQ(15u, s.capacity());
    EXPECT_STREQ("", s.c_str());
}

TEST(CoreString, InlineUpTo15CharactersHeapFrom16)
{
    const std::string source = "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz";
    struct Case
    {
        size_t length;
        bool inlineText;
        size_t capacity;
    };
    const Case cases[] = {{0, true, 15}, {1, true, 15}, {14, true, 15}, {15, true, 15},
                          {16, false, 16}, {17, false, 17}, {60, false, 60}};
    for (const Case& c : cases)
    {
        core::string s(source.c_str(), c.length);
        EXPECT_EQ(c.inlineText, TextIsInsideObject(s)) << c.length;
        EXPECT_EQ(c.inlineText, s.is_inline()) << c.length;
        EXPECT_EQ(c.capacity, s.capacity()) << c.length;
        EXPECT_EQ(source.substr(0, c.length), ToStd(s));
        EXPECT_TRUE(IsTerminated(s));
    }
}

TEST(CoreString, ConstructorsTakeTheRightLabel)
{
    core::string fromC("some text", kMemTest);
    EXPECT_EQ(kMemTest, fromC.get_memory_label());

    core::string copy(fromC);
    EXPECT_EQ(kMemTest, copy.get_memory_label());
    EXPECT_EQ("some text", copy);

    core::string relabelled(fromC, kMemFile);
    EXPECT_EQ(kMemFile, relabelled.get_memory_label());

    std::string standard = "a standard string longer than fifteen";
    core::string fromStd(standard, kMemIO);
    EXPECT_EQ(kMemIO, fromStd.get_memory_label());
    EXPECT_EQ(standard, ToStd(fromStd));

    // Copy assignment keeps the destination's label.
    core::string target(kMemAudio);
    target = fromC;
    EXPECT_EQ(kMemAudio, target.get_memory_label());
    EXPECT_EQ("some text", target);

    core::string nullText(static_cast<const char*>(nullptr));
    EXPECT_TRUE(nullText.empty());
}

TEST(CoreString, SubstringConstructionClampsToTheSource)
{
    core::string source("0123456789", kMemTest);
    struct Case
    {
        size_t position;
        size_t count;
        const char* expected;
    };
    const Case cases[] = {{0, core::string::npos, "0123456789"}, {3, 4, "3456"}, {8, 10, "89"},
                          {10, 1, ""}, {50, 2, ""}};
    for (const Case& c : cases)
    {
        core::string sub(source, c.position, c.count);
        EXPECT_EQ(c.expected, sub) << c.position << "," << c.count;
        EXPECT_EQ(kMemTest, sub.get_memory_label());
    }
}

TEST(CoreString, AssignFromOwnTextMovesInPlaceWithoutAllocating)
{
    // Owned: the second half becomes the text, the block stays the same.
    core::string owned("first half of it|second half of it");
    const char* block = owned.c_str();
    size_t capacity = owned.capacity();
    size_t half = owned.find('|') + 1;
    owned.assign(owned.c_str() + half, owned.size() - half);
    EXPECT_EQ("second half of it", owned);
    EXPECT_EQ(block, owned.c_str());
    EXPECT_EQ(capacity, owned.capacity());
    EXPECT_TRUE(IsTerminated(owned));

    // Inline: stays inline.
    core::string small("abcdefgh");
    small.assign(small.c_str() + 4, 4);
    EXPECT_EQ("efgh", small);
    EXPECT_TRUE(TextIsInsideObject(small));

    // A length reaching past our own text is cut to the characters that are there.
    core::string tail("0123456789abcdefghij");
    const char* tailBlock = tail.c_str();
    tail.assign(tail.c_str() + 15, 100);
    EXPECT_EQ("fghij", tail);
    EXPECT_EQ(tailBlock, tail.c_str());

    // The whole text onto itself changes nothing.
    core::string same("unchanged by assigning itself");
    same.assign(same.c_str(), same.size());
    EXPECT_EQ("unchanged by assigning itself", same);
}

TEST(CoreString, AssignKeepsAnOwnedBlockBigEnoughAndReplacesOneTooSmall)
{
    core::string s("a text of some twenty-five");
    const char* block = s.c_str();
    s.assign("short");
    EXPECT_EQ(block, s.c_str()); // the owned block is kept even for short text
    EXPECT_TRUE(s.owns_heap_block());
    EXPECT_EQ("short", s);

    s.assign("a much longer text that cannot fit into the old block at all");
    EXPECT_EQ(60u, s.capacity());
    EXPECT_EQ("a much longer text that cannot fit into the old block at all", s);
}

TEST(CoreString, SelfAppendDoublesTheTextWhenTheBufferMoves)
{
    struct Case
    {
        const char* text;
    };
    const Case cases[] = {{"abc"}, {"0123456789"}, {"fifteen chars!!"}, {"sixteen chars!!!"},
                          {"a text long enough to live on the heap already"}};
    for (const Case& c : cases)
    {
        core::string s(c.text);
        const char* before = s.c_str();
        s.append(s.c_str(), s.size());
        std::string expected = std::string(c.text) + c.text;
        EXPECT_EQ(expected, ToStd(s));
        EXPECT_TRUE(IsTerminated(s));
        // Inline text that outgrows the inline buffer must move; a heap block may grow in place.
        if (strlen(c.text) > 7 && strlen(c.text) <= 15)
        {
            EXPECT_NE(before, s.c_str()) << "the buffer was expected to move";
        }
    }

    // operator+= of itself and an inner piece.
    core::string t("0123456789");
    t += t;
    EXPECT_EQ("01234567890123456789", t);
    t.append(t.c_str() + 5, 3);
    EXPECT_EQ("01234567890123456789567", t);
}

TEST(CoreString, AppendGrowsGeometrically)
{
    core::string s("0123456789"); // inline, capacity 15
    s.resize_uninitialized(20, true);
    EXPECT_EQ(30u, s.capacity()); // twice 15
    s.resize_uninitialized(40, true);
    EXPECT_EQ(60u, s.capacity());
    s.resize_uninitialized(200, true);
    EXPECT_EQ(200u, s.capacity()); // more than twice: exactly what was asked
    s.resize_uninitialized(201, false);
    EXPECT_EQ(201u, s.capacity());
    EXPECT_TRUE(IsTerminated(s));

    core::string text;
    std::string reference;
    for (int i = 0; i < 200; ++i)
    {
        text.append("xyz", 3);
        reference.append("xyz");
    }
    EXPECT_EQ(reference, ToStd(text));
}

TEST(CoreString, ReserveFollowsTheCurrentCapacity)
{
    core::string s("short");
    s.reserve(15);
    EXPECT_TRUE(s.is_inline());
    s.reserve(16);
    EXPECT_TRUE(s.owns_heap_block());
    EXPECT_EQ(16u, s.capacity());
    EXPECT_EQ("short", s);
    s.reserve(100);
    const char* block = s.c_str();
    s.reserve(50); // below the capacity: nothing
    EXPECT_EQ(100u, s.capacity());
    EXPECT_EQ(block, s.c_str());
    s.shrink_to_fit();
    EXPECT_TRUE(s.is_inline());
    EXPECT_EQ("short", s);
}

TEST(CoreString, BorrowedCopiesShareTheMemoryUntilWritten)
{
    char memory[] = "memory owned by somebody else";
    core::string a;
    a.assign_external(memory, strlen(memory));
    EXPECT_TRUE(a.is_borrowed());
    EXPECT_EQ(memory, a.c_str());
    EXPECT_EQ(strlen(memory), a.capacity());

    core::string b(kMemTest);
    b = a; // adopts the pointer: no allocation
    EXPECT_TRUE(b.is_borrowed());
    EXPECT_EQ(memory, b.c_str());
    core::string c(a);
    EXPECT_EQ(memory, c.c_str());

    // Read access leaves the borrowing alone.
    const core::string& constB = b;
    EXPECT_EQ(memory, constB.data());
    EXPECT_EQ('m', constB[0]);
    EXPECT_EQ(memory, b.c_str());

    // Writing through begin() gives b its own storage; a and the memory are unchanged.
    *b.begin() = 'M';
    EXPECT_FALSE(b.is_borrowed());
    EXPECT_NE(memory, b.c_str());
    EXPECT_EQ("Memory owned by somebody else", b);
    EXPECT_EQ(kMemTest, b.get_memory_label());
    EXPECT_EQ(memory, a.c_str());
    EXPECT_STREQ("memory owned by somebody else", memory);
    EXPECT_EQ(memory, c.c_str());

    // A short borrowed text un-borrows into the inline buffer.
    char small[] = "tiny";
    core::string d;
    d.assign_external(small, 4);
    d[0] = 'T';
    EXPECT_TRUE(TextIsInsideObject(d));
    EXPECT_EQ("Tiny", d);
    EXPECT_STREQ("tiny", small);

    // Reserving the borrowed size (its capacity) also gives storage of its own.
    core::string e;
    e.assign_external(memory, strlen(memory));
    e.reserve(e.size());
    EXPECT_TRUE(e.owns_heap_block());
    EXPECT_EQ(e.size(), e.capacity());
    EXPECT_EQ(std::string(memory), ToStd(e));
}

TEST(CoreString, ChangingABorrowedStringNeverWritesTheBorrowedMemory)
{
    char memory[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const std::string original = memory;
    auto borrow = [&](core::string& s) { s.assign_external(memory, original.size()); };

    core::string s;
    borrow(s);
    s.resize(20); // shrinking: the terminator goes into storage of its own
    EXPECT_EQ(original.substr(0, 20), ToStd(s));
    EXPECT_FALSE(s.is_borrowed());

    borrow(s);
    s.assign(memory + 10, 5); // a piece of the borrowed text
    EXPECT_EQ("abcde", s);

    borrow(s);
    s.append("!", 1);
    EXPECT_EQ(original + "!", ToStd(s));

    borrow(s);
    s.erase(0, 30);
    EXPECT_EQ("uvwxyz", s);

    borrow(s);
    s.clear();
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.is_inline());

    EXPECT_EQ(original, memory);
}

TEST(CoreString, DestroyingABorrowedStringFreesNothing)
{
    // Freeing stack memory would abort the process.
    char memory[] = "text on the stack, longer than fifteen characters";
    {
        core::string a;
        a.assign_external(memory, strlen(memory));
        core::string b(a);
        core::string c(kMemTest);
        c = b;
    }
    EXPECT_STREQ("text on the stack, longer than fifteen characters", memory);

    core::string owned("an owned heap block of text, to be replaced");
    owned.assign_external(memory, 4); // frees its own block, then borrows
    EXPECT_EQ(memory, owned.c_str());
    owned.assign_external(nullptr, 0);
    EXPECT_TRUE(owned.is_inline());
    EXPECT_TRUE(owned.empty());
}

TEST(CoreString, SwapExchangesBlocksOnlyForTheSameLabel)
{
    core::string a("first string, long enough for the heap", kMemTest);
    core::string b("second string, also long enough for it", kMemTest);
    const char* blockA = a.c_str();
    const char* blockB = b.c_str();
    a.swap(b);
    EXPECT_EQ(blockB, a.c_str());
    EXPECT_EQ(blockA, b.c_str());
    EXPECT_EQ("second string, also long enough for it", a);

    core::string c("a string labelled for the file system", kMemFile);
    core::string d("short", kMemAudio);
    swap(c, d);
    EXPECT_EQ("short", c);
    EXPECT_EQ("a string labelled for the file system", d);
    EXPECT_EQ(kMemFile, c.get_memory_label());
    EXPECT_EQ(kMemAudio, d.get_memory_label());

    // Same label, one inline: copies, contents still exchanged.
    core::string e("inline", kMemTest);
    core::string f("this one lives in an owned heap block", kMemTest);
    e.swap(f);
    EXPECT_EQ("this one lives in an owned heap block", e);
    EXPECT_EQ("inline", f);
}

TEST(CoreString, MoveTakesTheBlockOnlyUnderTheSameLabel)
{
    core::string a("a heap text that is moved around here", kMemTest);
    const char* block = a.c_str();
    core::string b(std::move(a));
    EXPECT_EQ(block, b.c_str());
    EXPECT_EQ(kMemTest, b.get_memory_label());

    core::string c(kMemTest);
    c = std::move(b);
    EXPECT_EQ(block, c.c_str());

    core::string d(kMemFile);
    d = std::move(c);
    EXPECT_NE(block, d.c_str());
    EXPECT_EQ(kMemFile, d.get_memory_label());
    EXPECT_EQ("a heap text that is moved around here", d);
}

TEST(CoreString, ConcatenationTakesTheStringOperandsLabel)
{
    core::string left("left-", kMemFile);
    core::string right("right", kMemAudio);
    core::string r1 = left + "tail";
    EXPECT_EQ("left-tail", r1);
    EXPECT_EQ(kMemFile, r1.get_memory_label());
    core::string r2 = "head-" + right;
    EXPECT_EQ("head-right", r2);
    EXPECT_EQ(kMemAudio, r2.get_memory_label());
    core::string r3 = left + right;
    EXPECT_EQ("left-right", r3);
    EXPECT_EQ(kMemFile, r3.get_memory_label());
    core::string r4 = right + '!';
    EXPECT_EQ("right!", r4);
    EXPECT_EQ(kMemAudio, r4.get_memory_label());
}

TEST(CoreString, OrderAndEqualityMatchUnsignedByteOrder)
{
    // std::string compares through char_traits<char>, which orders bytes as unsigned char.
    const char* texts[] = {"", "a", "b", "ab", "abc", "abd", "B", "\x80", "\xff", "a\x80", "zz", "aaaaaaaaaaaaaaaaaaaa"};
    for (const char* x : texts)
        for (const char* y : texts)
        {
            core::string a(x);
            core::string b(y);
            std::string sa(x);
            std::string sb(y);
            EXPECT_EQ(sa < sb, a < b) << x << " vs " << y;
            EXPECT_EQ(sa == sb, a == b) << x << " vs " << y;
            EXPECT_EQ(sa > sb, a > b);
            EXPECT_EQ(sa <= sb, a <= b);
            EXPECT_EQ((sa.compare(sb) > 0) - (sa.compare(sb) < 0), (a.compare(b) > 0) - (a.compare(b) < 0));
        }

    // Embedded NULs count: same size and the same bytes.
    core::string withNul("a\0b", 3);
    EXPECT_FALSE(withNul == core::string("a\0c", 3));
    EXPECT_TRUE(withNul == core::string("a\0b", 3));
    EXPECT_TRUE(core::string("a") < withNul);
}

TEST(CoreString, EditingMatchesStdString)
{
    struct Edit
    {
        const char* name;
        void (*ours)(core::string&);
        void (*reference)(std::string&);
    };
    const Edit edits[] = {
        {"insert front", [](core::string& s) { s.insert(0, "<<"); }, [](std::string& s) { s.insert(0, "<<"); }},
        {"insert middle", [](core::string& s) { s.insert(3, "--long insertion text--"); },
         [](std::string& s) { s.insert(3, "--long insertion text--"); }},
        {"insert past end", [](core::string& s) { s.insert(999, "!"); }, [](std::string& s) { s.append("!"); }},
        {"insert self", [](core::string& s) { s.insert(2, s.c_str(), s.size()); },
         [](std::string& s) { s.insert(2, std::string(s)); }},
        {"insert chars", [](core::string& s) { s.insert(1, 3, '*'); }, [](std::string& s) { s.insert(1, 3, '*'); }},
        {"erase middle", [](core::string& s) { s.erase(2, 5); }, [](std::string& s) { s.erase(2, 5); }},
        {"erase to end", [](core::string& s) { s.erase(4); }, [](std::string& s) { s.erase(4); }},
        {"erase iterator", [](core::string& s) { s.erase(s.begin() + 1); },
         [](std::string& s) { s.erase(s.begin() + 1); }},
        {"replace longer", [](core::string& s) { s.replace(1, 2, "REPLACEMENT TEXT"); },
         [](std::string& s) { s.replace(1, 2, "REPLACEMENT TEXT"); }},
        {"replace shorter", [](core::string& s) { s.replace(1, 10, "r"); },
         [](std::string& s) { s.replace(1, 10, "r"); }},
        {"replace with own tail", [](core::string& s) { s.replace(0, 3, s.c_str() + 3, 6); },
         [](std::string& s) { s.replace(0, 3, std::string(s, 3, 6)); }},
        {"resize up", [](core::string& s) { s.resize(30, '#'); }, [](std::string& s) { s.resize(30, '#'); }},
        {"resize down", [](core::string& s) { s.resize(3); }, [](std::string& s) { s.resize(3); }},
        {"push and pop", [](core::string& s) { s.push_back('x'); s.push_back('y'); s.pop_back(); },
         [](std::string& s) { s.push_back('x'); }},
        {"assign count", [](core::string& s) { s.assign(20, 'q'); }, [](std::string& s) { s.assign(20, 'q'); }},
        {"append count", [](core::string& s) { s.append(4, 'w'); }, [](std::string& s) { s.append(4, 'w'); }},
    };
    const char* starts[] = {"0123456789", "0123456789abcdefghijklmnop"};
    for (const Edit& e : edits)
        for (const char* start : starts)
        {
            core::string ours(start);
            std::string reference(start);
            e.ours(ours);
            e.reference(reference);
            EXPECT_EQ(reference, ToStd(ours)) << e.name << " on " << start;
            EXPECT_TRUE(IsTerminated(ours)) << e.name;
        }
}

TEST(CoreString, SearchAndViews)
{
    core::string s("path/to/some/file.txt");
    EXPECT_EQ(4u, s.find('/'));
    EXPECT_EQ(12u, s.rfind('/'));
    EXPECT_EQ(8u, s.find("some"));
    EXPECT_EQ(core::string::npos, s.find("none"));
    EXPECT_EQ(17u, s.find_last_of("."));
    EXPECT_TRUE(s.starts_with("path/"));
    EXPECT_TRUE(s.ends_with(".txt"));
    EXPECT_TRUE(s.contains("to/"));
    EXPECT_EQ("file.txt", s.substr(13));
    std::string_view view = s;
    EXPECT_EQ("path/to/some/file.txt", view);

    std::unordered_set<core::string> set;
    set.insert(core::string("alpha"));
    set.insert(core::string("beta, a longer entry for the heap"));
    EXPECT_EQ(1u, set.count(core::string("alpha", kMemTest)));
    EXPECT_EQ(0u, set.count(core::string("gamma")));

    std::string collected;
    for (char c : core::string("iter"))
        collected.push_back(c);
    EXPECT_EQ("iter", collected);
}

// A capacity whose block size (characters plus the NUL) wraps around size_t is refused as an
// overflow, which stops the process, instead of buying a one-byte block.
TEST(CoreStringDeathTest, CapacityOverflowIsFatal)
{
    EXPECT_DEATH(
        {
            AllocatorTestSupport::EchoLogsToStderr();
            core::string text;
            text.reserve(SIZE_MAX);
        },
        "\\[log mode 17\\] Overflow in memory allocator\\.");
}

TEST(CoreString, SetMemoryLabelKeepsTheText)
{
    core::string s("a text that lives in an owned heap block", kMemTest);
    s.set_memory_label(kMemFile);
    EXPECT_EQ(kMemFile, s.get_memory_label());
    EXPECT_EQ("a text that lives in an owned heap block", s);
    core::string t("tiny", kMemTest);
    t.set_memory_label(kMemAudio);
    EXPECT_EQ(kMemAudio, t.get_memory_label());
    EXPECT_EQ("tiny", t);
}

TEST(CoreString, ComparesWithOtherTextTypes)
{
    core::string s("text");
    EXPECT_TRUE(s == "text");
    EXPECT_TRUE("text" == s);
    EXPECT_TRUE(s == std::string("text"));
    EXPECT_TRUE(std::string_view("text") == s);
    EXPECT_TRUE(s != "other");
    EXPECT_FALSE(s == std::string("tex"));
}
