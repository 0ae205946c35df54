#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
// Each test starts from freshly made tables: built-in names only.
class ShaderNameTableTest : public ::testing::Test
{
  protected:
    void SetUp() override { Restart(); }
    void TearDown() override { Restart(); }
    static void Restart()
    {
        ShaderTagMap::Cleanup();
        ShaderKeywordMap::Cleanup();
        ShaderKeywordMap::Initialize();
        ShaderTagMap::Initialize();
    }
};

TEST_F(ShaderNameTableTest, BuiltinKeywordsHoldFixedIndicesAndNewNamesFollow)
{
    EXPECT_EQ(0, ShaderKeywordMap::Create("SPOT"));
    EXPECT_EQ(17, ShaderKeywordMap::Create("FOG_LINEAR"));
    EXPECT_EQ(32, ShaderKeywordMap::Create("EDITOR_VISUALIZATION"));
    EXPECT_EQ(33, ShaderKeywordMap::Create("MY_KEYWORD"));
    EXPECT_EQ(33, ShaderKeywordMap::Create("MY_KEYWORD"));
    EXPECT_EQ(34, ShaderKeywordMap::GetCount());
    EXPECT_STREQ("MY_KEYWORD", ShaderKeywordMap::GetName(33));
    EXPECT_STREQ("", ShaderKeywordMap::GetName(34));
}

// The 257th name is refused with an index no set can hold, so it cannot alias keyword 255; the error lists
// every registered name in byte order and is logged once per refused name.
TEST_F(ShaderNameTableTest, KeywordPast256IsRefusedWithoutAliasingAndLoggedOnce)
{
    for (int i = ShaderKeywordMap::GetCount(); i < kMaxShaderKeywords; ++i)
        ASSERT_EQ(i, ShaderKeywordMap::Create(("K" + std::to_string(1000 + i)).c_str()));
    LogCapture capture;
    EXPECT_EQ(kInvalidShaderKeyword, ShaderKeywordMap::Create("ONE_TOO_MANY"));
    EXPECT_EQ(kInvalidShaderKeyword, ShaderKeywordMap::Create("ONE_TOO_MANY"));
    ASSERT_EQ(1, capture.Count("Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY"));
    const std::string message = capture.Records().front().message;
    EXPECT_NE(std::string::npos,
              message.find("Keywords used in project now: DIRECTIONAL DIRECTIONAL_COOKIE"));
    EXPECT_NE(std::string::npos, message.find(" K1255 LIGHTMAP_ON"));

    ShaderKeywordSet set;
    KeywordSetFromString("ONE_TOO_MANY", set);
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_FALSE(set.IsEnabled(255));
    EXPECT_EQ(kMaxShaderKeywords, ShaderKeywordMap::GetCount());
}

TEST_F(ShaderNameTableTest, KeywordTextsSplitOnlyAtBlanksAndComeBackSorted)
{
    struct Case
    {
        const char* text;
        const char* canonical;
    } cases[] = {
        {"  BETA  ALPHA ", "ALPHA BETA"}, {"", ""},         {"   ", ""},
        {"FOG_EXP SPOT", "FOG_EXP SPOT"}, {"A\tB", "A\tB"}, // a tab is part of the name
    };
    for (const Case& c : cases)
    {
        ShaderKeywordSet set;
        KeywordSetFromString(c.text, set);
        core::string text;
        KeywordSetToString(set, text);
        EXPECT_EQ(c.canonical, std::string(text.c_str())) << c.text;
    }
    // A text longer than the stack buffer.
    std::string longText;
    for (int i = 0; i < 500; ++i)
        longText += "LONG_WORD" + std::to_string(i % 3) + " ";
    ShaderKeywordSet set;
    KeywordSetFromString(longText.c_str(), set);
    std::vector<core::string> names;
    KeywordSetToNames(set, names);
    ASSERT_EQ(3u, names.size());
    EXPECT_STREQ("LONG_WORD0", names[0].c_str());
    EXPECT_STREQ("LONG_WORD2", names[2].c_str());
}

