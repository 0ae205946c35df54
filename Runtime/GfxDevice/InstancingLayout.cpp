#include "Runtime/GfxDevice/InstancingLayout.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
InstancingCaps gInstancingCaps;

constexpr uint16_t kMergedBit = 0x80;
const uint32_t kDataTypeSize[3] = {4, 2, 4};

uint16_t MakeDescriptor(int builtin, int dataType, int kind)
{
    return static_cast<uint16_t>(builtin | (dataType << 8) | (kind << 12));
}
} // namespace

void InitInstancingCaps(const GraphicsCaps& caps, int renderer)
{
    InstancingCaps& c = gInstancingCaps;
    c = InstancingCaps();
    if ((caps.shaderCaps & kShaderCapsInstancing) == 0)
        return;
    c.flags = kInstancingAvailable;
    c.bufferLimit = static_cast<uint32_t>(std::clamp(caps.maxConstantBufferSize, 0, 65536));
    if (c.bufferLimit == 0)
        return;
    static const int kDynamicRenderers[] = {2, 11, 13, 14, 16, 17, 18, 21, 22, 23};
    if (std::find(std::begin(kDynamicRenderers), std::end(kDynamicRenderers), renderer) ==
        std::end(kDynamicRenderers))
        return;
    c.flags |= kInstancingDynamicSize;
    if (renderer > 22)
        return;
    if (renderer == 16 || renderer == 21 || renderer == 22)
        c.flags |= kInstancingExactBufferSize;
    if (renderer == 11 || renderer == 17)
    {
        c.flags |= kInstancingBatchLimited;
        c.instanceLimit = static_cast<uint32_t>(caps.gles.instancingBatchLimit);
    }
}

namespace
{
// The limits follow the device each time its capabilities become final.
void InitInstancingCapsForCurrentDevice()
{
    if (IsGfxDevice())
        InitInstancingCaps(GetGraphicsCaps(), GetGfxDevice().GetRenderer());
}
void RegisterInstancingCaps(void*)
{
    GlobalCallbacks::Get().graphicsCapsReady.Register(InitInstancingCapsForCurrentDevice);
}
void UnregisterInstancingCaps(void*)
{
    GlobalCallbacks::Get().graphicsCapsReady.Unregister(InitInstancingCapsForCurrentDevice);
}
RegisterRuntimeInitializeAndCleanup sInstancingCapsRegistration(RegisterInstancingCaps,
                                                                UnregisterInstancingCaps);
} // namespace

const InstancingCaps& GetInstancingCaps()
{
    return gInstancingCaps;
}
bool IsInstancingSupported()
{
    return (gInstancingCaps.flags & kInstancingAvailable) != 0;
}
bool IsInstancingBatchLimited()
{
    const uint32_t both = kInstancingDynamicSize | kInstancingBatchLimited;
    return (gInstancingCaps.flags & both) == both;
}

InstancingLayout::InstancingLayout() = default;

void InstancingLayout::Reset()
{
    dynamicSize = (gInstancingCaps.flags & kInstancingDynamicSize) != 0 ? 1 : 0;
    maxInstances = 0xFFFFFFFFu;
    builtinMask = 0;
    fallbackSheet = nullptr;
    kinds.clear();
    constantBuffers.clear_dealloc();
    lastEntry.clear_dealloc();
    entries.clear_dealloc();
}

int InstancingLayout::FindOrAddBuffer(const ProgramConstantBuffer& buffer)
{
    for (size_t i = 0; i < constantBuffers.size(); ++i)
        if (static_cast<int32_t>(constantBuffers[i] & 0xFFFFFFFFu) == buffer.name)
            return static_cast<int>(i);
    constantBuffers.push_back((static_cast<uint64_t>(static_cast<uint32_t>(buffer.size)) << 32) |
                              static_cast<uint32_t>(buffer.name));
    return static_cast<int>(constantBuffers.size() - 1);
}

