#include "Runtime/Shaders/ShaderPropertySheet.h"
#include <cstring>
#include <vector>
#define XXH_INLINE_ALL
#include <xxhash.h>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
const char* const kDimensionNames[kTexDimCount] = {"NONE",    "any",      "2D",       "3D",
                                                   "cubemap", "texarray", "cubearray"};
// Largest value array the 20 offset bits of a descriptor can address.
constexpr uint32_t kMaxValueBytes = kShaderPropOffsetMask + 1;

// The global sheet, labelled like every shader sheet.
struct GlobalShaderPropertySheet : ShaderPropertySheet
{
    GlobalShaderPropertySheet() : ShaderPropertySheet(kMemShader) {}
};
RuntimeStatic<GlobalShaderPropertySheet>
    gGlobalProperties(kMemShader, 16, "Shaders", "GlobalShaderProperties", kRuntimeStaticCreateOnFirstUse);
} // namespace

const char* GetTextureDimensionName(int dimension)
{
    return dimension >= 0 && dimension < kTexDimCount ? kDimensionNames[dimension] : "<unknown>";
}

ShaderPropertySheet& GetGlobalShaderProperties()
{
    return *gGlobalProperties.Get();
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : ThreadSharedObject<ShaderPropertySheet>(label), m_KindStart(), m_Names(label), m_Descriptors(label),
      m_Values(label), m_FullHash(0), m_LayoutHash(0), m_FlagByte(1)
{
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& other)
    : ShaderPropertySheet(label)
{
    CopyFrom(other);
}

ShaderPropertySheet::~ShaderPropertySheet() = default;

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other)
{
    if (&other == this)
        return;
    std::memcpy(m_KindStart, other.m_KindStart, sizeof(m_KindStart));
    m_Names.assign(other.m_Names.begin(), other.m_Names.end());
    m_Descriptors.assign(other.m_Descriptors.begin(), other.m_Descriptors.end());
    m_Values.assign(other.m_Values.begin(), other.m_Values.end());
    m_FullHash = other.m_FullHash;
    m_LayoutHash = other.m_LayoutHash;
    m_FlagByte = other.m_FlagByte;
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_KindStart, 0, sizeof(m_KindStart));
    if (keepMemory && m_Names.owns_data() && m_Values.owns_data())
    {
        m_Names.clear();
        m_Descriptors.clear();
        m_Values.clear();
    }
    else
    {
        m_Names.clear_dealloc();
        m_Descriptors.clear_dealloc();
        m_Values.clear_dealloc();
    }
    m_FullHash = 0;
    m_LayoutHash = 0;
}

void ShaderPropertySheet::ReserveProperties(int count)
{
    m_Names.reserve(count);
    m_Descriptors.reserve(count);
}

void ShaderPropertySheet::ReserveValueBytes(int bytes)
{
    m_Values.reserve(bytes);
}

int ShaderPropertySheet::FindProperty(FastPropertyName name, ShaderPropertyKind kind) const
{
    for (int i = m_KindStart[kind], end = m_KindStart[kind + 1]; i < end; ++i)
        if (m_Names[i] == name)
            return i;
    return -1;
}

bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    for (int i = 0; i < m_KindStart[kShaderPropKindCount]; ++i)
        if (m_Names[i] == name)
            return true;
    return false;
}

int ShaderPropertySheet::AddNewPropertyUninitialized(FastPropertyName name, ShaderPropertyKind kind,
                                                     int elements)
{
    const uint32_t offset = static_cast<uint32_t>(m_Values.size());
    const uint32_t bytes = static_cast<uint32_t>(elements) * kShaderPropElementSize[kind];
    if (elements < 1 || elements > kShaderPropMaxArraySize || offset + bytes > kMaxValueBytes)
    {
        // A descriptor can only address 1 MiB of values; a larger sheet would point into the wrong bytes.
        ErrorString(
            FormatString(
                "Property (%s) does not fit into the property sheet (%u value bytes in use, %u more asked).",
                name.GetName(), offset, bytes)
                .c_str());
        return -1;
    }
    const int position = m_KindStart[kind + 1];
    const size_t grown = m_Names.size() + 1;
    if (grown > m_Names.capacity())
    {
        const size_t doubled = m_Names.capacity() * 2;
        ReserveProperties(static_cast<int>(doubled > grown ? doubled : grown));
    }
    m_Names.insert(m_Names.begin() + position, name);
    m_Descriptors.insert(m_Descriptors.begin() + position,
                         offset | (static_cast<uint32_t>(elements) << kShaderPropCountShift));
    for (int k = kind + 1; k <= kShaderPropKindCount; ++k)
        ++m_KindStart[k];
    m_Values.resize_uninitialized(offset + bytes);
    return position;
}

