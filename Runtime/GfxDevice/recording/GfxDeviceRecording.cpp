#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include <cstdio>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.gen.h"
#include "Runtime/Logging/LogAssert.h"

GfxDeviceRecording::GfxDeviceRecording(MemLabelId label) : GfxThreadableDevice(label)
{
    m_Renderer = kGfxRendererMetal;
    m_MaxBufferedFrames = 3;
}

GfxDeviceRecording::~GfxDeviceRecording()
{
    EndGeometryJobFrame();
    ReleaseDynamicVBO();
    ReleaseDefaultVertexBuffers();
    // Buffers the caller did not delete.
    while (GfxBuffer* buffer = GetBufferList().First())
        GfxThreadableDevice::DeleteBuffer(buffer);
}

VertexDeclaration* GfxRecordingVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    GfxRecordingVertexDeclaration* declaration =
        VELMO_NEW(GfxRecordingVertexDeclaration, kMemGfxDevice)(layout);
    char name[24];
    snprintf(name, sizeof(name), "vd:%016llx",
             static_cast<unsigned long long>(GfxHashBytes(&layout, sizeof(layout))));
    m_Log.NameObject(declaration, name);
    ++m_Created;
    return declaration;
}

void GfxRecordingVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    m_Log.ForgetObject(declaration);
    VELMO_DELETE(declaration, kMemGfxDevice);
}

void GfxDeviceRecording::InitCaps(const MetalDeviceCapsAnswers& answers)
{
    InitGraphicsCapsMetal(GetGraphicsCaps(), answers);
}

std::vector<std::string> GfxDeviceRecording::GetDrawLines() const
{
    std::vector<std::string> draws;
    const std::vector<std::string>& lines = m_Log.GetLines();
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i + 1].rfind("0 state", 0) == 0)
        {
            draws.push_back(lines[i]);
            draws.push_back(lines[i + 1]);
        }
    return draws;
}

const GfxRecordingTexture* GfxDeviceRecording::FindTexture(TextureID texture) const
{
    auto it = m_Textures.find(texture);
    return it == m_Textures.end() ? nullptr : &it->second;
}

void GfxDeviceRecording::RegisterOnce(const void* object)
{
    if (object != nullptr && !m_Log.HasObject(object))
        m_Log.RegisterObject(object);
}

void GfxDeviceRecording::LogDrawState()
{
    m_Log.Begin(0, "state");
    m_Log.Field("world", m_WorldMatrix);
    m_Log.Field("view", m_ViewMatrix);
    m_Log.Field("proj", m_ProjectionMatrix);
    m_Log.Field("deviceProj", m_DeviceProjectionMatrix);
    m_Log.Field("viewProj", m_ViewProjectionMatrix);
    m_Log.Field("viewport", m_Viewport);
    m_Log.Field("scissor", m_ScissorEnabled);
    if (m_ScissorEnabled)
        m_Log.Field("scissorRect", m_Scissor);
    m_Log.Field("blend", static_cast<const void*>(m_Blend));
    m_Log.Field("depth", static_cast<const void*>(m_Depth));
    m_Log.Field("stencil", static_cast<const void*>(m_Stencil));
    m_Log.Field("stencilRef", m_StencilRef);
    m_Log.Field("raster", static_cast<const void*>(m_Raster));
    m_Log.Field("invertProjection", m_InvertProjection);
    m_Log.Field("invertCulling", m_InvertCulling);
    m_Log.Field("forceCull", m_ForceCullMode);
    m_Log.Field("backface", m_Backface);
    m_Log.Field("wireframe", m_Wireframe);
    m_Log.Field("srgb", m_SRGBWrite);
    m_Log.Field("targets", m_ActiveTargets);
    m_Log.Field("subpass", static_cast<int32_t>(m_CurrentSubPass));
    m_Log.End();
}

