// Program parameter sets: the builders, the sort and size estimate, and the two writers of the program
// value buffer.
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
struct InstanceMatrixName
{
    const char* name;
    int slot;
};
// The per-draw matrices by name, aliases included.
constexpr InstanceMatrixName kInstanceMatrixNames[] = {
    {"velmo_ObjectToWorld", kBuiltinInstanceMatrixObjectToWorld},
    {"_Object2World", kBuiltinInstanceMatrixObjectToWorld},
    {"velmo_WorldToObject", kBuiltinInstanceMatrixWorldToObject},
    {"_World2Object", kBuiltinInstanceMatrixWorldToObject},
    {"velmo_MatrixV", kBuiltinInstanceMatrixV},
    {"velmo_MatrixInvV", kBuiltinInstanceMatrixInvV},
    {"glstate_matrix_projection", kBuiltinInstanceMatrixP},
    {"velmo_MatrixVP", kBuiltinInstanceMatrixVP},
};

constexpr uint32_t kListEnd = 0xFFFF;
constexpr uint32_t kBufferSectionEnd = 0xFFFFFFFFu;

int32_t RegisterName(const char* name, dynamic_array<int32_t>* usedNames)
{
    const FastPropertyName id(name);
    if (usedNames != nullptr && !id.IsBuiltin())
        usedNames->push_back(id.index);
    return id.index;
}

ShaderPropertyKind KindOf(const ProgramValueParam& p)
{
    if ((p.flags & kProgramParamMatrix) != 0)
        return kShaderPropMatrix;
    return p.columnCount == 1 ? kShaderPropFloat : kShaderPropVector;
}

size_t Append(dynamic_array<uint8_t>& out, const void* data, size_t bytes)
{
    const size_t at = out.size();
    out.resize_uninitialized(at + bytes);
    if (data != nullptr)
        std::memcpy(out.data() + at, data, bytes);
    return at;
}
void AppendU32(dynamic_array<uint8_t>& out, uint32_t value)
{
    Append(out, &value, 4);
}

// Sorts a list (scalars, vectors, matrices) and counts its runs; returns its size in the value buffer.
int32_t FinalizeList(dynamic_array<ProgramValueParam>& list, uint32_t& scalars, uint32_t& vectors,
                     uint32_t& matrices)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const ProgramValueParam& a, const ProgramValueParam& b)
                     {
                         if (a.rowCount != b.rowCount)
                             return a.rowCount < b.rowCount;
                         if (a.columnCount != b.columnCount)
                             return a.columnCount < b.columnCount;
                         return (a.flags & kProgramParamMatrix) < (b.flags & kProgramParamMatrix);
                     });
    size_t i = 0;
    while (i < list.size() && list[i].columnCount == 1 && (list[i].flags & kProgramParamMatrix) == 0)
        ++i;
    scalars = static_cast<uint32_t>(i);
    while (i < list.size() && (list[i].flags & kProgramParamMatrix) == 0)
        ++i;
    vectors = static_cast<uint32_t>(i) - scalars;
    matrices = static_cast<uint32_t>(list.size() - i);
    int32_t size = 4; // end marker
    for (const ProgramValueParam& p : list)
    {
        const int32_t element = static_cast<int32_t>(kShaderPropElementSize[KindOf(p)]);
        size += 4 + element * (p.arraySize > 0 ? p.arraySize : 1);
    }
    return size;
}

