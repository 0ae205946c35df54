#include "Runtime/GfxDevice/GfxDevice.h"
#include <atomic>
#include <map>
#include <cstddef>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Clock.h"

namespace
{
// Process-wide id counters: raised before they are returned, so the first texture id is 11 and the first
// compute buffer id 1; ids are never reused within a run.
std::atomic<uint32_t> gTextureIDCounter{10};
std::atomic<uint32_t> gComputeBufferIDCounter{0};
// Guards the lazy creation of every device's dynamic vertex buffer.
Mutex gDynamicVBOCreationMutex;
} // namespace

// One state object per distinct descriptor; entries live as long as the device, so their addresses are
// stable and equal descriptors give the same pointer.
struct GfxDevice::StateCaches
{
    std::map<GfxBlendDesc, GfxBlendState, GfxDescLess<GfxBlendDesc>> blend;
    std::map<GfxDepthDesc, GfxDepthState, GfxDescLess<GfxDepthDesc>> depth;
    std::map<GfxStencilDesc, GfxStencilState, GfxDescLess<GfxStencilDesc>> stencil;
    std::map<GfxRasterDesc, GfxRasterState, GfxDescLess<GfxRasterDesc>> raster;
};

namespace
{
template <class Map, class Desc> auto* FindOrAddState(Map& map, const Desc& desc)
{
    auto it = map.find(desc);
    if (it == map.end())
    {
        it = map.emplace(desc, typename Map::mapped_type()).first;
        it->second.desc = desc;
    }
    return &it->second;
}
} // namespace

uint32_t GfxDevice::NextSerial()
{
    static std::atomic<uint32_t> serial{0};
    return ++serial;
}

GfxDevice::GfxDevice(MemLabelId label)
    : m_Label(label), m_Renderer(kGfxRendererNull), m_MaxBufferedFrames(1), m_MaxQueuedFrames(-1),
      m_InsideFrame(false), m_StateDirty(true), m_PresentCount(0), m_DynamicVBOFrameToken(0),
      m_InvertProjection(false), m_InvertCulling(false), m_ForceCullMode(kGfxCullUnknown), m_SRGBWrite(false),
      m_Wireframe(false), m_Backface(false), m_GlobalStencilRef(0), m_GlobalDepthBias(0.0f),
      m_GlobalSlopeDepthBias(0.0f), m_ClipDepthMinusOneToOne(false), m_MatrixChangeBits(0),
      m_WorldViewDirty(true), m_ScissorEnabled(false), m_StatsActive(false), m_StatsStartTime(0.0),
      m_RenderingTime(0.0f), m_ImmediateWrite(nullptr), m_ImmediateCount(0),
      m_ImmediatePrimitive(kGfxPrimitiveTriangles), m_ImmediateChannels(kGfxImmediateAllChannels),
      m_BackBufferColor(nullptr), m_BackBufferDepth(nullptr), m_CurrentSubPass(-1), m_DynamicVBO(nullptr),
      m_StateCaches(VELMO_NEW(StateCaches, label)())
{
    m_DeviceProjectionMatrix.SetIdentity();
    m_InverseViewMatrix.SetIdentity();
    m_WorldMatrix.SetIdentity();
    m_ViewMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_ViewProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    InitDeviceStateRecord(m_BuiltinState);
    m_BuiltinState.vectors[kBuiltinVectorProjectionParams][0] = 1.0f;
    PublishBuiltinMatrices();
    ResetImmediateTemplate();
    m_ImmediateSaved = m_ImmediateTemplate;
}

GfxDevice::~GfxDevice()
{
    EndGeometryJobFrame();
    ReleaseDynamicVBO();
    if (m_BackBufferColor != nullptr)
        VELMO_FREE(m_Label, m_BackBufferColor);
    if (m_BackBufferDepth != nullptr)
        VELMO_FREE(m_Label, m_BackBufferDepth);
    VELMO_DELETE(m_StateCaches, m_Label);
}

DynamicVBO* GfxDevice::CreateDynamicVBO()
{
    return VELMO_NEW(GenericDynamicVBO, m_Label)(*this);
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    if (DynamicVBO* existing = m_DynamicVBO.load(std::memory_order_acquire))
        return *existing;
    Mutex::AutoLock lock(gDynamicVBOCreationMutex);
    DynamicVBO* vbo = m_DynamicVBO.load(std::memory_order_relaxed);
    if (vbo == nullptr)
    {
        // The object is complete before its address is published.
        vbo = CreateDynamicVBO();
        m_DynamicVBO.store(vbo, std::memory_order_release);
    }
    return *vbo;
}

void GfxDevice::ReleaseDynamicVBO()
{
    DynamicVBO* vbo = m_DynamicVBO.exchange(nullptr, std::memory_order_acq_rel);
    if (vbo != nullptr)
        VELMO_DELETE(vbo, m_Label);
}

