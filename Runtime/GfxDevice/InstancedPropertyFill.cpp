// The fills of instancing buffers: per-instance values from a property sheet with matrix arrays or from
// render nodes, written in the layout's data types, directly or as jobs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/InstancingLayout.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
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
        return (count >= 1 && count <= 4) || count == 6 || count == 8 || count == 12 || count == 16 ||
               count == 32;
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

// An entry the fill cannot write is zeroed for every instance, so that a draw never reads what an earlier
// batch left in the buffer.
void ZeroInstances(uint8_t* base, const InstancedPropEntry& e, uint32_t count)
{
    const uint32_t bytes = std::min<uint32_t>(e.ValueSize(), e.stride);
    for (uint32_t k = 0; k < count; ++k)
        std::memset(base + k * e.stride, 0, bytes);
}

void WarnUnhandled(const InstancedPropEntry& e, uint8_t* base, uint32_t count)
{
    WarningString(
        FormatString("Instancing: Unhandled property '%s'. Values are undefined.", EntryName(e)).c_str());
    ZeroInstances(base, e, count);
}

void WarnUnsupportedType(const InstancedPropEntry& e, uint8_t* base, uint32_t count)
{
    WarningString(
        FormatString(
            "Instancing: Ignore property '%s' because the data type is not supported. Values are undefined.",
            EntryName(e))
            .c_str());
    ZeroInstances(base, e, count);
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

void FillInstancesFromSheet(const InstancedPropEntry* entries, int entryCount, void* const* data,
                            uint32_t first, uint32_t count, const ShaderPropertySheet* fallback,
                            const Matrix4x4f* matrices, const ShaderPropertySheet& source)
{
    static const float kZeros[32] = {};
    for (int i = 0; i < entryCount; ++i)
    {
        const InstancedPropEntry& e = entries[i];
        const int builtin = e.Builtin();
        if (builtin == kInstancedColorAndFlip ||
            (e.IsMerged() && builtin != kInstancedSpriteFlip && builtin != kInstancedSpriteColor))
            continue;
        uint8_t* base = static_cast<uint8_t*>(data[e.constantBuffer]) + e.offset;
        const bool isMatrixBuiltin = builtin == kInstancedObjectToWorld ||
                                     builtin == kInstancedWorldToObject || builtin == kInstancedBothMatrices;
        if (e.DataType() == kInstancedFloat && isMatrixBuiltin &&
            (e.elementCount == 16 || e.elementCount == 32))
        {
            const bool both = builtin == kInstancedBothMatrices;
            if ((e.elementCount == 32) != both)
            {
                WarnUnhandled(e, base, count);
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
            WarnUnhandled(e, base, count);
            continue;
        }
        if (!IsWritableCount(e.DataType(), e.elementCount))
        {
            WarnUnsupportedType(e, base, count);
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
        const uint32_t available =
            position >= 0 ? static_cast<uint32_t>(source.GetElementCount(position)) : 0;
        const int fallbackPosition = fallback != nullptr ? fallback->FindProperty(name, kind) : -1;
        const float* rest = fallbackPosition >= 0
                                ? reinterpret_cast<const float*>(fallback->GetValueData(fallbackPosition))
                                : kZeros;
        for (uint32_t k = 0; k < count; ++k)
        {
            const uint32_t element = first + k;
            const float* values =
                element < available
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
    InstanceFillJob(const InstancingLayout& layout, void* const* buffers, uint32_t firstInstance,
                    uint32_t instances)
        : entries(layout.entries, kMemTempJobAlloc), data(kMemTempJobAlloc), nodes(kMemTempJobAlloc),
          first(firstInstance), count(instances), fallback(layout.fallbackSheet)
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
        FillInstancesFromSheet(job->entries.data(), static_cast<int>(job->entries.size()), job->data.data(),
                               job->first, job->count, job->fallback, job->matrices, *job->source);
    else
        FillInstancesFromNodes(job->entries.data(), static_cast<int>(job->entries.size()), job->data.data(),
                               0, job->count, job->fallback, job->nodes.data());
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

namespace
{
// The value of one built-in for one node (floats, up to 32).
void BuiltinNodeValue(int builtin, const InstancedNode& node, float* out)
{
    switch (builtin)
    {
    case kInstancedLODFade:
        out[0] =
            node.lodFade <= 0.0f ? -node.lodFade : std::min(std::floor(16.0f * node.lodFade), 15.0f) / 16.0f;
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

void FillInstancesFromNodes(const InstancedPropEntry* entries, int entryCount, void* const* data,
                            uint32_t first, uint32_t count, const ShaderPropertySheet* fallback,
                            const InstancedNode* nodes)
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
            WarnUnsupportedType(e, base, count);
            continue;
        }
        const int builtin = e.Builtin();
        if (builtin != kInstancedOrdinary)
        {
            // A built-in is written only by the row of its type and count; 16 elements serve both matrices.
            const bool matches = builtin == listed ||
                                 (listed == kInstancedObjectToWorld && builtin == kInstancedWorldToObject);
            if (!matches || listed == -2)
            {
                WarnUnhandled(e, base, count);
                continue;
            }
            const bool sprite = builtin == kInstancedSpriteFlip || builtin == kInstancedSpriteColor ||
                                builtin == kInstancedColorAndFlip;
            if (sprite && !nodes[first].isSpriteRenderer)
            {
                WarningStringObject(
                    "Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. "
                    "Values are undefined.",
                    nodes[first].instanceID);
                ZeroInstances(base, e, count);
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
            WarnUnhandled(e, base, count);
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
            const uint32_t ownOffset =
                own >= 0 ? ShaderPropertySheet::DescriptorOffset(head.sheet->GetDescriptor(own)) : 0;
            const int shared = own < 0 && fallback != nullptr ? fallback->FindProperty(name, kind) : -1;
            const float* common =
                shared >= 0 ? reinterpret_cast<const float*>(fallback->GetValueData(shared)) : kZeros;
            uint32_t end = k + 1;
            while (end < count && nodes[first + end].propertyBlockKey == head.propertyBlockKey)
                ++end;
            for (; k < end; ++k)
            {
                // Equal keys promise equal layouts; a node whose sheet cannot hold the value reads the common
                // one.
                const InstancedNode& node = nodes[first + k];
                const bool fits = own >= 0 && node.sheet != nullptr &&
                                  ownOffset + 4u * written <= node.sheet->GetValues().size();
                const float* value =
                    fits ? reinterpret_cast<const float*>(node.sheet->GetValues().data() + ownOffset)
                         : common;
                WriteValue(base + k * e.stride, e.DataType(), value, written);
            }
        }
    }
}
