#pragma once
// The reading end of the threaded device client: reads the command stream command by command and calls the
// real device. With a rendering thread ("VelmoGfxDeviceWorker") it owns the real device on that thread;
// without one it exists only to replay display lists on the calling thread. It attaches real objects to the
// client's records, answers the synchronous commands, signals CPU fences and presents, and keeps a copy of
// the frame statistics for the calling thread.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

class GfxDeviceWorker
{
  public:
    // ring: the client's ring channel, or null for a client without a rendering thread.
    explicit GfxDeviceWorker(ThreadedStreamBuffer* ring);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    void SetRealDevice(GfxDevice* device)
    {
        m_RealDevice = device;
        m_RealThreadable = dynamic_cast<GfxThreadableDevice*>(device);
    }
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    // Starts the rendering thread over the ring channel; it runs until the client's final sync point.
    void StartThread();
    void WaitForThreadExit();
    bool HasThread() const { return m_ThreadStarted; }

    // Runs commands from the channel until one ends the loop (the sync point, or the end of a list).
    virtual void Run(ThreadedStreamBuffer& stream);
    // Logs the fatal "not handled" error: nothing can be read after an unknown command.
    virtual void CommandNotHandled(uint32_t id);
    static int GetThreadProcessor() { return -1; }
    static int GetThreadPriority() { return 5; }

    Semaphore& GetPresentSemaphore() { return m_PresentSemaphore; }
    Semaphore& GetFenceSemaphore() { return m_FenceSemaphore; }
    Semaphore& GetReplySemaphore() { return m_ReplySemaphore; }
    uint32_t GetPassedFence() const { return m_PassedFence.load(std::memory_order_acquire); }
    uint32_t GetLastCommand() const { return m_LastCommand; }
    GfxFrameStats GetFrameStats();

  private:
    static void* ThreadEntry(void* worker);
    // One command; true when it ends the command loop.
    bool RunCommand(GfxCommandReader& reader);
    bool DispatchCommand(uint32_t id, GfxCommandReader& reader);
#include "Runtime/GfxDevice/threaded/GfxWorkerHandlerDecls.gen.inl"
    // Reads a draw's vertex streams (the counts checked first) with their buffers resolved.
    void ReadDrawStreams(GfxCommandReader& reader, int32_t streamCount, int32_t rangeCount,
                         GfxVertexStream* realStreams);

    Semaphore m_PresentSemaphore;
    Semaphore m_FenceSemaphore;
    Semaphore m_ReplySemaphore;
    Mutex m_StatsMutex;
    GfxFrameStats m_FrameStats;
    uint32_t m_LastCommand;
    GfxDevice* m_RealDevice;
    // The real device's threadable interface, found once (null for a device that is not threadable).
    GfxThreadableDevice* m_RealThreadable = nullptr;
    ThreadedStreamBuffer* m_MainStream;
    Thread m_Thread;
    bool m_ThreadStarted;
    std::atomic<uint32_t> m_PassedFence;
    // The real chunk filled for the client's last released dynamic-buffer chunk.
    DynamicVBOChunkHandle m_RealChunk;
    // The program value buffers of the last SetShadersMainThread, one per stage.
    std::vector<uint8_t> m_StageValues[kGfxShaderStageCount];
};

// Clock ticks the calling thread spent blocked on a full ring, and the rendering thread on an empty one,
// since their last frame-statistics begin; and how often the rendering thread has blocked.
uint64_t GetClientWaitTicks();
uint64_t GetRenderThreadWaitTicks();
uint32_t GetRenderThreadWaitCount();
// The ring's writer wait hook of the client.
void ClientStreamWaitHook(bool waiting);
void ResetClientWaitTicks();

// The CPU fence after `fence`: 0 is never a fence id.
inline uint32_t NextCPUFence(uint32_t fence)
{
    return fence + 1 == 0 ? 1 : fence + 1;
}
