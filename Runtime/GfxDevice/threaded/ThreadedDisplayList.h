#pragma once
// A recorded sequence of device commands that can be replayed any number of times. The client records it
// into its growable channel (GfxDeviceClient::BeginRecording/EndRecording); the list keeps a copy of the
// bytes, which end with the end-of-list command. Replaying reads them through the worker's own dispatch,
// so a list runs exactly what the same calls would have run. Reference counted: the client's call of a
// list holds one reference until the worker has replayed it.
#include <atomic>
#include <cstdint>
#include <vector>

class GfxDeviceWorker;

class ThreadedDisplayList
{
  public:
    ThreadedDisplayList(const void* data, uint32_t size);
    // Only Release destroys a list.
    ~ThreadedDisplayList() = default;
    ThreadedDisplayList(const ThreadedDisplayList&) = delete;
    ThreadedDisplayList& operator=(const ThreadedDisplayList&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the list.
    void Release();
    // Runs the recorded commands on the worker's real device, on the calling thread.
    void Replay(GfxDeviceWorker& worker) const;
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Bytes.size()); }

  private:
    std::vector<uint8_t> m_Bytes;
    std::atomic<int32_t> m_RefCount;
};
