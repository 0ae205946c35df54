#include "Runtime/Graphics/Texture/AsyncUploadManager.h"

#include <cstdio>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Texture/AsyncUploadRingBuffer.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/TextureDecrunch.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Graphics/Texture/TextureUpload.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Utilities/Clock.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
AsyncUploadManager* gManager = nullptr;
void (*gSettingsSource)(int&, int&) = nullptr;

void CreateManager(void*)
{
    gManager = VELMO_NEW(AsyncUploadManager, kMemTexture)();
}
void DestroyManager(void*)
{
    VELMO_DELETE(gManager, kMemTexture);
    gManager = nullptr;
}
RegisterRuntimeInitializeAndCleanup gAsyncUploadRegistration(CreateManager, DestroyManager, 0);

uint32_t NextPowerOfTwo32(uint32_t v)
{
    if (v <= 1)
        return 1;
    --v;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}
} // namespace

uint32_t AsyncUploadSettings::Pack(int mipCount, int aniso, int dimension, int usage, int filter, int wrapU, int wrapV,
                                   int wrapW)
{
    return (static_cast<uint32_t>(mipCount) & 0xFF) | (static_cast<uint32_t>(aniso) & 0x3F) << 8 |
           (static_cast<uint32_t>(dimension) & 0xF) << 14 | (static_cast<uint32_t>(usage) & 0xF) << 18 |
           (static_cast<uint32_t>(filter) & 0x7) << 22 | (static_cast<uint32_t>(wrapU) & 0x3) << 25 |
           (static_cast<uint32_t>(wrapV) & 0x3) << 27 | (static_cast<uint32_t>(wrapW) & 0x3) << 29;
}

AsyncUploadManager& GetAsyncUploadManager()
{
    if (gManager == nullptr)
        CreateManager(nullptr);
    return *gManager;
}

void SetAsyncUploadSettingsSource(void (*source)(int&, int&))
{
    gSettingsSource = source;
}

void GetAsyncUploadSettings(int& timeSliceMs, int& bufferSizeMB)
{
    timeSliceMs = 2;
    bufferSizeMB = 4;
    if (gSettingsSource != nullptr)
        gSettingsSource(timeSliceMs, bufferSizeMB);
}

void ProcessAsyncUploads()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || gManager == nullptr)
        return;
    int slice = 0, size = 0;
    GetAsyncUploadSettings(slice, size);
    gManager->AsyncResourceUpload(*device, slice, size, 0);
}

AsyncUploadManager::AsyncUploadManager()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        m_Slots[i].status.store(kAsyncReadIdle);
        m_Pool.push_back(VELMO_NEW(AsyncUploadRequest, kMemTexture)());
    }
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads in flight write into the ring: they finish before it goes.
    for (AsyncReadRequest& slot : m_Slots)
        GetAsyncReadManager().WaitForRequest(slot);
    for (auto* queue : {&m_Pool, &m_NewRequests, &m_ReadyRequests})
        for (AsyncUploadRequest* request : *queue)
            VELMO_DELETE(request, kMemTexture);
    for (AsyncReadRequest& slot : m_Slots)
        if (slot.userData != nullptr)
            VELMO_DELETE(static_cast<AsyncUploadRequest*>(slot.userData), kMemTexture);
    if (m_Pending != nullptr)
        VELMO_DELETE(m_Pending, kMemTexture);
}

AsyncUploadRequest* AsyncUploadManager::AcquireRequest()
{
    AsyncUploadRequest* request = nullptr;
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (!m_Pool.empty())
        {
            request = m_Pool.front();
            m_Pool.pop_front();
        }
    }
    if (request == nullptr)
        request = VELMO_NEW(AsyncUploadRequest, kMemTexture)();
    const int32_t generation = request->generation.load();
    request->~AsyncUploadRequest();
    new (request) AsyncUploadRequest();
    request->generation.store(generation == 0 ? 1 : generation);
    return request;
}

