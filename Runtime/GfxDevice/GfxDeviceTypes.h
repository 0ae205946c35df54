#pragma once
// Types shared by every graphics device: handles, rectangles, fixed-function state descriptors and their
// state objects, buffers and their descriptors, vertex streams, draw ranges, render surfaces, render-target
// setups and render-pass descriptors. Descriptors are plain bytes: equal bytes mean equal state, which is
// how the state-object caches key them.
#include <atomic>
#include <cstdint>
#include <cstring>

typedef uint32_t TextureID;

// A GPU fence as the engine holds it. The reference count guards the native fence the device made: each
// holder (the engine, a command in flight) owns one, and the last one out releases the native fence.
struct GPUFence
{
    std::atomic<int32_t> refCount{1};
    void* nativeFence = nullptr;
};

// Sampler settings of a texture (filter mode, wrap modes of U, V and W, anisotropy, mip bias).
struct GfxTextureSamplerSettings
{
    int32_t dimension = 0;
    int32_t filter = 1;
    int32_t wrapU = 0, wrapV = 0, wrapW = 0;
    int32_t anisotropy = 1;
    float mipBias = 0.0f;
    int32_t hasMips = 0;
    int32_t comparison = 0;
    int32_t reserved = 0;
};
static_assert(sizeof(GfxTextureSamplerSettings) == 40);

// Viewport and scissor rectangle.
struct GfxRect
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const GfxRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};
static_assert(sizeof(GfxRect) == 16);

// The tile size of a sparse texture.
struct GfxTileSize
{
    uint32_t width = 1, height = 1;
    bool operator==(const GfxTileSize&) const = default;
};
static_assert(sizeof(GfxTileSize) == 8);

enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

enum GfxCompareFunction : uint8_t
{
    kGfxCompareDisabled = 0,
    kGfxCompareNever,
    kGfxCompareLess,
    kGfxCompareEqual,
    kGfxCompareLessEqual,
    kGfxCompareGreater,
    kGfxCompareNotEqual,
    kGfxCompareGreaterEqual,
    kGfxCompareAlways,
};

enum GfxBlendFactor : uint8_t
{
    kGfxBlendZero = 0,
    kGfxBlendOne,
    kGfxBlendDstColor,
    kGfxBlendSrcColor,
    kGfxBlendOneMinusDstColor,
    kGfxBlendSrcAlpha,
    kGfxBlendOneMinusSrcColor,
    kGfxBlendDstAlpha,
    kGfxBlendOneMinusDstAlpha,
    kGfxBlendSrcAlphaSaturate,
    kGfxBlendOneMinusSrcAlpha,
};

struct GfxBlendTarget
{
    uint8_t writeMask = 15; // bit 3 red, 2 green, 1 blue, 0 alpha
    uint8_t srcColor = kGfxBlendOne;
    uint8_t dstColor = kGfxBlendZero;
    uint8_t srcAlpha = kGfxBlendOne;
    uint8_t dstAlpha = kGfxBlendZero;
    uint8_t colorOp = 0;
    uint8_t alphaOp = 0;
    // Whether the factors and operations differ from the neutral "one, zero, add".
    bool Blends() const
    {
        return srcColor != kGfxBlendOne || dstColor != kGfxBlendZero || srcAlpha != kGfxBlendOne ||
               dstAlpha != kGfxBlendZero || colorOp != 0 || alphaOp != 0;
    }
};

struct GfxBlendDesc
{
    GfxBlendTarget targets[8];
    uint8_t separateTargets = 0; // 1: each target uses its own entry
    uint8_t alphaToMask = 0;
    uint8_t flag2 = 0;
    uint8_t flag3 = 0;
    bool BlendingEnabled() const
    {
        if (separateTargets)
            return true;
        for (const GfxBlendTarget& target : targets)
            if (target.Blends())
                return true;
        return false;
    }
};
static_assert(sizeof(GfxBlendDesc) == 60);

