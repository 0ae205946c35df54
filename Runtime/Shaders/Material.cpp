#include "Runtime/Shaders/Material.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderTags.h"

SharedMaterialData::SharedMaterialData(MemLabelId label)
    : ThreadSharedObject<SharedMaterialData>(label), properties(label)
{
}

SharedMaterialData::SharedMaterialData(MemLabelId label, const SharedMaterialData& other)
    : ThreadSharedObject<SharedMaterialData>(label), shader(other.shader),
      properties(label, other.properties), keywords(other.keywords), shadowCasterHash(other.shadowCasterHash),
      stateHash(other.stateHash), flags(other.flags), ownerID(other.ownerID),
      disabledPasses(other.disabledPasses), tagOverrides(other.tagOverrides)
{
}

Material::Material(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_ShaderKeywords(kMemString)
{
}

Material::~Material()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    m_SharedData = nullptr;
}

void Material::CleanupBeforeDelete()
{
    if (m_SharedData != nullptr)
    {
        m_SharedData->flags &= static_cast<uint8_t>(~SharedMaterialData::kBuilt);
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
    Super::CleanupBeforeDelete();
}

void Material::EnsureSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = VELMO_NEW_ALIGNED(SharedMaterialData, kMemMaterial, 16)(kMemMaterial);
}

void Material::UnshareMaterialData()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    SharedMaterialData* copy =
        VELMO_NEW_ALIGNED(SharedMaterialData, kMemMaterial, 16)(kMemMaterial, *m_SharedData);
    m_SharedData->Release();
    m_SharedData = copy;
}

void Material::ApplyKeywordText()
{
    UnshareMaterialData();
    KeywordSetFromString(m_ShaderKeywords.c_str(), m_SharedData->keywords);
}

void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    EnsureSharedData();
    ApplyKeywordText();
    UnshareMaterialData();
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= static_cast<uint8_t>(~SharedMaterialData::kBuilt);
    if (m_EnableInstancingVariants)
        m_SharedData->flags |= SharedMaterialData::kInstancing;
    else
        m_SharedData->flags &= static_cast<uint8_t>(~SharedMaterialData::kInstancing);
    BuildProperties();
}

void Material::Reset()
{
    Super::Reset();
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= static_cast<uint8_t>(~SharedMaterialData::kBuilt);
    m_SavedProperties = SavedMaterialProperties();
    m_SharedData->shader = m_Shader.Get();
    if (m_SharedData->shader == nullptr && Shader::GetErrorShader() == nullptr)
        return;
    m_EnableInstancingVariants = false;
    m_DoubleSidedGI = false;
    ApplyRenderQueueAndKeywordReset();
}

void Material::ApplyRenderQueueAndKeywordReset()
{
    m_CustomRenderQueue = -1;
    EnsureSharedData();
    const int32_t renderType = ShaderTagMap::GetTagID("RenderType");
    auto& overrides = m_SharedData->tagOverrides;
    auto found = std::find_if(overrides.begin(), overrides.end(),
                              [&](const auto& e) { return e.first == renderType; });
    if (found != overrides.end())
    {
        UnshareMaterialData();
        m_SharedData->tagOverrides.erase(m_SharedData->tagOverrides.begin() + (found - overrides.begin()));
    }
    ApplyKeywordText();
    BuildProperties();
}

Material* Material::CreateMaterialObject(MemLabelId label)
{
    Object* object =
        Object::CreateObjectOfType(TypeOf<Material>(), TypeOf<Material>(), 0, label, kCreateObjectDefault);
    Material* material = static_cast<Material*>(object);
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return material;
}

