// Texture properties with their auxiliary vectors, and the colour-aware reads, component writes and
// blends of property sheets.
#include <cmath>
#include <cstring>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
const char* const kAuxiliarySuffixes[3] = {"_ST", "_TexelSize", "_HDR"};
const float kNoScaleOffset[4] = {1, 1, 0, 0};
const float kNoTexelSize[4] = {1, 1, 1, 1};
const float kNoHDR[4] = {1, 1, 0, 0};

int32_t& AuxiliaryIndex(ShaderTextureValue& value, int slot)
{
    return slot == 0 ? value.scaleOffsetIndex : (slot == 1 ? value.texelSizeIndex : value.hdrIndex);
}

// The value snapped to exactly target when within 0.000001 of it.
bool Near(float a, float b)
{
    return std::fabs(a - b) <= 0.000001f;
}
} // namespace

FastPropertyName TexturePropertyName::Auxiliary(int slot)
{
    FastPropertyName& aux = slot == 0 ? scaleOffset : (slot == 1 ? texelSize : hdr);
    if (!aux.IsValid())
    {
        core::string text(name.GetName());
        text += kAuxiliarySuffixes[slot];
        aux.index = FastPropertyName::InitId(text.c_str());
    }
    return aux;
}

int ShaderPropertySheet::FindOrAddTextureWithAuxiliaries(TexturePropertyName& name)
{
    int position = FindProperty(name.name, kShaderPropTexture);
    if (position >= 0)
        return position;
    position = AddNewPropertyUninitialized(name.name, kShaderPropTexture, 1);
    if (position < 0)
        return -1;
    const ShaderTextureValue initial;
    std::memcpy(GetValueData(position), &initial, sizeof(initial));
    SetAuxiliaryVector(name, 0, kNoScaleOffset);
    SetAuxiliaryVector(name, 1, kNoTexelSize);
    SetAuxiliaryVector(name, 2, kNoHDR);
    return FindProperty(name.name, kShaderPropTexture); // the vectors moved it
}

void ShaderPropertySheet::SetAuxiliaryVector(TexturePropertyName& name, int slot, const float value[4],
                                             uint32_t extraFlags)
{
    int texture = FindProperty(name.name, kShaderPropTexture);
    if (texture < 0)
        return;
    ShaderTextureValue stored;
    std::memcpy(&stored, GetValueData(texture), sizeof(stored));
    int32_t index = AuxiliaryIndex(stored, slot);
    if (index < 0)
    {
        const int vector = GetOrAddProperty(name.Auxiliary(slot), kShaderPropVector, 1, 0);
        if (vector < 0)
            return;
        m_Descriptors[vector] |= kShaderPropAuxiliaryFlag | extraFlags;
        index = vector - m_KindStart[kShaderPropVector];
        texture = FindProperty(name.name, kShaderPropTexture); // a new vector moves the textures
        std::memcpy(&stored, GetValueData(texture), sizeof(stored));
        AuxiliaryIndex(stored, slot) = index;
        std::memcpy(GetValueData(texture), &stored, sizeof(stored));
    }
    std::memcpy(GetValueData(m_KindStart[kShaderPropVector] + index), value, 16);
}

void ShaderPropertySheet::SetTextureById(TexturePropertyName& name, int32_t textureId,
                                         const float texelSize[4])
{
    const int position = FindOrAddTextureWithAuxiliaries(name);
    if (position < 0)
        return;
    StoreTexture(position, name.name, textureId, textureId != 0 ? kTexDim2D : kTexDimNone, 0, 0);
    SetAuxiliaryVector(name, 1, textureId != 0 ? texelSize : kNoTexelSize);
    SetAuxiliaryVector(name, 2, kNoHDR);
}

void ShaderPropertySheet::SetTextureScaleOffset(TexturePropertyName& name, const float scale[2],
                                                const float offset[2])
{
    if (FindOrAddTextureWithAuxiliaries(name) < 0)
        return;
    float value[4] = {scale[0], scale[1], offset[0], offset[1]};
    if (Near(value[0], 1) && Near(value[1], 1))
        value[0] = value[1] = 1;
    if (Near(value[2], 0) && Near(value[3], 0))
        value[2] = value[3] = 0;
    SetAuxiliaryVector(name, 0, value);
}

void ShaderPropertySheet::SetTextureScaleOffsetComponent(TexturePropertyName& name, int component,
                                                         float value)
{
    float current[4] = {1, 1, 0, 0};
    const int position = FindProperty(name.Auxiliary(0), kShaderPropVector);
    if (position >= 0)
        std::memcpy(current, GetValueData(position), 16);
    current[component & 3] = value;
    SetTextureScaleOffset(name, current, current + 2);
}

