#pragma once
// The two ends of the device command stream over a ThreadedStreamBuffer, and the text log that the
// recording device writes in the same field order. The slot rule: a value of 8-byte alignment takes an
// 8-aligned slot, anything else a 4-aligned one; a slot's length is the value's size rounded up to its
// alignment, and the channel moves a slot that would pass the ring's end whole to the ring's start.
//
// Data blocks travel by address, inline (up to the channel's largest unchunked piece) or streamed in
// 4096-byte chunks; whole payloads are inline when they fit and streamed in chunks otherwise, so no single
// piece is ever larger than the channel accepts.
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

struct GfxClientBlendState;
struct GfxClientDepthState;
struct GfxClientStencilState;
struct GfxClientRasterState;
class ThreadedDisplayList;

template <class T> constexpr uint32_t GfxSlotAlignment()
{
    return alignof(T) >= 8 ? 8 : 4;
}

constexpr uint32_t GfxAlignUp(uint64_t value, uint32_t alignment)
{
    return static_cast<uint32_t>((value + alignment - 1) / alignment * alignment);
}

inline constexpr uint32_t kGfxStreamChunkSize = 4096;

// Every slot of every command passes through these few lines: they are always inlined.
#define GFX_STREAM_INLINE inline __attribute__((always_inline))

// One row of the generated command table.
struct GfxCommandInfo
{
    uint32_t id;
    const char* name;
    bool publish;
    bool reply;
    bool decidedByThreaded;
};

class GfxCommandWriter
{
  public:
    explicit GfxCommandWriter(ThreadedStreamBuffer* stream = nullptr) : m_Stream(stream) {}
    void SetStream(ThreadedStreamBuffer* stream) { m_Stream = stream; }
    ThreadedStreamBuffer* GetStream() const { return m_Stream; }

    GFX_STREAM_INLINE void WriteId(uint32_t id) { Write(id); }
    template <class T> GFX_STREAM_INLINE void Write(const T& value)
    {
        constexpr uint32_t alignment = GfxSlotAlignment<T>();
        memcpy(Reserve(GfxAlignUp(sizeof(T), alignment), alignment), &value, sizeof(T));
    }
    template <class T> GFX_STREAM_INLINE void WriteArray(const T* items, uint32_t count)
    {
        constexpr uint32_t alignment = GfxSlotAlignment<T>();
        const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(T);
        void* destination = Reserve(GfxAlignUp(bytes, alignment), alignment);
        if (bytes != 0)
            memcpy(destination, items, bytes);
    }
    // A data block under the block rule.
    void WriteBlock(const void* data, uint64_t size, bool byAddress);
    // A payload copied whole: one slot when it fits in one piece, chunks otherwise.
    void WritePayload(const void* data, uint64_t size);
    // The slot of a payload that fits in one piece, for the caller to fill in place (read back with
    // ReadPayloadBegin); null when the payload must be streamed with WritePayload.
    void* ReservePayload(uint64_t size)
    {
        return GfxAlignUp(size, 4) <= m_Stream->GetMaxUnchunkedSize() ? Reserve(GfxAlignUp(size, 4), 4)
                                                                      : nullptr;
    }
    void WriteText(const char* text);
    void Publish() { m_Stream->PublishWrites(); }

  private:
    GFX_STREAM_INLINE void* Reserve(uint32_t length, uint32_t alignment)
    {
        void* destination = m_Stream->GetWriteDataPointer(length, alignment);
        if (destination == nullptr)
            SlotNotWritable();
        // The ring is larger than the caches: ask for the lines a few commands ahead before they are written.
        __builtin_prefetch(static_cast<char*>(destination) + 512, 1, 0);
        return destination;
    }
    [[noreturn]] static void SlotNotWritable();
    ThreadedStreamBuffer* m_Stream;
};

class GfxCommandReader
{
  public:
    explicit GfxCommandReader(ThreadedStreamBuffer* stream) : m_Stream(stream) {}
    ThreadedStreamBuffer* GetStream() const { return m_Stream; }

    template <class T> GFX_STREAM_INLINE T Read()
    {
        constexpr uint32_t alignment = GfxSlotAlignment<T>();
        T value;
        memcpy(static_cast<void*>(&value), Take(GfxAlignUp(sizeof(T), alignment), alignment), sizeof(T));
        return value;
    }
    // Items in the channel, valid until the next release.
    template <class T> GFX_STREAM_INLINE const T* ReadArray(uint32_t count)
    {
        constexpr uint32_t alignment = GfxSlotAlignment<T>();
        return static_cast<const T*>(
            Take(GfxAlignUp(static_cast<uint64_t>(count) * sizeof(T), alignment), alignment));
    }
    const char* ReadText();
    // Makes the reads so far reusable by the writer.
    void Release() { m_Stream->PublishReads(); }