Material* Material::CreateMaterial(Shader* shader, int hideFlags)
{
    Material* material = CreateMaterialObject();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->NamedObject::SetName(shader->GetName());
    material->m_Shader = shader;
    material->UnshareMaterialData();
    material->m_SharedData->shader = shader;
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialFromMaterial(const Material& source, int hideFlags)
{
    Material* material = CreateMaterialObject();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->NamedObject::SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->UnshareMaterialData();
    material->m_SharedData->shader = source.m_Shader.Get();
    // Every entry of the source that this material lacks.
    for (const auto& [id, value] : source.m_SavedProperties.floats)
        material->m_SavedProperties.floats.emplace(id, value);
    for (const auto& [id, value] : source.m_SavedProperties.colors)
        material->m_SavedProperties.colors.emplace(id, value);
    for (const auto& [id, value] : source.m_SavedProperties.texEnvs)
        material->m_SavedProperties.texEnvs.emplace(id, value);
    material->BuildProperties();
    material->CopySettingsFrom(source);
    return material;
}

void Material::CopySettingsFrom(const Material& source)
{
    BuildIfNeeded();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    m_DoubleSidedGI = source.m_DoubleSidedGI;
    m_LightmapFlags = source.m_LightmapFlags;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    EnsureSharedData();
    UnshareMaterialData();
    if (source.m_SharedData == nullptr)
        return;
    m_SharedData->keywords = source.m_SharedData->keywords;
    m_SharedData->tagOverrides = source.m_SharedData->tagOverrides;
    m_SharedData->disabledPasses = source.m_SharedData->disabledPasses;
    const uint8_t instancing = source.m_SharedData->flags & SharedMaterialData::kInstancing;
    m_SharedData->flags =
        static_cast<uint8_t>((m_SharedData->flags & ~SharedMaterialData::kInstancing) | instancing);
}

void Material::CopyPropertiesFromMaterial(Material& source)
{
    if (&source == this)
        return;
    m_SavedProperties = source.m_SavedProperties;
    EnsureSharedData();
    UnshareMaterialData();
    const ShaderPropertySheet& sheet = source.GetProperties();
    m_SharedData->properties.CopyFrom(sheet);
    m_SharedData->flags |= SharedMaterialData::kBuilt;
    CopySettingsFrom(source);
    m_SharedData->flags |= SharedMaterialData::kHashesStale;
}

void Material::ClearProperties()
{
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= static_cast<uint8_t>(~SharedMaterialData::kBuilt);
}

Shader* Material::GetShader() const
{
    Shader* shader = m_Shader.Get();
    return shader != nullptr ? shader : Shader::GetErrorShader();
}

void Material::SetShader(Shader* shader)
{
    m_Shader = shader;
    ApplyRenderQueueAndKeywordReset();
}

namespace
{
ShaderLabSubShader* ActiveSubShader(const Shader* shader)
{
    ShaderLabShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    return runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
}
} // namespace

int Material::GetPassCount() const
{
    ShaderLabSubShader* subShader = ActiveSubShader(GetShader());
    return subShader != nullptr ? static_cast<int>(subShader->passes.size()) : 0;
}

core::string Material::GetPassName(int pass) const
{
    const Shader* shader = GetShader();
    if (shader == nullptr)
    {
        ErrorString(
            FormatString("Trying to access pass %d, but material '%s' has no shader.", pass, GetName())
                .c_str());
        return core::string();
    }
    ShaderLabSubShader* subShader = ActiveSubShader(shader);
    const int count = subShader != nullptr ? static_cast<int>(subShader->passes.size()) : 0;
    if (pass < 0 || pass >= count)
    {
        ErrorString(FormatString("Trying to access pass %d, but material '%s' has only %d passes.", pass,
                                 GetName(), count)
                        .c_str());
        return core::string();
    }
    return core::string(subShader->passes[pass]->name.c_str());
}

int Material::FindPass(const char* name) const
{
    const Shader* shader = GetShader();
    if (shader == nullptr)
    {
        ErrorString(FormatString("Trying to find pass %s, but material '%s' has no shader.", name, GetName())
                        .c_str());
        return -1;
    }
    if (ShaderLabSubShader* subShader = ActiveSubShader(shader))
        for (size_t i = 0; i < subShader->passes.size(); ++i)
            if (subShader->passes[i]->name == name)
                return static_cast<int>(i);
    return -1;
}

void Material::BuildIfNeeded()
{
    if (m_SharedData == nullptr || (m_SharedData->flags & SharedMaterialData::kBuilt) == 0 ||
        m_SharedData->shader == nullptr)
        BuildProperties();
    if (m_SharedData != nullptr && (m_SharedData->flags & SharedMaterialData::kHashesStale) != 0)
        UpdateStateHashes();
}

int Material::SetPass(int pass, int subShaderIndex, GfxDevice& device)
{
    BuildIfNeeded();
    Shader* shader = GetShader();
    ShaderLabShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    if (runtime == nullptr || m_SharedData == nullptr || gSharedPassContext == nullptr)
        return -1;
    ShaderLabPass& lab = *runtime->subShaders[subShaderIndex]->passes[pass];
    // The material's keywords join the global ones for this pass only.
    const ShaderKeywordSet saved = gSharedPassContext->keywords;
    for (int w = 0; w < 4; ++w)
        gSharedPassContext->keywords.words[w] |= m_SharedData->keywords.words[w];
    // The state key is taken now: global values may have changed since the record's hashes were made.
    const int32_t stateKey = static_cast<int32_t>(
        runtime->ComputeStatePropertiesHash(&m_SharedData->properties, &gSharedPassContext->properties));
    const int result =
        lab.ApplyPass(device, &m_SharedData->properties, *gSharedPassContext, shader, nullptr, stateKey);
    gSharedPassContext->keywords = saved;
    return result;
}

int Material::SetPass(int pass, GfxDevice& device)
{
    const Shader* shader = GetShader();
    return SetPass(pass, shader != nullptr ? shader->GetActiveSubShaderIndex() : 0, device);
}

int Material::GetActualRenderQueue() const
{
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    const Shader* shader = GetShader();
    ShaderLabShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    return runtime != nullptr ? runtime->defaultQueue : 2000;
}

void Material::EnsureSavedPropertiesComplete()
{
    if (m_SharedData != nullptr && (m_SharedData->flags & SharedMaterialData::kBuilt) != 0)
        return;
    Shader* shader = m_Shader.Get();
    ShaderLabShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    if (runtime == nullptr)
        return;
    const ShaderPropertySheet& defaults = runtime->defaults;
    for (int i = 0; i < defaults.GetKindCount(kShaderPropFloat); ++i)
    {
        const int position = defaults.GetKindStart(kShaderPropFloat) + i;
        m_SavedProperties.floats.emplace(defaults.GetName(position).index,
                                         defaults.GetFloatAsGiven(position));
    }
    for (int i = 0; i < defaults.GetKindCount(kShaderPropVector); ++i)
    {
        const int position = defaults.GetKindStart(kShaderPropVector) + i;
        if ((defaults.GetDescriptor(position) & kShaderPropAuxiliaryFlag) != 0)
            continue;
        std::array<float, 4> value;
        defaults.GetVectorAsGiven(position, value.data());
        m_SavedProperties.colors.emplace(defaults.GetName(position).index, value);
    }
    for (int i = 0; i < defaults.GetKindCount(kShaderPropTexture); ++i)
    {
        const int position = defaults.GetKindStart(kShaderPropTexture) + i;
        const int32_t id = defaults.GetName(position).index;
        if (m_SavedProperties.texEnvs.count(id) != 0)
            continue;
        SavedTexEnv env;
        ShaderTextureValue value;
        std::memcpy(&value, defaults.GetValueData(position), sizeof(value));
        if (value.scaleOffsetIndex >= 0)
        {
            const int vectorPosition = defaults.GetKindStart(kShaderPropVector) + value.scaleOffsetIndex;
            float st[4];
            std::memcpy(st, defaults.GetValueData(vectorPosition), sizeof(st));
            env.scale[0] = st[0];
            env.scale[1] = st[1];
            env.offset[0] = st[2];
            env.offset[1] = st[3];
        }
        m_SavedProperties.texEnvs.emplace(id, env);
    }
}

void Material::BuildProperties()
{
    Shader* shader = m_Shader.Get();
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    ShaderLabShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    if (runtime == nullptr)
        return;
    EnsureSharedData();
    UnshareMaterialData();
    ShaderPropertySheet& sheet = m_SharedData->properties;
    sheet.CopyFrom(runtime->defaults);
    // The saved properties gain every declared property they lack (as the shader gave it).
    m_SharedData->flags &= static_cast<uint8_t>(~SharedMaterialData::kBuilt);
    PPtr<Shader> saved = m_Shader;
    m_Shader = shader;
    EnsureSavedPropertiesComplete();
    m_Shader = saved;
    for (const auto& [id, value] : m_SavedProperties.floats)
    {
        FastPropertyName name;
        name.index = id;
        if (sheet.FindProperty(name, kShaderPropFloat) >= 0)
            sheet.SetFloat(name, value, 0);
    }
    for (const auto& [id, value] : m_SavedProperties.colors)
    {
        FastPropertyName name;
        name.index = id;
        if (sheet.FindProperty(name, kShaderPropVector) >= 0)
            sheet.SetVector(name, value.data(), 0);
    }
    for (const auto& [id, env] : m_SavedProperties.texEnvs)
    {
        FastPropertyName name;
        name.index = id;
        if (sheet.FindProperty(name, kShaderPropTexture) < 0)
            continue;
        TexturePropertyName texture(name);
        Texture* resolved = env.texture.Get();
        float texel[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (resolved != nullptr)
        {
            resolved->GetTexelSize(texel[0], texel[1]);
            texel[2] = static_cast<float>(resolved->GetDataWidth());
            texel[3] = static_cast<float>(resolved->GetDataHeight());
        }
        sheet.SetTextureById(texture,
                             resolved != nullptr ? static_cast<int32_t>(resolved->GetTextureID()) : 0, texel);
        sheet.SetTextureScaleOffset(texture, env.scale, env.offset);
    }
    m_SharedData->shader = shader;
    m_SharedData->flags |= SharedMaterialData::kBuilt;
    m_SharedData->ownerID = GetInstanceID();
    UpdateStateHashes();
}

void Material::UpdateStateHashes()
{
    if (m_SharedData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->flags &= static_cast<uint8_t>(~SharedMaterialData::kHashesStale);
    m_SharedData->shadowCasterHash = 0;
    m_SharedData->properties.ComputeHash();
    // The state key: the hash of the values the shader's render state reads (with the global properties).
    const Shader* shader = m_SharedData->shader;
    const ShaderLabShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    m_SharedData->stateHash =
        runtime != nullptr ? runtime->ComputeStatePropertiesHash(
                                 &m_SharedData->properties,
                                 gSharedPassContext != nullptr ? &gSharedPassContext->properties : nullptr)
                           : 0;
}

void Material::MarkStateDirtyIfNeeded(FastPropertyName)
{
    if (m_SharedData == nullptr || (m_SharedData->flags & SharedMaterialData::kBuilt) == 0)
        return;
    m_SharedData->flags |= SharedMaterialData::kHashesStale;
}

bool Material::IsSharedDataReady() const
{
    return m_SharedData != nullptr &&
           (m_SharedData->flags & (SharedMaterialData::kBuilt | SharedMaterialData::kHashesStale)) ==
               SharedMaterialData::kBuilt;
}

SharedMaterialData* Material::AcquireSharedData()
{
    BuildIfNeeded();
    EnsureSharedData();
    m_SharedData->Retain();
    return m_SharedData;
}

const ShaderPropertySheet& Material::GetProperties()
{
    BuildIfNeeded();
    EnsureSharedData();
    return m_SharedData->properties;
}

void Material::NotifyShaderDestroyed(Shader* shader)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Material>(), materials, false);
    for (Object* object : materials)
    {
        Material& material = *static_cast<Material*>(object);
        if (material.m_SharedData == nullptr)
            continue;
        material.UnshareMaterialData();
        if (material.m_SharedData->shader == shader)
            material.m_SharedData->shader =
                shader == Shader::GetErrorShaderIfLoaded() ? nullptr : Shader::GetErrorShaderIfLoaded();
    }
}

uint32_t Material::ComputeContentHash() const
{
    uint32_t crc = CRC32Init();
    auto add = [&crc](const void* data, size_t size) { crc = CRC32Update(crc, data, size); };
    const int32_t shaderID = m_Shader.GetInstanceID();
    add(&shaderID, 4);
    ShaderKeywordSet keywords;
    if (m_SharedData != nullptr)
        keywords = m_SharedData->keywords;
    add(keywords.words, sizeof(keywords.words));
    for (const auto& [id, env] : m_SavedProperties.texEnvs)
    {
        const int32_t texture = env.texture.GetInstanceID();
        add(&id, 4);
        add(env.scale, 8);
        add(env.offset, 8);
        add(&texture, 4);
    }
    for (const auto& [id, value] : m_SavedProperties.floats)
    {
        add(&id, 4);
        add(&value, 4);
    }
    for (const auto& [id, value] : m_SavedProperties.colors)
    {
        add(&id, 4);
        add(value.data(), 16);
    }
    return CRC32Final(crc);
}