int32_t AsyncUploadManager::QueueUploadRequest(AsyncUploadRequest* request)
{
    const int32_t generation = request->generation.load();
    {
        Mutex::AutoLock lock(m_QueueLock);
        m_NewRequests.push_back(request);
    }
    m_QueuedCount.fetch_add(1);
    return generation;
}

bool AsyncUploadManager::IsIdle() const
{
    return m_QueuedCount.load() == 0 && m_Ring == nullptr;
}

void AsyncUploadManager::FinishRequest(AsyncUploadRequest& request)
{
    if (m_Ring != nullptr && request.ringBytes != 0)
        m_Ring->Release(request.ringBytes);
    request.ringBytes = 0;
    request.data = nullptr;
    ++m_CompletedCount;
    int32_t next = request.generation.load() + 1;
    if (next == 0)
        next = 1;
    request.generation.store(next, std::memory_order_release);
    Mutex::AutoLock lock(m_QueueLock);
    m_Pool.push_back(&request);
}

void AsyncUploadManager::AsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB,
                                             TextureID stopAfterTextureId)
{
    Clock& clock = GetClock();
    const uint64_t start = clock.GetTicks();
    const uint64_t budget = static_cast<uint64_t>(timeSliceMs > 0 ? timeSliceMs : 0) * 1000000u;
    ProcessCompletedReads();
    while (TicksToNanoseconds(clock.GetTicks() - start) < budget)
    {
        AsyncUploadRequest* request = nullptr;
        {
            Mutex::AutoLock lock(m_QueueLock);
            if (m_ReadyRequests.empty())
                break;
            request = m_ReadyRequests.front();
            m_ReadyRequests.pop_front();
        }
        if (!Upload(device, *request))
            ErrorString("AsyncResourceUpload failed.");
        if (!request->name.empty())
            device.SetTextureName(request->textureId, request->name.c_str());
        const TextureID uploaded = request->textureId;
        FinishRequest(*request);
        if (stopAfterTextureId != 0 && uploaded == stopAfterTextureId)
            break;
    }
    UpdateRingBuffer(bufferSizeMB);
    ScheduleReads();
}

