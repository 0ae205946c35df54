#include "Runtime/GfxDevice/InstancingLayout.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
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

// Element counts the fill can write, per data type.
bool IsWritableCount(int dataType, int count)
{
    switch (dataType)
    {
    case kInstancedInt:
        return count >= 1 && count <= 4;
    case kInstancedHalf:
        return (count >= 1 && count <= 4) || count == 6 || count == 8 || count == 12 || count == 16;
    default:
        return (count >= 1 && count <= 4) || count == 6 || count == 8 || count == 12 || count == 16 || count == 32;
    }
}

void WriteValue(uint8_t* at, int dataType, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (dataType == kInstancedHalf)
        {
            const uint16_t h = FloatToInstancedHalf(values[i]);
            std::memcpy(at + 2 * i, &h, 2);
        }
        else if (dataType == kInstancedInt)
        {
            const int32_t v = static_cast<int32_t>(values[i]); // truncated toward zero
            std::memcpy(at + 4 * i, &v, 4);
        }
        else
            std::memcpy(at + 4 * i, &values[i], 4);
    }
}

const char* EntryName(const InstancedPropEntry& e)
{
    return FastPropertyName::GetName(e.name);
}

void WarnUnhandled(const InstancedPropEntry& e)
{
    WarningString(FormatString("Instancing: Unhandled property '%s'. Values are undefined.", EntryName(e)).c_str());
}

void WarnUnsupportedType(const InstancedPropEntry& e)
{
    WarningString(FormatString("Instancing: Ignore property '%s' because the data type is not supported. Values are undefined.",
                               EntryName(e)).c_str());
}

// The built-in index the render-node fill writes for an entry of this type and element count: -1 none
// (an ordinary property), -2 unhandled for every entry, -3 a count no type has.
int NodeFillBuiltin(int dataType, int count)
{
    if (dataType == kInstancedInt)
        return count >= 1 && count <= 4 ? -1 : -3;
    switch (count)
    {
    case 1:
        return dataType == kInstancedFloat ? kInstancedLODFade : -1;
    case 2:
        return kInstancedSpriteFlip;
    case 4:
        return kInstancedSpriteColor;
    case 6:
        return kInstancedColorAndFlip;
    case 3:
    case 8:
    case 12:
        return -1;
    case 16:
        return dataType == kInstancedFloat ? kInstancedObjectToWorld : -1;
    case 32:
        return dataType == kInstancedFloat ? kInstancedBothMatrices : -2;
    default:
        return -3;
    }
}
} // namespace

uint16_t FloatToInstancedHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    if (bits == 0)
        return 0;
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 112;
    if (exponent <= 0)
        return sign; // below the half range (and half subnormals): signed zero
    if (exponent >= 31)
        return static_cast<uint16_t>(sign | 0x7BFF); // above it (and infinities): the largest half
    return static_cast<uint16_t>(sign | (exponent << 10) | ((bits >> 13) & 0x3FF));
}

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
    if (std::find(std::begin(kDynamicRenderers), std::end(kDynamicRenderers), renderer) == std::end(kDynamicRenderers))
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
void RegisterInstancingCaps(void*) { GlobalCallbacks::Get().graphicsCapsReady.Register(InitInstancingCapsForCurrentDevice); }
void UnregisterInstancingCaps(void*) { GlobalCallbacks::Get().graphicsCapsReady.Unregister(InitInstancingCapsForCurrentDevice); }
RegisterRuntimeInitializeAndCleanup sInstancingCapsRegistration(RegisterInstancingCaps, UnregisterInstancingCaps);
} // namespace

const InstancingCaps& GetInstancingCaps() { return gInstancingCaps; }
bool IsInstancingSupported() { return (gInstancingCaps.flags & kInstancingAvailable) != 0; }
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
                                   FastPropertyName::GetName(name), FastPropertyName::GetName(cb.name)).c_str());
        return -1;
    }
    maxInstances = std::min(maxInstances, static_cast<uint32_t>(arraySize));
    return FindOrAddBuffer(cb);
}

