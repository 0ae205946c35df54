#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include <cstring>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceMessages.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.gen.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclaration.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Clock.h"

GfxDeviceClient::GfxDeviceClient(MemLabelId label, uint32_t clientFlags, bool threaded, uint32_t ringSize)
    : GfxDevice(label), m_Worker(nullptr), m_RealDevice(nullptr), m_ClientFlags(clientFlags),
      m_Threaded(threaded), m_CommandMode(threaded), m_RecordingDepth(0), m_Ring(nullptr),
      m_Recording(nullptr), m_OwnershipDepth(0), m_LastCPUFence(0), m_FrameBufferIndex(0),
      m_ClientPresentCount(0), m_PresentPending(false),
      m_DeclarationCache(ThreadedVertexDeclarationCache::Acquire())
{
    if (m_Threaded)
        m_Ring = VELMO_NEW(ThreadedStreamBuffer, kMemGfxThread)(ThreadedStreamBuffer::kModeThreaded, ringSize,
                                                                label);
    m_Recording =
        VELMO_NEW(ThreadedStreamBuffer, kMemGfxThread)(ThreadedStreamBuffer::kModeGrowable, 0, label);
    m_Writer.SetStream(m_Ring);
    if ((clientFlags & kClientFlagNoWorker) == 0)
        m_Worker = VELMO_NEW(GfxDeviceWorker, kMemGfxThread)(m_Ring);
    if (m_Worker != nullptr && m_Ring != nullptr)
        m_Ring->SetWriterWaitCallback(&ClientStreamWaitHook);
}

GfxDeviceClient::~GfxDeviceClient()
{
    // Its buffers are deleted through the stream like any others.
    EndGeometryJobFrame();
    ReleaseDynamicVBO();
    ReleaseDefaultVertexBuffers();
    // The last command: the rendering thread replies and leaves its loop.
    if (HasWorkerThread())
    {
        m_Writer.SetStream(m_Ring);
        GfxCmdWrite_SyncPoint(m_Writer);
        m_Worker->GetReplySemaphore().WaitForSignal();
        m_Worker->WaitForThreadExit();
    }
    if (m_Worker != nullptr)
        VELMO_DELETE(m_Worker, kMemGfxThread);
    if (m_Ring != nullptr)
        VELMO_DELETE(m_Ring, kMemGfxThread);
    VELMO_DELETE(m_Recording, kMemGfxThread);
    // Every command naming a declaration proxy has run: the last client destroys the proxies.
    ThreadedVertexDeclarationCache::Release();
}

bool GfxDeviceClient::HasWorkerThread() const
{
    return m_Worker != nullptr && m_Worker->HasThread();
}

void GfxDeviceClient::InitFromRealDevice(GfxDevice* realDevice)
{
    m_RealDevice = realDevice;
    m_RealThreadable = dynamic_cast<GfxThreadableDevice*>(realDevice);
    if (realDevice != nullptr)
    {
        m_Renderer = realDevice->GetRenderer();
        m_MaxBufferedFrames = realDevice->GetMaxBufferedFrames();
        m_FrameBufferIndex = realDevice->GetFrameBufferIndex();
    }
    else
    {
        m_Renderer = kGfxRendererNull;
        m_MaxBufferedFrames = 1;
        m_FrameBufferIndex = 0;
    }
    if (m_Worker == nullptr)
        return;
    m_Worker->SetRealDevice(realDevice);
    if (m_Threaded && realDevice != nullptr)
    {
        // The creating thread lets the device go; the rendering thread takes it.
        realDevice->ReleaseThreadOwnership();
        m_Worker->StartThread();
    }
}

void GfxDeviceClient::WaitForWorkerReply()
{
    if (m_Worker == nullptr || m_Writer.GetStream() != m_Ring || !HasWorkerThread())
        return;
    m_Writer.Flush();
    m_Worker->GetReplySemaphore().WaitForSignal();
}