bool AsyncUploadManager::Upload(GfxDevice& device, AsyncUploadRequest& request)
{
    const uint32_t s = request.settings;
    const int mips = AsyncUploadSettings::MipCount(s);
    const int colorSpace = request.flags & kAsyncUploadColorSpaceMask;
    const bool hasMips = (request.flags & kAsyncUploadHasMips) != 0;
    TextureSettings settings;
    settings.m_FilterMode = AsyncUploadSettings::Filter(s);
    settings.m_Aniso = AsyncUploadSettings::Aniso(s);
    settings.m_MipBias = request.mipBias;
    settings.m_WrapU = AsyncUploadSettings::WrapU(s);
    settings.m_WrapV = AsyncUploadSettings::WrapV(s);
    settings.m_WrapW = AsyncUploadSettings::WrapW(s);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsFormat deviceFormat = GetGfxFormatForTextureFormat(static_cast<TextureFormat>(request.format), colorSpace);
    const uint64_t total = request.imageSize * static_cast<uint64_t>(request.imageCount > 0 ? request.imageCount : 1);
    const int dimension = AsyncUploadSettings::Dimension(s);
    switch (dimension)
    {
    case kTexDim2D:
    {
        UploadDescription d;
        d.data = request.data;
        d.size = request.imageSize;
        d.width = request.width;
        d.height = request.height;
        d.mipCount = mips;
        d.format = request.format;
        // The ring bytes are released right after the call: the device copies them (bit 0 clear).
        d.uploadFlags = (request.flags & kAsyncUploadTextureFlag) != 0 ? 2 : 0;
        d.usageMode = AsyncUploadSettings::Usage(s);
        d.colorSpace = colorSpace;
        d.mipLimit = request.mipLimit;
        d.device = &device;
        const bool nonPowerOfTwo = !IsPowerOfTwoSize(request.width) || !IsPowerOfTwoSize(request.height);
        for (TextureID id : {request.textureId, request.secondTextureId})
        {
            if (id == 0 || (id == request.secondTextureId && (request.flags & kAsyncUploadSecondTexture) == 0))
                continue;
            device.DeleteTexture(id);
            d.textureID = id;
            UploadTexture2DFromDescription(d);
            settings.Apply(id, kTexDim2D, hasMips, colorSpace, 2, nonPowerOfTwo);
        }
        return true;
    }
    case kTexDim3D:
        if (caps.has3DTextures && request.data != nullptr)
            device.UploadTexture3D(request.textureId, request.data, static_cast<uint32_t>(request.imageSize),
                                   static_cast<uint32_t>(request.width), static_cast<uint32_t>(request.height),
                                   static_cast<uint32_t>(request.depth),
                                   GetGfxFormatForTextureFormat(static_cast<TextureFormat>(request.format), 0),
                                   static_cast<uint32_t>(mips), 0);
        break;
    case kTexDimCube:
        if (TextureSizes::IsCrunched(request.format))
        {
            dynamic_array<uint8_t> decoded(kMemTempAlloc);
            int format = request.format;
            if (!DecrunchTextureData(request.data, static_cast<size_t>(total), format, mips, request.width, request.width,
                                     6, decoded) ||
                !UploadCubemapData(device, request.textureId, decoded.data(), decoded.size(), decoded.size() / 6,
                                   request.width, mips, format, colorSpace, AsyncUploadSettings::Usage(s)))
                return false;
        }
        else if (!UploadCubemapData(device, request.textureId, request.data, total, request.imageSize, request.width,
                                    mips, request.format, colorSpace, AsyncUploadSettings::Usage(s)))
            return false;
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = kTexWrapClamp;
        break;
    case kTexDim2DArray:
        if ((caps.shaderCaps & kShaderCaps2DArray) != 0 && request.data != nullptr)
            device.UploadTexture2DArray(request.textureId, request.data, request.sliceSize,
                                        static_cast<uint32_t>(request.width), static_cast<uint32_t>(request.height),
                                        static_cast<uint32_t>(request.depth), deviceFormat, static_cast<uint32_t>(mips), 0);
        break;
    case kTexDimCubeArray:
        if ((caps.shaderCaps & kShaderCapsCubeArray) != 0 && request.data != nullptr)
            device.UploadTextureCubeArray(request.textureId, request.data, request.sliceSize,
                                          static_cast<uint32_t>(request.width), static_cast<uint32_t>(request.depth),
                                          deviceFormat, static_cast<uint32_t>(mips), 0);
        break;
    default:
        return false;
    }
    settings.Apply(request.textureId, dimension, hasMips, colorSpace, 2, false);
    return true;
}

void AsyncUploadManager::ProcessCompletedReads()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        AsyncReadRequest& slot = m_Slots[m_CompletionSlot];
        const AsyncReadStatus status = slot.GetStatus();
        if (status == kAsyncReadInProgress || status == kAsyncReadIdle)
            return;
        AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(slot.userData);
        if (status == kAsyncReadComplete)
        {
            // Crunched data is decoded by the uploads themselves (the 2D upload and the cube upload below),
            // on the pumping thread.
            Mutex::AutoLock lock(m_QueueLock);
            m_ReadyRequests.push_back(request);
        }
        else
        {
            ConsoleOutputFormat(kLogTypeLog, "async texture load: failed to load %s from %s\n", request->name.c_str(),
                                request->path.c_str());
            FinishRequest(*request);
        }
        Mutex::AutoLock lock(m_SlotLock);
        slot.status.store(kAsyncReadIdle);
        slot.path.clear();
        slot.buffer = nullptr;
        slot.size = 0;
        slot.userData = nullptr;
        m_CompletionSlot = (m_CompletionSlot + 1) % kSlotCount;
    }
}

void AsyncUploadManager::ScheduleReads()
{
    if (m_Ring == nullptr)
        return;
    AsyncUploadRequest* request = m_Pending;
    m_Pending = nullptr;
    for (;;)
    {
        if (request == nullptr)
        {
            Mutex::AutoLock lock(m_QueueLock);
            if (m_NewRequests.empty())
                return;
            request = m_NewRequests.front();
            m_NewRequests.pop_front();
        }
        if (!IssueRead(request, m_Slots[m_IssueSlot]))
            return;
        m_IssueSlot = (m_IssueSlot + 1) % kSlotCount;
        request = nullptr;
    }
}

