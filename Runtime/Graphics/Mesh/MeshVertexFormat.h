#pragma once
// Interned vertex layouts: every distinct ChannelInfo[8] layout maps to one MeshVertexFormat, owned by the
// MeshVertexFormatManager, and each format caches the device declarations it made, keyed by the channels
// a shader wants, an optional additional format whose streams follow this one's, and the float-defaults
// flag. Channels a shader wants that the layout lacks borrow a lower texture coordinate or come from the
// device's default-value streams.
//
// Declaration lookups may come from several threads: the read path takes no lock (an atomically published
// immutable table); creation is serialised by the format's mutex, which publishes a grown copy. Replaced
// tables are kept until the format is destroyed, so a lock-free reader never sees one freed.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Graphics/Mesh/VertexLayout.h"

class GfxDevice;

class MeshVertexFormat
{
  public:
    MeshVertexFormat(int32_t id, const ChannelInfo layout[kShaderChannelCount], bool useRealDevice);
    MeshVertexFormat(const MeshVertexFormat&) = delete;
    MeshVertexFormat& operator=(const MeshVertexFormat&) = delete;

    // The declaration for the wanted channels (on the given device).
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, ShaderChannelMask wanted,
                                            const MeshVertexFormat* additional, bool floatDefaults);
    // 1 + the highest stream of a present channel (1 when none is present).
    int GetStreamCount() const;
    // The key of a request: effective channel mask (bits 0-7), float defaults (bit 24), additional id
    // (32-63).
    static uint64_t MakeKey(ShaderChannelMask wanted, ShaderChannelMask formatChannels,
                            const MeshVertexFormat* additional, bool floatDefaults,
                            ShaderChannelMask deviceDefaults);
    // The layout a declaration is made of (default streams and borrowed texture coordinates included).
    void BuildDeclarationLayout(ShaderChannelMask wanted, const MeshVertexFormat* additional,
                                bool floatDefaults, ShaderChannelMask deviceDefaults,
                                ChannelInfo out[kShaderChannelCount]) const;

    int32_t GetID() const { return m_ID; }
    ShaderChannelMask GetChannelMask() const { return m_ChannelMask; }
    const ChannelInfo* GetLayout() const { return m_Layout; }
    bool UsesRealDevice() const { return m_UseRealDevice; }
    size_t GetCachedDeclarationCount() const;

  private:
    // Declarations of one device (by its serial): a request for another device starts a new table.
    struct Table
    {
        uint32_t deviceSerial = 0;
        std::unordered_map<uint64_t, VertexDeclaration*> entries;
    };

    int32_t m_ID;
    ShaderChannelMask m_ChannelMask = 0;
    ChannelInfo m_Layout[kShaderChannelCount];
    bool m_UseRealDevice;
    std::atomic<const Table*> m_Current;
    std::vector<std::unique_ptr<Table>> m_Tables; // every table published, the current one last
    mutable std::mutex m_Mutex;
};

class MeshVertexFormatManager
{
  public:
    // The format of the layout, made on first request (ids 1, 2, 3, ...). No lock: main thread.
    MeshVertexFormat* GetMeshVertexFormat(const ChannelInfo layout[kShaderChannelCount]);
    size_t GetFormatCount() const { return m_Formats.size(); }

  private:
    struct LayoutKey
    {
        ChannelInfo channels[kShaderChannelCount];
    };
    struct LayoutLess
    {
        bool operator()(const LayoutKey& a, const LayoutKey& b) const
        {
            return ChannelLayoutLess(a.channels, b.channels);
        }
    };
    std::map<LayoutKey, std::unique_ptr<MeshVertexFormat>, LayoutLess> m_Formats;
    uint32_t m_Counter = 0;
};

MeshVertexFormatManager& GetMeshVertexFormatManager();