void GfxDeviceClient::InvalidateState()
{
    for (Matrix4x4f* matrix : {&m_WorldMatrix, &m_ViewMatrix, &m_ProjectionMatrix, &m_DeviceProjectionMatrix,
                               &m_InverseViewMatrix, &m_ViewProjectionMatrix})
        matrix->SetIdentity();
    m_WorldViewDirty = true;
    GfxDevice::InvalidateState();
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->InvalidateState();
        return;
    }
    GfxCmdWrite_InvalidateState(m_Writer);
}

void GfxDeviceClient::SetInvertProjectionMatrix(uint32_t invert)
{
    if ((invert != 0) == m_InvertProjection)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->SetInvertProjectionMatrix(invert);
        return;
    }
    GfxCmdWrite_SetInvertProjectionMatrix(m_Writer, invert);
}

// A repeated descriptor is one map lookup and no command; a new one gets a record whose real object the
// real device fills (now in direct mode, on the rendering thread otherwise).
template <class Record, class Desc, class Create>
const Record* GfxDeviceClient::FindOrCreateState(std::map<Desc, Record, GfxDescLess<Desc>>& map,
                                                 const Desc& desc, Create createReal,
                                                 void (*write)(GfxCommandWriter&, Record*))
{
    auto it = map.find(desc);
    if (it != map.end())
        return &it->second;
    Record& record = map.emplace(desc, Record()).first->second;
    record.desc = desc;
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            record.real = createReal(desc);
        return &record;
    }
    write(m_Writer, &record);
    return &record;
}

const GfxBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendDesc& desc)
{
    return FindOrCreateState(
        m_BlendStates, desc, [&](const GfxBlendDesc& d) { return m_RealDevice->CreateBlendState(d); },
        &GfxCmdWrite_CreateBlendState);
}

const GfxDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthDesc& desc)
{
    return FindOrCreateState(
        m_DepthStates, desc, [&](const GfxDepthDesc& d) { return m_RealDevice->CreateDepthState(d); },
        &GfxCmdWrite_CreateDepthState);
}

const GfxStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilDesc& desc)
{
    return FindOrCreateState(
        m_StencilStates, desc, [&](const GfxStencilDesc& d) { return m_RealDevice->CreateStencilState(d); },
        &GfxCmdWrite_CreateStencilState);
}

const GfxRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterDesc& desc)
{
    return FindOrCreateState(
        m_RasterStates, desc, [&](const GfxRasterDesc& d) { return m_RealDevice->CreateRasterState(d); },
        &GfxCmdWrite_CreateRasterState);
}

void GfxDeviceClient::UpdateConstantBuffer(uint64_t bufferID, const void* data, uint64_t size)
{
    // Without data the back end gets size 0 (the command carries no block).
    const uint64_t sent = data != nullptr ? size : 0;
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UpdateConstantBuffer(bufferID, data, sent);
        return;
    }
    GfxCmdWrite_UpdateConstantBuffer(m_Writer, bufferID, sent, data);
}

