#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/ConvertVertexChannels.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
typedef VertexChannelFormat F;

// One channel packed alone in stream 0 on both sides, one vertex.
struct OneChannel
{
    ChannelInfo channels[kShaderChannelCount] = {};
    VertexStreamDesc streams[kMaxVertexStreams] = {};
    uint8_t bytes[32] = {};

    OneChannel(int channel, F format, int dimension)
    {
        channels[channel] = {0, 0, static_cast<uint8_t>(format), static_cast<uint8_t>(dimension)};
        streams[0].channelMask = 1u << channel;
        streams[0].stride = channels[channel].ByteSize();
    }
    template <class T> void Put(std::initializer_list<T> values)
    {
        std::memcpy(bytes, values.begin(), values.size() * sizeof(T));
    }
    template <class T> std::vector<T> Get(int count) const
    {
        std::vector<T> out(count);
        std::memcpy(out.data(), bytes, count * sizeof(T));
        return out;
    }
};

void Convert(int channel, const OneChannel& in, OneChannel& out)
{
    ConvertVertexChannels(1, 1u << channel, in.streams, in.channels, in.bytes, out.streams, out.channels, out.bytes);
}
} // namespace

TEST(ConvertVertexChannels, FloatRulesAndDefaultW)
{
    {
        // Position widened into four halves: the fourth is 1.0; for a normal 0.
        for (int channel : {0, 1})
        {
            OneChannel in(channel, F::Float, 3), out(channel, F::Float16, 4);
            in.Put<float>({1.0f, -2.0f, 65520.0f});
            Convert(channel, in, out);
            const std::vector<uint16_t> expected = {0x3C00, 0xC000, 0x7C00, uint16_t(channel == 0 ? 0x3C00 : 0)};
            EXPECT_EQ(expected, out.Get<uint16_t>(4)) << channel;
        }
    }
    {
        // Same format: bytes copied, the extra component zero even for a position.
        OneChannel in(0, F::Float, 3), out(0, F::Float, 4);
        in.Put<float>({1, 2, 3});
        Convert(0, in, out);
        EXPECT_EQ((std::vector<float>{1, 2, 3, 0}), out.Get<float>(4));
    }
    {
        OneChannel in(2, F::Float, 4), out(2, F::Color, 4);
        in.Put<float>({1.2f, -0.5f, 0.5f, 1.0f});
        Convert(2, in, out);
        EXPECT_EQ((std::vector<uint8_t>{255, 0, 128, 255}), out.Get<uint8_t>(4));
    }
    {
        OneChannel in(1, F::Float, 3), out(1, F::SNorm8, 4);
        in.Put<float>({-0.004f, 1.0f, -1.0f});
        Convert(1, in, out);
        EXPECT_EQ((std::vector<int8_t>{-1, 127, -127, 0}), out.Get<int8_t>(4));
    }
    {
        // Dimension 4 into 2 drops the last two components.
        OneChannel in(3, F::Float, 4), out(3, F::Float16, 2);
        in.Put<float>({0.5f, 0.25f, 9.0f, 9.0f});
        Convert(3, in, out);
        EXPECT_EQ((std::vector<uint16_t>{0x3800, 0x3400, 0, 0}), out.Get<uint16_t>(4));
    }
}

