#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include <cstdlib>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxClientRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.gen.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Clock.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The reader releases what it read at least this often, so a writer waiting for room is freed.
constexpr uint32_t kReleaseEveryCommands = 64;

// Wait accounting: each side's total is written only by its own thread; the start of a wait is the
// thread's own.
std::atomic<uint64_t> gClientWaitTicks{0};
std::atomic<uint64_t> gRenderThreadWaitTicks{0};
std::atomic<uint32_t> gRenderThreadWaitCount{0};
thread_local uint64_t tWaitStart = 0;

void AddWait(std::atomic<uint64_t>& total, bool waiting)
{
    const uint64_t now = GetClock().GetTicks();
    if (waiting)
    {
        tWaitStart = now;
        return;
    }
    if (tWaitStart != 0)
        total.fetch_add(now - tWaitStart, std::memory_order_relaxed);
    tWaitStart = 0;
}

void RenderThreadWaitHook(bool waiting)
{
    AddWait(gRenderThreadWaitTicks, waiting);
    if (waiting)
        gRenderThreadWaitCount.fetch_add(1, std::memory_order_release);
}
} // namespace

uint64_t GetClientWaitTicks()
{
    return gClientWaitTicks.load(std::memory_order_relaxed);
}

uint64_t GetRenderThreadWaitTicks()
{
    return gRenderThreadWaitTicks.load(std::memory_order_relaxed);
}

uint32_t GetRenderThreadWaitCount()
{
    return gRenderThreadWaitCount.load(std::memory_order_acquire);
}

void ClientStreamWaitHook(bool waiting)
{
    AddWait(gClientWaitTicks, waiting);
}

void ResetClientWaitTicks()
{
    gClientWaitTicks.store(0, std::memory_order_relaxed);
}

GfxDeviceWorker::GfxDeviceWorker(ThreadedStreamBuffer* ring)
    : m_LastCommand(0), m_RealDevice(nullptr), m_MainStream(ring), m_ThreadStarted(false), m_PassedFence(0)
{
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    WaitForThreadExit();
}

void GfxDeviceWorker::StartThread()
{
    if (m_ThreadStarted || m_MainStream == nullptr)
        return;
    m_ThreadStarted = true;
    m_Thread.SetName("VelmoGfxDeviceWorker");
    m_Thread.SetPriority(GetThreadPriority());
    m_Thread.Run(&GfxDeviceWorker::ThreadEntry, this, 0, GetThreadProcessor());
}

void GfxDeviceWorker::WaitForThreadExit()
{
    if (!m_ThreadStarted)
        return;
    m_Thread.WaitForExit(false);
    m_ThreadStarted = false;
}

void* GfxDeviceWorker::ThreadEntry(void* userData)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(userData);
    if (worker.m_RealDevice != nullptr)
    {
        worker.m_RealDevice->AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwner(CurrentThread::GetID());
        if (worker.m_RealThreadable != nullptr)
            worker.m_RealThreadable->OnDeviceCreated(true);
    }
    worker.m_MainStream->SetReaderWaitCallback(&RenderThreadWaitHook);
    worker.Run(*worker.m_MainStream);
    return nullptr;
}

void GfxDeviceWorker::Run(ThreadedStreamBuffer& stream)
{
    GfxCommandReader reader(&stream);
    for (uint32_t count = 1;; ++count)
    {
        if (RunCommand(reader))
            break;
        if (count % kReleaseEveryCommands == 0)
            reader.Release();
    }
    reader.Release();
}

void GfxDeviceWorker::CommandNotHandled(uint32_t id)
{
    FatalErrorString(
        FormatString(kGfxCommandNotHandled, static_cast<int>(id), static_cast<int>(m_LastCommand)).c_str());
    // A fatal log stops the process; nothing after an unknown command can be read in step.
    abort();
}

GfxFrameStats GfxDeviceWorker::GetFrameStats()
{
    Mutex::AutoLock lock(m_StatsMutex);
    return m_FrameStats;
}

bool GfxDeviceWorker::RunCommand(GfxCommandReader& reader)
{
    const uint32_t id = reader.Read<uint32_t>();
    const bool stop = DispatchCommand(id, reader);
    m_LastCommand = id;
    return stop;
}

bool GfxDeviceWorker::DispatchCommand(uint32_t id, GfxCommandReader& reader)
{
    // Ids outside the table and unassigned ids have no case.
    switch (id)
    {
#include "Runtime/GfxDevice/threaded/GfxWorkerDispatch.gen.inl"
    default:
        CommandNotHandled(id);
        return true;
    }
}