template <class State, class Desc>
const State* GfxDeviceRecording::LogStateCreation(const State* state, const Desc& desc, uint32_t id,
                                                  const char* name)
{
    RegisterOnce(state);
    m_Log.Begin(id, name);
    m_Log.Field("state", static_cast<const void*>(state));
    m_Log.Block("desc", &desc, sizeof(desc));
    m_Log.End();
    return state;
}

const GfxBlendState* GfxDeviceRecording::CreateBlendState(const GfxBlendDesc& desc)
{
    return LogStateCreation(GfxThreadableDevice::CreateBlendState(desc), desc, kGfxCmd_CreateBlendState,
                            "CreateBlendState");
}

const GfxDepthState* GfxDeviceRecording::CreateDepthState(const GfxDepthDesc& desc)
{
    return LogStateCreation(GfxThreadableDevice::CreateDepthState(desc), desc, kGfxCmd_CreateDepthState,
                            "CreateDepthState");
}

const GfxStencilState* GfxDeviceRecording::CreateStencilState(const GfxStencilDesc& desc)
{
    return LogStateCreation(GfxThreadableDevice::CreateStencilState(desc), desc, kGfxCmd_CreateStencilState,
                            "CreateStencilState");
}

const GfxRasterState* GfxDeviceRecording::CreateRasterState(const GfxRasterDesc& desc)
{
    return LogStateCreation(GfxThreadableDevice::CreateRasterState(desc), desc, kGfxCmd_CreateRasterState,
                            "CreateRasterState");
}

void GfxDeviceRecording::SetBlendState(const GfxBlendState* state)
{
    m_Blend = state;
    GfxLog_SetBlendState(m_Log, state);
}

void GfxDeviceRecording::SetDepthState(const GfxDepthState* state)
{
    m_Depth = state;
    GfxLog_SetDepthState(m_Log, state);
}

void GfxDeviceRecording::SetStencilState(const GfxStencilState* state, int32_t reference)
{
    m_Stencil = state;
    m_StencilRef = reference;
    GfxLog_SetStencilState(m_Log, state, reference);
}

void GfxDeviceRecording::SetRasterState(const GfxRasterState* state)
{
    m_Raster = state;
    GfxLog_SetRasterState(m_Log, state);
}

void GfxDeviceRecording::UpdateConstantBuffer(uint64_t bufferID, const void* data, uint64_t size)
{
    m_Log.Begin(kGfxCmd_UpdateConstantBuffer, "UpdateConstantBuffer");
    m_Log.Field("bufferID", bufferID);
    m_Log.Field("size", size);
    m_Log.Block("data", data, data != nullptr ? size : 0);
    m_Log.End();
}

RenderSurfaceBase* GfxDeviceRecording::AllocRenderSurface(bool color)
{
    RenderSurfaceBase* surface = GfxThreadableDevice::AllocRenderSurface(color);
    m_Log.RegisterObject(surface);
    m_Log.Begin(kGfxCmd_AllocRenderSurface, "AllocRenderSurface");
    m_Log.Field("surface", static_cast<const void*>(surface));
    m_Log.Field("color", color);
    m_Log.End();
    return surface;
}

void GfxDeviceRecording::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    GfxLog_DeallocRenderSurface(m_Log, surface);
    m_Log.ForgetObject(surface);
    GfxThreadableDevice::DeallocRenderSurface(surface);
}

bool GfxDeviceRecording::CreateSurface(RenderSurfaceBase* surface, uint32_t format, uint32_t id,
                                       const char* name)
{
    m_Log.Begin(id, name);
    m_Log.Field("surface", static_cast<const void*>(surface));
    m_Log.Field("format", format);
    m_Log.Field("size", GfxRect{0, 0, surface->width, surface->height});
    m_Log.Field("samples", surface->samples);
    m_Log.Field("created", !m_FailSurfaceCreation);
    m_Log.End();
    return !m_FailSurfaceCreation;
}

bool GfxDeviceRecording::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format)
{
    return CreateSurface(surface, format, kGfxCmd_CreateColorRenderSurfacePlatform,
                         "CreateColorRenderSurfacePlatform");
}