void GfxDeviceClient::UpdateConstantBuffers(JobFence& fence, uint64_t count, void* const* data,
                                            const uint64_t* ids, const uint64_t* sizes)
{
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UpdateConstantBuffers(fence, count, data, ids, sizes);
        return;
    }
    // The fence and the blocks now belong to the rendering thread, which waits and frees them.
    GfxCmdWrite_UpdateConstantBuffers(m_Writer, fence, count, data, ids, sizes);
    fence.Clear();
}

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags)
{
    ThreadedBuffer* proxy = VELMO_NEW(ThreadedBuffer, kMemGfxThread)(desc);
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            proxy->real = m_RealDevice->CreateBuffer(desc, initialData, flags);
        return proxy;
    }
    GfxCmdWrite_CreateBuffer(m_Writer, proxy, initialData != nullptr, flags, initialData);
    return proxy;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UpdateBuffer(GfxResolve(buffer), data, flags);
        return;
    }
    GfxCmdWrite_UpdateBuffer(m_Writer, buffer, flags, data != nullptr ? 1u : 0u, data);
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size)
{
    if (buffer == nullptr)
        return nullptr;
    if (!m_CommandMode)
        return m_RealDevice != nullptr ? m_RealDevice->BeginBufferWrite(GfxResolve(buffer), offset, size)
                                       : nullptr;
    // The bytes are staged here and copied once into the real buffer when the write ends.
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    if (offset > proxy->GetDesc().size || size > proxy->GetDesc().size - offset)
    {
        ErrorString("BeginBufferWrite: range outside the buffer");
        return nullptr;
    }
    proxy->staging.resize(size);
    proxy->stagingOffset = offset;
    return proxy->staging.data();
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->EndBufferWrite(GfxResolve(buffer), bytesWritten);
        return;
    }
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    const uint64_t size = bytesWritten < proxy->staging.size() ? bytesWritten : proxy->staging.size();
    // Nothing written: no command at all.
    if (size != 0)
        GfxCmdWrite_EndBufferWrite(m_Writer, buffer, proxy->stagingOffset, size, proxy->staging.data());
    proxy->staging.clear();
    proxy->staging.shrink_to_fit();
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->DeleteBuffer(GfxResolve(buffer));
        VELMO_DELETE(static_cast<ThreadedBuffer*>(buffer), kMemGfxThread);
        return;
    }
    // The worker deletes the real buffer and then the record.
    GfxCmdWrite_DeleteBuffer(m_Writer, buffer);
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexFormat,
                                  const GfxVertexStream* streams, int32_t streamCount,
                                  const GfxDrawRange* ranges, int32_t rangeCount,
                                  const void* vertexDeclaration, uint32_t channels)
{
    if (streamCount < 0 || streamCount > kGfxMaxVertexStreams || rangeCount < 0)
    {
        ErrorString("DrawBuffers: invalid stream or range count");
        return;
    }
    ++m_Stats.batches;
    for (int32_t i = 0; i < rangeCount; ++i)
        CountDraw(ranges[i].indexCount != 0 ? ranges[i].indexCount : ranges[i].vertexCount,
                  ranges[i].topology, ranges[i].instanceCount);
    if (!m_Threaded && !m_CommandMode)
    {
        if (m_RealDevice == nullptr)
            return;
        GfxVertexStream realStreams[kGfxMaxVertexStreams];
        GfxResolveStreams(streams, streamCount, realStreams);
        m_RealDevice->DrawBuffers(GfxResolve(indexBuffer), indexFormat, realStreams, streamCount, ranges,
                                  rangeCount, GfxResolveDeclaration(*m_RealDevice, vertexDeclaration),
                                  channels);
        return;
    }
    GfxCmdWrite_DrawBuffers(m_Writer, indexBuffer, indexFormat, streamCount, rangeCount, vertexDeclaration,
                            channels, streams, ranges);
}

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool color)
{
    ClientRenderSurface* record = static_cast<ClientRenderSurface*>(
        VELMO_MALLOC_ALIGNED(kMemGfxThread, sizeof(ClientRenderSurface), 16));
    memset(static_cast<void*>(record), 0, sizeof(ClientRenderSurface));
    new (&record->creationFailed) std::atomic<uint32_t>(0);
    record->samples = 1;
    record->dimension = 2;
    record->colorSurface = color ? 1 : 0;
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            record->real = m_RealDevice->AllocRenderSurface(color);
        return record;
    }
    GfxCmdWrite_AllocRenderSurface(m_Writer, record, color);
    return record;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->DeallocRenderSurface(GfxResolve(surface));
        VELMO_FREE(kMemGfxThread, surface);
        return;
    }
    // The worker frees the record after the real surface.
    GfxCmdWrite_DeallocRenderSurface(m_Writer, surface);
}

// Command mode answers success at once; the worker records a failure in the record, and readback and grabs
// of such a surface then read nothing.
bool GfxDeviceClient::CreateSurfacePlatform(RenderSurfaceBase* surface, uint32_t format, bool color)
{
    ClientRenderSurface* record = static_cast<ClientRenderSurface*>(surface);
    if (m_CommandMode)
    {
        if (color)
            GfxCmdWrite_CreateColorRenderSurfacePlatform(m_Writer, surface, format);
        else
            GfxCmdWrite_CreateDepthRenderSurfacePlatform(m_Writer, surface, format);
        return true;
    }
    if (m_RealDevice == nullptr || record->real == nullptr)
        return false;
    memcpy(static_cast<void*>(record->real), static_cast<const RenderSurfaceBase*>(record),
           sizeof(RenderSurfaceBase));
    const bool created = color ? m_RealDevice->CreateColorRenderSurfacePlatform(record->real, format)
                               : m_RealDevice->CreateDepthRenderSurfacePlatform(record->real, format);
    if (!created)
    {
        record->real->flags |= kSurfaceCreationFailed;
        record->creationFailed.store(1, std::memory_order_relaxed);
    }
    return created;
}