// A value list of the full writer: every parameter, missing elements filled (zeros; identity matrices,
// the same fill a replayed display list's patch points get).
void WriteValueList(const dynamic_array<ProgramValueParam>& list, const ShaderPropertySheet* local,
                    const ShaderPropertySheet* global, const BuiltinShaderParamValues* builtins,
                    dynamic_array<uint8_t>& out, uint64_t patchBase, ValuePatchList* patches)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ProgramValueParam& p = list[i];
        FastPropertyName name;
        name.index = p.name;
        const ShaderPropertyKind kind = KindOf(p);
        const ShaderPropertyValueLookup found =
            LookupShaderPropertyValue(local, global, builtins, name, kind);
        const int elements = p.arraySize > 0 ? p.arraySize : 1;
        const int copied = std::min(elements, found.availableCount);
        const size_t elementSize = kShaderPropElementSize[kind];
        AppendU32(out, (static_cast<uint32_t>(elements) << 16) | static_cast<uint32_t>(i));
        const size_t dataAt = Append(out, found.data, copied * elementSize);
        Append(out, nullptr, (elements - copied) * elementSize);
        FillMissingValueElements(out.data() + dataAt, kind, copied, elements);
        if (patches != nullptr && found.source != kShaderPropSourceLocal)
        {
            ValuePatch patch{};
            patch.bufferOffset = patchBase + dataAt;
            patch.name = p.name;
            patch.sourceIndex = found.source == kShaderPropSourceDefault ? -1 : found.sourceIndex;
            patch.availableCount = static_cast<uint16_t>(std::min(found.availableCount, 0xFFFF));
            patch.elementCount = static_cast<uint16_t>(elements);
            patches->patches[kind].push_back(patch);
            patches->patchedElements[kind] += static_cast<uint64_t>(elements);
        }
    }
    AppendU32(out, kListEnd);
}

// A value list of the sheet writer: only the parameters the sheet holds, as many elements as it has.
void WriteSheetList(const dynamic_array<ProgramValueParam>& list, const ShaderPropertySheet& sheet,
                    dynamic_array<uint8_t>& out)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ProgramValueParam& p = list[i];
        FastPropertyName name;
        name.index = p.name;
        const ShaderPropertyKind kind = KindOf(p);
        const int position = sheet.FindProperty(name, kind);
        if (position < 0)
            continue;
        const int elements = std::min(p.arraySize > 0 ? p.arraySize : 1, sheet.GetElementCount(position));
        AppendU32(out, (static_cast<uint32_t>(elements) << 16) | static_cast<uint32_t>(i));
        Append(out, sheet.GetValueData(position), elements * kShaderPropElementSize[kind]);
    }
    AppendU32(out, kListEnd);
}

// The constant buffer a builder names, or null (with an error) when the index is out of range.
ProgramConstantBuffer* BufferAt(dynamic_array<ProgramConstantBuffer>& buffers, int cbIndex, const char* name)
{
    if (cbIndex >= 0 && static_cast<size_t>(cbIndex) < buffers.size())
        return &buffers[cbIndex];
    ErrorString(
        FormatString("Shader parameter '%s' names constant buffer %d, which the program does not have.", name,
                     cbIndex)
            .c_str());
    return nullptr;
}

ProgramStructParam* StructAt(ProgramConstantBuffer& buffer, int structIndex, const char* name)
{
    if (static_cast<size_t>(structIndex) < buffer.structs.size())
        return &buffer.structs[structIndex];
    ErrorString(
        FormatString("Shader parameter '%s' names structure %d, which its constant buffer does not have.",
                     name, structIndex)
            .c_str());
    return nullptr;
}
} // namespace

int FindBuiltinInstanceMatrixSlot(const char* name)
{
    for (const InstanceMatrixName& entry : kInstanceMatrixNames)
        if (std::strcmp(entry.name, name) == 0)
            return entry.slot;
    return -1;
}

void ValuePatchList::Clear()
{
    for (dynamic_array<ValuePatch>& list : patches)
        list.clear();
    std::fill(std::begin(patchedElements), std::end(patchedElements), 0);
    textureCount = 0;
    bufferCount = 0;
}

ProgramParameterSet::ProgramParameterSet() = default;

void ProgramParameterSet::AddVectorParam(const char* name, int index, int arraySize, int type, int dimension,
                                         int cbIndex, int structIndex, dynamic_array<int32_t>* usedNames)
{
    const int32_t id = RegisterName(name, usedNames);
    const uint8_t columns = static_cast<uint8_t>(dimension);
    if (cbIndex < 0)
    {
        values.push_back({id, index, arraySize, type, 1, columns, 0});
        return;
    }
    ProgramConstantBuffer* buffer = BufferAt(constantBuffers, cbIndex, name);
    if (buffer == nullptr)
        return;
    if (structIndex < 0)
        buffer->values.push_back({id, index, arraySize, type, 1, columns, 0});
    else if (ProgramStructParam* s = StructAt(*buffer, structIndex, name))
        s->members.push_back({id, index, type, 1, columns});
}

