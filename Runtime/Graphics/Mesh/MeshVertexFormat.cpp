#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr ShaderChannelMask kTexCoordMask = 0x78;
} // namespace

MeshVertexFormat::MeshVertexFormat(int32_t id, const ChannelInfo layout[kShaderChannelCount],
                                   bool useRealDevice)
    : m_ID(id), m_UseRealDevice(useRealDevice)
{
    std::memcpy(static_cast<void*>(m_Layout), layout, sizeof(m_Layout));
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (m_Layout[c].dimension != 0)
            m_ChannelMask |= 1u << c;
    m_Tables.push_back(std::make_unique<Table>());
    m_Current.store(m_Tables.back().get(), std::memory_order_release);
}

int MeshVertexFormat::GetStreamCount() const
{
    int highest = 0;
    for (const ChannelInfo& info : m_Layout)
        if (info.dimension != 0 && info.stream > highest)
            highest = info.stream;
    return highest + 1;
}

uint64_t MeshVertexFormat::MakeKey(ShaderChannelMask wanted, ShaderChannelMask formatChannels,
                                   const MeshVertexFormat* additional, bool floatDefaults,
                                   ShaderChannelMask deviceDefaults)
{
    const uint64_t effective = wanted & (formatChannels | deviceDefaults | kTexCoordMask) & 0xFF;
    const uint64_t id = additional ? static_cast<uint32_t>(additional->GetID()) : 0;
    return effective | (floatDefaults ? uint64_t(1) << 24 : 0) | (id << 32);
}

void MeshVertexFormat::BuildDeclarationLayout(ShaderChannelMask wanted, const MeshVertexFormat* additional,
                                              bool floatDefaults, ShaderChannelMask deviceDefaults,
                                              ChannelInfo out[kShaderChannelCount]) const
{
    int streams = GetStreamCount();
    ChannelInfo extra[kShaderChannelCount] = {};
    if (additional)
    {
        std::memcpy(static_cast<void*>(extra), additional->GetLayout(), sizeof(extra));
        for (ChannelInfo& info : extra)
            if (info.dimension != 0)
                info.stream = static_cast<uint8_t>(info.stream + streams);
        streams += additional->GetStreamCount();
    }
    for (int c = 0; c < kShaderChannelCount; ++c)
        out[c] = ChannelInfo();
    int slot[2] = {-1, -1};
    ChannelInfo lastTexCoord;
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= wanted; ++c)
    {
        const ChannelInfo& candidate = extra[c].dimension != 0 ? extra[c] : m_Layout[c];
        const bool texCoord = c >= 3 && c <= 6;
        if (texCoord && candidate.dimension != 0)
            lastTexCoord = candidate;
        if (!(wanted & (1u << c)))
            continue;
        if (candidate.dimension != 0)
            out[c] = candidate;
        else if (texCoord && lastTexCoord.dimension != 0)
            out[c] = lastTexCoord;
        else if (deviceDefaults & (1u << c))
        {
            const bool floatSlot = floatDefaults && (c == 1 || c == 7);
            int& stream = slot[floatSlot ? 1 : 0];
            if (stream < 0)
                stream = streams++;
            ChannelInfo& info = out[c];
            info.stream = static_cast<uint8_t>(stream);
            if (floatSlot)
            {
                info.offset = c == 1 ? 0 : 12;
                info.format = static_cast<uint8_t>(VertexChannelFormat::Float);
                info.dimension = c == 1 ? 3 : 4;
            }
            else
            {
                info.offset = c == 1 ? 0 : c == 7 ? 4 : c == 2 ? 8 : 12;
                info.format = static_cast<uint8_t>(VertexChannelFormat::Color);
                info.dimension = 4;
            }
        }
    }
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(GfxDevice& device, ShaderChannelMask wanted,
                                                          const MeshVertexFormat* additional,
                                                          bool floatDefaults)
{
    const ShaderChannelMask defaults = GetGraphicsCaps().defaultVertexChannels;
    const uint64_t key = MakeKey(wanted, m_ChannelMask, additional, floatDefaults, defaults);
    GfxDevice& target = m_UseRealDevice && IsGfxDevice() ? GetRealGfxDevice() : device;
    const uint32_t serial = target.GetSerial();
    const Table* table = m_Current.load(std::memory_order_acquire);
    if (table->deviceSerial == serial)
    {
        auto found = table->entries.find(key);
        if (found != table->entries.end() && found->second != nullptr)
            return found->second;
    }

    std::lock_guard<std::mutex> lock(m_Mutex);
    table = m_Current.load(std::memory_order_acquire);
    if (table->deviceSerial == serial)
    {
        auto found = table->entries.find(key);
        if (found != table->entries.end() && found->second != nullptr)
            return found->second;
    }
    ChannelInfo layout[kShaderChannelCount];
    BuildDeclarationLayout(static_cast<ShaderChannelMask>(key & 0xFF), additional, floatDefaults, defaults,
                           layout);
    VertexChannelsLayout channels;
    std::memcpy(channels.words, layout, sizeof(channels.words));
    VertexDeclaration* declaration = target.GetVertexDeclaration(channels);
    // Published tables are never changed: a grown copy replaces the current one. Declarations made for
    // another device are not carried over (that device may be gone).
    auto grown = table->deviceSerial == serial ? std::make_unique<Table>(*table) : std::make_unique<Table>();
    grown->deviceSerial = serial;
    grown->entries[key] = declaration;
    m_Current.store(grown.get(), std::memory_order_release);
    m_Tables.push_back(std::move(grown));
    return declaration;
}

size_t MeshVertexFormat::GetCachedDeclarationCount() const
{
    return m_Current.load(std::memory_order_acquire)->entries.size();
}

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const ChannelInfo layout[kShaderChannelCount])
{
    LayoutKey key;
    std::memcpy(static_cast<void*>(key.channels), layout, sizeof(key.channels));
    auto found = m_Formats.find(key);
    if (found != m_Formats.end())
        return found->second.get();
    auto format = std::make_unique<MeshVertexFormat>(static_cast<int32_t>(++m_Counter), layout, false);
    MeshVertexFormat* result = format.get();
    m_Formats.emplace(key, std::move(format));
    return result;
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    static MeshVertexFormatManager manager;
    return manager;
}