template <class Record, class Create> static void CreateStateFor(GfxCommandReader& reader, Create create)
{
    Record* record = reader.Read<Record*>();
    record->real = create(record->desc);
}

bool GfxDeviceWorker::HandleCreateBlendState(GfxCommandReader& reader)
{
    CreateStateFor<GfxClientBlendState>(reader, [&](const GfxBlendDesc& d)
                                        { return m_RealDevice->CreateBlendState(d); });
    return false;
}

bool GfxDeviceWorker::HandleCreateDepthState(GfxCommandReader& reader)
{
    CreateStateFor<GfxClientDepthState>(reader, [&](const GfxDepthDesc& d)
                                        { return m_RealDevice->CreateDepthState(d); });
    return false;
}

bool GfxDeviceWorker::HandleCreateStencilState(GfxCommandReader& reader)
{
    CreateStateFor<GfxClientStencilState>(reader, [&](const GfxStencilDesc& d)
                                          { return m_RealDevice->CreateStencilState(d); });
    return false;
}

bool GfxDeviceWorker::HandleCreateRasterState(GfxCommandReader& reader)
{
    CreateStateFor<GfxClientRasterState>(reader, [&](const GfxRasterDesc& d)
                                         { return m_RealDevice->CreateRasterState(d); });
    return false;
}

bool GfxDeviceWorker::HandlePresentFrameIndexed(GfxCommandReader& reader)
{
    const GfxCmdRecord_PresentFrameIndexed record = reader.Read<GfxCmdRecord_PresentFrameIndexed>();
    m_RealDevice->PresentFrameIndexed(record.index);
    {
        Mutex::AutoLock lock(m_StatsMutex);
        m_FrameStats = m_RealDevice->GetFrameStats();
    }
    if (record.signalPresent != 0)
        m_PresentSemaphore.Signal();
    return false;
}

bool GfxDeviceWorker::HandleFinishRendering(GfxCommandReader& reader)
{
    m_RealDevice->FinishRendering();
    reader.Release();
    m_ReplySemaphore.Signal();
    return false;
}

bool GfxDeviceWorker::HandleInsertCPUFence(GfxCommandReader& reader)
{
    m_PassedFence.store(NextCPUFence(m_PassedFence.load(std::memory_order_relaxed)),
                        std::memory_order_release);
    m_FenceSemaphore.Signal();
    return false;
}

bool GfxDeviceWorker::HandleSyncPoint(GfxCommandReader& reader)
{
    reader.Release();
    m_ReplySemaphore.Signal();
    return true;
}

bool GfxDeviceWorker::HandleCreateBuffer(GfxCommandReader& reader)
{
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(reader.Read<GfxBuffer*>());
    const bool hasData = reader.Read<uint8_t>() != 0;
    const uint32_t flags = reader.Read<uint32_t>();
    const void* data = hasData ? reader.ReadBlockBegin(proxy->GetDesc().size, (flags & 1) != 0) : nullptr;
    proxy->real = m_RealDevice->CreateBuffer(proxy->GetDesc(), data, flags);
    if (hasData)
        reader.ReadDataEnd();
    return false;
}

bool GfxDeviceWorker::HandleDeleteBuffer(GfxCommandReader& reader)
{
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(reader.Read<GfxBuffer*>());
    m_RealDevice->DeleteBuffer(proxy->real);
    VELMO_DELETE(proxy, kMemGfxThread);
    return false;
}

bool GfxDeviceWorker::HandleUpdateBuffer(GfxCommandReader& reader)
{
    const GfxCmdRecord_UpdateBuffer record = reader.Read<GfxCmdRecord_UpdateBuffer>();
    const void* data = record.hasData != 0
                           ? reader.ReadBlockBegin(GfxBufferProxySize(record.buffer), (record.flags & 1) != 0)
                           : nullptr;
    m_RealDevice->UpdateBuffer(GfxResolve(record.buffer), data, record.flags);
    if (record.hasData != 0)
        reader.ReadDataEnd();
    return false;
}