bool GfxDeviceClient::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format)
{
    return CreateSurfacePlatform(surface, format, true);
}

bool GfxDeviceClient::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format)
{
    return CreateSurfacePlatform(surface, format, false);
}

void GfxDeviceClient::SetRenderTargetsImpl(const GfxRenderTargetSetup& setup)
{
    GfxDevice::SetRenderTargetsImpl(setup);
    if (m_CommandMode)
    {
        GfxCmdWrite_SetRenderTargetsImpl(m_Writer, setup);
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    m_RealDevice->SetRenderTargetsImpl(ResolveRenderTargets(setup, *m_RealDevice));
}

bool GfxDeviceClient::ReadbackImage(GfxImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                                    int32_t destinationX, int32_t destinationY)
{
    if (!m_CommandMode)
    {
        const RenderSurfaceBase* target = GfxResolve(GetActiveRenderColorSurface(0));
        if (m_RealDevice == nullptr || (target != nullptr && (target->flags & kSurfaceCreationFailed) != 0))
            return false;
        return m_RealDevice->ReadbackImage(image, x, y, width, height, destinationX, destinationY);
    }
    uint8_t result = 0;
    GfxCmdWrite_ReadbackImage(m_Writer, &image, x, y, width, height, destinationX, destinationY, &result);
    if (!HasWorkerThread())
        return false;
    WaitForWorkerReply();
    return result != 0;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x,
                                            int32_t y, int32_t width, int32_t height)
{
    if (m_CommandMode)
    {
        GfxCmdWrite_GrabIntoRenderTexture(m_Writer, color, depth, x, y, width, height);
        return;
    }
    RenderSurfaceBase* realColor = GfxResolve(color);
    RenderSurfaceBase* realDepth = GfxResolve(depth);
    if (m_RealDevice == nullptr || IsCreationFailed(realColor) || IsCreationFailed(realDepth) ||
        IsCreationFailed(GfxResolve(GetActiveRenderColorSurface(0))))
        return;
    m_RealDevice->GrabIntoRenderTexture(realColor, realDepth, x, y, width, height);
}

void GfxDeviceClient::BeginRenderPassImpl(const GfxRenderPassDesc& desc)
{
    ++m_Stats.renderPasses;
    m_CurrentSubPass = 0;
    if (m_CommandMode)
    {
        GfxCmdWrite_BeginRenderPassImpl(m_Writer, desc);
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->BeginRenderPassImpl(ResolveRenderPass(desc));
}

void GfxDeviceClient::NextSubPassImpl()
{
    ++m_CurrentSubPass;
    if (m_CommandMode)
        GfxCmdWrite_NextSubPassImpl(m_Writer);
    else if (m_RealDevice != nullptr)
        m_RealDevice->NextSubPassImpl();
}

void GfxDeviceClient::EndRenderPassImpl()
{
    m_CurrentSubPass = -1;
    if (m_CommandMode)
        GfxCmdWrite_EndRenderPassImpl(m_Writer);
    else if (m_RealDevice != nullptr)
        m_RealDevice->EndRenderPassImpl();
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    SyncPendingJobs();
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->DeleteTexture(texture);
        return;
    }
    GfxCmdWrite_DeleteTexture(m_Writer, texture);
}

bool GfxDeviceClient::IsReadyToRenderFrame()
{
    if (m_Threaded)
        return true;
    return m_RealDevice == nullptr || m_RealDevice->IsReadyToRenderFrame();
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    m_StateDirty = true;
    if (m_CommandMode)
    {
        // At most one frame ahead of the rendering thread: each wait takes the signal of one present.
        if (m_PresentPending && HasWorkerThread())
        {
            m_Writer.Flush();
            m_Worker->GetPresentSemaphore().WaitForSignal();
        }
        m_PresentPending = false;
        GfxCmdWrite_BeginFrame(m_Writer);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->BeginFrame();
    if (m_RealDevice != nullptr)
        m_FrameBufferIndex = m_RealDevice->GetFrameBufferIndex();
}

void GfxDeviceClient::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    m_StateDirty = true;
    if (m_CommandMode)
        GfxCmdWrite_EndFrame(m_Writer);
    else if (m_RealDevice != nullptr)
        m_RealDevice->EndFrame();
    MergeVertexDeclarationCache();
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_DeclarationCache->GetVertexDeclaration(layout);
}

void GfxDeviceClient::MergeVertexDeclarationCache()
{
    m_DeclarationCache->MergePending();
}

void GfxDeviceClient::PresentFrameIndexed(int32_t index)
{
    ++m_PresentCount;
    ++m_Stats.frames;
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->PresentFrameIndexed(index);
        return;
    }
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_ClientPresentCount;
    GfxCmdWrite_PresentFrameIndexed(m_Writer, !wasPending, index, m_ClientPresentCount);
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    GfxCmdWrite_InsertCPUFence(m_Writer);
    m_LastCPUFence = NextCPUFence(m_LastCPUFence);
    return m_LastCPUFence;
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    return m_Threaded ? NextCPUFence(m_LastCPUFence) : 0;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded || !HasWorkerThread())
        return;
    if (static_cast<int32_t>(fence - m_LastCPUFence) > 0)
    {
        ErrorString(kCPUFenceInvalid);
        return;
    }
    m_Writer.Flush();
    while (static_cast<int32_t>(fence - m_Worker->GetPassedFence()) > 0)
        m_Worker->GetFenceSemaphore().WaitForSignal();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    EndGeometryJobFrame();
    const bool wasInFrame = m_InsideFrame;
    if (wasInFrame)
        EndFrame();
    AcquireThreadOwnership();
    const bool recovered = m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    if (wasInFrame && recovered)
    {
        BeginFrame();
        return true;
    }
    return recovered;
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded || m_OwnershipDepth++ > 0)
        return;
    GfxCmdWrite_AcquireThreadOwnership(m_Writer);
    WaitForWorkerReply();
    if (m_RealDevice != nullptr)
        m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwner(CurrentThread::GetID());
    m_CommandMode = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipDepth-- > 1)
        return;
    if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseThreadOwnership();
    m_CommandMode = true;
    GfxCmdWrite_ReleaseThreadOwnership(m_Writer);
    WaitForWorkerReply();
}