void GfxDevice::SetDynamicVBOFrameToken(uint32_t token)
{
    m_DynamicVBOFrameToken = token;
    if (DynamicVBO* vbo = m_DynamicVBO.load(std::memory_order_acquire))
        vbo->SetFrameToken(token);
}

void GfxDevice::InvalidateState()
{
    m_InvertCulling = false;
    m_ForceCullMode = kGfxCullUnknown;
    ResetImmediateTemplate();
    m_StateDirty = true;
}

const GfxBlendState* GfxDevice::CreateBlendState(const GfxBlendDesc& desc)
{
    return FindOrAddState(m_StateCaches->blend, desc);
}

const GfxDepthState* GfxDevice::CreateDepthState(const GfxDepthDesc& desc)
{
    return FindOrAddState(m_StateCaches->depth, desc);
}

const GfxStencilState* GfxDevice::CreateStencilState(const GfxStencilDesc& desc)
{
    return FindOrAddState(m_StateCaches->stencil, desc);
}

const GfxRasterState* GfxDevice::CreateRasterState(const GfxRasterDesc& desc)
{
    return FindOrAddState(m_StateCaches->raster, desc);
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    SetWorldMatrix(matrix);
    SetBackfaceMode((transformType & kGfxTransformMirrored) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_WorldViewDirty = true;
}

void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_WorldViewDirty = true;
    m_ViewMatrix = matrix;
    // A singular view has no inverse: the zero matrix stands for it.
    if (!Matrix4x4f::Invert_General3D(matrix, m_InverseViewMatrix))
        memset(m_InverseViewMatrix.GetPtr(), 0, sizeof(float) * 16);
    m_WorldMatrix.SetIdentity();
    MultiplyMatrices4x4(m_DeviceProjectionMatrix, m_ViewMatrix, m_ViewProjectionMatrix);
    m_MatrixChangeBits |= 1;
    PublishBuiltinMatrices();
    if (m_Stereo.enabled)
    {
        GfxDevice::SetStereoMatrix(0, kGfxStereoView, matrix);
        GfxDevice::SetStereoMatrix(1, kGfxStereoView, matrix);
    }
}

void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_DeviceProjectionMatrix = matrix;
    CalculateDeviceProjectionMatrix(m_DeviceProjectionMatrix, m_ClipDepthMinusOneToOne, m_InvertProjection);
    m_ProjectionMatrix = matrix;
    m_MatrixChangeBits |= 2;
    PublishBuiltinMatrices();
    if (m_Stereo.enabled)
    {
        GfxDevice::SetStereoMatrix(0, kGfxStereoProjection, matrix);
        GfxDevice::SetStereoMatrix(1, kGfxStereoProjection, matrix);
    }
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    MultiplyMatrices4x4(m_DeviceProjectionMatrix, m_ViewMatrix, m_ViewProjectionMatrix);
    PublishBuiltinMatrices();
}

void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool depthMinusOneToOne, bool flip) const
{
    const bool reversed = GetGraphicsCaps().usesReversedZBuffer;
    if (depthMinusOneToOne)
    {
        if (reversed)
            for (int column = 0; column < 4; ++column)
                matrix[column * 4 + 2] = -matrix[column * 4 + 2];
        return;
    }
    if (flip)
        for (int column = 0; column < 4; ++column)
            matrix[column * 4 + 1] = -matrix[column * 4 + 1];
    const float scale = reversed ? -0.5f : 0.5f;
    for (int column = 0; column < 4; ++column)
        matrix[column * 4 + 2] = scale * matrix[column * 4 + 2] + 0.5f * matrix[column * 4 + 3];
}

void GfxDevice::SetInvertProjectionMatrix(uint32_t invert)
{
    if ((invert != 0) == m_InvertProjection)
        return;
    m_InvertProjection = invert != 0;
    m_StateDirty = true;
    m_BuiltinState.vectors[kBuiltinVectorProjectionParams][0] = m_InvertProjection ? -1.0f : 1.0f;
    m_DeviceProjectionMatrix[5] = -m_DeviceProjectionMatrix[5];
    m_DeviceProjectionMatrix[13] = -m_DeviceProjectionMatrix[13];
    m_MatrixChangeBits |= 2;
    MultiplyMatrices4x4(m_DeviceProjectionMatrix, m_ViewMatrix, m_ViewProjectionMatrix);
    PublishBuiltinMatrices();
}

const Matrix4x4f& GfxDevice::GetWorldViewMatrix() const
{
    if (m_WorldViewDirty)
    {
        MultiplyMatrices4x4(m_ViewMatrix, m_WorldMatrix, m_WorldViewMatrix);
        m_WorldViewDirty = false;
    }
    return m_WorldViewMatrix;
}