int InstancingLayout::UseArrayOf(const ProgramConstantBuffer& cb, int32_t name, int arraySize)
{
    if (arraySize <= 0)
    {
        WarningString(FormatString("Instancing: Ignore non-array property '%s' declared in cb '%s'.",
                                   FastPropertyName::GetName(name), FastPropertyName::GetName(cb.name))
                          .c_str());
        return -1;
    }
    maxInstances = std::min(maxInstances, static_cast<uint32_t>(arraySize));
    return FindOrAddBuffer(cb);
}

void InstancingLayout::AddEntry(int buffer, int32_t name, int type, int rowCount, int columnCount, int stride,
                                int offset)
{
    int dataType;
    if (type == 0)
        dataType = kInstancedFloat;
    else if (type == 3)
        dataType = kInstancedHalf;
    else if (type == 1 || type == 5)
        dataType = kInstancedInt;
    else
        return;
    // Entries stay ordered by (buffer, offset); a second declaration of the same place adds nothing.
    auto at = std::find_if(entries.begin(), entries.end(),
                           [&](const InstancedPropEntry& e) {
                               return e.constantBuffer > buffer ||
                                      (e.constantBuffer == buffer && e.offset >= offset);
                           });
    if (at != entries.end() && at->constantBuffer == buffer && at->offset == offset)
        return;
    int builtin = kInstancedOrdinary;
    for (int i = 0; i < 5; ++i)
        if (FastPropertyName(kInstancedBuiltinNames[i]).index == name)
            builtin = i;
    const int kind = rowCount >= 2 ? 2 : (columnCount == 1 ? 0 : 1);
    InstancedPropEntry entry;
    entry.name = name;
    entry.constantBuffer = static_cast<uint8_t>(buffer);
    entry.elementCount = static_cast<uint8_t>(rowCount * columnCount);
    entry.descriptor = MakeDescriptor(builtin, dataType, kind);
    entry.offset = static_cast<uint16_t>(offset);
    entry.stride = static_cast<uint16_t>(stride != 0 ? stride : kDataTypeSize[dataType] * entry.elementCount);
    entries.insert(at, entry);
    if (builtin != kInstancedOrdinary)
        builtinMask |= 1u << builtin;
    else
        kinds.push_back({name, kind});
}

void InstancingLayout::TryMerge(int first, int second, uint8_t combined)
{
    auto find = [this](int builtin)
    {
        return std::find_if(entries.begin(), entries.end(),
                            [builtin](const InstancedPropEntry& e) { return e.Builtin() == builtin; });
    };
    auto a = find(first), b = find(second);
    if (a == entries.end() || b == entries.end() || a->constantBuffer != b->constantBuffer ||
        a->stride != b->stride || a->DataType() != b->DataType() || b->offset != a->offset + a->ValueSize())
        return;
    a->descriptor |= kMergedBit;
    b->descriptor |= kMergedBit;
    InstancedPropEntry entry = *a;
    entry.name = -1;
    entry.descriptor = MakeDescriptor(combined, a->DataType(), 0);
    entry.elementCount = static_cast<uint8_t>(a->elementCount + b->elementCount);
    entries.insert(a, entry);
}

