#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/opengles/GlslParameters.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
constexpr int32_t kTypeInt = 2;
constexpr uint32_t kBufferName = 956903;

// The program's parameters: loose values at locations 10 to 13, and a 48-byte constant buffer with a
// vec3 at byte 0 and a two-element float array at byte 16.
class GlslParametersTest : public ::testing::Test
{
  protected:
    ProgramParameterSet params;
    GlesUniformCache cache;
    GlesConstantBufferSet buffers;
    std::vector<uint8_t> bytes;
    std::vector<GfxTextureBinding> textures;

    void SetUp() override
    {
        params.AddVectorParam("_Color", 10, 0, kGlslParamTypeFloat, 4, -1, -1, nullptr);
        params.AddVectorParam("_Count", 11, 0, kTypeInt, 1, -1, -1, nullptr);
        params.AddMatrixParam("_Rotation", 12, 0, kGlslParamTypeFloat, 3, 3, -1, -1, 0, nullptr);
        params.AddVectorParam("_Weights", 13, 17, kGlslParamTypeFloat, 1, -1, -1, nullptr);
        ProgramConstantBuffer buffer;
        buffer.name = static_cast<int32_t>(kBufferName);
        buffer.size = 48;
        buffer.bindIndex = 2;
        params.constantBuffers.push_back(buffer);
        params.AddVectorParam("_Offset", 0, 0, kGlslParamTypeFloat, 3, 0, -1, nullptr);
        params.AddVectorParam("_Steps", 16, 2, kTypeInt, 1, 0, -1, nullptr);
        params.Finalize();
        std::vector<int32_t> locations;
        cache.Build(params.values.data(), params.values.size(), locations);
    }
    uint32_t Loose(int location) const
    {
        for (size_t i = 0; i < params.values.size(); ++i)
            if (params.values[i].index == location)
                return static_cast<uint32_t>(i);
        return 0xFFFF;
    }
    uint32_t InBuffer(int offset) const
    {
        const auto& values = params.constantBuffers[0].values;
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i].index == offset)
                return static_cast<uint32_t>(i);
        return 0xFFFF;
    }
    void U32(uint32_t value)
    {
        bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&value), reinterpret_cast<uint8_t*>(&value) + 4);
    }
    void Floats(std::initializer_list<float> values)
    {
        for (float value : values)
        {
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            U32(bits);
        }
    }
    void Header(uint32_t index, uint32_t count) { U32(count << 16 | index); }
    // The texture, buffer and sampler sections after the value lists.
    void Tail(uint32_t textureCount = 0)
    {
        U32(textureCount);
        for (uint32_t i = 0; i < textureCount; ++i)
        {
            const GfxTextureBinding binding{int32_t(i), 0, 0, int32_t(100 + i)};
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&binding),
                         reinterpret_cast<const uint8_t*>(&binding) + sizeof(binding));
        }
        U32(0xFFFFFFFFu);
        U32(0);
    }
    bool Apply(uint32_t stamp)
    {
        return ApplyGlslParameters(params, bytes.data(), bytes.size(), stamp, cache, buffers, true, textures);
    }
    template <class T> T Cached(uint32_t index, int word)
    {
        T value;
        std::memcpy(&value, cache.GetValues(index) + word, 4);
        return value;
    }
};

TEST_F(GlslParametersTest, ValuesReachTheCacheAndTheConstantBufferInTheirStoredForms)
{
    Header(Loose(10), 1);
    Floats({0.25f, 0.5f, 0.75f, 1.0f});
    Header(Loose(11), 1);
    Floats({2.7f});
    Header(Loose(12), 1);
    Floats({1, 2, 3, 90, 4, 5, 6, 91, 7, 8, 9, 92, 93, 94, 95, 96});
    U32(0xFFFF);
    Header(InBuffer(0), 1);
    Floats({1.5f, 2.5f, 3.5f, 99.0f});
    Header(InBuffer(16), 2);
    Floats({-3.9f, 4.2f});
    U32(0xFFFF);
    Tail(2);
    ASSERT_TRUE(Apply(5));

    EXPECT_EQ(0.75f, Cached<float>(Loose(10), 2));
    EXPECT_EQ(5u, cache.GetEntry(Loose(10)).stamp);
    EXPECT_EQ(2, Cached<int32_t>(Loose(11), 0));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(float(i + 1), Cached<float>(Loose(12), i)) << i;

    const int slot = buffers.Find(kBufferName, 48);
    ASSERT_GE(slot, 0);
    const std::vector<uint8_t>& data = buffers.GetData(slot);
    float offset[4];
    std::memcpy(offset, data.data(), 16);
    EXPECT_EQ(1.5f, offset[0]);
    EXPECT_EQ(3.5f, offset[2]);
    EXPECT_EQ(0.0f, offset[3]); // a single vec3 writes 12 bytes
    int32_t steps[8];
    std::memcpy(steps, data.data() + 16, 32);
    EXPECT_EQ((std::vector<int32_t>{-3, 0, 0, 0, 4, 0, 0, 0}), std::vector<int32_t>(steps, steps + 8));
    ASSERT_EQ(2u, textures.size());
    EXPECT_EQ(101, textures[1].textureId);

    // Equal values keep their stamp; a long array is stored and stamped every time.
    bytes.clear();
    Header(Loose(10), 1);
    Floats({0.25f, 0.5f, 0.75f, 1.0f});
    Header(Loose(13), 1);
    Floats({7.0f});
    U32(0xFFFF);
    U32(0xFFFF);
    Tail();
    ASSERT_TRUE(Apply(6));
    EXPECT_EQ(5u, cache.GetEntry(Loose(10)).stamp);
    EXPECT_EQ(6u, cache.GetEntry(Loose(13)).stamp);
    ASSERT_TRUE(Apply(7));
    EXPECT_EQ(7u, cache.GetEntry(Loose(13)).stamp);
    EXPECT_EQ(7.0f, Cached<float>(Loose(13), 0));
}

TEST_F(GlslParametersTest, MalformedBuffersAreRefusedWithoutReadingPastTheEnd)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {"unknown parameter index", {(Loose(10) + 100) | 1u << 16}},
        {"more elements than the parameter holds", {Loose(10) | 2u << 16, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF}},
        {"elements past the end", {Loose(10) | 1u << 16, 0, 0}},
        {"no end marker", {}},
        {"texture count past the end", {0xFFFF, 0xFFFF, 1000}},
        {"no buffer section end", {0xFFFF, 0xFFFF, 0, 3}},
    };
    for (const Case& c : cases)
    {
        bytes.clear();
        for (uint32_t word : c.words)
            U32(word);
        LogCapture capture;
        EXPECT_FALSE(Apply(1)) << c.what;
        EXPECT_EQ(1, capture.Count("malformed")) << c.what;
    }
}
} // namespace