void ProgramParameterSet::AddMatrixParam(const char* name, int index, int arraySize, int type, int rowCount,
                                         int columnCount, int cbIndex, int structIndex, uint8_t formFlags,
                                         dynamic_array<int32_t>* usedNames)
{
    const int32_t id = RegisterName(name, usedNames);
    ProgramConstantBuffer* buffer = nullptr;
    if (cbIndex >= 0 && (buffer = BufferAt(constantBuffers, cbIndex, name)) == nullptr)
        return;
    const uint8_t rows = static_cast<uint8_t>(rowCount), columns = static_cast<uint8_t>(columnCount);
    const uint8_t flags =
        static_cast<uint8_t>(kProgramParamMatrix | (formFlags & kProgramParamColumnVectors));
    if (buffer != nullptr && structIndex >= 0)
    {
        if (ProgramStructParam* s = StructAt(*buffer, structIndex, name))
            s->members.push_back({id, index, type, rows, columns});
        return;
    }
    const int slot = FindBuiltinInstanceMatrixSlot(name);
    if (slot >= 0)
    {
        BuiltinMatrixSlot& m = builtinMatrices[slot];
        m.index = index;
        m.rowCount = static_cast<int16_t>(rowCount);
        m.columnCount = static_cast<int16_t>(columnCount);
        m.constantBuffer = buffer != nullptr
                               ? (static_cast<uint64_t>(static_cast<uint32_t>(buffer->size)) << 32) |
                                     static_cast<uint32_t>(buffer->name)
                               : 0;
        m.vectorized = (formFlags & kProgramParamColumnVectors) != 0 ? 1 : 0;
        if (slot <= kBuiltinInstanceMatrixWorldToObject)
            return;
    }
    (buffer != nullptr ? buffer->values : values)
        .push_back({id, index, arraySize, type, rows, columns, flags});
}

void ProgramParameterSet::AddTextureParam(const char* name, int index, int samplerIndex, bool multiSampled,
                                          int dimension, dynamic_array<int32_t>* usedNames)
{
    textures.push_back({RegisterName(name, usedNames), index, samplerIndex,
                        static_cast<uint8_t>(multiSampled ? 1 : 0), dimension});
}

void ProgramParameterSet::AddUAVParam(const char* name, int index, int originalIndex,
                                      dynamic_array<int32_t>* usedNames)
{
    uavs.push_back({RegisterName(name, usedNames), index, originalIndex});
}

void ProgramParameterSet::AddBufferParam(const char* name, int index, dynamic_array<int32_t>* usedNames,
                                         int counterBinding, int counterOffset)
{
    buffers.push_back({RegisterName(name, usedNames), index, counterBinding, counterOffset});
}

void ProgramParameterSet::Finalize()
{
    int32_t size = 16 * static_cast<int32_t>(textures.size()) + 4;
    size += FinalizeList(values, scalarCount, vectorCount, matrixCount);
    for (ProgramConstantBuffer& buffer : constantBuffers)
    {
        const int32_t listSize =
            FinalizeList(buffer.values, buffer.scalarCount, buffer.vectorCount, buffer.matrixCount);
        size += buffer.kind != kConstantBufferOrdinary ? 4 : listSize;
    }
    size += 8 * static_cast<int32_t>(samplers.size()) + 4;
    size += 20 * static_cast<int32_t>(buffers.size()) + 4;
    valueBufferSize = size;
}