struct GfxDepthDesc
{
    uint8_t depthWrite = 1;
    uint8_t depthFunc = kGfxCompareLessEqual;
};

struct GfxStencilDesc
{
    uint8_t enabled = 0;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    uint8_t frontFunc = kGfxCompareAlways, frontPass = 0, frontFail = 0, frontDepthFail = 0;
    uint8_t backFunc = kGfxCompareAlways, backPass = 0, backFail = 0, backDepthFail = 0;
};
static_assert(sizeof(GfxStencilDesc) == 11);

enum GfxCullMode : int32_t
{
    kGfxCullUnknown = -1,
    kGfxCullOff = 0,
    kGfxCullFront = 1,
    kGfxCullBack = 2,
};

struct GfxRasterDesc
{
    int32_t cullMode = kGfxCullBack;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
    uint8_t depthClip = 1;
    uint8_t padding[3] = {};
};
static_assert(sizeof(GfxRasterDesc) == 16);

// State objects: an immutable copy of the descriptor, one per distinct descriptor for the device's life. The
// device that made it may extend it; a client's record also carries the real device's object.
struct GfxBlendState
{
    GfxBlendDesc desc;
};
struct GfxDepthState
{
    GfxDepthDesc desc;
};
struct GfxStencilState
{
    GfxStencilDesc desc;
};
struct GfxRasterState
{
    GfxRasterDesc desc;
};

// Equality of descriptors by their bytes (every descriptor is initialised field by field, padding included).
template <class Desc> bool GfxDescEqual(const Desc& a, const Desc& b)
{
    return memcmp(&a, &b, sizeof(Desc)) == 0;
}
template <class Desc> struct GfxDescLess
{
    bool operator()(const Desc& a, const Desc& b) const { return memcmp(&a, &b, sizeof(Desc)) < 0; }
};

enum GfxBufferTarget : uint32_t
{
    kGfxBufferTargetVertex = 1 << 0,
    kGfxBufferTargetIndex = 1 << 1,
    kGfxBufferTargetStructured = 1 << 2,
    kGfxBufferTargetRaw = 1 << 3,
    kGfxBufferTargetAppend = 1 << 4,
    kGfxBufferTargetCounter = 1 << 5,
    kGfxBufferTargetIndirectArgs = 1 << 6,
};

struct GfxBufferDesc
{
    uint64_t size = 0;
    uint32_t target = 0;
    uint32_t usage = 0; // 0: static, contents set once
    uint32_t defaultBuffer = 0;
    uint32_t stride = 0; // index buffers: bytes per index (2 or 4)
    uint32_t computeBufferID = 0;
    uint32_t extra = 0;
};
static_assert(sizeof(GfxBufferDesc) == 32);

class GfxDevice;

// Base of every vertex, index and compute buffer. Each buffer a device creates is linked into that device's
// list (GfxDevice::LinkBuffer), so the device can find its buffers when it must rebuild them.
class GfxBuffer
{
  public:
    explicit GfxBuffer(const GfxBufferDesc& desc) : m_Desc(desc) {}
    virtual ~GfxBuffer() = default;
    const GfxBufferDesc& GetDesc() const { return m_Desc; }
    GfxBuffer* GetNextInList() const { return m_Next; }
    bool IsInList() const { return m_Prev != nullptr; }

  private:
    friend class GfxBufferList;
    GfxBuffer* m_Prev = nullptr;
    GfxBuffer* m_Next = nullptr;
    GfxBufferDesc m_Desc;
};

