// The material's property, keyword, flag, tag and pass accessors.
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
const float kZeroVector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void TexelSizeOf(Texture* texture, float texel[4])
{
    texel[0] = texel[1] = texel[2] = texel[3] = 1.0f;
    if (texture == nullptr)
        return;
    texture->GetTexelSize(texel[0], texel[1]);
    texel[2] = static_cast<float>(texture->GetDataWidth());
    texel[3] = static_cast<float>(texture->GetDataHeight());
}
} // namespace

void Material::ReportMissingProperty(const char* format, FastPropertyName name) const
{
    const Shader* shader = m_Shader.Get();
    if (shader == nullptr || !shader->IsSupported())
        return;
    ErrorStringObject(FormatString(format, name.GetName()).c_str(), GetInstanceID());
}

// Every setter: the saved entry when there is one, the sheet after copy on write, the stale mark.
void Material::SetFloat(FastPropertyName name, float value)
{
    auto saved = m_SavedProperties.floats.find(name.index);
    if (saved != m_SavedProperties.floats.end())
        saved->second = value;
    BuildIfNeeded();
    if (m_SharedData != nullptr)
    {
        UnshareMaterialData();
        m_SharedData->properties.SetFloat(name, value, 0);
    }
    MarkStateDirtyIfNeeded(name);
}

float Material::GetFloat(FastPropertyName name)
{
    const ShaderPropertySheet& sheet = GetProperties();
    const int position = sheet.FindProperty(name, kShaderPropFloat);
    if (position < 0)
    {
        ReportMissingProperty("Material doesn't have a float or range property '%s'", name);
        return 0.0f;
    }
    return sheet.GetFloatAsGiven(position);
}

void Material::SetColor(FastPropertyName name, const float rgba[4])
{
    auto saved = m_SavedProperties.colors.find(name.index);
    if (saved != m_SavedProperties.colors.end())
        std::copy(rgba, rgba + 4, saved->second.begin());
    BuildIfNeeded();
    if (m_SharedData != nullptr)
    {
        UnshareMaterialData();
        m_SharedData->properties.SetVector(name, rgba, 0);
    }
    MarkStateDirtyIfNeeded(name);
}

// FindProperty answers a position in the whole sheet.
void Material::GetColor(FastPropertyName name, float rgba[4])
{
    const ShaderPropertySheet& sheet = GetProperties();
    const int position = sheet.FindProperty(name, kShaderPropVector);
    if (position < 0)
    {
        std::copy(kZeroVector, kZeroVector + 4, rgba);
        ReportMissingProperty("Material doesn't have a color property '%s'", name);
        return;
    }
    sheet.GetVectorAsGiven(position, rgba);
}

void Material::SetVectorComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.colors.find(name.index);
    if (saved != m_SavedProperties.colors.end())
        saved->second[component] = value;
    BuildIfNeeded();
    if (m_SharedData != nullptr)
    {
        UnshareMaterialData();
        m_SharedData->properties.SetVectorComponent(name, component, kZeroVector, 0, value);
    }
    MarkStateDirtyIfNeeded(name);
}

void Material::SetVectorRuntimeOnly(FastPropertyName name, const float value[4])
{
    BuildIfNeeded();
    if (m_SharedData != nullptr)
    {
        UnshareMaterialData();
        m_SharedData->properties.SetVector(name, value, 0);
    }
    MarkStateDirtyIfNeeded(name);
}

void Material::SetMatrix(FastPropertyName name, const float value[16])
{
    BuildIfNeeded();
    if (m_SharedData != nullptr)
    {
        UnshareMaterialData();
        m_SharedData->properties.SetMatrix(name, value, 0);
    }
    MarkStateDirtyIfNeeded(name);
}

void Material::GetMatrix(FastPropertyName name, float value[16])
{
    const ShaderPropertySheet& sheet = GetProperties();
    const int position = sheet.FindProperty(name, kShaderPropMatrix);
    if (position < 0)
    {
        std::copy(kIdentityMatrix, kIdentityMatrix + 16, value);
        ReportMissingProperty("Material doesn't have a matrix property '%s'", name);
        return;
    }
    std::memcpy(value, sheet.GetValueData(position), 64);
}

void Material::SetSheetArray(FastPropertyName name, int kind, const float* values, int count)
{
    BuildIfNeeded();
    if (m_SharedData != nullptr && values != nullptr && count > 0)
    {
        UnshareMaterialData();
        m_SharedData->properties.SetArrayProperty(name, static_cast<ShaderPropertyKind>(kind), values, count);
    }
    MarkStateDirtyIfNeeded(name);
}

void Material::SetFloatArray(FastPropertyName name, const float* values, int count)
{
    SetSheetArray(name, kShaderPropFloat, values, count);
}

void Material::SetVectorArray(FastPropertyName name, const float* values, int count)
{
    SetSheetArray(name, kShaderPropVector, values, count);
}

void Material::SetMatrixArray(FastPropertyName name, const float* values, int count)
{
    SetSheetArray(name, kShaderPropMatrix, values, count);
}

