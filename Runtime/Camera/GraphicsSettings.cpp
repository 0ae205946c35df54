#include "Runtime/Camera/GraphicsSettings.h"
#include <vector>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Utilities/StringFormat.h"

GraphicsSettings* GetGraphicsSettingsIfExists()
{
    return static_cast<GraphicsSettings*>(GameManagerTable::GetManagerIfExists(kManagerSlotGraphicsSettings));
}

// Records

template <class TransferFunction> void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Shader, "m_Shader");
}

template <class TransferFunction> void TierGraphicsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderingPath, "renderingPath");
    transfer.Transfer(hdrMode, "hdrMode");
    transfer.Transfer(realtimeGICPUUsage, "realtimeGICPUUsage");
    transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
    transfer.Transfer(prefer32BitShadowMaps, "prefer32BitShadowMaps");
    transfer.Transfer(enableLPPV, "enableLPPV");
    transfer.Transfer(useHDR, "useHDR");
    transfer.Align();
}

template <class TransferFunction> void ShaderDefineWord::Transfer(TransferFunction& transfer)
{
    // Stored as an array of words; one is kept, further stored words are ignored.
    std::vector<uint32_t> words(1, bits);
    transfer.TransferSTLStyleArray(words, kNoTransferMetaFlags);
    if constexpr (TransferFunction::IsReading())
        bits = words.empty() ? 0 : words[0];
    transfer.Align();
}

template <class TransferFunction> void PlatformShaderDefines::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(shaderPlatform, "shaderPlatform");
    transfer.Transfer(tiers[0], "defines_Tier1");
    transfer.Transfer(tiers[1], "defines_Tier2");
    transfer.Transfer(tiers[2], "defines_Tier3");
    transfer.Align();
}

void BuiltinShaderSettings::CreateMaterialIfNeeded(Material*& material, int requiredPasses) const
{
    Shader* shader = m_Shader;
    if (shader == nullptr)
        return;
    const ShaderLabShader* parsed = shader->GetShaderLabShader();
    const ShaderLabSubShader* active = parsed != nullptr ? parsed->GetActiveSubShader() : nullptr;
    if (active == nullptr || static_cast<int>(active->passes.size()) < requiredPasses)
    {
        ErrorStringObject(
            FormatString("This custom render path shader needs to have at least %i passes.", requiredPasses)
                .c_str(),
            shader->GetInstanceID());
        return;
    }
    if (material == nullptr)
        material = Material::CreateMaterial(shader, 61);
    else if (material->GetShader() != shader)
        material->SetShader(shader);
}

// GraphicsSettings

GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

void GraphicsSettings::Reset()
{
    Super::Reset();
    for (int type = 0; type < 8; ++type)
        GetBuiltinShaderSettings(type).m_Mode = 1;
    m_PreloadedShaders.clear();
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = kSortDefault;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
}

void GraphicsSettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_TransparencySortMode < kSortDefault || m_TransparencySortMode > kSortCustomAxis)
        m_TransparencySortMode = kSortDefault;
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type) const
{
    return const_cast<GraphicsSettings*>(this)->GetBuiltinShaderSettings(type);
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type)
{
    switch (type)
    {
    case kBuiltinShaderDeferredReflections:
        return m_DeferredReflections;
    case kBuiltinShaderLegacyDeferred:
        return m_LegacyDeferred;
    case kBuiltinShaderScreenSpaceShadows:
        return m_ScreenSpaceShadows;
    case kBuiltinShaderDepthNormals:
        return m_DepthNormals;
    case kBuiltinShaderMotionVectors:
        return m_MotionVectors;
    case kBuiltinShaderLightHalo:
        return m_LightHalo;
    case kBuiltinShaderLensFlare:
        return m_LensFlare;
    default:
        return m_Deferred;
    }
}

const TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier) const
{
    return m_TierSettings[tier >= 0 && tier < kTierCount ? tier : 0];
}

TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier)
{
    return m_TierSettings[tier >= 0 && tier < kTierCount ? tier : 0];
}

void GraphicsSettings::SelectPlatformShaderDefines(uint32_t shaderPlatform)
{
    for (const PlatformShaderDefines& entry : m_ShaderDefinesPerShaderCompiler)
    {
        if (static_cast<uint32_t>(entry.shaderPlatform) == shaderPlatform)
        {
            m_ActiveDefines = entry;
            return;
        }
    }
}

bool GraphicsSettings::HasShaderDefine(int tier, int define) const
{
    if (tier < 0 || tier >= kTierCount || define < 0 || define >= kDefineCount)
        return false;
    return ((m_ActiveDefines.tiers[tier].bits >> define) & 1u) != 0;
}

template <class TransferFunction> void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(12);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Align();
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Align();
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_CustomRenderPipeline, "m_CustomRenderPipeline");
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis");
    transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
    transfer.Transfer(m_ShaderDefinesPerShaderCompiler, "m_ShaderDefinesPerShaderCompiler");
    transfer.Align();
    transfer.Transfer(m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
    transfer.Transfer(m_LightsUseColorTemperature, "m_LightsUseColorTemperature");
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        if (transfer.IsVersionAtMost(10))
        {
            m_LightsUseLinearIntensity = false;
            m_LightsUseColorTemperature = false;
        }
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)