void GfxDevice::AllocateConstantBufferData(void** outData, const uint32_t* sizes, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        outData[i] = VELMO_MALLOC_ALIGNED(kMemTempJobAlloc, sizes[i], 16);
}

void GfxDevice::UpdateConstantBuffers(JobFence& fence, uint64_t count, void* const* data, const uint64_t* ids,
                                      const uint64_t* sizes)
{
    if (fence.HasGroup())
        SyncFence(fence);
    for (uint64_t i = 0; i < count; ++i)
    {
        UpdateConstantBuffer(ids[i], data[i], sizes[i]);
        VELMO_FREE(kMemTempJobAlloc, data[i]);
    }
}

GfxBuffer* GfxDevice::CreateBuffer(const GfxBufferDesc& desc, const void*, uint32_t)
{
    GfxBuffer* buffer = VELMO_NEW(GfxBuffer, m_Label)(desc);
    LinkBuffer(*buffer);
    return buffer;
}

void GfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnlinkBuffer(*buffer);
    VELMO_DELETE(buffer, m_Label);
}

void GfxDevice::BeginFrame()
{
    m_InsideFrame = true;
    m_StateDirty = true;
}

void GfxDevice::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    m_StateDirty = true;
}

void GfxDevice::PresentFrameIndexed(int32_t)
{
    ++m_PresentCount;
    ++m_Stats.frames;
}

void GfxDevice::ResetImmediateTemplate()
{
    m_ImmediateTemplate = GfxImmediateVertex();
    m_ImmediateTemplate.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

void GfxDevice::ReserveImmediateChunk()
{
    m_ImmediateChunk = DynamicVBOChunkHandle();
    m_ImmediateWrite = nullptr;
    m_ImmediateCount = 0;
    // A refused chunk leaves the primitive closed: vertices are dropped until the next begin.
    if (GetDynamicVBO().GetChunk(sizeof(GfxImmediateVertex), kGfxImmediateChunkVertices, 0, 0,
                                 m_ImmediatePrimitive, &m_ImmediateChunk))
        m_ImmediateWrite = static_cast<GfxImmediateVertex*>(m_ImmediateChunk.vertices);
}

// The channel layout of an immediate vertex: position, normal, colour and the texture coordinates, all
// floats on stream 0.
static VertexChannelsLayout ImmediateVertexLayout()
{
    struct Channel
    {
        uint8_t offset, dimension;
    };
    const Channel channels[3 + kGfxMaxImmediateTexCoords] = {
        {offsetof(GfxImmediateVertex, position), 3},     {offsetof(GfxImmediateVertex, normal), 3},
        {offsetof(GfxImmediateVertex, color), 4},        {offsetof(GfxImmediateVertex, texCoords[0]), 3},
        {offsetof(GfxImmediateVertex, texCoords[1]), 3}, {offsetof(GfxImmediateVertex, texCoords[2]), 3},
        {offsetof(GfxImmediateVertex, texCoords[3]), 3},
    };
    uint8_t bytes[sizeof(VertexChannelsLayout::words)] = {};
    for (int c = 0; c < 3 + kGfxMaxImmediateTexCoords; ++c)
    {
        bytes[4 * c + kVertexLayoutOffsetByte] = channels[c].offset;
        bytes[4 * c + kVertexLayoutDimensionByte] = channels[c].dimension;
    }
    VertexChannelsLayout layout;
    std::memcpy(layout.words, bytes, sizeof(bytes));
    return layout;
}

void GfxDevice::DrawImmediateChunk()
{
    // Quads count one primitive each here (they are drawn as two triangles).
    const uint32_t primitives = m_ImmediatePrimitive == kGfxPrimitiveQuads
                                    ? m_ImmediateCount / 4
                                    : GetPrimitiveCount(m_ImmediateCount, m_ImmediatePrimitive);
    bool draw = primitives != 0;
    if (!IsShaderActive(0))
    {
        ErrorString(kGfxImmediateNeedsShader);
        draw = false;
    }
    DynamicVBO& vbo = GetDynamicVBO();
    vbo.ReleaseChunk(m_ImmediateChunk, m_ImmediateCount, 0);
    if (draw)
    {
        static const VertexChannelsLayout layout = ImmediateVertexLayout();
        vbo.DrawChunk(m_ImmediateChunk, m_ImmediateChannels, GetVertexDeclaration(layout), nullptr, 0);
        ++m_Stats.immediateDraws;
    }
    m_ImmediateChunk = DynamicVBOChunkHandle();
    m_ImmediateWrite = nullptr;
    m_ImmediateCount = 0;
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    if (m_ImmediateWrite == nullptr)
        return;
    m_ImmediateTemplate.position[0] = x;
    m_ImmediateTemplate.position[1] = y;
    m_ImmediateTemplate.position[2] = z;
    *m_ImmediateWrite++ = m_ImmediateTemplate;
    ++m_ImmediateCount;
    const bool strip = m_ImmediatePrimitive == kGfxPrimitiveTriangleStrip;
    if (m_ImmediateCount == kGfxImmediateChunkVertices - 1 && strip)
        m_ImmediateSaved = m_ImmediateTemplate;
    if (m_ImmediateCount < kGfxImmediateChunkVertices)
        return;
    DrawImmediateChunk();
    ReserveImmediateChunk();
    if (strip && m_ImmediateWrite != nullptr)
    {
        // The strip goes on from its last two vertices.
        *m_ImmediateWrite++ = m_ImmediateSaved;
        *m_ImmediateWrite++ = m_ImmediateTemplate;
        m_ImmediateCount = 2;
    }
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    m_ImmediateTemplate.normal[0] = x;
    m_ImmediateTemplate.normal[1] = y;
    m_ImmediateTemplate.normal[2] = z;
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    m_ImmediateTemplate.color = ColorRGBAf(r, g, b, a);
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (int unit = 0; unit < kGfxMaxImmediateTexCoords; ++unit)
        ImmediateTexCoord(unit, x, y, z);
}

void GfxDevice::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    if (unit < 0 || unit >= kGfxMaxImmediateTexCoords)
        return;
    m_ImmediateTemplate.texCoords[unit][0] = x;
    m_ImmediateTemplate.texCoords[unit][1] = y;
    m_ImmediateTemplate.texCoords[unit][2] = z;
}