// Intrusive doubly linked list of buffers headed by a device.
class GfxBufferList
{
  public:
    GfxBufferList() { m_Head.m_Prev = m_Head.m_Next = &m_Head; }
    void Link(GfxBuffer& buffer)
    {
        Unlink(buffer);
        buffer.m_Prev = &m_Head;
        buffer.m_Next = m_Head.m_Next;
        m_Head.m_Next->m_Prev = &buffer;
        m_Head.m_Next = &buffer;
    }
    static void Unlink(GfxBuffer& buffer)
    {
        if (buffer.m_Prev == nullptr)
            return;
        buffer.m_Prev->m_Next = buffer.m_Next;
        buffer.m_Next->m_Prev = buffer.m_Prev;
        buffer.m_Prev = buffer.m_Next = nullptr;
    }
    GfxBuffer* First() { return m_Head.m_Next == &m_Head ? nullptr : m_Head.m_Next; }
    GfxBuffer* Next(GfxBuffer* buffer) { return buffer->m_Next == &m_Head ? nullptr : buffer->m_Next; }

  private:
    GfxBuffer m_Head{GfxBufferDesc()};
};

struct GfxVertexStream
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
    uint32_t padding = 0;
};
static_assert(sizeof(GfxVertexStream) == 16);
inline constexpr int kGfxMaxVertexStreams = 4;

enum GfxPrimitiveType : int32_t
{
    kGfxPrimitiveTriangles = 0,
    kGfxPrimitiveTriangleStrip = 1,
    kGfxPrimitiveQuads = 2,
    kGfxPrimitiveLines = 3,
    kGfxPrimitiveLineStrip = 4,
    kGfxPrimitivePoints = 5,
};

struct GfxDrawRange
{
    int32_t topology = kGfxPrimitiveTriangles;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    int32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0; // 0 means 1
    uint32_t firstInstance = 0;
};
static_assert(sizeof(GfxDrawRange) == 32);

// Primitives drawn by `count` indices (or vertices of a non-indexed draw) of a topology.
constexpr uint32_t GetPrimitiveCount(uint32_t count, int32_t topology)
{
    switch (topology)
    {
    case kGfxPrimitiveTriangles:
        return count / 3;
    case kGfxPrimitiveTriangleStrip:
        return count < 2 ? 0 : count - 2;
    case kGfxPrimitiveQuads:
        return (count / 4) * 2;
    case kGfxPrimitiveLines:
        return count / 2;
    case kGfxPrimitiveLineStrip:
        return count < 1 ? 0 : count - 1;
    case kGfxPrimitivePoints:
        return count;
    default:
        return 0;
    }
}

// A program's texture binding (declared with the shader property sheets).
struct GfxTextureBinding;

enum GfxRenderSurfaceFlags : uint32_t
{
    kSurfaceSRGB = 0x4,
    kSurfaceCreationFailed = 0x40,
    kSurfaceDynamicallyScaled = 0x100,
    kSurfaceDepthNotScaled = 0x1000,
    kSurfaceMemoryless = 0x2000,
    kSurfaceNoResolveTexture = 0x4000,
    kSurfaceFlipRects = 0x8000,
};

enum GfxLoadAction : uint8_t
{
    kGfxLoadLoad = 0,
    kGfxLoadClear = 1,
    kGfxLoadDontCare = 2
};
enum GfxStoreAction : uint8_t
{
    kGfxStoreStore = 0,
    kGfxStoreResolve = 1,
    kGfxStoreStoreAndResolve = 2,
    kGfxStoreDontCare = 3
};

// The device-independent head of every render surface record; devices extend it
// (GfxDevice::GetRenderSurfaceRecordSize gives the full size).
struct RenderSurfaceBase
{
    TextureID textureID;
    int32_t width;
    int32_t height;
    int32_t volumeDepth;
    int32_t samples;
    uint32_t flags;
    int32_t dimension;
    uint8_t loadAction;
    uint8_t storeAction;
    uint8_t colorSurface;
    uint8_t backBuffer;
    RenderSurfaceBase* resolveSurface;
};
static_assert(sizeof(RenderSurfaceBase) == 40);

inline constexpr int kGfxMaxRenderTargets = 8;

