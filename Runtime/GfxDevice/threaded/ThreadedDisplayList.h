#pragma once
// A recorded sequence of device commands that can be replayed any number of times. The client records it
// into its growable channel (GfxDeviceClient::BeginRecording/EndRecording); the list keeps a copy of the
// bytes, which end with the end-of-list command, and the patch points of the program values recorded in
// them: where a value taken from a sheet or the built-in values sits in the bytes, and which property it
// is. Each call refreshes those places with the current values of a sheet, then replays the bytes through
// the worker's own dispatch, so a list runs exactly what the same calls would have run with those values.
// Reference counted: the client's call of a list holds one reference until the worker has replayed it.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"

class GfxCommandReader;
class GfxCommandWriter;
class GfxDeviceWorker;

class ThreadedDisplayList
{
  public:
    // patches: offsets relative to the start of data (null: no patch points).
    ThreadedDisplayList(const void* data, uint32_t size, const ValuePatchList* patches = nullptr);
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
    const ValuePatchList& GetPatches() const { return m_Patches; }
    bool HasPatches() const;

    // Writes the current values of every patch point into the recorded bytes (the thread that replays next).
    void PatchInPlace(const ShaderPropertySheet* sheet, const BuiltinShaderParamValues* builtins);
    // The writer's side of a threaded call: the current values of every kind with patch points, one payload
    // per kind (scalars, vectors, matrices, textures, buffers).
    void WritePatchValues(GfxCommandWriter& writer, const ShaderPropertySheet* sheet,
                          const BuiltinShaderParamValues* builtins) const;
    // The worker's side: reads those payloads into the recorded bytes at the patch points.
    void ApplyPatchValues(GfxCommandReader& reader);

  private:
    uint64_t KindByteSize(int kind) const;
    std::vector<uint8_t> m_Bytes;
    ValuePatchList m_Patches;
    std::atomic<int32_t> m_RefCount;
};
