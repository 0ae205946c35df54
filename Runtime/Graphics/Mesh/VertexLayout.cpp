#include "Runtime/Graphics/Mesh/VertexLayout.h"
#include <cstring>

const char* GetShaderChannelArrayName(int channel)
{
    static const char* const kNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv",
                                                            "uv2",      "uv3",     "uv4",    "tangents"};
    return channel >= 0 && channel < kShaderChannelCount ? kNames[channel] : "";
}

uint32_t BuildSingleStreamChannelLayoutMixed(ShaderChannelMask maskA, const ChannelFormatPair formatsA[kShaderChannelCount],
                                             ShaderChannelMask maskB, const ChannelFormatPair formatsB[kShaderChannelCount],
                                             ChannelInfo out[kShaderChannelCount])
{
    const ShaderChannelMask mask = maskA | maskB;
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(mask & (1u << c)))
            continue;
        const ChannelFormatPair pair = (maskA & (1u << c)) ? formatsA[c] : formatsB[c];
        out[c].stream = 0;
        out[c].offset = static_cast<uint8_t>(stride);
        out[c].format = PairFormat(pair);
        out[c].dimension = PairDimension(pair);
        stride += PairByteSize(pair);
    }
    return stride;
}

uint32_t BuildSingleStreamChannelLayout(ShaderChannelMask mask, const ChannelFormatPair formats[kShaderChannelCount],
                                        ChannelInfo out[kShaderChannelCount])
{
    return BuildSingleStreamChannelLayoutMixed(mask, formats, 0, formats, out);
}

uint32_t ComputeSingleStreamChannelOffsets(ShaderChannelMask mask, const ChannelFormatPair formats[kShaderChannelCount],
                                           uint32_t offsets[kShaderChannelCount])
{
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(mask & (1u << c)))
            continue;
        if (offsets)
            offsets[c] = stride;
        stride += PairByteSize(formats[c]);
    }
    return stride;
}

bool ChannelLayoutLess(const ChannelInfo a[kShaderChannelCount], const ChannelInfo b[kShaderChannelCount])
{
    uint64_t wa[4], wb[4];
    static_assert(sizeof(wa) == sizeof(ChannelInfo) * kShaderChannelCount);
    std::memcpy(wa, a, sizeof(wa));
    std::memcpy(wb, b, sizeof(wb));
    for (int i = 3; i >= 0; --i)
        if (wa[i] != wb[i])
            return wa[i] < wb[i];
    return false;
}

bool IsVertexLayoutBatchable(const ChannelInfo channels[kShaderChannelCount])
{
    const int kFloatOnly[] = {static_cast<int>(ShaderChannel::Vertex), static_cast<int>(ShaderChannel::Normal),
                              static_cast<int>(ShaderChannel::Tangent)};
    for (int c : kFloatOnly)
        if (channels[c].dimension != 0 && channels[c].format != static_cast<uint8_t>(VertexChannelFormat::Float))
            return false;
    uint32_t texCoordBytes = 0;
    for (int c = static_cast<int>(ShaderChannel::TexCoord0); c <= static_cast<int>(ShaderChannel::TexCoord3); ++c)
        texCoordBytes += GetVertexChannelFormatSize(channels[c].format) * channels[c].dimension;
    return texCoordBytes % 4 == 0;
}