// What SetRenderTargetsImpl binds.
struct GfxRenderTargetSetup
{
    RenderSurfaceBase* color[kGfxMaxRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    uint32_t colorCount = 1;
    int32_t mipLevel = 0;
    int32_t cubeFace = -1;
    int32_t depthSlice = 0;
    uint32_t flags = 0; // kGfxRenderTargetsFromPass, kGfxRenderTargetsSubPassFlag
    uint8_t colorLoad[kGfxMaxRenderTargets] = {};
    uint8_t colorStore[kGfxMaxRenderTargets] = {};
    uint8_t depthLoad = kGfxLoadLoad;
    uint8_t depthStore = kGfxStoreStore;
};
static_assert(sizeof(GfxRenderTargetSetup) == 112);

enum GfxRenderTargetsFlags : uint32_t
{
    kGfxRenderTargetsFromPass = 0x20,
    kGfxRenderTargetsSubPassFlag = 0x40,
};

// One attachment of a render pass. The clear value is a colour, or for the depth attachment the depth
// followed by the stencil value as a 32-bit integer. The packed sub-target holds the depth slice in bits
// 0 to 19, the mip level in bits 20 to 27 and the cube face in bits 28 to 31, each signed.
struct GfxRenderPassAttachment
{
    RenderSurfaceBase* surface = nullptr;
    int32_t loadAction = kGfxLoadLoad;
    int32_t storeAction = kGfxStoreStore;
    float clearValue[4] = {};
    uint32_t packedSubTarget = 0;
};
static_assert(sizeof(GfxRenderPassAttachment) == 40);

inline constexpr int kGfxMaxSubPasses = 8;
inline constexpr int kGfxMaxSubPassIndices = 8;
inline constexpr int kGfxMaxAttachments = kGfxMaxRenderTargets + 1;

struct GfxSubPass
{
    uint32_t inputCount = 0;
    int32_t inputs[kGfxMaxSubPassIndices] = {};
    uint32_t colorCount = 0;
    int32_t colors[kGfxMaxSubPassIndices] = {};
    uint8_t flags = 0;
};

struct GfxRenderPassDesc
{
    uint32_t subPassCount = 0;
    GfxSubPass subPasses[kGfxMaxSubPasses];
    uint32_t attachmentCount = 0;
    GfxRenderPassAttachment attachments[kGfxMaxAttachments];
    int32_t depthAttachment = -1;
};

// Pixels read back from the active target: 4 bytes per pixel, rows of rowBytes.
struct GfxImage
{
    uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
};

// The vertex data of one mesh for batching: positions (3 floats at offset 0 of each vertex), optional
// normals and tangents (3 floats at their offsets, -1 when absent), and the other channels, copied as they
// are. The vertex data must stay valid until the device has run the batch (a rendering thread runs it
// later).
struct GfxVertexDataDescription
{
    const void* vertices = nullptr;
    uint32_t dataSize = 0;
    uint32_t stride = 0;
    int32_t normalOffset = -1;
    int32_t tangentOffset = -1;
    uint32_t channelMask = 0;
    uint8_t reserved[68] = {};
};
static_assert(sizeof(GfxVertexDataDescription) == 96);

// What a geometry job writes into: the mapped destinations (null when mapping failed; the job then writes
// nothing) and their sizes, filled by the device before the job runs.
struct GfxGeometryJobOutput
{
    void* vertices = nullptr;
    void* indices = nullptr;
    uint32_t vertexSize = 0;
    uint32_t indexSize = 0;
};
typedef void (*GfxGeometryJobFunction)(GfxGeometryJobOutput* output);

// One geometry job: its id (the low 24 bits select the device's slot), its output, and the buffer ranges
// it fills.
struct GfxGeometryJobRecord
{
    uint32_t jobID = 0;
    GfxGeometryJobOutput* output = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t vertexSize = 0;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;
    uint32_t indexSize = 0;
};
static_assert(sizeof(GfxGeometryJobRecord) == 48);

// A plug-in's callback for IssuePluginEvent and IssuePluginEventAndData.
typedef void (*GfxPluginEventCallback)(int32_t eventID, void* data);