void ShaderPropertySheet::CopyTextureProperty(TexturePropertyName& name, const ShaderPropertySheet& source)
{
    const ShaderTextureValue* from = source.GetTextureValue(name.name);
    if (from == nullptr)
        return;
    int position = FindProperty(name.name, kShaderPropTexture);
    if (position < 0 && (position = AddNewPropertyUninitialized(name.name, kShaderPropTexture, 1)) < 0)
        return;
    ShaderTextureValue value = *from;
    value.scaleOffsetIndex = value.texelSizeIndex = value.hdrIndex = -1;
    std::memcpy(GetValueData(position), &value, sizeof(value));
    ShaderTextureValue sourceValue = *from;
    for (int slot = 0; slot < 3; ++slot)
    {
        const int32_t index = AuxiliaryIndex(sourceValue, slot);
        if (index < 0)
            continue;
        const int vector = source.GetKindStart(kShaderPropVector) + index;
        const uint32_t flags = source.GetDescriptor(vector) & kShaderPropColorFlag;
        SetAuxiliaryVector(name, slot, reinterpret_cast<const float*>(source.GetValueData(vector)), flags);
    }
}

void ShaderPropertySheet::SetVectorComponent(FastPropertyName name, int component,
                                             const float defaultVector[4], uint32_t flags, float value)
{
    const int found = FindProperty(name, kShaderPropVector);
    const int position =
        found >= 0 ? found : GetOrAddProperty(name, kShaderPropVector, 1, flags & kShaderPropFlagColor);
    if (position < 0)
        return;
    if ((flags & kShaderPropFlagColor) != 0)
        m_Descriptors[position] |= kShaderPropColorFlag;
    const bool convert = (m_Descriptors[position] & kShaderPropColorFlag) != 0 && IsActiveColorSpaceLinear();
    float* stored = reinterpret_cast<float*>(GetValueData(position));
    if (found < 0)
        for (int c = 0; c < 4; ++c)
            stored[c] = convert && c < 3 ? GammaToLinearSpace(defaultVector[c]) : defaultVector[c];
    component &= 3;
    stored[component] = convert && component < 3 ? GammaToLinearSpace(value) : value;
}

float ShaderPropertySheet::GetFloatAsGiven(int position) const
{
    float value;
    std::memcpy(&value, GetValueData(position), 4);
    return (m_Descriptors[position] & kShaderPropColorFlag) != 0 && IsActiveColorSpaceLinear()
               ? LinearToGammaSpace(value)
               : value;
}

void ShaderPropertySheet::GetVectorAsGiven(int position, float out[4]) const
{
    std::memcpy(out, GetValueData(position), 16);
    if ((m_Descriptors[position] & kShaderPropColorFlag) != 0 && IsActiveColorSpaceLinear())
        for (int c = 0; c < 3; ++c)
            out[c] = LinearToGammaSpace(out[c]);
}

void ShaderPropertySheet::Lerp(const ShaderPropertySheet& first, const ShaderPropertySheet& second, float t)
{
    for (int i = first.GetKindStart(kShaderPropFloat); i < first.GetKindStart(kShaderPropVector); ++i)
    {
        const FastPropertyName name = first.GetName(i);
        float a, b = 0;
        std::memcpy(&a, first.GetValueData(i), 4);
        const int other = second.FindProperty(name, kShaderPropFloat);
        if (other >= 0)
            std::memcpy(&b, second.GetValueData(other), 4);
        const uint32_t colour = first.GetDescriptor(i) & kShaderPropColorFlag;
        float blend = b * t + a * (1 - t);
        if (colour != 0 && IsActiveColorSpaceLinear())
            blend = LinearToGammaSpace(blend);
        SetFloat(name, blend, colour != 0 ? static_cast<uint32_t>(kShaderPropFlagColor) : 0u);
    }
    for (int i = first.GetKindStart(kShaderPropVector); i < first.GetKindStart(kShaderPropMatrix); ++i)
    {
        const FastPropertyName name = first.GetName(i);
        float a[4], b[4] = {0, 0, 0, 0}, blend[4];
        std::memcpy(a, first.GetValueData(i), 16);
        const int other = second.FindProperty(name, kShaderPropVector);
        if (other >= 0)
            std::memcpy(b, second.GetValueData(other), 16);
        const uint32_t colour = first.GetDescriptor(i) & kShaderPropColorFlag;
        for (int c = 0; c < 4; ++c)
        {
            blend[c] = b[c] * t + a[c] * (1 - t);
            if (colour != 0 && c < 3 && IsActiveColorSpaceLinear())
                blend[c] = LinearToGammaSpace(blend[c]);
        }
        SetVector(name, blend, colour != 0 ? static_cast<uint32_t>(kShaderPropFlagColor) : 0u);
    }
}