void Material::SetBuffer(FastPropertyName name, int32_t bufferId)
{
    BuildIfNeeded();
    if (m_SharedData != nullptr)
    {
        UnshareMaterialData();
        m_SharedData->properties.SetBuffer(name, bufferId, 0);
    }
    MarkStateDirtyIfNeeded(name);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    auto saved = m_SavedProperties.texEnvs.find(name.index);
    if (saved != m_SavedProperties.texEnvs.end())
        saved->second.texture = texture;
    const Shader* shader = m_Shader.Get();
    if (shader != nullptr && shader->GetShaderLabShader() != nullptr)
    {
        BuildIfNeeded();
        if (m_SharedData != nullptr)
        {
            UnshareMaterialData();
            TexturePropertyName property(name);
            float texel[4];
            TexelSizeOf(texture, texel);
            m_SharedData->properties.SetTextureById(
                property, texture != nullptr ? static_cast<int32_t>(texture->GetTextureID()) : 0, texel);
        }
    }
    MarkStateDirtyIfNeeded(name);
}

Texture* Material::GetTexture(FastPropertyName name)
{
    BuildIfNeeded();
    auto saved = m_SavedProperties.texEnvs.find(name.index);
    if (saved == m_SavedProperties.texEnvs.end())
    {
        ReportMissingProperty("Material doesn't have a texture property '%s'", name);
        return nullptr;
    }
    return saved->second.texture.Get();
}

void Material::SetTextureScaleAndOffset(FastPropertyName name, const float scale[2], const float offset[2])
{
    auto saved = m_SavedProperties.texEnvs.find(name.index);
    if (saved != m_SavedProperties.texEnvs.end())
    {
        std::copy(scale, scale + 2, saved->second.scale);
        std::copy(offset, offset + 2, saved->second.offset);
    }
    BuildIfNeeded();
    if (m_SharedData != nullptr)
    {
        UnshareMaterialData();
        TexturePropertyName property(name);
        m_SharedData->properties.SetTextureScaleOffset(property, scale, offset);
    }
    MarkStateDirtyIfNeeded(name);
}

void Material::SetTextureScaleOrOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.texEnvs.find(name.index);
    if (saved != m_SavedProperties.texEnvs.end())
        (component < 2 ? saved->second.scale[component] : saved->second.offset[component - 2]) = value;
    BuildIfNeeded();
    if (m_SharedData != nullptr)
    {
        UnshareMaterialData();
        TexturePropertyName property(name);
        m_SharedData->properties.SetTextureScaleOffsetComponent(property, component, value);
    }
    MarkStateDirtyIfNeeded(name);
}