bool GfxDeviceRecording::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format)
{
    return CreateSurface(surface, format, kGfxCmd_CreateDepthRenderSurfacePlatform,
                         "CreateDepthRenderSurfacePlatform");
}

void GfxDeviceRecording::SetRenderTargetsImpl(const GfxRenderTargetSetup& setup)
{
    GfxThreadableDevice::SetRenderTargetsImpl(setup);
    GfxLog_SetRenderTargetsImpl(m_Log, setup);
}

bool GfxDeviceRecording::ReadbackImage(GfxImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                                       int32_t destinationX, int32_t destinationY)
{
    m_Log.Begin(kGfxCmd_ReadbackImage, "ReadbackImage");
    m_Log.Field("rect", GfxRect{x, y, width, height});
    m_Log.Field("destination", GfxRect{destinationX, destinationY, 0, 0});
    m_Log.Field("target", static_cast<const void*>(GetActiveRenderColorSurface(0)));
    m_Log.End();
    if (image.data == nullptr || width < 0 || height < 0 || destinationX < 0 || destinationY < 0 ||
        destinationX + width > image.width || destinationY + height > image.height)
        return false;
    const uint8_t seed = static_cast<uint8_t>(
        GetActiveRenderColorSurface(0) != nullptr ? GetActiveRenderColorSurface(0)->height : 0);
    for (int32_t row = 0; row < height; ++row)
    {
        uint8_t* pixel = image.data + (destinationY + row) * image.rowBytes + destinationX * 4;
        for (int32_t column = 0; column < width; ++column, pixel += 4)
        {
            pixel[0] = static_cast<uint8_t>(x + column);
            pixel[1] = static_cast<uint8_t>(y + row);
            pixel[2] = seed;
            pixel[3] = 255;
        }
    }
    return true;
}

GfxBuffer* GfxDeviceRecording::CreateBuffer(const GfxBufferDesc& desc, const void* initialData,
                                            uint32_t flags)
{
    GfxRecordingBuffer* buffer = VELMO_NEW(GfxRecordingBuffer, m_Label)(desc);
    LinkBuffer(*buffer);
    if (initialData != nullptr && desc.size != 0)
        memcpy(buffer->bytes.data(), initialData, desc.size);
    m_Log.RegisterObject(buffer);
    m_Log.Begin(kGfxCmd_CreateBuffer, "CreateBuffer");
    m_Log.Field("buffer", static_cast<const void*>(buffer));
    m_Log.Field("size", desc.size);
    m_Log.Field("target", desc.target);
    m_Log.Field("stride", desc.stride);
    m_Log.Field("flags", flags);
    m_Log.Block("data", initialData, initialData != nullptr ? desc.size : 0);
    m_Log.End();
    return buffer;
}

void GfxDeviceRecording::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    GfxRecordingBuffer* recording = static_cast<GfxRecordingBuffer*>(buffer);
    if (recording != nullptr && data != nullptr)
        memcpy(recording->bytes.data(), data, recording->bytes.size());
    m_Log.Begin(kGfxCmd_UpdateBuffer, "UpdateBuffer");
    m_Log.Field("buffer", static_cast<const void*>(buffer));
    m_Log.Field("flags", flags);
    m_Log.Block("data", data, recording != nullptr && data != nullptr ? recording->bytes.size() : 0);
    m_Log.End();
}

void* GfxDeviceRecording::BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size)
{
    GfxRecordingBuffer* recording = static_cast<GfxRecordingBuffer*>(buffer);
    if (recording == nullptr || offset > recording->bytes.size() || size > recording->bytes.size() - offset)
        return nullptr;
    recording->mappedOffset = offset;
    recording->mappedSize = size;
    return recording->bytes.data() + offset;
}