    // Data of a block or payload; valid until ReadDataEnd, which every reader of data calls.
    const void* ReadBlockBegin(uint64_t size, bool byAddress);
    const void* ReadPayloadBegin(uint64_t size);
    void ReadDataEnd();

  private:
    GFX_STREAM_INLINE const void* Take(uint32_t length, uint32_t alignment)
    {
        const void* source = m_Stream->GetReadDataPointer(length, alignment);
        if (source == nullptr)
            SlotNotReadable();
        __builtin_prefetch(static_cast<const char*>(source) + 512, 0, 0);
        return source;
    }
    [[noreturn]] static void SlotNotReadable();
    const void* ReadStreamed(uint64_t size);
    ThreadedStreamBuffer* m_Stream;
    std::vector<uint8_t> m_Scratch;
};

// One text line per device call: "<id> <name> field=value ...", objects as "#<creation ordinal>".
class GfxCommandLog
{
  public:
    // A disabled log keeps nothing (the device still runs its bookkeeping).
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsEnabled() const { return m_Enabled; }
    void Begin(uint32_t id, const char* name);
    void End();
    // A free-form line (draw state, notes).
    void Line(const std::string& text) { m_Lines.push_back(text); }
    // Gives an object the next creation ordinal.
    uint32_t RegisterObject(const void* object);
    void ForgetObject(const void* object)
    {
        m_Ordinals.erase(object);
        m_Names.erase(object);
    }
    bool HasObject(const void* object) const { return m_Ordinals.count(object) != 0; }
    // Gives an object a fixed name instead of an ordinal (for objects whose creation order may differ
    // between runs that make the same draws).
    void NameObject(const void* object, const std::string& name) { m_Names[object] = name; }

    void Field(const char* name, uint32_t value);
    void Field(const char* name, int32_t value);
    void Field(const char* name, uint64_t value);
    void Field(const char* name, float value);
    void Field(const char* name, bool value) { Field(name, static_cast<uint32_t>(value)); }
    void Field(const char* name, const Matrix4x4f& value);
    void Field(const char* name, const GfxRect& value);
    void Field(const char* name, const ColorRGBAf& value);
    void Field(const char* name, const char* text);
    void Field(const char* name, const GfxRenderPassDesc& desc);
    void Field(const char* name, GfxPluginEventCallback callback)
    {
        Object(name, reinterpret_cast<const void*>(callback));
    }
    void Field(const char* name, const void* object) { Object(name, object); }
    void Field(const char* name, const JobFence& fence) { Field(name, fence.HasGroup()); }
    void Field(const char* name, GfxGeometryJobFunction function)
    {
        Object(name, reinterpret_cast<const void*>(function));
    }
    void Field(const char* name, const GfxRenderTargetSetup& setup);
    void Field(const char* name, const GfxTextureSamplerSettings& settings);
    void Field(const char* name, const DynamicVBOChunkHandle& chunk) { Field(name, chunk.chunkID); }
    // The mesh's layout (its data shows in the batch's upload).
    void Field(const char* name, const GfxVertexDataDescription& mesh);
    void Block(const char* name, const void* data, uint64_t size);
    template <class T> void Array(const char* name, const T* items, uint32_t count)
    {
        Block(name, items, static_cast<uint64_t>(count) * sizeof(T));
    }
    void Array(const char* name, const GfxVertexStream* streams, uint32_t count);
    void Field(const char* name, const GfxVertexStream& stream) { Array(name, &stream, 1); }
    // Skinning data: its bone count and a hash of its matrices.
    void Field(const char* name, const SkinningData* data);
    void Field(const char* name, const GfxTileSize& size);

    const std::vector<std::string>& GetLines() const { return m_Lines; }
    void Clear() { m_Lines.clear(); }
    std::string ObjectName(const void* object) const;

  private:
    void Object(const char* name, const void* object);
    void Append(const char* name, const std::string& value);
    std::vector<std::string> m_Lines;
    std::string m_Current;
    std::unordered_map<const void*, uint32_t> m_Ordinals;
    std::unordered_map<const void*, std::string> m_Names;
    uint32_t m_NextOrdinal = 1;
    bool m_Enabled = true;
};

// 64-bit FNV-1a of bytes: how the log shows data.
uint64_t GfxHashBytes(const void* data, uint64_t size);

// Render-pass descriptors travel as counted lists, not as their fixed-size arrays.
void GfxWriteCustom(GfxCommandWriter& writer, const GfxRenderPassDesc& desc);
void GfxReadCustom(GfxCommandReader& reader, GfxRenderPassDesc& desc);

inline constexpr const char kGfxCommandNotHandled[] = "Gfx command not handled: %d (Last command: %d)";