void GfxDeviceClient::ScheduleGeometryJobs(GfxGeometryJobFunction function,
                                           const GfxGeometryJobRecord* records, int32_t count)
{
    if (count <= 0)
        return;
    if (!m_Threaded)
    {
        if (m_RealDevice == nullptr)
            return;
        std::vector<GfxGeometryJobRecord> real(records, records + count);
        for (GfxGeometryJobRecord& record : real)
        {
            record.vertexBuffer = GfxResolve(record.vertexBuffer);
            record.indexBuffer = GfxResolve(record.indexBuffer);
        }
        m_RealDevice->ScheduleGeometryJobs(function, real.data(), count);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        AddPendingGeometryJob(records[i].jobID);
    GfxCmdWrite_ScheduleGeometryJobs(m_Writer, function, count, records);
}

void GfxDeviceClient::EndGeometryJob(uint32_t jobID)
{
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->EndGeometryJob(jobID);
        return;
    }
    if (!TakePendingGeometryJob(jobID))
        return;
    GfxCmdWrite_EndGeometryJob(m_Writer, jobID & 0xffffff);
}

void GfxDeviceClient::SynchronizeStats()
{
    if (m_Threaded)
    {
        // The rendering thread refreshes its copy when it reaches the command; until then (and without a
        // thread) the copy of the last present or sync stands.
        GfxCmdWrite_SynchronizeStats(m_Writer);
        m_Writer.Flush();
        if (HasWorkerThread())
            m_Stats = m_Worker->GetFrameStats();
        return;
    }
    if (m_RealDevice != nullptr)
        m_Stats = m_RealDevice->GetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->BeginFrameStats();
        return;
    }
    ResetClientWaitTicks();
    GfxCmdWrite_BeginFrameStats(m_Writer);
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->EndFrameStats();
        return;
    }
    // Time blocked on a full ring is no rendering time of this thread.
    SubtractRenderingTime(
        static_cast<float>(static_cast<double>(TicksToNanoseconds(GetClientWaitTicks())) * 1e-9));
    GfxCmdWrite_EndFrameStats(m_Writer);
}