bool GfxDeviceWorker::HandleEndBufferWrite(GfxCommandReader& reader)
{
    const GfxCmdRecord_EndBufferWrite record = reader.Read<GfxCmdRecord_EndBufferWrite>();
    const void* data = reader.ReadBlockBegin(record.size, false);
    GfxBuffer* real = GfxResolve(record.buffer);
    if (void* destination = m_RealDevice->BeginBufferWrite(real, record.offset, record.size))
        memcpy(destination, data, record.size);
    m_RealDevice->EndBufferWrite(real, record.size);
    reader.ReadDataEnd();
    return false;
}

void GfxDeviceWorker::ReadDrawStreams(GfxCommandReader& reader, int32_t streamCount, int32_t rangeCount,
                                      GfxVertexStream* realStreams)
{
    // The client refuses these counts; read any other way, the rest of the stream would be misread.
    if (streamCount < 0 || streamCount > kGfxMaxVertexStreams || rangeCount < 0)
    {
        FatalErrorString("Gfx command stream: a draw has an invalid stream or range count");
        abort();
    }
    GfxResolveStreams(reader.ReadArray<GfxVertexStream>(static_cast<uint32_t>(streamCount)), streamCount,
                      realStreams);
}

bool GfxDeviceWorker::HandleDrawBuffersIndirect(GfxCommandReader& reader)
{
    const GfxCmdRecord_DrawBuffersIndirect record = reader.Read<GfxCmdRecord_DrawBuffersIndirect>();
    GfxVertexStream realStreams[kGfxMaxVertexStreams];
    ReadDrawStreams(reader, record.streamCount, 0, realStreams);
    m_RealDevice->DrawBuffersIndirect(GfxResolve(record.indexBuffer), realStreams, record.streamCount,
                                      GfxResolveDeclaration(*m_RealDevice, record.vertexDeclaration),
                                      record.channels, record.topology, record.argumentBuffer,
                                      record.argumentOffset);
    return false;
}

bool GfxDeviceWorker::HandleCreateGPUSkinPoseBuffer(GfxCommandReader& reader)
{
    auto* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(reader.Read<GPUSkinPoseBuffer*>());
    proxy->real = m_RealDevice->CreateGPUSkinPoseBuffer();
    return false;
}

bool GfxDeviceWorker::HandleDeleteGPUSkinPoseBuffer(GfxCommandReader& reader)
{
    auto* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(reader.Read<GPUSkinPoseBuffer*>());
    if (proxy->real != nullptr)
        m_RealDevice->DeleteGPUSkinPoseBuffer(proxy->real);
    VELMO_DELETE(proxy, kMemGfxThread);
    return false;
}

bool GfxDeviceWorker::HandleCreateSparseTexture(GfxCommandReader& reader)
{
    const GfxCmdRecord_CreateSparseTexture record = reader.Read<GfxCmdRecord_CreateSparseTexture>();
    *record.result = m_RealDevice->CreateSparseTexture(record.texture, record.width, record.height,
                                                       record.format, record.mipCount);
    reader.Release();
    m_ReplySemaphore.Signal();
    return false;
}

bool GfxDeviceWorker::HandleDrawBuffers(GfxCommandReader& reader)
{
    const GfxCmdRecord_DrawBuffers record = reader.Read<GfxCmdRecord_DrawBuffers>();
    GfxVertexStream realStreams[kGfxMaxVertexStreams];
    ReadDrawStreams(reader, record.streamCount, record.rangeCount, realStreams);
    const GfxDrawRange* ranges = reader.ReadArray<GfxDrawRange>(static_cast<uint32_t>(record.rangeCount));
    m_RealDevice->DrawBuffers(
        GfxResolve(record.indexBuffer), record.indexFormat, realStreams, record.streamCount, ranges,
        record.rangeCount, GfxResolveDeclaration(*m_RealDevice, record.vertexDeclaration), record.channels);
    return false;
}

bool GfxDeviceWorker::HandleUpdateConstantBuffers(GfxCommandReader& reader)
{
    GfxCmdRecord_UpdateConstantBuffers record = reader.Read<GfxCmdRecord_UpdateConstantBuffers>();
    const uint32_t count = static_cast<uint32_t>(record.count);
    void* const* data = reader.ReadArray<void*>(count);
    const uint64_t* ids = reader.ReadArray<uint64_t>(count);
    const uint64_t* sizes = reader.ReadArray<uint64_t>(count);
    m_RealDevice->UpdateConstantBuffers(record.fence, record.count, data, ids, sizes);
    return false;
}