void InstancingLayout::BuildFromPrograms(const ProgramParameterSet* const* sets, int count)
{
    Reset();
    for (int s = 0; s < count; ++s)
    {
        if (sets[s] == nullptr)
            continue;
        for (const ProgramConstantBuffer& cb : sets[s]->constantBuffers)
        {
            if (cb.kind != kConstantBufferInstancing)
                continue;
            if (dynamicSize == 1 &&
                !(cb.values.empty() && cb.structs.size() == 1 && cb.structs[0].arraySize == 2))
                dynamicSize = 0;
            for (const ProgramValueParam& p : cb.values)
            {
                const int buffer = UseArrayOf(cb, p.name, p.arraySize);
                if (buffer >= 0)
                    AddEntry(buffer, p.name, p.type, p.rowCount, p.columnCount, 0, p.index);
            }
            for (const ProgramStructParam& st : cb.structs)
            {
                const int buffer = UseArrayOf(cb, st.name, st.arraySize);
                if (buffer >= 0)
                    for (const ProgramStructMember& m : st.members)
                        AddEntry(buffer, m.name, m.type, m.rowCount, m.columnCount, st.structSize,
                                 st.index + m.offset);
            }
        }
    }
    if (maxInstances != 0xFFFFFFFFu)
    {
        const uint32_t both = (1u << kInstancedSpriteFlip) | (1u << kInstancedSpriteColor);
        if ((builtinMask & both) == both)
            TryMerge(kInstancedSpriteColor, kInstancedSpriteFlip, kInstancedColorAndFlip);
        const uint32_t matrices = (1u << kInstancedObjectToWorld) | (1u << kInstancedWorldToObject);
        if ((builtinMask & matrices) == matrices)
            TryMerge(kInstancedObjectToWorld, kInstancedWorldToObject, kInstancedBothMatrices);

        lastEntry.resize_initialized(constantBuffers.size(), 0);
        dynamic_array<uint32_t> lastEnd(constantBuffers.size(), 0u, kMemTempAlloc);
        dynamic_array<uint8_t> seen(constantBuffers.size(), uint8_t(0), kMemTempAlloc);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const InstancedPropEntry& e = entries[i];
            const uint32_t end = e.offset + e.ValueSize();
            if (!seen[e.constantBuffer] || end > lastEnd[e.constantBuffer])
            {
                seen[e.constantBuffer] = 1;
                lastEnd[e.constantBuffer] = end;
                lastEntry[e.constantBuffer] = static_cast<uint32_t>(i);
            }
        }
        if (dynamicSize == 1)
        {
            maxInstances = gInstancingCaps.instanceLimit;
            for (size_t b = 0; b < constantBuffers.size(); ++b)
            {
                const InstancedPropEntry& e = entries[lastEntry[b]];
                const uint32_t room =
                    gInstancingCaps.bufferLimit > e.offset ? gInstancingCaps.bufferLimit - e.offset : 0;
                maxInstances = std::min(maxInstances, e.stride != 0 ? room / e.stride : 0u);
            }
        }
    }
    for (int s = 0; s < count; ++s)
    {
        if (sets[s] == nullptr)
            continue;
        for (const ProgramValueParam& p : sets[s]->values)
            kinds.push_back({p.name, 3});
        for (const ProgramConstantBuffer& cb : sets[s]->constantBuffers)
            if (cb.kind != kConstantBufferInstancing)
                for (const ProgramValueParam& p : cb.values)
                    kinds.push_back({p.name, 3});
    }
    // One kind per name; the first added wins (instanced kinds come before the ordinary ones).
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const NameKind& a, const NameKind& b) { return a.name < b.name; });
    auto last = std::unique(kinds.begin(), kinds.end(),
                            [](const NameKind& a, const NameKind& b) { return a.name == b.name; });
    kinds.resize_uninitialized(static_cast<size_t>(last - kinds.begin()));
}

int InstancingLayout::FindKind(int32_t name) const
{
    auto at = std::lower_bound(kinds.begin(), kinds.end(), name,
                               [](const NameKind& k, int32_t n) { return k.name < n; });
    return at != kinds.end() && at->name == name ? at->kind : -1;
}

bool InstancingLayout::IsSheetCompatible(const ShaderPropertySheet& sheet) const
{
    if (sheet.GetKindCount(kShaderPropTexture) > 0 || sheet.GetKindCount(kShaderPropBuffer) > 0)
        return false;
    for (int kind = kShaderPropFloat; kind <= kShaderPropMatrix; ++kind)
        for (int i = sheet.GetKindStart(static_cast<ShaderPropertyKind>(kind)),
                 end = sheet.GetKindStart(static_cast<ShaderPropertyKind>(kind + 1));
             i < end; ++i)
        {
            if (sheet.GetElementCount(i) > 1)
                return false;
            const int recorded = FindKind(sheet.GetName(i).index);
            if (recorded != -1 && (recorded == 3 || recorded != kind))
                return false;
        }
    return true;
}