bool AsyncUploadManager::IssueRead(AsyncUploadRequest* request, AsyncReadRequest& slot)
{
    if (slot.GetStatus() != kAsyncReadIdle)
    {
        m_Pending = request;
        return false;
    }
    const uint64_t bytes = request->imageSize * static_cast<uint64_t>(request->imageCount > 0 ? request->imageCount : 1);
    const uint64_t reserve = (bytes + 3) & ~uint64_t(3);
    if (reserve >= static_cast<uint64_t>(m_RingCapacity))
        m_RequiredCapacity = reserve > INT32_MAX ? INT32_MAX : static_cast<int32_t>(reserve);
    uint8_t* data = reserve <= UINT32_MAX ? m_Ring->Allocate(static_cast<uint32_t>(reserve)) : nullptr;
    if (data == nullptr)
    {
        m_Pending = request;
        return false;
    }
    Mutex::AutoLock lock(m_SlotLock);
    request->ringBytes = static_cast<uint32_t>(reserve);
    request->data = data;
    slot.buffer = data;
    slot.size = bytes;
    slot.offset = request->offset;
    slot.path = request->path;
    slot.userData = request;
    GetAsyncReadManager().Request(slot);
    ++m_IssuedCount;
    return true;
}

void AsyncUploadManager::UpdateRingBuffer(int bufferSizeMB)
{
    if (m_IssuedCount != m_CompletedCount)
        return;
    int32_t expected = m_IssuedCount;
    if (m_QueuedCount.compare_exchange_strong(expected, 0))
    {
        m_Ring.reset();
        m_RingCapacity = m_RequiredCapacity = 0;
        m_IssuedCount = m_CompletedCount = 0;
        return;
    }
    const int64_t need64 = std::max<int64_t>(static_cast<int64_t>(bufferSizeMB) * 1048576, m_RequiredCapacity);
    const int32_t need = static_cast<int32_t>(std::min<int64_t>(need64, 1 << 30));
    m_RequiredCapacity = need;
    if (m_RingCapacity < need)
    {
        m_Ring.reset();
        m_RingCapacity = need;
        m_PeakCapacity = std::max(m_PeakCapacity, need);
        m_Ring = std::make_unique<AsyncUploadRingBuffer>(NextPowerOfTwo32(static_cast<uint32_t>(need)), kMemTexture);
    }
}

void AsyncUploadManager::WaitForOldestRead()
{
    if (m_QueuedCount.load() != 0)
        GetAsyncReadManager().WaitForRequest(m_Slots[m_CompletionSlot]);
}

void AsyncUploadManager::SyncUpload(GfxDevice& device, TextureID texture, const AsyncUploadRequest* request,
                                    int32_t generation, int bufferSizeMB)
{
    while (!HasCompleted(request, generation))
    {
        AsyncResourceUpload(device, 2, bufferSizeMB, texture);
        if (HasCompleted(request, generation))
            break;
        WaitForOldestRead();
    }
}

void AsyncUploadManager::CloseFile(const core::string& path)
{
    if (m_QueuedCount.load() > 0)
    {
        Mutex::AutoLock lock(m_SlotLock);
        for (int i = 0; i < kSlotCount; ++i)
        {
            const AsyncReadRequest& slot = m_Slots[(m_CompletionSlot + i) % kSlotCount];
            if (slot.GetStatus() == kAsyncReadIdle)
                break;
            if (slot.path == path)
            {
                char message[512];
                snprintf(message, sizeof(message),
                         "AsyncUploadManager: Failed to close file %s. Ensure all async operations are complete "
                         "before unloading bundles.",
                         path.c_str());
                ErrorString(message);
                return;
            }
        }
    }
    GetAsyncReadManager().CloseCachedFile(path);
}
