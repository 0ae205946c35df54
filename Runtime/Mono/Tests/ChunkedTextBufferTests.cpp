// The chunked text buffer: appends across chunk boundaries, the empty text, and the span protocol.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Mono/ChunkedTextBuffer.h"

namespace
{
TEST(ChunkedTextBuffer, TextsContinueInTheNextChunkAndTheEmptyTextAddsNothing)
{
    struct Case
    {
        size_t chunkSize;
        std::vector<std::string> pieces;
        size_t chunks;
    };
    const Case cases[] = {
        {8, {"abc", "defgh", "ijklmnopq"}, 3},
        {8, {"", "12345678"}, 1},
        {4, {"a", "", "bcdefghij"}, 3},
        {16, {}, 0},
    };
    for (const Case& entry : cases)
    {
        ChunkedTextBuffer cString(kMemString, entry.chunkSize);
        ChunkedTextBuffer counted(kMemString, entry.chunkSize);
        std::string expected;
        for (const std::string& piece : entry.pieces)
        {
            cString.AppendCString(piece.c_str());
            counted.Append(piece.data(), piece.size());
            expected += piece;
        }
        cString.AppendCString(nullptr);
        EXPECT_EQ(std::string(cString.ToString().c_str()), expected);
        EXPECT_EQ(std::string(counted.ToString().c_str()), expected);
        EXPECT_EQ(cString.GetSize(), expected.size());
        EXPECT_EQ(cString.GetChunkCount(), entry.chunks) << expected;
    }
}

TEST(ChunkedTextBuffer, ACommitNeverTakesMoreThanTheSpanHeld)
{
    ChunkedTextBuffer buffer(kMemString, 4);
    ChunkedTextBuffer::Span span = buffer.NextSpan(0, false);
    ASSERT_EQ(span.size, 4u);
    span.data[0] = 'x';
    buffer.NextSpan(100, true);
    EXPECT_EQ(buffer.GetSize(), 4u);
    span = buffer.NextSpan(0, false);
    EXPECT_EQ(span.size, 4u) << "a full chunk gives a new one";
    EXPECT_EQ(buffer.GetChunkCount(), 2u);
}
} // namespace