TEST(ConvertVertexChannels, ByteAndHalfSources)
{
    {
        OneChannel in(0, F::UNorm8, 3), out(0, F::Float, 4);
        in.Put<uint8_t>({0, 51, 255});
        Convert(0, in, out);
        EXPECT_EQ((std::vector<float>{0.0f, 51 / 255.0f, 1.0f, 1.0f}), out.Get<float>(4));
    }
    {
        // SNorm8 has no clamp: -128 gives about -1.00787.
        OneChannel in(1, F::SNorm8, 2), out(1, F::Float, 2);
        in.Put<int8_t>({-128, 127});
        Convert(1, in, out);
        EXPECT_NEAR(-1.007874f, out.Get<float>(2)[0], 1e-6f);
        EXPECT_NEAR(1.0f, out.Get<float>(2)[1], 1e-6f);
    }
    {
        // Byte to half through the tables, checked against exact half values.
        OneChannel in(3, F::SNorm8, 2), out(3, F::Float16, 2);
        in.Put<int8_t>({-128, 64});
        Convert(3, in, out);
        EXPECT_EQ(0xBC08, out.Get<uint16_t>(2)[0]); // -1.0078125
        EXPECT_EQ(0x3808, out.Get<uint16_t>(2)[1]); // 64/127 = 0.50394 -> 0.50390625
        OneChannel u(3, F::Color, 2), uh(3, F::Float16, 2);
        u.Put<uint8_t>({255, 128});
        Convert(3, u, uh);
        EXPECT_EQ(0x3C00, uh.Get<uint16_t>(2)[0]);
        EXPECT_EQ(0x3804, uh.Get<uint16_t>(2)[1]); // 128/255 = 0.501961 -> 0.501953125
    }
    {
        // Half to float is exact, subnormals, infinity and NaN included.
        OneChannel in(3, F::Float16, 4), out(3, F::Float, 4);
        in.Put<uint16_t>({0x0001, 0xFC00, 0x7E00, 0x3555});
        Convert(3, in, out);
        const std::vector<float> f = out.Get<float>(4);
        EXPECT_EQ(std::ldexp(1.0f, -24), f[0]);
        EXPECT_TRUE(std::isinf(f[1]) && f[1] < 0);
        EXPECT_TRUE(std::isnan(f[2]));
        EXPECT_EQ(0.333251953125f, f[3]);
    }
}

TEST(ConvertVertexChannels, IntegerRules)
{
    struct Case
    {
        F in, out;
        uint32_t source;
        uint32_t expected;
    };
    const Case cases[] = {
        {F::UInt8, F::SInt8, 200, uint8_t(-56)},
        {F::SInt16, F::UInt32, uint16_t(-2), 4294967294u},
        {F::UInt32, F::UInt16, 65537, 1},
        {F::SInt8, F::SInt32, uint8_t(-3), uint32_t(-3)},
        {F::UInt8, F::UInt32, 0xF0, 0xF0},
    };
    for (const Case& c : cases)
    {
        OneChannel in(4, c.in, 1), out(4, c.out, 2);
        std::memcpy(in.bytes, &c.source, 4);
        std::memset(out.bytes, 0xAA, sizeof(out.bytes));
        Convert(4, in, out);
        uint32_t value = 0;
        std::memcpy(&value, out.bytes, GetVertexChannelFormatSize(c.out));
        EXPECT_EQ(c.expected, value) << int(c.in) << " -> " << int(c.out);
        for (int i = 0; i < GetVertexChannelFormatSize(c.out); ++i) // the missing component is 0
            EXPECT_EQ(0, out.bytes[GetVertexChannelFormatSize(c.out) + i]);
    }
}

TEST(ConvertVertexChannels, UnsupportedPairsLogAndLeaveTheChannel)
{
    struct Case
    {
        F in, out;
        const char* message;
    };
    const Case cases[] = {
        {F::Color, F::UNorm8, "format 2 to 3, dimensions 4 to 3"},
        {F::UNorm16, F::Float, "format 5 to 0, dimensions 4 to 3"},
        {F::Float, F::UInt8, "format 0 to 7, dimensions 4 to 3"},
        {F::UNorm8, F::SNorm8, "format 3 to 4, dimensions 4 to 3"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        // Two channels: the unsupported one is left alone, the other one is still converted.
        ChannelInfo inChannels[kShaderChannelCount] = {}, outChannels[kShaderChannelCount] = {};
        inChannels[0] = {0, 0, 0, 3};
        inChannels[2] = {0, 12, static_cast<uint8_t>(c.in), 4};
        outChannels[0] = {0, 0, 0, 3};
        outChannels[2] = {0, 12, static_cast<uint8_t>(c.out), 3};
        VertexStreamDesc streams[kMaxVertexStreams] = {};
        streams[0] = {0x05, 0, 28};
        uint8_t in[28] = {}, out[28];
        const float position[3] = {1, 2, 3};
        std::memcpy(in, position, 12);
        std::memset(out, 0x5A, sizeof(out));
        ConvertVertexChannels(1, 0x05, streams, inChannels, in, streams, outChannels, out);
        EXPECT_EQ(1, capture.Count("Unsupported conversion of vertex data")) << capture.Messages();
        EXPECT_EQ(1, capture.Count(c.message)) << capture.Messages();
        EXPECT_EQ(0, std::memcmp(out, position, 12));
        for (int i = 12; i < 28; ++i)
            EXPECT_EQ(0x5A, out[i]);
    }
}