void InstancingLayout::PrepareConstantBuffers(InstancingBufferDevice& device, void** data,
                                              dynamic_array<uint64_t>& buffers, uint32_t* sizes,
                                              uint32_t instances) const
{
    const dynamic_array<uint64_t> previous(buffers, kMemTempAlloc);
    const InstancingCaps& caps = gInstancingCaps;
    instances = std::max(instances, 1u); // a block always holds at least one instance
    uint32_t chunk = instances;
    if (dynamicSize == 1 && (caps.flags & kInstancingBatchLimited) != 0)
        chunk = std::min(maxInstances, (instances + 31) & ~31u);
    const int count = static_cast<int>(buffers.size());
    for (int i = 0; i < count; ++i)
    {
        const InstancedPropEntry& e = entries[lastEntry[i]];
        sizes[i] = (instances - 1) * e.stride + e.offset + e.ValueSize();
        if (dynamicSize != 1)
            continue;
        uint32_t size = sizes[i];
        if ((caps.flags & kInstancingExactBufferSize) == 0)
            size = ((chunk - 1) * e.stride + e.offset + e.ValueSize() + 2047) & ~2047u;
        buffers[i] = (static_cast<uint64_t>(size) << 32) | (buffers[i] & 0xFFFFFFFFu);
    }
    if (dynamicSize == 1)
        device.SetConstantBuffers(previous.data(), buffers.data(), count, chunk);
    device.AllocateConstantBufferData(data, buffers.data(), sizes, count);
}

void CutInstancedBatches(const InstancedBatchNode* nodes, uint32_t count, uint32_t maxInstances,
                         dynamic_array<InstancedBatch>& batches)
{
    batches.clear();
    const uint32_t chunkSize = std::max(maxInstances, 1u);
    uint32_t inChunk = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const bool sameMesh =
            i > 0 && nodes[i].meshKey == nodes[i - 1].meshKey && nodes[i].subMesh == nodes[i - 1].subMesh;
        const bool chunkFull = inChunk == chunkSize;
        if (chunkFull)
            inChunk = 0;
        if (i == 0 || !sameMesh || chunkFull)
            batches.push_back({i, 0, inChunk, static_cast<uint8_t>(sameMesh ? 0 : 1)});
        ++batches.back().nodeCount;
        ++inChunk;
    }
}

void InstancingBuffersOnDevice::AllocateConstantBufferData(void** data, const uint64_t*,
                                                           const uint32_t* sizes, int count)
{
    m_Device.AllocateConstantBufferData(data, sizes, count);
}

bool FillInstancedDefaults(const InstancingLayout& layout, GfxDevice& device)
{
    if (layout.dynamicSize != 1 || layout.IsEmpty())
        return false;
    const size_t count = layout.constantBuffers.size();
    dynamic_array<uint64_t> buffers(layout.constantBuffers, kMemTempAlloc);
    dynamic_array<void*> data(count, kMemTempAlloc);
    dynamic_array<uint32_t> sizes(count, kMemTempAlloc);
    InstancingBuffersOnDevice blocks(device);
    layout.PrepareConstantBuffers(blocks, data.data(), buffers, sizes.data(), layout.maxInstances);
    const ShaderPropertySheet empty(kMemTempAlloc);
    FillInstancesFromSheet(layout.entries.data(), static_cast<int>(layout.entries.size()), data.data(), 0, 1,
                           &empty, nullptr, empty);
    dynamic_array<uint64_t> sizes64(count, kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        sizes64[i] = sizes[i];
    JobFence noFence;
    device.UpdateConstantBuffers(noFence, count, data.data(), buffers.data(), sizes64.data());
    return true;
}
