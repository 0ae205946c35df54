#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
typedef VertexChannelFormat F;

// Format pairs: the defaults with some channels replaced.
struct Formats
{
    ChannelFormatPair pairs[kShaderChannelCount];
    Formats() { std::memcpy(pairs, kDefaultChannelFormats, sizeof(pairs)); }
    Formats& Set(ShaderChannel c, F format, int dimension)
    {
        pairs[static_cast<int>(c)] = MakeChannelFormatPair(format, dimension);
        return *this;
    }
};

float* FloatAt(VertexData& data, ShaderChannel channel, uint32_t vertex)
{
    const int c = static_cast<int>(channel);
    return reinterpret_cast<float*>(data.GetChannelPointer(c) + size_t(vertex) * data.GetChannelStride(c));
}

void FillPositions(VertexData& data)
{
    for (uint32_t v = 0; v < data.GetVertexCount(); ++v)
        for (int i = 0; i < 3; ++i)
            FloatAt(data, ShaderChannel::Vertex, v)[i] = float(v * 10 + i);
}
} // namespace

TEST(VertexLayout, RebuildLayoutPacksChannelsAndStreams)
{
    struct Case
    {
        ShaderChannelMask mask;
        const uint32_t* streams;
        uint32_t vertexCount;
        std::vector<int> offsets; // of the mask's channels, in channel order
        uint32_t stride0, stride1, offset1;
        size_t dataSize;
    };
    const Case cases[] = {
        {0xFF, kSingleStreamMasks, 2, {0, 12, 24, 28, 36, 44, 52, 60}, 76, 0, 0, 152},
        {0x0D, kSingleStreamMasks, 1, {0, 12, 16}, 24, 0, 0, 24},
        // Split layout: vertex, normal, tangent in stream 0; colour and uv in stream 1 at a 16-byte boundary.
        {0x8F, kSplitStreamMasks, 10, {0, 12, 0, 4, 24}, 40, 12, 400, 520},
        {0x8F, kSplitStreamMasks, 3, {0, 12, 0, 4, 24}, 40, 12, 128, 164},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " count " << c.vertexCount);
        VertexData data;
        data.RebuildLayout(c.vertexCount, c.mask, 0, c.streams, kDefaultChannelFormats);
        EXPECT_EQ(c.mask, data.GetChannelMask());
        std::vector<int> offsets;
        for (int ch = 0; ch < kShaderChannelCount; ++ch)
            if (c.mask & (1u << ch))
                offsets.push_back(data.GetChannel(ch).offset);
        EXPECT_EQ(c.offsets, offsets);
        EXPECT_EQ(c.stride0, data.GetStream(0).stride);
        EXPECT_EQ(c.stride1, data.GetStream(1).stride);
        EXPECT_EQ(c.offset1, data.GetStream(1).offset);
        EXPECT_EQ(c.stride0 + c.stride1, data.GetVertexSize());
        EXPECT_EQ(c.dataSize, data.GetDataSize());
        EXPECT_EQ(nullptr, data.GetDataPtr());
    }
}

TEST(VertexLayout, ChannelWantedButInNoStreamIsDropped)
{
    VertexData data;
    const uint32_t masks[kMaxVertexStreams] = {0x01, 0, 0, 0};
    data.RebuildLayout(4, 0x05, 0, masks, kDefaultChannelFormats);
    EXPECT_EQ(0x01u, data.GetChannelMask());
    EXPECT_EQ(ChannelInfo(), data.GetChannel(2));
}