bool GfxDeviceWorker::HandleAllocRenderSurface(GfxCommandReader& reader)
{
    ClientRenderSurface* record = static_cast<ClientRenderSurface*>(reader.Read<RenderSurfaceBase*>());
    const bool color = reader.Read<uint8_t>() != 0;
    record->real = m_RealDevice->AllocRenderSurface(color);
    return false;
}

bool GfxDeviceWorker::HandleDeallocRenderSurface(GfxCommandReader& reader)
{
    RenderSurfaceBase* record = reader.Read<RenderSurfaceBase*>();
    m_RealDevice->DeallocRenderSurface(GfxResolve(record));
    VELMO_FREE(kMemGfxThread, record);
    return false;
}

// The record's head goes to the real surface before the real device creates it; a failure marks both.
static void CreateRealSurface(GfxCommandReader& reader, GfxDevice& device, bool color)
{
    ClientRenderSurface* record = static_cast<ClientRenderSurface*>(reader.Read<RenderSurfaceBase*>());
    const uint32_t format = reader.Read<uint32_t>();
    if (record->real == nullptr)
        return;
    memcpy(static_cast<void*>(record->real), static_cast<const RenderSurfaceBase*>(record),
           sizeof(RenderSurfaceBase));
    const bool created = color ? device.CreateColorRenderSurfacePlatform(record->real, format)
                               : device.CreateDepthRenderSurfacePlatform(record->real, format);
    if (!created)
    {
        record->real->flags |= kSurfaceCreationFailed;
        record->creationFailed.store(1, std::memory_order_relaxed);
    }
}

bool GfxDeviceWorker::HandleCreateColorRenderSurfacePlatform(GfxCommandReader& reader)
{
    CreateRealSurface(reader, *m_RealDevice, true);
    return false;
}

bool GfxDeviceWorker::HandleCreateDepthRenderSurfacePlatform(GfxCommandReader& reader)
{
    CreateRealSurface(reader, *m_RealDevice, false);
    return false;
}

bool GfxDeviceWorker::HandleSetRenderTargetsImpl(GfxCommandReader& reader)
{
    const GfxRenderTargetSetup setup = reader.Read<GfxRenderTargetSetup>();
    m_RealDevice->SetRenderTargetsImpl(ResolveRenderTargets(setup, *m_RealDevice));
    return false;
}

bool GfxDeviceWorker::HandleReadbackImage(GfxCommandReader& reader)
{
    const GfxCmdRecord_ReadbackImage record = reader.Read<GfxCmdRecord_ReadbackImage>();
    // A target whose creation failed after the client answered success reads nothing.
    const RenderSurfaceBase* target = m_RealDevice->GetActiveRenderColorSurface(0);
    bool read = false;
    if (!IsCreationFailed(target))
        read = m_RealDevice->ReadbackImage(*record.image, record.x, record.y, record.width, record.height,
                                           record.destinationX, record.destinationY);
    *record.result = read ? 1 : 0;
    reader.Release();
    m_ReplySemaphore.Signal();
    return false;
}

bool GfxDeviceWorker::HandleGrabIntoRenderTexture(GfxCommandReader& reader)
{
    const GfxCmdRecord_GrabIntoRenderTexture record = reader.Read<GfxCmdRecord_GrabIntoRenderTexture>();
    RenderSurfaceBase* color = GfxResolve(record.color);
    RenderSurfaceBase* depth = GfxResolve(record.depth);
    if (IsCreationFailed(color) || IsCreationFailed(depth) ||
        IsCreationFailed(m_RealDevice->GetActiveRenderColorSurface(0)))
        return false;
    m_RealDevice->GrabIntoRenderTexture(color, depth, record.x, record.y, record.width, record.height);
    return false;
}

bool GfxDeviceWorker::HandleBeginRenderPassImpl(GfxCommandReader& reader)
{
    GfxRenderPassDesc desc;
    GfxReadCustom(reader, desc);
    m_RealDevice->BeginRenderPassImpl(ResolveRenderPass(desc));
    return false;
}