void Material::GetTextureScaleAndOffset(FastPropertyName name, float scaleOffset[4])
{
    const float identity[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    const ShaderPropertySheet& sheet = GetProperties();
    const int position = sheet.FindProperty(name, kShaderPropTexture);
    if (position >= 0)
    {
        ShaderTextureValue value;
        std::memcpy(&value, sheet.GetValueData(position), sizeof(value));
        if (value.scaleOffsetIndex >= 0 && value.scaleOffsetIndex < sheet.GetKindCount(kShaderPropVector))
            std::memcpy(scaleOffset,
                        sheet.GetValueData(sheet.GetKindStart(kShaderPropVector) + value.scaleOffsetIndex),
                        16);
        else
            std::copy(identity, identity + 4, scaleOffset);
        return;
    }
    auto saved = m_SavedProperties.texEnvs.find(name.index);
    if (saved != m_SavedProperties.texEnvs.end())
    {
        scaleOffset[0] = saved->second.scale[0];
        scaleOffset[1] = saved->second.scale[1];
        scaleOffset[2] = saved->second.offset[0];
        scaleOffset[3] = saved->second.offset[1];
        return;
    }
    std::copy(identity, identity + 4, scaleOffset);
    ReportMissingProperty("Material doesn't have a texture property '%s'", name);
}

bool Material::HasProperty(FastPropertyName name)
{
    return GetProperties().HasProperty(name);
}

void Material::LerpProperties(Material& first, Material& second, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    // Copies: either source may be this material.
    const ShaderPropertySheet a(kMemTempAlloc, first.GetProperties());
    const ShaderPropertySheet b(kMemTempAlloc, second.GetProperties());
    BuildIfNeeded();
    if (m_SharedData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->properties.Lerp(a, b, t);
    m_SharedData->flags |= SharedMaterialData::kHashesStale;
}

// Keywords.

void Material::OnKeywordsChanged()
{
    KeywordSetToString(m_SharedData->keywords, m_ShaderKeywords);
    UnshareMaterialData();
    m_SharedData->flags |= SharedMaterialData::kHashesStale;
}

void Material::EnableKeyword(const char* keyword)
{
    EnsureSharedData();
    UnshareMaterialData();
    const int32_t index = ShaderKeywordMap::Create(keyword);
    if (m_SharedData->keywords.IsEnabled(index))
        return;
    m_SharedData->keywords.Enable(index);
    OnKeywordsChanged();
}

void Material::DisableKeyword(const char* keyword)
{
    EnsureSharedData();
    UnshareMaterialData();
    const int32_t index = ShaderKeywordMap::Create(keyword);
    if (!m_SharedData->keywords.IsEnabled(index))
        return;
    m_SharedData->keywords.Disable(index);
    OnKeywordsChanged();
}

bool Material::IsKeywordEnabled(const char* keyword)
{
    EnsureSharedData();
    return m_SharedData->keywords.IsEnabled(ShaderKeywordMap::Create(keyword));
}

std::vector<core::string> Material::GetShaderKeywordNames() const
{
    std::vector<core::string> names;
    if (m_SharedData != nullptr)
        KeywordSetToNames(m_SharedData->keywords, names);
    return names;
}

void Material::SetShaderKeywordSet(const ShaderKeywordSet& set)
{
    EnsureSharedData();
    UnshareMaterialData();
    if (m_SharedData->keywords == set)
        return;
    m_SharedData->keywords = set;
    OnKeywordsChanged();
}

void Material::SetShaderKeywordNames(const std::vector<core::string>& names)
{
    core::string text;
    SortAndJoinKeywordNames(names, text);
    ShaderKeywordSet set;
    KeywordSetFromString(text.c_str(), set);
    SetShaderKeywordSet(set);
}

void Material::SetShaderKeywords(const char* text)
{
    ShaderKeywordSet set;
    KeywordSetFromString(text != nullptr ? text : "", set);
    SetShaderKeywordSet(set);
    // The stored text is always the canonical one, also when the set did not change.
    KeywordSetToString(m_SharedData->keywords, m_ShaderKeywords);
}

// Flags.

void Material::SetEnableInstancing(bool enable)
{
    m_EnableInstancingVariants = enable;
    EnsureSharedData();
    UnshareMaterialData();
    if (enable)
        m_SharedData->flags |= SharedMaterialData::kInstancing;
    else
        m_SharedData->flags &= static_cast<uint8_t>(~SharedMaterialData::kInstancing);
}

// Tags and passes.

void Material::SetTagOverride(int32_t name, int32_t value)
{
    EnsureSharedData();
    UnshareMaterialData();
    auto& overrides = m_SharedData->tagOverrides;
    auto at = std::lower_bound(overrides.begin(), overrides.end(), std::make_pair(name, INT32_MIN));
    const bool present = at != overrides.end() && at->first == name;
    if (value <= 0)
    {
        if (present)
            overrides.erase(at);
    }
    else if (present)
        at->second = value;
    else
        overrides.insert(at, {name, value});
}

void Material::SetTagOverride(const char* name, const char* value)
{
    SetTagOverride(ShaderTagMap::GetTagID(name), ShaderTagMap::GetTagID(value));
}

int32_t Material::GetTagOverride(int32_t name) const
{
    if (m_SharedData == nullptr)
        return 0;
    for (const auto& [key, value] : m_SharedData->tagOverrides)
        if (key == name)
            return value;
    return 0;
}

int32_t Material::GetTagValueID(int32_t name, bool activeOnly) const
{
    const int32_t overridden = GetTagOverride(name);
    if (overridden > 0)
        return overridden;
    // The material's own shader only: the error shader is not consulted.
    const Shader* shader = m_Shader.Get();
    const ShaderLabShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    if (runtime == nullptr)
        return 0;
    if (activeOnly)
    {
        const ShaderLabSubShader* subShader = runtime->GetActiveSubShader();
        if (subShader == nullptr)
            return 0;
        auto found = subShader->tags.find(name);
        return found != subShader->tags.end() ? found->second : 0;
    }
    for (const auto& subShader : runtime->subShaders)
    {
        auto found = subShader->tags.find(name);
        if (found != subShader->tags.end())
            return found->second;
    }
    return 0;
}

core::string Material::GetTag(const char* name, bool activeOnly, const char* defaultValue) const
{
    const int32_t value = GetTagValueID(ShaderTagMap::GetTagID(name), activeOnly);
    if (value < 1)
        return core::string(defaultValue != nullptr ? defaultValue : "");
    return ShaderTagMap::GetTagName(value);
}

void Material::SetShaderPassEnabled(int32_t lightModeTag, bool enabled)
{
    EnsureSharedData();
    UnshareMaterialData();
    auto& passes = m_SharedData->disabledPasses;
    if (enabled)
    {
        // Each removal moves the last entry into the freed place.
        for (size_t i = 0; i < passes.size();)
        {
            if (passes[i] == lightModeTag)
            {
                passes[i] = passes.back();
                passes.pop_back();
            }
            else
                ++i;
        }
    }
    else if (std::find(passes.begin(), passes.end(), lightModeTag) == passes.end())
        passes.push_back(lightModeTag);
}

bool Material::IsShaderPassEnabled(int32_t lightModeTag) const
{
    if (m_SharedData == nullptr)
        return true;
    const auto& passes = m_SharedData->disabledPasses;
    return std::find(passes.begin(), passes.end(), lightModeTag) == passes.end();
}