void GfxDeviceRecording::EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten)
{
    GfxRecordingBuffer* recording = static_cast<GfxRecordingBuffer*>(buffer);
    if (recording == nullptr)
        return;
    const uint64_t size = bytesWritten < recording->mappedSize ? bytesWritten : recording->mappedSize;
    m_Log.Begin(kGfxCmd_EndBufferWrite, "EndBufferWrite");
    m_Log.Field("buffer", static_cast<const void*>(buffer));
    m_Log.Field("offset", recording->mappedOffset);
    m_Log.Field("size", size);
    m_Log.Block("data", recording->bytes.data() + recording->mappedOffset, size);
    m_Log.End();
    recording->mappedSize = 0;
}

void GfxDeviceRecording::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    GfxLog_DeleteBuffer(m_Log, buffer);
    m_Log.ForgetObject(buffer);
    UnlinkBuffer(*buffer);
    VELMO_DELETE(static_cast<GfxRecordingBuffer*>(buffer), m_Label);
}

void GfxDeviceRecording::DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexFormat,
                                     const GfxVertexStream* streams, int32_t streamCount,
                                     const GfxDrawRange* ranges, int32_t rangeCount,
                                     const void* vertexDeclaration, uint32_t channels)
{
    ++m_Stats.batches;
    for (int32_t i = 0; i < rangeCount; ++i)
        CountDraw(ranges[i].indexCount != 0 ? ranges[i].indexCount : ranges[i].vertexCount,
                  ranges[i].topology, ranges[i].instanceCount);
    GfxLog_DrawBuffers(m_Log, indexBuffer, indexFormat, streamCount, rangeCount, vertexDeclaration, channels,
                       streams, ranges);
    LogDrawState();
}

void GfxDeviceRecording::UploadTexture2D(TextureID texture, int32_t dimension, const void* data,
                                         uint32_t size, uint32_t width, uint32_t height, uint32_t format,
                                         uint32_t mipCount, uint32_t uploadFlags, uint32_t usage)
{
    GfxRecordingTexture& record = m_Textures[texture];
    record.width = width;
    record.height = height;
    record.format = format;
    record.mipCount = mipCount;
    record.size = size;
    record.hash = data != nullptr ? GfxHashBytes(data, size) : 0;
    GfxLog_UploadTexture2D(m_Log, texture, dimension, size, width, height, format, mipCount, uploadFlags,
                           usage, data);
}

void GfxDeviceRecording::EndGeometryJob(uint32_t jobID)
{
    if (IsGeometryJobPending(jobID))
        GfxLog_EndGeometryJob(m_Log, jobID & 0xffffff);
    GfxThreadableDevice::EndGeometryJob(jobID);
}

namespace
{
bool IsRangeInside(const GfxRecordingBuffer* buffer, uint64_t size, uint64_t offset)
{
    return buffer != nullptr && offset <= buffer->bytes.size() && size <= buffer->bytes.size() - offset;
}
} // namespace

void GfxDeviceRecording::SetComputeBufferData(GfxBuffer* buffer, const void* data, uint64_t size,
                                              uint64_t offset)
{
    GfxRecordingBuffer* recording = static_cast<GfxRecordingBuffer*>(buffer);
    GfxLog_SetComputeBufferData(m_Log, buffer, size, offset, data);
    if (data != nullptr && IsRangeInside(recording, size, offset))
        memcpy(recording->bytes.data() + offset, data, size);
}

void GfxDeviceRecording::GetComputeBufferData(GfxBuffer* buffer, void* destination, uint64_t size,
                                              uint64_t offset)
{
    const GfxRecordingBuffer* recording = static_cast<const GfxRecordingBuffer*>(buffer);
    m_Log.Begin(kGfxCmd_GetComputeBufferData, "GetComputeBufferData");
    m_Log.Field("buffer", static_cast<const void*>(buffer));
    m_Log.Field("size", size);
    m_Log.Field("offset", offset);
    m_Log.End();
    if (destination != nullptr && IsRangeInside(recording, size, offset))
        memcpy(destination, recording->bytes.data() + offset, size);
}

void GfxDeviceRecording::PresentFrameIndexed(int32_t index)
{
    GfxThreadableDevice::PresentFrameIndexed(index);
    m_Log.Begin(kGfxCmd_PresentFrameIndexed, "PresentFrameIndexed");
    m_Log.Field("index", index);
    m_Log.End();
}