void GfxDevice::ImmediateBegin(int32_t primitive, int32_t channelMask)
{
    if (m_ImmediateWrite != nullptr)
        return;
    m_ImmediateChannels = channelMask == -1 ? kGfxImmediateAllChannels : static_cast<uint32_t>(channelMask);
    m_ImmediatePrimitive = primitive;
    ReserveImmediateChunk();
    ResetImmediateTemplate();
}

void GfxDevice::ImmediateEnd()
{
    if (m_ImmediateWrite == nullptr)
        return;
    DrawImmediateChunk();
}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
    m_StateDirty = true;
}

void GfxDevice::GetGlobalDepthBias(float& bias, float& slopeBias) const
{
    bias = m_GlobalDepthBias;
    slopeBias = m_GlobalSlopeDepthBias;
}

void GfxDevice::IssuePluginEventAndData(GfxPluginEventCallback callback, int32_t eventID, void* data,
                                        uint64_t)
{
    if (callback != nullptr)
        callback(eventID, data);
}

void GfxDevice::IssuePluginEvent(GfxPluginEventCallback callback, int32_t eventID)
{
    BeforePluginRender();
    if (callback != nullptr)
        callback(eventID, nullptr);
    AfterPluginRender();
}

void GfxDevice::InvokePluginDeviceEvent(uint32_t)
{
    // No plug-in registry exists yet: the device is still handed over and back as for an event.
    BeforePluginRender();
    AfterPluginRender();
}

uint32_t GfxDevice::CreateComputeBufferID()
{
    return gComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::CreateComputeConstantBuffers(int count, const int32_t* sizes, uint32_t* handles)
{
    for (int i = 0; i < count; ++i)
        handles[i] = 0;
}

void GfxDevice::DestroyComputeConstantBuffers(int count, uint32_t* handles)
{
    for (int i = 0; i < count; ++i)
        handles[i] = 0;
}

TextureID GfxDevice::CreateTextureID()
{
    return gTextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::DrawBuffersWithIndexBuffer(GfxBuffer* indexBuffer, const GfxVertexStream* streams,
                                           int32_t streamCount, const GfxDrawRange* ranges,
                                           int32_t rangeCount, const void* vertexDeclaration,
                                           uint32_t channels)
{
    const uint32_t indexFormat = indexBuffer != nullptr ? indexBuffer->GetDesc().stride : 2;
    DrawBuffers(indexBuffer, indexFormat, streams, streamCount, ranges, rangeCount, vertexDeclaration,
                channels);
}

namespace
{
double SecondsNow()
{
    return static_cast<double>(TicksToNanoseconds(GetClock().GetTicks())) * 1e-9;
}
} // namespace

void GfxDevice::BeginFrameStats()
{
    m_StatsActive = true;
    m_StatsStartTime = SecondsNow();
}

void GfxDevice::EndFrameStats()
{
    m_StatsActive = false;
    m_RenderingTime += static_cast<float>(SecondsNow() - m_StatsStartTime);
}

void GfxDevice::CountDraw(uint32_t count, int32_t topology, uint32_t instances)
{
    const uint64_t instanceCount = instances == 0 ? 1 : instances;
    ++m_Stats.drawCalls;
    m_Stats.triangles += GetPrimitiveCount(count, topology) * instanceCount;
    m_Stats.vertices += count * instanceCount;
    if (instanceCount > 1)
        ++m_Stats.instancedDraws;
}