int ShaderPropertySheet::GetOrAddProperty(FastPropertyName name, ShaderPropertyKind kind, int elements,
                                          uint32_t flags)
{
    int position = (flags & kShaderPropFlagAddNew) != 0 ? -1 : FindProperty(name, kind);
    if (position < 0)
        position = AddNewPropertyUninitialized(name, kind, elements);
    if (position >= 0 && (flags & kShaderPropFlagColor) != 0)
        m_Descriptors[position] |= kShaderPropColorFlag;
    return position;
}

void ShaderPropertySheet::SetFloat(FastPropertyName name, float value, uint32_t flags)
{
    const int position = GetOrAddProperty(name, kShaderPropFloat, 1, flags & kShaderPropFlagColor);
    if (position < 0)
        return;
    if ((m_Descriptors[position] & kShaderPropColorFlag) != 0 && IsActiveColorSpaceLinear())
        value = GammaToLinearSpace(value);
    std::memcpy(GetValueData(position), &value, sizeof(value));
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const float value[4], uint32_t flags)
{
    const int position = GetOrAddProperty(name, kShaderPropVector, 1, flags & kShaderPropFlagColor);
    if (position < 0)
        return;
    float stored[4] = {value[0], value[1], value[2], value[3]};
    if ((m_Descriptors[position] & kShaderPropColorFlag) != 0 && IsActiveColorSpaceLinear())
        for (int c = 0; c < 3; ++c)
            stored[c] = GammaToLinearSpace(stored[c]);
    std::memcpy(GetValueData(position), stored, sizeof(stored));
}

void ShaderPropertySheet::SetMatrix(FastPropertyName name, const float value[16], uint32_t flags)
{
    const int position = GetOrAddProperty(name, kShaderPropMatrix, 1, flags & kShaderPropFlagColor);
    if (position >= 0)
        std::memcpy(GetValueData(position), value, 64);
}

void ShaderPropertySheet::SetBuffer(FastPropertyName name, int32_t bufferId, uint32_t flags)
{
    const int position = GetOrAddProperty(name, kShaderPropBuffer, 1, flags & kShaderPropFlagColor);
    if (position >= 0)
        std::memcpy(GetValueData(position), &bufferId, sizeof(bufferId));
}