TEST_F(ShaderNameTableTest, TagIdsAreFixedCaseInsensitiveAndDense)
{
    EXPECT_EQ(4, ShaderTagMap::GetTagID("vertex"));
    EXPECT_EQ(4, ShaderTagMap::GetTagID("VERTEX"));
    EXPECT_STREQ("Vertex", ShaderTagMap::GetTagName(4).c_str());
    EXPECT_EQ(kTagTrue, ShaderTagMap::GetTagID("TRUE"));
    EXPECT_EQ(kTagRenderType, ShaderTagMap::GetTagID("rendertype"));
    EXPECT_EQ(0, ShaderTagMap::GetTagID(""));
    EXPECT_STREQ("", ShaderTagMap::GetTagName(0).c_str());
    EXPECT_STREQ("<unknown tag>", ShaderTagMap::GetTagName(-1).c_str());
    EXPECT_STREQ("<unknown tag>", ShaderTagMap::GetTagName(28).c_str());
    const int32_t passIds[kShaderPassTypeCount] = {18, 4, 5, 6, 19, 20, 21, 22, 2, 3, 23, 24, 25, 26, 27};
    for (int type = 0; type < kShaderPassTypeCount; ++type)
        EXPECT_EQ(passIds[type], ShaderTagMap::GetPassTypeTagID(static_cast<ShaderPassType>(type))) << type;
    EXPECT_EQ(28, ShaderTagMap::GetTagID("Opaque"));
    EXPECT_EQ(29, ShaderTagMap::GetTagID("Transparent"));
    EXPECT_EQ(28, ShaderTagMap::GetTagID("OPAQUE"));
    EXPECT_STREQ("Opaque", ShaderTagMap::GetTagName(28).c_str());
}

// Four threads register the same and different names at once: one index per name, dense, no duplicates.
TEST_F(ShaderNameTableTest, NamesRegisteredFromFourThreadsGetOneIdEach)
{
    constexpr int kThreads = 4, kNames = 40;
    std::vector<std::vector<int32_t>> keywordIds(kThreads), tagIds(kThreads), propertyIds(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t, &keywordIds, &tagIds, &propertyIds]
            {
                for (int i = 0; i < kNames; ++i)
                {
                    const int n = (i + t * 7) % kNames;
                    keywordIds[t].push_back(
                        ShaderKeywordMap::Create(("THREAD_KW_" + std::to_string(n)).c_str()));
                    tagIds[t].push_back(ShaderTagMap::GetTagID(("ThreadTag" + std::to_string(n)).c_str()));
                    propertyIds[t].push_back(
                        FastPropertyName::InitId(("_ThreadProperty" + std::to_string(n)).c_str()));
                    (void)ShaderKeywordMap::GetName(kBuiltinShaderKeywordCount + n);
                    (void)ShaderTagMap::GetTagName(kFirstFreeShaderTagId + n);
                    (void)FastPropertyName::GetName(propertyIds[t].back());
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(kBuiltinShaderKeywordCount + kNames, ShaderKeywordMap::GetCount());
    EXPECT_EQ(kFirstFreeShaderTagId + kNames, ShaderTagMap::GetCount());
    for (int i = 0; i < kNames; ++i)
    {
        const int32_t keyword = ShaderKeywordMap::Create(("THREAD_KW_" + std::to_string(i)).c_str());
        const int32_t tag = ShaderTagMap::GetTagID(("ThreadTag" + std::to_string(i)).c_str());
        const std::string property = "_ThreadProperty" + std::to_string(i);
        const int32_t propertyId = FastPropertyName::InitId(property.c_str());
        EXPECT_STREQ(property.c_str(), FastPropertyName::GetName(propertyId));
        EXPECT_GE(keyword, kBuiltinShaderKeywordCount);
        EXPECT_GE(tag, kFirstFreeShaderTagId);
        for (int t = 0; t < kThreads; ++t)
        {
            const int at = ((i - t * 7) % kNames + kNames) % kNames;
            EXPECT_EQ(keyword, keywordIds[t][at]);
            EXPECT_EQ(tag, tagIds[t][at]);
            EXPECT_EQ(propertyId, propertyIds[t][at]);
        }
    }
}

TEST(ShaderPassContext, CopyTakesKeywordsAndProperties)
{
    CreateSharedPassContext();
    ASSERT_NE(nullptr, gSharedPassContext);
    gSharedPassContext->keywords.Enable(3);
    gSharedPassContext->properties.SetFloat(FastPropertyName("_PassContextValue"), 2.5f);
    ShaderPassContext copy(*gSharedPassContext);
    EXPECT_TRUE(copy.keywords.IsEnabled(3));
    EXPECT_EQ(2.5f, copy.properties.GetFloat(FastPropertyName("_PassContextValue")));
    EXPECT_EQ(1, copy.flag);
    DestroySharedPassContext();
    EXPECT_EQ(nullptr, gSharedPassContext);
}
} // namespace