bool GfxDeviceWorker::HandleFillDynamicVBOChunk(GfxCommandReader& reader)
{
    const GfxCmdRecord_FillDynamicVBOChunk record = reader.Read<GfxCmdRecord_FillDynamicVBOChunk>();
    const uint64_t vertexBytes = static_cast<uint64_t>(record.vertexStride) * record.vertexCount;
    const uint64_t indexBytes = static_cast<uint64_t>(record.indexStride) * record.indexCount;
    // The vertex block is read before the index block starts, so the vertices are kept apart first.
    const void* vertices = reader.ReadBlockBegin(vertexBytes, false);
    std::vector<uint8_t> vertexCopy(static_cast<const uint8_t*>(vertices),
                                    static_cast<const uint8_t*>(vertices) + vertexBytes);
    reader.ReadDataEnd();
    const void* indices = nullptr;
    if (record.indexCount != 0)
        indices = reader.ReadBlockBegin(indexBytes, false);
    m_RealChunk =
        FillRealDynamicVBOChunk(*m_RealDevice, record.vertexStride, record.indexStride, record.vertexCount,
                                record.indexCount, record.topology, vertexCopy.data(), indices);
    if (record.indexCount != 0)
        reader.ReadDataEnd();
    return false;
}

bool GfxDeviceWorker::HandleDrawDynamicVBOChunk(GfxCommandReader& reader)
{
    const GfxCmdRecord_DrawDynamicVBOChunk record = reader.Read<GfxCmdRecord_DrawDynamicVBOChunk>();
    if (record.rangeCount < 0)
    {
        FatalErrorString("Gfx command stream: a chunk draw has a negative range count");
        abort();
    }
    const GfxDrawRange* ranges = reader.ReadArray<GfxDrawRange>(static_cast<uint32_t>(record.rangeCount));
    if (m_RealChunk.IsValid())
        m_RealDevice->GetDynamicVBO().DrawChunk(
            m_RealChunk, record.channelMask, GfxResolveDeclaration(*m_RealDevice, record.vertexDeclaration),
            record.rangeCount != 0 ? ranges : nullptr, record.rangeCount);
    return false;
}

bool GfxDeviceWorker::HandleBeginFrameStats(GfxCommandReader&)
{
    gRenderThreadWaitTicks.store(0, std::memory_order_relaxed);
    m_RealDevice->BeginFrameStats();
    return false;
}

bool GfxDeviceWorker::HandleEndFrameStats(GfxCommandReader&)
{
    // Time spent waiting for commands is no rendering time.
    m_RealDevice->EndFrameStats();
    const uint64_t waited = gRenderThreadWaitTicks.exchange(0, std::memory_order_relaxed);
    m_RealDevice->SubtractRenderingTime(
        static_cast<float>(static_cast<double>(TicksToNanoseconds(waited)) * 1e-9));
    return false;
}

bool GfxDeviceWorker::HandleSynchronizeStats(GfxCommandReader&)
{
    Mutex::AutoLock lock(m_StatsMutex);
    m_FrameStats = m_RealDevice->GetFrameStats();
    return false;
}

bool GfxDeviceWorker::HandleScheduleGeometryJobs(GfxCommandReader& reader)
{
    const GfxGeometryJobFunction function = reader.Read<GfxGeometryJobFunction>();
    const int32_t count = reader.Read<int32_t>();
    if (count < 0)
    {
        FatalErrorString("Gfx command stream: a negative geometry job count");
        abort();
    }
    const GfxGeometryJobRecord* records =
        reader.ReadArray<GfxGeometryJobRecord>(static_cast<uint32_t>(count));
    std::vector<GfxGeometryJobRecord> real(records, records + count);
    for (GfxGeometryJobRecord& record : real)
    {
        record.vertexBuffer = GfxResolve(record.vertexBuffer);
        record.indexBuffer = GfxResolve(record.indexBuffer);
    }
    m_RealDevice->ScheduleGeometryJobs(function, real.data(), count);
    return false;
}

bool GfxDeviceWorker::HandleGetComputeBufferData(GfxCommandReader& reader)
{
    GfxBuffer* buffer = reader.Read<GfxBuffer*>();
    const uint64_t size = reader.Read<uint64_t>();
    const uint64_t offset = reader.Read<uint64_t>();
    void* destination = reader.Read<void*>();
    m_RealDevice->GetComputeBufferData(GfxResolve(buffer), destination, size, offset);
    reader.Release();
    m_ReplySemaphore.Signal();
    return false;
}

bool GfxDeviceWorker::HandleCallDisplayList(GfxCommandReader& reader)
{
    ThreadedDisplayList* list = reader.Read<ThreadedDisplayList*>();
    list->ApplyPatchValues(reader);
    list->Replay(*this);
    list->Release();
    return false;
}

