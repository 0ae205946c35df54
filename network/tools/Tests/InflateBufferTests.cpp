#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>
#include "network/tools/GameTool.h"
#include "network/tools/InflateBuffer.h"

namespace
{
std::vector<uint8_t> Deflate(const std::string& text)
{
    uLongf size = compressBound(text.size());
    std::vector<uint8_t> out(size);
    EXPECT_EQ(Z_OK, compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    out.resize(size);
    return out;
}
} // namespace

TEST(InflateBuffer, RoundTripsAndRefusesWhatDoesNotFit)
{
    const std::string text(5000, 'x');
    std::vector<uint8_t> packed = Deflate(text);

    struct Case
    {
        const char* name;
        size_t keepInput;  // bytes of the stream given
        uint32_t capacity; // output room
        int flipByte;      // -1: none
        bool ok;
    };
    const Case cases[] = {
        {"whole stream, room to spare", packed.size(), 8000, -1, true},
        {"exact room", packed.size(), 5000, -1, true},
        {"one byte short of room", packed.size(), 4999, -1, false},
        {"input cut short", packed.size() / 2, 8000, -1, false},
        {"damaged header", packed.size(), 8000, 0, false},
        {"empty input", 0, 8000, -1, false},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> input(packed.begin(), packed.begin() + c.keepInput);
        if (c.flipByte >= 0)
            input[c.flipByte] ^= 0xFF;
        std::vector<uint8_t> output(c.capacity);
        uint32_t length = 12345;
        int32_t status = InflateBuffer(input.data(), input.size(), output.data(), c.capacity, &length);
        if (c.ok)
        {
            EXPECT_EQ(0, status) << c.name;
            ASSERT_EQ(text.size(), length) << c.name;
            EXPECT_EQ(text, std::string(output.begin(), output.begin() + length)) << c.name;
        }
        else
        {
            EXPECT_NE(0, status) << c.name;
            EXPECT_EQ(0u, length) << c.name;
        }
    }
}

namespace
{
std::vector<std::string> gGameToolLogLines;
void CollectGameToolLog(const char* text)
{
    gGameToolLogLines.push_back(text);
}
} // namespace

TEST(GameTool, LoggerAnnouncesItselfAndCutsLongText)
{
    testing::internal::CaptureStderr();
    GameTool::Log("to stderr without a logger");
    EXPECT_EQ("to stderr without a logger\n", testing::internal::GetCapturedStderr());
    gGameToolLogLines.clear();
    qev_tool_set_logger(&CollectGameToolLog);
    ASSERT_EQ(1u, gGameToolLogLines.size());
    EXPECT_EQ("GameTool:LoggerFunc Setted Success!", gGameToolLogLines[0]);
    GameTool::Log("%s", std::string(600, 'a').c_str());
    ASSERT_EQ(2u, gGameToolLogLines.size());
    EXPECT_EQ(511u, gGameToolLogLines[1].size());
    qev_tool_set_logger(nullptr);
    testing::internal::CaptureStderr();
    GameTool::Log("to stderr again");
    EXPECT_EQ("to stderr again\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(2u, gGameToolLogLines.size());
    EXPECT_EQ(997, qev_tool_version());
}