void GfxDeviceRecording::IssuePluginEventAndData(GfxPluginEventCallback callback, int32_t eventID, void* data,
                                                 uint64_t size)
{
    m_Log.Begin(kGfxCmd_IssuePluginEventAndData, "IssuePluginEventAndData");
    m_Log.Field("eventID", eventID);
    if (size != 0)
        m_Log.Block("data", data, size);
    m_Log.End();
    GfxThreadableDevice::IssuePluginEventAndData(callback, eventID, data, size);
}

void GfxDeviceRecording::SetShaderProperties(const ShaderPropertySheet& sheet)
{
    std::vector<uint8_t> flat(sheet.GetFlatSize());
    sheet.WriteFlat(flat.data());
    GfxLog_SetShaderProperties(m_Log, flat.size(), flat.data());
}

void GfxDeviceRecording::CreateGPUFence(GPUFence* fence, uint32_t stage)
{
    fence->nativeFence = reinterpret_cast<void*>(++m_GPUFenceCount);
    m_Log.Begin(kGfxCmd_CreateGPUFence, "CreateGPUFence");
    m_Log.Field("native", static_cast<uint64_t>(m_GPUFenceCount));
    m_Log.Field("stage", stage);
    m_Log.End();
}

void GfxDeviceRecording::WaitOnGPUFence(GPUFence* fence, uint32_t stage)
{
    m_Log.Begin(kGfxCmd_WaitOnGPUFence, "WaitOnGPUFence");
    m_Log.Field("native", static_cast<uint64_t>(reinterpret_cast<uintptr_t>(fence->nativeFence)));
    m_Log.Field("stage", stage);
    m_Log.End();
}

void GfxDeviceRecording::ReleaseGPUFence(void* nativeFence)
{
    m_Log.Line("ReleaseGPUFence native=" + std::to_string(reinterpret_cast<uintptr_t>(nativeFence)));
}

GpuProgram* GfxDeviceRecording::CreateGpuProgram(int32_t type, const void* data, uint32_t size,
                                                 ProgramCreationOutput&)
{
    GpuProgram* program = VELMO_NEW(GpuProgram, kMemGfxDevice)();
    program->m_Kind = type;
    RegisterOnce(program);
    m_Log.Begin(kGfxCmd_CreateGpuProgram, "CreateGpuProgram");
    m_Log.Field("type", type);
    m_Log.Block("data", data, size);
    m_Log.Field("program", static_cast<const void*>(program));
    m_Log.End();
    return program;
}

void GfxDeviceRecording::ReleaseGpuProgram(GpuProgram* program)
{
    GfxLog_ReleaseGpuProgram(m_Log, program);
    GfxThreadableDevice::ReleaseGpuProgram(program);
}

void GfxDeviceRecording::SetShadersThreadable(const GfxShaderStages& stages,
                                              const uint8_t* const* valueBuffers, const uint32_t* valueSizes)
{
    static const char* const kStageNames[kGfxShaderStageCount] = {"stage0", "stage1", "stage2",
                                                                  "stage3", "stage4", "stage5"};
    static const char* const kValueNames[kGfxShaderStageCount] = {"values0", "values1", "values2",
                                                                  "values3", "values4", "values5"};
    m_Log.Begin(kGfxCmd_SetShadersMainThread, "SetShadersThreadable");
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        m_StageValues[stage].clear();
        if (stages.programs[stage] == nullptr)
            continue;
        RegisterOnce(stages.programs[stage]);
        m_Log.Field(kStageNames[stage], static_cast<const void*>(stages.programs[stage]));
        m_Log.Block(kValueNames[stage], valueBuffers[stage], valueSizes[stage]);
        if (valueSizes[stage] != 0)
            m_StageValues[stage].assign(valueBuffers[stage], valueBuffers[stage] + valueSizes[stage]);
    }
    m_Log.End();
}

#include "Runtime/GfxDevice/threaded/GfxRecordingCommands.gen.inl"