void GfxDeviceClient::IssuePluginEventAndData(GfxPluginEventCallback callback, int32_t eventID, void* data,
                                              uint64_t size)
{
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->IssuePluginEventAndData(callback, eventID, data, size);
        return;
    }
    if (size != 0 && data != nullptr)
    {
        GfxCmdWrite_IssuePluginEventAndData(m_Writer, callback, eventID, size, data);
        return;
    }
    // Without a size the address itself travels.
    m_Writer.WriteId(kGfxCmd_IssuePluginEventAndData);
    m_Writer.Write(callback);
    m_Writer.Write(eventID);
    m_Writer.Write(uint64_t(0));
    m_Writer.Write(static_cast<const void*>(data));
    m_Writer.Publish();
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return VELMO_NEW(ThreadedDynamicVBO, m_Label)(*this);
}

void GfxDeviceClient::FillDynamicVBOChunk(const DynamicVBOChunkHandle& chunk, uint32_t vertexStride,
                                          uint32_t indexStride, uint32_t vertexCount, uint32_t indexCount,
                                          int32_t topology, const void* vertices, const void* indices)
{
    if (!m_Threaded && !m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealChunk = FillRealDynamicVBOChunk(*m_RealDevice, vertexStride, indexStride, vertexCount,
                                                  indexCount, topology, vertices, indices);
        return;
    }
    GfxCmdWrite_FillDynamicVBOChunk(m_Writer, vertexStride, indexStride, vertexCount, indexCount, topology,
                                    chunk);
    m_Writer.WriteBlock(vertices, static_cast<uint64_t>(vertexStride) * vertexCount, false);
    if (indexCount != 0)
        m_Writer.WriteBlock(indices, static_cast<uint64_t>(indexStride) * indexCount, false);
}

void GfxDeviceClient::DrawDynamicVBOChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask,
                                          const void* vertexDeclaration, const GfxDrawRange* ranges,
                                          int32_t rangeCount)
{
    if (!m_Threaded && !m_CommandMode)
    {
        if (m_RealDevice != nullptr && m_RealChunk.IsValid())
            m_RealDevice->GetDynamicVBO().DrawChunk(m_RealChunk, channelMask,
                                                    GfxResolveDeclaration(*m_RealDevice, vertexDeclaration),
                                                    ranges, rangeCount);
        return;
    }
    GfxCmdWrite_DrawDynamicVBOChunk(m_Writer, channelMask, 0, vertexDeclaration, chunk, rangeCount, ranges);
}

void GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDepth++ > 0)
        return;
    m_Recording->RestartRecording();
    m_RecordingPatches.Clear();
    m_Writer.SetStream(m_Recording);
    m_CommandMode = true;
}

ThreadedDisplayList* GfxDeviceClient::EndRecording()
{
    if (m_RecordingDepth == 0)
        return nullptr;
    if (--m_RecordingDepth > 0)
        return nullptr;
    GfxCmdWrite_EndOfDisplayList(m_Writer);
    ThreadedDisplayList* list = VELMO_NEW(ThreadedDisplayList, kMemGfxThread)(
        m_Recording->GetReadBuffer(), m_Recording->GetCurrentSize(), &m_RecordingPatches);
    m_RecordingPatches.Clear();
    m_Writer.SetStream(m_Ring);
    m_CommandMode = m_Threaded && m_OwnershipDepth == 0;
    return list;
}

#include "Runtime/GfxDevice/threaded/GfxClientCommands.gen.inl"