bool GfxDeviceWorker::HandleSetShadersMainThread(GfxCommandReader& reader)
{
    const GfxShaderStages stages = reader.Read<GfxShaderStages>();
    const uint8_t* buffers[kGfxShaderStageCount] = {};
    uint32_t sizes[kGfxShaderStageCount] = {};
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        if (stages.programs[stage] == nullptr)
            continue;
        sizes[stage] = reader.Read<uint32_t>();
        // Each stage's bytes are kept: a streamed payload's bytes last only until the next one is read.
        const void* data = reader.ReadPayloadBegin(sizes[stage]);
        m_StageValues[stage].assign(static_cast<const uint8_t*>(data),
                                    static_cast<const uint8_t*>(data) + sizes[stage]);
        reader.ReadDataEnd();
        buffers[stage] = m_StageValues[stage].data();
    }
    if (m_RealThreadable != nullptr)
        m_RealThreadable->SetShadersThreadable(stages, buffers, sizes);
    m_RealDevice->ClearMatrixChangeBits();
    return false;
}

bool GfxDeviceWorker::HandleSetShaderProperties(GfxCommandReader& reader)
{
    const uint64_t size = reader.Read<uint64_t>();
    // The flat block is read in place: the channel's bytes (or the reader's scratch) until ReadDataEnd.
    uint8_t* block = static_cast<uint8_t*>(const_cast<void*>(reader.ReadPayloadBegin(size)));
    ShaderPropertySheet sheet(kMemShader);
    if (size <= 0xFFFFFFFFu && sheet.ReadFlat(block, static_cast<uint32_t>(size)))
        m_RealDevice->SetShaderProperties(sheet);
    else
        ErrorString("Malformed shader properties in the device command stream; the properties are skipped.");
    reader.ReadDataEnd();
    return false;
}

bool GfxDeviceWorker::HandleCreateGPUFence(GfxCommandReader& reader)
{
    GPUFence* fence = reader.Read<GPUFence*>();
    const uint32_t stage = reader.Read<uint32_t>();
    m_RealDevice->CreateGPUFence(fence, stage);
    m_RealDevice->ReleaseGPUFenceReference(fence);
    reader.Release();
    return false;
}

bool GfxDeviceWorker::HandleWaitOnGPUFence(GfxCommandReader& reader)
{
    GPUFence* fence = reader.Read<GPUFence*>();
    const uint32_t stage = reader.Read<uint32_t>();
    m_RealDevice->WaitOnGPUFence(fence, stage);
    m_RealDevice->ReleaseGPUFenceReference(fence);
    reader.Release();
    return false;
}

bool GfxDeviceWorker::HandleCreateGpuProgram(GfxCommandReader& reader)
{
    GfxProgramRequest* request =
        static_cast<GfxProgramRequest*>(const_cast<void*>(reader.Read<const void*>()));
    reader.Release();
    request->result =
        m_RealDevice->CreateGpuProgram(request->type, request->data, request->size, *request->output);
    m_ReplySemaphore.Signal();
    return false;
}

bool GfxDeviceWorker::HandleEndOfDisplayList(GfxCommandReader&)
{
    return true;
}

bool GfxDeviceWorker::HandleReleaseThreadOwnership(GfxCommandReader& reader)
{
    // The client gives the real device back: this thread takes it again.
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwner(CurrentThread::GetID());
    reader.Release();
    m_ReplySemaphore.Signal();
    return false;
}

bool GfxDeviceWorker::HandleAcquireThreadOwnership(GfxCommandReader& reader)
{
    // The client takes the real device: this thread lets it go before it replies.
    m_RealDevice->ReleaseThreadOwnership();
    reader.Release();
    m_ReplySemaphore.Signal();
    return false;
}

bool GfxDeviceWorker::HandleIssuePluginEventAndData(GfxCommandReader& reader)
{
    const GfxPluginEventCallback callback = reader.Read<GfxPluginEventCallback>();
    const int32_t eventID = reader.Read<int32_t>();
    const uint64_t size = reader.Read<uint64_t>();
    // Without a size the caller's address travels instead of a copy.
    if (size == 0)
    {
        void* address = const_cast<void*>(reader.Read<const void*>());
        m_RealDevice->IssuePluginEventAndData(callback, eventID, address, 0);
        return false;
    }
    const void* data = reader.ReadPayloadBegin(size);
    m_RealDevice->IssuePluginEventAndData(callback, eventID, const_cast<void*>(data), size);
    reader.ReadDataEnd();
    return false;
}