int ShaderPropertySheet::SetArrayProperty(FastPropertyName name, ShaderPropertyKind kind, const void* source,
                                          int count)
{
    if (count <= 0 || kind > kShaderPropMatrix)
        return -1;
    if (count > kShaderPropMaxArraySize)
    {
        WarningString(FormatString("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                                   name.GetName(), count, kShaderPropMaxArraySize)
                          .c_str());
        count = kShaderPropMaxArraySize;
    }
    const int position = GetOrAddProperty(name, kind, count, 0);
    if (position < 0)
        return -1;
    const int existing = GetElementCount(position);
    if (existing < count)
    {
        WarningString(
            FormatString("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                         name.GetName(), count, existing)
                .c_str());
        count = existing;
    }
    const size_t bytes = static_cast<size_t>(count) * kShaderPropElementSize[kind];
    if (source != nullptr)
        std::memcpy(GetValueData(position), source, bytes);
    else
        std::memset(GetValueData(position), 0, bytes);
    return position;
}

void ShaderPropertySheet::SetTextureWithDimension(FastPropertyName name, int32_t textureId, int32_t dimension,
                                                  int32_t extra)
{
    int position = FindProperty(name, kShaderPropTexture);
    if (position < 0)
    {
        position = AddNewPropertyUninitialized(name, kShaderPropTexture, 1);
        if (position < 0)
            return;
        const ShaderTextureValue initial;
        std::memcpy(GetValueData(position), &initial, sizeof(initial));
    }
    StoreTexture(position, name, textureId, dimension, extra, 0);
}

void ShaderPropertySheet::StoreTexture(int position, FastPropertyName name, int32_t textureId,
                                       int32_t dimension, int32_t extra, int32_t multiSampled)
{
    ShaderTextureValue value;
    std::memcpy(&value, GetValueData(position), sizeof(value));
    value.textureId = textureId;
    value.dimension = dimension;
    value.extra = extra;
    value.multiSampled = multiSampled;
    std::memcpy(GetValueData(position), &value, sizeof(value));
    if ((textureId != 0 || dimension != 0) && value.declaredDimension != kTexDimAny &&
        value.declaredDimension != dimension)
        ErrorString(
            FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                         GetTextureDimensionName(dimension), GetTextureDimensionName(value.declaredDimension),
                         name.GetName())
                .c_str());
}

void ShaderPropertySheet::SetTextureValue(FastPropertyName name, const ShaderTextureValue& value)
{
    const int position = GetOrAddProperty(name, kShaderPropTexture, 1, 0);
    if (position >= 0)
        std::memcpy(GetValueData(position), &value, sizeof(value));
}

float ShaderPropertySheet::GetFloat(FastPropertyName name) const
{
    const int position = FindProperty(name, kShaderPropFloat);
    float value = 0.0f;
    if (position >= 0)
        std::memcpy(&value, GetValueData(position), sizeof(value));
    return value;
}

void ShaderPropertySheet::GetVector(FastPropertyName name, float out[4]) const
{
    const int position = FindProperty(name, kShaderPropVector);
    if (position >= 0)
        std::memcpy(out, GetValueData(position), 16);
    else
        std::memset(out, 0, 16);
}

void ShaderPropertySheet::GetMatrix(FastPropertyName name, float out[16]) const
{
    const int position = FindProperty(name, kShaderPropMatrix);
    std::memcpy(out,
                position >= 0 ? static_cast<const void*>(GetValueData(position)) : kShaderPropIdentityMatrix,
                64);
}

const ShaderTextureValue* ShaderPropertySheet::GetTextureValue(FastPropertyName name) const
{
    const int position = FindProperty(name, kShaderPropTexture);
    return position >= 0 ? reinterpret_cast<const ShaderTextureValue*>(GetValueData(position)) : nullptr;
}

int ShaderPropertySheet::FindBufferValueOffset(FastPropertyName name) const
{
    const int position = FindProperty(name, kShaderPropBuffer);
    return position >= 0 ? static_cast<int>(DescriptorOffset(m_Descriptors[position])) : -1;
}

void ShaderPropertySheet::ComputeHash()
{
    if (IsEmpty())
    {
        m_FullHash = m_LayoutHash = 0;
        return;
    }
    const uint32_t names = XXH32(m_Names.data(), 4 * m_Names.size(), 0x8f37154bu);
    m_LayoutHash = XXH32(m_Descriptors.data(), 4 * m_Descriptors.size(), names);
    m_FullHash = XXH32(m_Values.data(), m_Values.size(), m_LayoutHash);
}

void ShaderPropertySheet::ClearTextureReferences(int32_t textureId)
{
    for (int i = m_KindStart[kShaderPropTexture]; i < m_KindStart[kShaderPropTexture + 1]; ++i)
    {
        ShaderTextureValue* value = reinterpret_cast<ShaderTextureValue*>(GetValueData(i));
        if (value->textureId == textureId)
            value->textureId = 0;
    }
}

// The flat form and the stored form share one check of the arrays they bring.
bool ShaderPropertySheet::IsValidLayout(const int32_t kindStart[kShaderPropKindCount + 1],
                                        const uint32_t* descriptors, uint32_t valueBytes)
{
    if (kindStart[0] != 0 || valueBytes > kMaxValueBytes)
        return false;
    for (int k = 0; k < kShaderPropKindCount; ++k)
    {
        if (kindStart[k + 1] < kindStart[k])
            return false;
        for (int i = kindStart[k]; i < kindStart[k + 1]; ++i)
        {
            const uint32_t offset = ShaderPropertySheet::DescriptorOffset(descriptors[i]);
            const uint32_t count =
                static_cast<uint32_t>(ShaderPropertySheet::DescriptorCount(descriptors[i]));
            if (count == 0 || offset + count * kShaderPropElementSize[k] > valueBytes)
                return false;
        }
    }
    return true;
}

uint32_t ShaderPropertySheet::GetFlatSize() const
{
    return static_cast<uint32_t>(m_Values.size() + 8 * m_Names.size() + 32);
}

void ShaderPropertySheet::WriteFlat(uint8_t* block) const
{
    const size_t count = m_Names.size();
    std::memcpy(block, m_KindStart, 24);
    block += 24;
    std::memcpy(block, m_Names.data(), 4 * count);
    block += 4 * count;
    std::memcpy(block, m_Descriptors.data(), 4 * count);
    block += 4 * count;
    std::memcpy(block, m_Values.data(), m_Values.size());
    block += m_Values.size();
    std::memcpy(block, &m_FullHash, 4);
    std::memcpy(block + 4, &m_LayoutHash, 4);
}

bool ShaderPropertySheet::ReadFlat(uint8_t* block, uint32_t size)
{
    Clear(false);
    int32_t kindStart[kShaderPropKindCount + 1];
    if (block == nullptr || size < 32)
        return false;
    std::memcpy(kindStart, block, 24);
    const uint32_t count = static_cast<uint32_t>(kindStart[kShaderPropKindCount]);
    if (kindStart[kShaderPropKindCount] < 0 || count > (size - 32) / 8)
        return false;
    const uint32_t valueBytes = size - 32 - 8 * count;
    uint8_t* names = block + 24;
    uint8_t* descriptors = names + 4 * count;
    uint8_t* values = descriptors + 4 * count;
    const bool aligned = reinterpret_cast<uintptr_t>(block) % alignof(uint32_t) == 0;
    if (aligned)
    {
        if (!IsValidLayout(kindStart, reinterpret_cast<const uint32_t*>(descriptors), valueBytes))
            return false;
        m_Names.assign_external(reinterpret_cast<FastPropertyName*>(names),
                                reinterpret_cast<FastPropertyName*>(descriptors));
        m_Descriptors.assign_external(reinterpret_cast<uint32_t*>(descriptors),
                                      reinterpret_cast<uint32_t*>(values));
        m_Values.assign_external(values, values + valueBytes);
    }
    else
    {
        dynamic_array<uint32_t> copied(count, kMemTempAlloc);
        std::memcpy(copied.data(), descriptors, 4 * count);
        if (!IsValidLayout(kindStart, copied.data(), valueBytes))
            return false;
        m_Names.resize_uninitialized(count);
        std::memcpy(m_Names.data(), names, 4 * count);
        m_Descriptors.assign(copied.begin(), copied.end());
        m_Values.assign(values, values + valueBytes);
    }
    std::memcpy(m_KindStart, kindStart, sizeof(m_KindStart));
    std::memcpy(&m_FullHash, block + size - 8, 4);
    std::memcpy(&m_LayoutHash, block + size - 4, 4);
    return true;
}

// The stored form keeps names as text (ids are only meaningful within one run) and is checked like the
// flat form when it is read; a malformed one leaves the sheet empty.
template <class TransferFunction> void ShaderPropertySheet::Transfer(TransferFunction& transfer)
{
    std::vector<int32_t> kindStart;
    std::vector<core::string> names;
    if constexpr (!TransferFunction::IsReading())
    {
        kindStart.assign(m_KindStart, m_KindStart + kShaderPropKindCount + 1);
        for (FastPropertyName name : m_Names)
            names.emplace_back(name.GetName(), kMemTempAlloc);
    }
    transfer.Transfer(kindStart, "m_KindStart");
    transfer.Transfer(names, "m_Names");
    transfer.Transfer(m_Descriptors, "m_Descriptors");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        const bool sized = kindStart.size() == kShaderPropKindCount + 1 && kindStart.back() >= 0 &&
                           names.size() == static_cast<size_t>(kindStart.back()) &&
                           m_Descriptors.size() == names.size();
        if (!sized ||
            !IsValidLayout(kindStart.data(), m_Descriptors.data(), static_cast<uint32_t>(m_Values.size())))
        {
            ErrorString("The stored shader property sheet is malformed (sizes or value offsets out of "
                        "range); it is read as empty.");
            Clear(false);
            return;
        }
        std::memcpy(m_KindStart, kindStart.data(), sizeof(m_KindStart));
        m_Names.resize_uninitialized(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            m_Names[i].index = FastPropertyName::InitId(names[i].c_str());
        m_FullHash = 0;
        m_LayoutHash = 0;
    }
}

template void ShaderPropertySheet::Transfer<StreamedWriteTransfer>(StreamedWriteTransfer&);
template void ShaderPropertySheet::Transfer<StreamedReadTransfer>(StreamedReadTransfer&);
template void ShaderPropertySheet::Transfer<SafeReadTransfer>(SafeReadTransfer&);
template void ShaderPropertySheet::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);