void InstancingLayout::AddEntry(int buffer, int32_t name, int type, int rowCount, int columnCount, int stride, int offset)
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
    auto at = std::find_if(entries.begin(), entries.end(), [&](const InstancedPropEntry& e) {
        return e.constantBuffer > buffer || (e.constantBuffer == buffer && e.offset >= offset);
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
    auto find = [this](int builtin) {
        return std::find_if(entries.begin(), entries.end(), [builtin](const InstancedPropEntry& e) { return e.Builtin() == builtin; });
    };
    auto a = find(first), b = find(second);
    if (a == entries.end() || b == entries.end() || a->constantBuffer != b->constantBuffer || a->stride != b->stride ||
        a->DataType() != b->DataType() || b->offset != a->offset + a->ValueSize())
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
            if (dynamicSize == 1 && !(cb.values.empty() && cb.structs.size() == 1 && cb.structs[0].arraySize == 2))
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
                        AddEntry(buffer, m.name, m.type, m.rowCount, m.columnCount, st.structSize, st.index + m.offset);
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
                const uint32_t room = gInstancingCaps.bufferLimit > e.offset ? gInstancingCaps.bufferLimit - e.offset : 0;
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
    std::stable_sort(kinds.begin(), kinds.end(), [](const NameKind& a, const NameKind& b) { return a.name < b.name; });
    auto last = std::unique(kinds.begin(), kinds.end(), [](const NameKind& a, const NameKind& b) { return a.name == b.name; });
    kinds.resize_uninitialized(static_cast<size_t>(last - kinds.begin()));
}

int InstancingLayout::FindKind(int32_t name) const
{
    auto at = std::lower_bound(kinds.begin(), kinds.end(), name, [](const NameKind& k, int32_t n) { return k.name < n; });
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

void InstancingLayout::PrepareConstantBuffers(InstancingBufferDevice& device, void** data, dynamic_array<uint64_t>& buffers,
                                              uint32_t* sizes, uint32_t instances) const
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

void FillInstancesFromSheet(const InstancedPropEntry* entries, int entryCount, void* const* data, uint32_t first,
                            uint32_t count, const ShaderPropertySheet* fallback, const Matrix4x4f* matrices,
                            const ShaderPropertySheet& source)
{
    static const float kZeros[32] = {};
    for (int i = 0; i < entryCount; ++i)
    {
        const InstancedPropEntry& e = entries[i];
        const int builtin = e.Builtin();
        if (builtin == kInstancedColorAndFlip || (e.IsMerged() && builtin != kInstancedSpriteFlip && builtin != kInstancedSpriteColor))
            continue;
        uint8_t* base = static_cast<uint8_t*>(data[e.constantBuffer]) + e.offset;
        const bool isMatrixBuiltin = builtin == kInstancedObjectToWorld || builtin == kInstancedWorldToObject || builtin == kInstancedBothMatrices;
        if (e.DataType() == kInstancedFloat && isMatrixBuiltin && (e.elementCount == 16 || e.elementCount == 32))
        {
            const bool both = builtin == kInstancedBothMatrices;
            if ((e.elementCount == 32) != both)
            {
                WarnUnhandled(e);
                continue;
            }
            const Matrix4x4f identity(kShaderPropIdentityMatrix);
            for (uint32_t k = 0; k < count; ++k)
            {
                const Matrix4x4f& world = matrices != nullptr ? matrices[first + k] : identity;
                uint8_t* at = base + k * e.stride;
                Matrix4x4f inverse;
                if (builtin != kInstancedObjectToWorld)
                    Matrix4x4f::Invert_General3D(world, inverse);
                if (builtin != kInstancedWorldToObject)
                {
                    std::memcpy(at, world.m_Data, 64);
                    at += 64;
                }
                if (builtin != kInstancedObjectToWorld)
                    std::memcpy(at, inverse.m_Data, 64);
            }
            continue;
        }
        if (e.elementCount == 32)
        {
            WarnUnhandled(e);
            continue;
        }
        if (!IsWritableCount(e.DataType(), e.elementCount))
        {
            WarnUnsupportedType(e);
            continue;
        }
        // An ordinary property: consecutive array elements, then the fallback's value or zeros.
        FastPropertyName name;
        name.index = e.name;
        const ShaderPropertyKind kind = static_cast<ShaderPropertyKind>(e.Kind());
        const uint32_t elementBytes = kShaderPropElementSize[kind];
        const int floatsPerElement = static_cast<int>(elementBytes / 4);
        const int written = std::min<int>(e.elementCount, floatsPerElement);
        const int position = source.FindProperty(name, kind);
        const uint32_t available = position >= 0 ? static_cast<uint32_t>(source.GetElementCount(position)) : 0;
        const int fallbackPosition = fallback != nullptr ? fallback->FindProperty(name, kind) : -1;
        const float* rest = fallbackPosition >= 0 ? reinterpret_cast<const float*>(fallback->GetValueData(fallbackPosition)) : kZeros;
        for (uint32_t k = 0; k < count; ++k)
        {
            const uint32_t element = first + k;
            const float* values = element < available
                                      ? reinterpret_cast<const float*>(source.GetValueData(position) + element * elementBytes)
                                      : rest;
            WriteValue(base + k * e.stride, e.DataType(), values, written);
        }
    }
}

namespace
{
// What a fill job owns: copies of the entries and data pointers, and either a copy of the nodes or a
// reference on the source sheet.
struct InstanceFillJob
{
    InstanceFillJob(const InstancingLayout& layout, void* const* buffers, uint32_t firstInstance, uint32_t instances)
        : entries(layout.entries, kMemTempJobAlloc), data(kMemTempJobAlloc), nodes(kMemTempJobAlloc), first(firstInstance),
          count(instances), fallback(layout.fallbackSheet)
    {
        data.assign(buffers, buffers + layout.constantBuffers.size());
    }
    ~InstanceFillJob()
    {
        if (source != nullptr)
            source->Release();
    }

    dynamic_array<InstancedPropEntry> entries;
    dynamic_array<void*> data;
    dynamic_array<InstancedNode> nodes;
    uint32_t first;
    uint32_t count;
    const ShaderPropertySheet* fallback;
    const Matrix4x4f* matrices = nullptr;
    const ShaderPropertySheet* source = nullptr;
};

void RunInstanceFillJob(void* userData)
{
    InstanceFillJob* job = static_cast<InstanceFillJob*>(userData);
    if (job->source != nullptr)
        FillInstancesFromSheet(job->entries.data(), static_cast<int>(job->entries.size()), job->data.data(), job->first,
                               job->count, job->fallback, job->matrices, *job->source);
    else
        FillInstancesFromNodes(job->entries.data(), static_cast<int>(job->entries.size()), job->data.data(), 0,
                               job->count, job->fallback, job->nodes.data());
    VELMO_DELETE(job, kMemTempJobAlloc);
}
} // namespace

void ScheduleSheetFill(const InstancingLayout& layout, JobFence& fence, void* const* data, uint32_t first,
                       uint32_t count, const Matrix4x4f* matrices, const ShaderPropertySheet& source)
{
    InstanceFillJob* job = VELMO_NEW(InstanceFillJob, kMemTempJobAlloc)(layout, data, first, count);
    job->matrices = matrices;
    source.Retain();
    job->source = &source;
    ScheduleJob(fence, RunInstanceFillJob, job);
}

void ScheduleNodeFill(const InstancingLayout& layout, JobFence& fence, void* const* data, uint32_t first,
                      uint32_t count, const InstancedNode* nodes)
{
    InstanceFillJob* job = VELMO_NEW(InstanceFillJob, kMemTempJobAlloc)(layout, data, first, count);
    job->nodes.assign(nodes + first, nodes + first + count);
    ScheduleJob(fence, RunInstanceFillJob, job);
}

void InstancingBuffersOnDevice::AllocateConstantBufferData(void** data, const uint64_t*, const uint32_t* sizes, int count)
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
    FillInstancesFromSheet(layout.entries.data(), static_cast<int>(layout.entries.size()), data.data(), 0, 1, &empty,
                           nullptr, empty);
    dynamic_array<uint64_t> sizes64(count, kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        sizes64[i] = sizes[i];
    JobFence noFence;
    device.UpdateConstantBuffers(noFence, count, data.data(), buffers.data(), sizes64.data());
    return true;
}

namespace
{
// The value of one built-in for one node (floats, up to 32).
void BuiltinNodeValue(int builtin, const InstancedNode& node, float* out)
{
    switch (builtin)
    {
    case kInstancedLODFade:
        out[0] = node.lodFade <= 0.0f ? -node.lodFade : std::min(std::floor(16.0f * node.lodFade), 15.0f) / 16.0f;
        break;
    case kInstancedSpriteFlip:
        out[0] = 1.0f - 2.0f * node.spriteFlipX;
        out[1] = 1.0f - 2.0f * node.spriteFlipY;
        break;
    case kInstancedSpriteColor:
        std::memcpy(out, node.spriteColor, 16);
        break;
    case kInstancedColorAndFlip:
        BuiltinNodeValue(kInstancedSpriteColor, node, out);
        BuiltinNodeValue(kInstancedSpriteFlip, node, out + 4);
        break;
    default:
    {
        const Matrix4x4f identity(kShaderPropIdentityMatrix);
        const Matrix4x4f& world = node.worldMatrix != nullptr ? *node.worldMatrix : identity;
        Matrix4x4f inverse;
        if (builtin != kInstancedObjectToWorld)
            Matrix4x4f::Invert_General3D(world, inverse);
        if (builtin == kInstancedWorldToObject)
            std::memcpy(out, inverse.m_Data, 64);
        else
            std::memcpy(out, world.m_Data, 64);
        if (builtin == kInstancedBothMatrices)
            std::memcpy(out + 16, inverse.m_Data, 64);
        break;
    }
    }
}
} // namespace

void FillInstancesFromNodes(const InstancedPropEntry* entries, int entryCount, void* const* data, uint32_t first,
                            uint32_t count, const ShaderPropertySheet* fallback, const InstancedNode* nodes)
{
    static const float kZeros[32] = {};
    for (int i = 0; i < entryCount; ++i)
    {
        const InstancedPropEntry& e = entries[i];
        if (e.IsMerged())
            continue;
        uint8_t* base = static_cast<uint8_t*>(data[e.constantBuffer]) + e.offset;
        const int listed = NodeFillBuiltin(e.DataType(), e.elementCount);
        if (listed == -3)
        {
            WarnUnsupportedType(e);
            continue;
        }
        const int builtin = e.Builtin();
        if (builtin != kInstancedOrdinary)
        {
            // A built-in is written only by the row of its type and count; 16 elements serve both matrices.
            const bool matches = builtin == listed || (listed == kInstancedObjectToWorld && builtin == kInstancedWorldToObject);
            if (!matches || listed == -2)
            {
                WarnUnhandled(e);
                continue;
            }
            const bool sprite = builtin == kInstancedSpriteFlip || builtin == kInstancedSpriteColor || builtin == kInstancedColorAndFlip;
            if (sprite && !nodes[first].isSpriteRenderer)
            {
                WarningStringObject("Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. "
                                    "Values are undefined.",
                                    nodes[first].instanceID);
                continue;
            }
            float value[32];
            for (uint32_t k = 0; k < count; ++k)
            {
                BuiltinNodeValue(builtin, nodes[first + k], value);
                WriteValue(base + k * e.stride, e.DataType(), value, e.elementCount);
            }
            continue;
        }
        if (listed == -2 || e.elementCount == 32)
        {
            WarnUnhandled(e);
            continue;
        }
        // Ordinary properties: one look-up per run of nodes that share a property-block key.
        FastPropertyName name;
        name.index = e.name;
        const ShaderPropertyKind kind = static_cast<ShaderPropertyKind>(e.Kind());
        const int written = std::min<int>(e.elementCount, static_cast<int>(kShaderPropElementSize[kind] / 4));
        for (uint32_t k = 0; k < count;)
        {
            const InstancedNode& head = nodes[first + k];
            const int own = head.sheet != nullptr ? head.sheet->FindProperty(name, kind) : -1;
            const uint32_t ownOffset = own >= 0 ? ShaderPropertySheet::DescriptorOffset(head.sheet->GetDescriptor(own)) : 0;
            const int shared = own < 0 && fallback != nullptr ? fallback->FindProperty(name, kind) : -1;
            const float* common = shared >= 0 ? reinterpret_cast<const float*>(fallback->GetValueData(shared)) : kZeros;
            uint32_t end = k + 1;
            while (end < count && nodes[first + end].propertyBlockKey == head.propertyBlockKey)
                ++end;
            for (; k < end; ++k)
            {
                // Equal keys promise equal layouts; a node whose sheet cannot hold the value reads the common one.
                const InstancedNode& node = nodes[first + k];
                const bool fits = own >= 0 && node.sheet != nullptr && ownOffset + 4u * written <= node.sheet->GetValues().size();
                const float* value = fits ? reinterpret_cast<const float*>(node.sheet->GetValues().data() + ownOffset) : common;
                WriteValue(base + k * e.stride, e.DataType(), value, written);
            }
        }
    }
}
