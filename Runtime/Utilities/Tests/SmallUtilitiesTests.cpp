#include <gtest/gtest.h>
#include <string>
#include "Runtime/Utilities/Bitset.h"
#include "Runtime/Utilities/CoreStringExtras.h"
#include "Runtime/Utilities/SystemCopyBuffer.h"

TEST(CoreStringExtras, AppendCharCopyLeavesTheSourceAndKeepsItsLabel)
{
    const core::string source("abc", kMemFont);
    const core::string copy = AppendCharCopy(source, 'd');
    EXPECT_EQ("abcd", std::string(copy.view()));
    EXPECT_EQ("abc", std::string(source.view()));
    EXPECT_EQ(kMemFont, copy.get_memory_label());
    // Past the inline capacity of the string.
    EXPECT_EQ(std::string(16, 'x') + "y", std::string(AppendCharCopy(core::string(16, 'x'), 'y').view()));
}

TEST(CoreStringExtras, ResizeWithFillGrowsWithTheCharacterOrCuts)
{
    core::string text("abc");
    ResizeWithFill(text, 6, '-');
    EXPECT_EQ("abc---", std::string(text.view()));
    ResizeWithFill(text, 2, '-');
    EXPECT_EQ("ab", std::string(text.view()));
    ResizeWithFill(text, 0, '-');
    EXPECT_TRUE(text.empty());
}

TEST(SystemCopyBuffer, HoldsAnOwnCopyOfTheText)
{
    const core::string previous = GetSystemCopyBuffer();
    {
        const char external[] = "copied text";
        core::string borrowed;
        borrowed.assign_external(external, sizeof(external) - 1);
        SetSystemCopyBuffer(borrowed);
    }
    EXPECT_EQ("copied text", std::string(GetSystemCopyBuffer().view()));
    SetSystemCopyBuffer(core::string());
    EXPECT_TRUE(GetSystemCopyBuffer().empty());
    SetSystemCopyBuffer(previous);
}

TEST(Bitset, WordCountAndWordOperations)
{
    EXPECT_EQ(0u, BitsetWordCount(0));
    EXPECT_EQ(1u, BitsetWordCount(1));
    EXPECT_EQ(1u, BitsetWordCount(32));
    EXPECT_EQ(2u, BitsetWordCount(33));

    uint32_t words[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    BitsetClear(40, words); // two words
    EXPECT_EQ(0u, words[0]);
    EXPECT_EQ(0u, words[1]);
    EXPECT_EQ(0xFFFFFFFFu, words[2]);

    BitsetSetBit(words, 0);
    BitsetSetBit(words, 33);
    EXPECT_TRUE(BitsetTest(words, 33));
    EXPECT_EQ(2u, words[1]);

    uint32_t copy[3] = {0, 0, 7};
    BitsetCopy(64, copy, words);
    EXPECT_EQ(1u, copy[0]);
    EXPECT_EQ(2u, copy[1]);
    EXPECT_EQ(7u, copy[2]);

    const uint32_t mask[2] = {1, 0};
    BitsetAndNot(64, copy, mask);
    EXPECT_EQ(0u, copy[0]);
    EXPECT_EQ(2u, copy[1]);
    BitsetClearBit(copy, 33);
    EXPECT_FALSE(BitsetTest(copy, 33));
}
