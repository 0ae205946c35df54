#pragma once
// The vocabulary of vertex layouts: the eight shader channels, their component formats, where a channel
// lives inside a vertex record (ChannelInfo), the four vertex streams, and the default layout tables.
// Channel and format numbers are stored in files and masks; they never change.
#include <cstdint>
#include <cstring>

enum class ShaderChannel : uint8_t
{
    Vertex = 0,
    Normal = 1,
    Color = 2,
    TexCoord0 = 3,
    TexCoord1 = 4,
    TexCoord2 = 5,
    TexCoord3 = 6,
    Tangent = 7,
};
inline constexpr int kShaderChannelCount = 8;
inline constexpr int kMaxVertexStreams = 4;

// Bit i stands for channel i; only the low 8 bits mean anything.
typedef uint32_t ShaderChannelMask;
inline constexpr ShaderChannelMask kAllShaderChannelsMask = 0xFF;
constexpr ShaderChannelMask ChannelBit(ShaderChannel channel)
{
    return 1u << static_cast<int>(channel);
}
constexpr ShaderChannelMask ChannelBit(int channel)
{
    return 1u << channel;
}

enum class VertexChannelFormat : uint8_t
{
    Float = 0,
    Float16 = 1,
    Color = 2,
    UNorm8 = 3,
    SNorm8 = 4,
    UNorm16 = 5,
    SNorm16 = 6,
    UInt8 = 7,
    SInt8 = 8,
    UInt16 = 9,
    SInt16 = 10,
    UInt32 = 11,
    SInt32 = 12,
};
inline constexpr int kVertexChannelFormatCount = 13;

// Bytes per component of a format; 0 for a number outside the table.
constexpr uint8_t GetVertexChannelFormatSize(int format)
{
    constexpr uint8_t kSizes[kVertexChannelFormatCount] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
    return format >= 0 && format < kVertexChannelFormatCount ? kSizes[format] : 0;
}
constexpr uint8_t GetVertexChannelFormatSize(VertexChannelFormat format)
{
    return GetVertexChannelFormatSize(static_cast<int>(format));
}

// Where one channel lives in a vertex record; dimension 0 means the channel is absent (all four bytes 0).
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;

    bool IsValid() const { return dimension != 0; }
    // Byte size of the channel in a record, kept in 8 bits.
    uint8_t ByteSize() const { return static_cast<uint8_t>(GetVertexChannelFormatSize(format) * dimension); }
    bool operator==(const ChannelInfo&) const = default;
};
static_assert(sizeof(ChannelInfo) == 4);

// Format in the low byte, dimension in the high byte.
typedef uint16_t ChannelFormatPair;
constexpr ChannelFormatPair MakeChannelFormatPair(VertexChannelFormat format, int dimension)
{
    return static_cast<ChannelFormatPair>(static_cast<uint8_t>(format) | (dimension << 8));
}
constexpr uint8_t PairFormat(ChannelFormatPair pair)
{
    return static_cast<uint8_t>(pair & 0xFF);
}
constexpr uint8_t PairDimension(ChannelFormatPair pair)
{
    return static_cast<uint8_t>(pair >> 8);
}
constexpr uint8_t PairByteSize(ChannelFormatPair pair)
{
    return static_cast<uint8_t>(GetVertexChannelFormatSize(PairFormat(pair)) * PairDimension(pair));
}

struct VertexStreamDesc
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint8_t stride = 0;
    uint8_t padding[3] = {};
    bool operator==(const VertexStreamDesc&) const = default;
};
static_assert(sizeof(VertexStreamDesc) == 12);

typedef ChannelInfo ChannelInfoArray[kShaderChannelCount];
typedef VertexStreamDesc VertexStreamArray[kMaxVertexStreams];

inline constexpr ChannelFormatPair kDefaultChannelFormats[kShaderChannelCount] = {
    MakeChannelFormatPair(VertexChannelFormat::Float, 3), MakeChannelFormatPair(VertexChannelFormat::Float, 3),
    MakeChannelFormatPair(VertexChannelFormat::Color, 4), MakeChannelFormatPair(VertexChannelFormat::Float, 2),
    MakeChannelFormatPair(VertexChannelFormat::Float, 2), MakeChannelFormatPair(VertexChannelFormat::Float, 2),
    MakeChannelFormatPair(VertexChannelFormat::Float, 2), MakeChannelFormatPair(VertexChannelFormat::Float, 4),
};
// Every channel in stream 0.
inline constexpr uint32_t kSingleStreamMasks[kMaxVertexStreams] = {0xFF, 0, 0, 0};
// Positions, normals and tangents in stream 0; colour and texture coordinates in stream 1 (the layout of
// skinned and blend-shaped meshes, whose stream 0 is rewritten every frame).
inline constexpr uint32_t kSplitStreamMasks[kMaxVertexStreams] = {0x83, 0x7C, 0, 0};

// The name a channel's array has in messages and scripts.
const char* GetShaderChannelArrayName(int channel);

// Lays the channels of the mask out in one stream from their pairs; other entries stay as they were.
// Returns the stride.
uint32_t BuildSingleStreamChannelLayout(ShaderChannelMask mask, const ChannelFormatPair formats[kShaderChannelCount],
                                        ChannelInfo out[kShaderChannelCount]);
// The same over maskA | maskB: a channel of maskA takes its pair from formatsA, any other from formatsB.
uint32_t BuildSingleStreamChannelLayoutMixed(ShaderChannelMask maskA, const ChannelFormatPair formatsA[kShaderChannelCount],
                                             ShaderChannelMask maskB, const ChannelFormatPair formatsB[kShaderChannelCount],
                                             ChannelInfo out[kShaderChannelCount]);
// The packed stride of the mask's channels and, when offsets is given, each channel's offset.
uint32_t ComputeSingleStreamChannelOffsets(ShaderChannelMask mask, const ChannelFormatPair formats[kShaderChannelCount],
                                           uint32_t offsets[kShaderChannelCount]);
// Strict order of two layouts viewed as four 64-bit words, the last word compared first.
bool ChannelLayoutLess(const ChannelInfo a[kShaderChannelCount], const ChannelInfo b[kShaderChannelCount]);
// Positions, normals and tangents absent or Float, and the texture coordinates' bytes a multiple of 4.
bool IsVertexLayoutBatchable(const ChannelInfo channels[kShaderChannelCount]);
