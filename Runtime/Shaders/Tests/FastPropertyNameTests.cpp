// Property names: ids by range, the empty text at 0, queued names, built-in names, hashes and concurrent
// registration.
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

using shader_test::PropertyNameTest;

TEST_F(PropertyNameTest, RegisteredNamesGetConsecutiveIdsAfterTheEmptyText)
{
    EXPECT_EQ(0, Name("").index);
    const FastPropertyName color = Name("_Color");
    const FastPropertyName mainTex = Name("_MainTex");
    EXPECT_EQ(1, color.index);
    EXPECT_EQ(2, mainTex.index);
    EXPECT_EQ(color, Name("_Color"));
    EXPECT_STREQ("_MainTex", mainTex.GetName());
    EXPECT_STREQ("", FastPropertyName::GetName(0));
    EXPECT_STREQ("<noninit>", FastPropertyName::GetName(3)); // past the registered names
    EXPECT_EQ(-1, Name("<noninit>").index);
    EXPECT_STREQ("<noninit>", FastPropertyName().GetName());
    EXPECT_FALSE(FastPropertyName().IsValid());
}

TEST_F(PropertyNameTest, BuiltinNamesTakeTheirTableIndexAndRangeBits)
{
    const FastPropertyName light1 = Name("velmo_LightColor1");
    EXPECT_EQ(static_cast<int32_t>(0x40000001u), light1.index);
    EXPECT_TRUE(light1.IsBuiltinVector() && light1.IsBuiltin() && !light1.IsBuiltinTexture());
    EXPECT_EQ(static_cast<int32_t>(0x80000003u), Name("velmo_MatrixVP").index);
    const FastPropertyName bump = Name("bump");
    EXPECT_EQ(static_cast<int32_t>(0xC0000002u), bump.index);
    EXPECT_TRUE(bump.IsBuiltinTexture() && !bump.IsBuiltinMatrix());
    EXPECT_EQ(light1, Name("velmo_LightColor1")); // now found in the name map
    EXPECT_STREQ("velmo_MatrixV", FastPropertyName::GetName(static_cast<int32_t>(0x80000001u)));
    EXPECT_STREQ("<noninit>", FastPropertyName::GetName(static_cast<int32_t>(0x80000004u)));
    EXPECT_STREQ("<noninit>", FastPropertyName::GetName(static_cast<int32_t>(0xC0000003u)));
    // Built-in names never step the registered index.
    EXPECT_EQ(1, Name("_First").index);
    EXPECT_FALSE(Name("_First").IsBuiltin());
}

TEST_F(PropertyNameTest, NamesInitialisedBeforeTheTableResolveInQueueOrder)
{
    FastPropertyName::StaticCleanup();
    FastPropertyName early1, early2, early3;
    {
        char transient[16] = "_Queued1";
        early1.Init(transient);
        std::memset(transient, 'x', 8); // the request keeps its own copy
    }
    early2.Init("velmo_LightColor2");
    early3.Init("_Queued2");
    EXPECT_EQ(-1, early1.index);
    FastPropertyName::StaticInitialize();
    EXPECT_EQ(1, early1.index);
    EXPECT_EQ(static_cast<int32_t>(0x40000002u), early2.index);
    EXPECT_EQ(2, early3.index);
}

TEST_F(PropertyNameTest, HashesAreTheLow28BitsOfCrc32)
{
    // References: zlib.crc32(text) & 0x0FFFFFFF.
    EXPECT_EQ(0x0d6a83c9u, ComputePropertyNameHash("_MainTex"));
    EXPECT_EQ(0x0daf8b71u, ComputePropertyNameHash("_Color"));
    EXPECT_EQ(0u, ComputePropertyNameHash(""));
    const FastPropertyName mainTex = Name("_MainTex");
    FastPropertyName found;
    found.InitFromHash(0x0d6a83c9u);
    EXPECT_EQ(mainTex, found);
    found.InitFromHash(0x0badf00du);
    EXPECT_EQ(-1, found.index);
}

TEST_F(PropertyNameTest, ConcurrentRegistrationGivesEachTextOneId)
{
    constexpr int kThreads = 4, kNames = 200;
    std::vector<std::vector<int32_t>> ids(kThreads, std::vector<int32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            char text[32];
            for (int n = 0; n < kNames; ++n)
            {
                const int which = (n * 7 + t * 13) % kNames;
                std::snprintf(text, sizeof(text), "_Concurrent%d", which);
                ids[t][which] = FastPropertyName::InitId(text);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<bool> seen(kNames + 1, false);
    for (int n = 0; n < kNames; ++n)
    {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(ids[0][n], ids[t][n]);
        ASSERT_GE(ids[0][n], 1);
        ASSERT_LE(ids[0][n], kNames);
        EXPECT_FALSE(seen[ids[0][n]]) << "id given twice";
        seen[ids[0][n]] = true;
    }
}
