#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Misc/CommonStrings.h"
#include "Runtime/Misc/InternedString.h"
#include "Runtime/Misc/InternedStringPool.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace InternedStringTestsLocal
{
class InternedStringTest : public ::testing::Test
{
  protected:
    // The pool comes from the runtime initialisation pass, as at start-up.
    static void SetUpTestSuite() { RegisterRuntimeInitializeAndCleanup::ExecuteInitializations(); }
};

TEST_F(InternedStringTest, PoolExistsAfterTheInitialisationPass)
{
    EXPECT_NE(nullptr, InternedStringPool::Get());
}

TEST_F(InternedStringTest, CommonStringIsSharedWithoutAllocation)
{
    InternedString a("Transform", kMemDefault);
    InternedString b;
    b.Create(std::string("Transform").c_str(), kMemBaseObject);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(GetCommonStringBlock() + FindCommonStringOffset("Transform"), a.c_str());
    EXPECT_FALSE(a.IsCounted());
    EXPECT_EQ(0, a.GetRefCount());
}

TEST_F(InternedStringTest, OtherTextIsACountedCopy)
{
    std::string source = "Main Camera Rig";
    InternedString a(source.c_str(), kMemBaseObject);
    ASSERT_TRUE(a.IsCounted());
    EXPECT_NE(source.c_str(), a.c_str());
    EXPECT_STREQ("Main Camera Rig", a.c_str());
    EXPECT_EQ(1, a.GetRefCount());
    // The header in front of the characters: count, then the label.
    const int32_t* header = reinterpret_cast<const int32_t*>(a.c_str()) - 2;
    EXPECT_EQ(1, header[0]);
    EXPECT_EQ(kMemBaseObjectId, header[1]);

    InternedString b(a);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(2, a.GetRefCount());
    a.Release();
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(1, b.GetRefCount());
    EXPECT_STREQ("Main Camera Rig", b.c_str());
    b.Release(); // frees the copy (a second free would be reported by the address sanitizer build)
    EXPECT_TRUE(b.IsNull());
    b.Release(); // releasing null does nothing
}

TEST_F(InternedStringTest, EmptyStringAndClear)
{
    InternedString s;
    EXPECT_STREQ("", s.c_str());
    EXPECT_EQ(GetCommonEmptyString(), s.c_str());
    s.Create("Some Name", kMemDefault);
    s.Clear();
    EXPECT_EQ(GetCommonEmptyString(), s.c_str());
    s.Create(nullptr, kMemDefault);
    EXPECT_EQ(GetCommonEmptyString(), s.c_str());
    s.Create("", kMemDefault);
    EXPECT_FALSE(s.IsCounted());
}

TEST_F(InternedStringTest, AssignmentsThatShareTheirOwnText)
{
    InternedString s("Player (Clone)", kMemDefault);
    // Creating from its own characters: the old value must outlive the copy.
    s.Create(s.c_str(), kMemDefault);
    EXPECT_STREQ("Player (Clone)", s.c_str());
    EXPECT_EQ(1, s.GetRefCount());
    InternedString& same = s;
    s = same;
    EXPECT_STREQ("Player (Clone)", s.c_str());
    EXPECT_EQ(1, s.GetRefCount());
    InternedString other("Enemy", kMemDefault);
    other = s;
    EXPECT_EQ(2, s.GetRefCount());
    other = InternedString("Transform", kMemDefault);
    EXPECT_EQ(1, s.GetRefCount());
    EXPECT_FALSE(other.IsCounted());
}

TEST_F(InternedStringTest, CountsStayExactAcrossThreads)
{
    InternedString shared("Shared Across Threads", kMemDefault);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&shared]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    InternedString copy(shared);
                    InternedString another;
                    another = copy;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, shared.GetRefCount());
}
} // namespace InternedStringTestsLocal