void ProgramParameterSet::WriteValues(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                      const BuiltinShaderParamValues* builtins, dynamic_array<uint8_t>& out,
                                      uint64_t patchBase, ValuePatchList* patches,
                                      bool* usedDefaultTexture) const
{
    out.reserve(out.size() + valueBufferSize);
    WriteValueList(values, local, global, builtins, out, patchBase, patches);
    for (const ProgramConstantBuffer& buffer : constantBuffers)
    {
        if (buffer.kind != kConstantBufferOrdinary)
            AppendU32(out, kListEnd);
        else
            WriteValueList(buffer.values, local, global, builtins, out, patchBase, patches);
    }

    const size_t countAt = Append(out, nullptr, 4);
    uint32_t written = 0;
    for (const ProgramTextureParam& t : textures)
    {
        FastPropertyName name;
        name.index = t.name;
        const ShaderPropertyTextureLookup found =
            LookupShaderPropertyTexture(local, global, builtins, name, t.dimension);
        const GfxTextureBinding binding =
            MakeTextureBinding(found.texture, t.index, t.samplerIndex, t.multiSampled != 0);
        const size_t at = Append(out, &binding, sizeof(binding));
        ++written;
        if (patches == nullptr)
            continue;
        if (found.source == kShaderPropSourceDefault)
        {
            if (usedDefaultTexture != nullptr)
                *usedDefaultTexture = true;
            continue;
        }
        if (found.source == kShaderPropSourceLocal && !found.builtin)
            continue;
        ValuePatch patch{};
        patch.bufferOffset = patchBase + at;
        // A built-in texture is keyed by its built-in id (index with both top bits set).
        patch.name = found.builtin ? static_cast<int32_t>(static_cast<uint32_t>(found.sourceIndex) |
                                                          kFastPropertyBuiltinTextureBits)
                                   : t.name;
        patch.sourceIndex = found.sourceIndex;
        patch.unit = static_cast<uint32_t>(t.index);
        patch.samplerIndex = static_cast<uint16_t>(t.samplerIndex);
        patch.availableCount = 1;
        patch.elementCount = 1;
        patches->patches[kShaderPropTexture].push_back(patch);
        ++patches->textureCount;
    }
    std::memcpy(out.data() + countAt, &written, 4);

    for (size_t i = 0; i < buffers.size(); ++i)
    {
        FastPropertyName name;
        name.index = buffers[i].name;
        const ShaderPropertyBufferLookup found = LookupShaderPropertyBuffer(local, global, name);
        AppendU32(out, static_cast<uint32_t>(i));
        const size_t at = Append(out, &found.value, 4);
        if (patches != nullptr && found.source != kShaderPropSourceLocal)
        {
            ValuePatch patch{};
            patch.bufferOffset = patchBase + at;
            patch.name = buffers[i].name;
            patch.sourceIndex = found.sourceIndex;
            patch.availableCount = 1;
            patch.elementCount = 1;
            patches->patches[kShaderPropBuffer].push_back(patch);
            ++patches->bufferCount;
        }
    }
    AppendU32(out, kBufferSectionEnd);

    AppendU32(out, static_cast<uint32_t>(samplers.size()));
    Append(out, samplers.data(), samplers.size() * sizeof(uint64_t));
}

void ProgramParameterSet::WriteSheetValues(const ShaderPropertySheet& sheet,
                                           dynamic_array<uint8_t>& out) const
{
    WriteSheetList(values, sheet, out);
    for (const ProgramConstantBuffer& buffer : constantBuffers)
    {
        if (buffer.kind == kConstantBufferEngine)
            AppendU32(out, kListEnd);
        else
            WriteSheetList(buffer.values, sheet, out);
    }

    const size_t countAt = Append(out, nullptr, 4);
    uint32_t written = 0;
    for (const ProgramTextureParam& t : textures)
    {
        FastPropertyName name;
        name.index = t.name;
        const ShaderTextureValue* texture = sheet.GetTextureValue(name);
        if (texture == nullptr || texture->textureId == 0 ||
            (t.dimension != kTexDimAny && texture->dimension != t.dimension))
            continue;
        const GfxTextureBinding binding =
            MakeTextureBinding(*texture, t.index, t.samplerIndex, t.multiSampled != 0);
        Append(out, &binding, sizeof(binding));
        ++written;
    }
    std::memcpy(out.data() + countAt, &written, 4);

    for (size_t i = 0; i < buffers.size(); ++i)
    {
        FastPropertyName name;
        name.index = buffers[i].name;
        const int offset = sheet.FindBufferValueOffset(name);
        if (offset < 0)
            continue;
        AppendU32(out, static_cast<uint32_t>(i));
        Append(out, sheet.GetValues().data() + offset, 4);
    }
    AppendU32(out, kBufferSectionEnd);
    AppendU32(out, 0); // no samplers
}