TEST(VertexLayout, HelpersAndOrdering)
{
    ChannelInfo layout[kShaderChannelCount] = {};
    EXPECT_EQ(24u, BuildSingleStreamChannelLayout(0x0D, kDefaultChannelFormats, layout));
    EXPECT_EQ(16, layout[3].offset);
    uint32_t offsets[kShaderChannelCount] = {};
    EXPECT_EQ(76u, ComputeSingleStreamChannelOffsets(0xFF, kDefaultChannelFormats, offsets));
    EXPECT_EQ(60u, offsets[7]);

    Formats half;
    half.Set(ShaderChannel::Vertex, F::Float16, 4);
    ChannelInfo mixed[kShaderChannelCount] = {};
    EXPECT_EQ(8u + 12u, BuildSingleStreamChannelLayoutMixed(0x01, half.pairs, 0x02, kDefaultChannelFormats, mixed));
    EXPECT_EQ(static_cast<uint8_t>(F::Float16), mixed[0].format);
    EXPECT_EQ(8, mixed[1].offset);

    // Channel 7 decides before channel 0: the last 64-bit word is compared first.
    ChannelInfo a[kShaderChannelCount] = {}, b[kShaderChannelCount] = {};
    a[0].dimension = 3;
    b[7].dimension = 1;
    EXPECT_TRUE(ChannelLayoutLess(a, b));
    EXPECT_FALSE(ChannelLayoutLess(b, a));
    EXPECT_FALSE(ChannelLayoutLess(a, a));

    ChannelInfo batch[kShaderChannelCount] = {};
    EXPECT_TRUE(IsVertexLayoutBatchable(batch));
    batch[3] = {0, 0, static_cast<uint8_t>(F::Float16), 1}; // 2 bytes of texture coordinates
    EXPECT_FALSE(IsVertexLayoutBatchable(batch));
    batch[3].dimension = 2;
    EXPECT_TRUE(IsVertexLayoutBatchable(batch));
    batch[1] = {0, 0, static_cast<uint8_t>(F::Float16), 4};
    EXPECT_FALSE(IsVertexLayoutBatchable(batch));
}

TEST(VertexData, ResizeKeepsConvertsAndFrees)
{
    VertexData data;
    data.Resize(3, 0x01, 0, kSingleStreamMasks, kDefaultChannelFormats);
    ASSERT_NE(nullptr, data.GetDataPtr());
    FillPositions(data);

    // Same layout, more vertices: the old ones stay, the grown part and the padding are zero.
    data.Resize(5, 0, 0, kSingleStreamMasks, kDefaultChannelFormats);
    EXPECT_EQ(21.0f, FloatAt(data, ShaderChannel::Vertex, 2)[1]);
    for (size_t i = 36; i < data.GetDataSize() + 16; ++i)
        ASSERT_EQ(0, data.GetDataPtr()[i]) << i;

    // A new channel: the positions are converted into the new layout, the colours stay zero.
    data.Resize(5, 0x04, 0, kSingleStreamMasks, kDefaultChannelFormats);
    EXPECT_EQ(16u, data.GetStream(0).stride);
    EXPECT_EQ(12.0f, FloatAt(data, ShaderChannel::Vertex, 1)[2]);
    EXPECT_EQ(0u, *reinterpret_cast<uint32_t*>(data.GetChannelPointer(2) + 16 * 4));

    // Fewer vertices into the split layout.
    data.Resize(2, 0x02, 0, kSplitStreamMasks, kDefaultChannelFormats);
    EXPECT_EQ(0x07u, data.GetChannelMask());
    EXPECT_EQ(11.0f, FloatAt(data, ShaderChannel::Vertex, 1)[1]);
    EXPECT_EQ(0.0f, FloatAt(data, ShaderChannel::Normal, 1)[0]);

    data.Resize(0, 0, 0, kSplitStreamMasks, kDefaultChannelFormats);
    EXPECT_EQ(nullptr, data.GetDataPtr());
    EXPECT_EQ(0x07u, data.GetChannelMask());
}

TEST(VertexData, CopyConvertSwapAndViews)
{
    VertexData source;
    source.Resize(4, 0x83, 0, kSingleStreamMasks, kDefaultChannelFormats);
    FillPositions(source);

    VertexData whole;
    whole.CopyConvert(source, 0xFF);
    EXPECT_EQ(0x83u, whole.GetChannelMask());
    EXPECT_EQ(0, std::memcmp(source.GetDataPtr(), whole.GetDataPtr(), source.GetDataSize()));

    VertexData positions;
    positions.CopyConvert(source, 0x01);
    EXPECT_EQ(12u, positions.GetStream(0).stride);
    EXPECT_EQ(31.0f, FloatAt(positions, ShaderChannel::Vertex, 3)[1]);

    positions.Swap(whole);
    EXPECT_EQ(0x83u, positions.GetChannelMask());
    EXPECT_EQ(0x01u, whole.GetChannelMask());

    // A view over caller memory converts into the mesh layout and is never freed.
    float normals[4][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    VertexData view;
    view.WrapChannelArray(normals, 4, 1, MakeChannelFormatPair(F::Float, 3));
    EXPECT_FALSE(view.OwnsData());
    EXPECT_EQ(48u, view.GetDataSize());
    CopyVertexDataChannels(4, 0x02, view, source);
    EXPECT_EQ(-1.0f, FloatAt(source, ShaderChannel::Normal, 3)[2]);

    source.FreeData();
    EXPECT_EQ(nullptr, source.GetDataPtr());
    EXPECT_EQ(4u, source.GetVertexCount());
    EXPECT_EQ(0x83u, source.GetChannelMask());
}

TEST(VertexData, SwapEndiannessTouchesOnlyFloatChannels)
{
    Formats formats;
    formats.Set(ShaderChannel::Normal, F::Float16, 4).Set(ShaderChannel::TexCoord0, F::UNorm16, 2);
    VertexData data;
    data.Resize(2, 0x0F, 0, kSingleStreamMasks, formats.pairs); // 12 + 8 + 4 + 4 = 28 bytes
    ASSERT_EQ(28u, data.GetStream(0).stride);
    for (size_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> before(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
    SwapVertexDataEndianness(data);
    const uint8_t* after = data.GetDataPtr();
    EXPECT_EQ(before[3], after[0]); // float bytes reversed
    EXPECT_EQ(before[0], after[3]);
    EXPECT_EQ(before[13], after[12]); // half bytes reversed
    EXPECT_EQ(before[12], after[13]);
    for (int i = 20; i < 28; ++i) // colour and 16-bit normalised as stored
        EXPECT_EQ(before[i], after[i]) << i;
    SwapVertexDataEndianness(data);
    EXPECT_EQ(0, std::memcmp(before.data(), data.GetDataPtr(), before.size()));
}

TEST(VertexData, InitializeChannelDefaults)
{
    VertexData data;
    data.Resize(3, 0x07, 0, kSingleStreamMasks, kDefaultChannelFormats);
    InitializeChannelDefaults(1, 2, 0x06, data);
    EXPECT_EQ(0u, *reinterpret_cast<uint32_t*>(data.GetChannelPointer(2))); // vertex 0 untouched
    EXPECT_EQ(0xFFFFFFFFu, *reinterpret_cast<uint32_t*>(data.GetChannelPointer(2) + 28));
    EXPECT_EQ(0xFFFFFFFFu, *reinterpret_cast<uint32_t*>(data.GetChannelPointer(2) + 56));
    EXPECT_EQ(0.0f, FloatAt(data, ShaderChannel::Normal, 2)[0]);
}

TEST(VertexData, StoredLayoutFromEntriesOrMask)
{
    // Stored entries: offsets are recomputed from the stream bytes and pairs.
    ChannelInfo stored[kShaderChannelCount] = {};
    stored[0] = {0, 99, 0, 3};
    stored[2] = {1, 7, 2, 4};
    VertexData data;
    data.SetLayoutFromStored(0x05, 3, stored, true);
    EXPECT_EQ(0x05u, data.GetChannelMask());
    EXPECT_EQ(0, data.GetChannel(0).offset);
    EXPECT_EQ(48u, data.GetStream(1).offset); // 36 rounded up to 16
    EXPECT_EQ(60u, data.ComputeLayoutSize());

    // No entries: the mask alone, one stream with the default formats.
    VertexData fromMask;
    fromMask.SetLayoutFromStored(0x83, 2, stored, false);
    EXPECT_EQ(40u, fromMask.GetStream(0).stride);
    EXPECT_EQ(80u, fromMask.GetDataSize());
}
