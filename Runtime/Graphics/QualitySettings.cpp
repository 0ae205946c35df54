#include "Runtime/Graphics/QualitySettings.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// The texture upload pump's values: the quality level's, or the pump's own defaults without settings.
void QualityAsyncUploadSettings(int& timeSliceMs, int& bufferSizeMB)
{
    if (const QualitySettings* settings = GetQualitySettingsIfExists())
    {
        timeSliceMs = settings->GetAsyncUploadTimeSlice();
        bufferSizeMB = settings->GetAsyncUploadBufferSize();
    }
}

void InstallAsyncUploadSource(void*)
{
    SetAsyncUploadSettingsSource(&QualityAsyncUploadSettings);
}
void RemoveAsyncUploadSource(void*)
{
    SetAsyncUploadSettingsSource(nullptr);
}
RegisterRuntimeInitializeAndCleanup gQualityUploadSource(InstallAsyncUploadSource, RemoveAsyncUploadSource,
                                                         0);
} // namespace

QualitySettings* GetQualitySettingsIfExists()
{
    return static_cast<QualitySettings*>(GameManagerTable::GetManagerIfExists(kManagerSlotQualitySettings));
}

QualitySetting QualitySetting::MakeDefault(int level)
{
    struct Row
    {
        const char* name;
        int pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int shadowmask, blendWeights, textureQuality, anisotropic, antiAliasing, vSync;
        bool softParticles, softVegetation, reflectionProbes, billboardsFaceCamera;
        float lodBias;
        int raycastBudget;
    };
    static const Row kRows[QualitySettings::kDefaultLevelCount] = {
        {"Very Low", 0, 0, 0, 1, 15.0f, 0, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
        {"Low", 0, 0, 0, 1, 20.0f, 0, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
        {"Medium", 1, 1, 0, 1, 20.0f, 0, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
        {"High", 2, 2, 1, 2, 40.0f, 1, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
        {"Very High", 3, 2, 2, 2, 70.0f, 1, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
        {"Ultra", 4, 2, 2, 4, 150.0f, 1, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
    };
    const Row& row = kRows[std::clamp(level, 0, QualitySettings::kDefaultLevelCount - 1)];
    QualitySetting setting;
    setting.name = row.name;
    setting.pixelLightCount = row.pixelLights;
    setting.shadows = row.shadows;
    setting.shadowResolution = row.shadowResolution;
    setting.shadowCascades = row.cascades;
    setting.shadowDistance = row.shadowDistance;
    setting.shadowmaskMode = row.shadowmask;
    setting.blendWeights = row.blendWeights;
    setting.textureQuality = row.textureQuality;
    setting.anisotropicTextures = row.anisotropic;
    setting.antiAliasing = row.antiAliasing;
    setting.vSyncCount = row.vSync;
    setting.softParticles = row.softParticles;
    setting.softVegetation = row.softVegetation;
    setting.realtimeReflectionProbes = row.reflectionProbes;
    setting.billboardsFaceCameraPosition = row.billboardsFaceCamera;
    setting.lodBias = row.lodBias;
    setting.particleRaycastBudget = row.raycastBudget;
    return setting;
}

namespace
{
// 3 becomes 2; below 1 becomes 1; above 4 becomes 4 (cascade counts and blend weights).
int ClampOneTwoFour(int value)
{
    return value < 1 ? 1 : value == 3 ? 2 : value > 4 ? 4 : value;
}
} // namespace

void QualitySetting::Clamp()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = std::clamp(shadows, 0, 2);
    shadowResolution = std::clamp(shadowResolution, 0, 3);
    shadowProjection = std::clamp(shadowProjection, 0, 1);
    shadowCascades = ClampOneTwoFour(shadowCascades);
    antiAliasing = antiAliasing <= 1 ? 0 : antiAliasing < 4 ? 2 : antiAliasing < 8 ? 4 : 8;
    shadowDistance = std::max(shadowDistance, 0.0f);
    shadowNearPlaneOffset = std::max(shadowNearPlaneOffset, 0.0f);
    blendWeights = ClampOneTwoFour(blendWeights);
    textureQuality = std::clamp(textureQuality, 0, 10);
    anisotropicTextures = std::clamp(anisotropicTextures, 0, 2);
    vSyncCount = std::clamp(vSyncCount, 0, 4);
    // NaN is not greater than 0.01 either.
    if (!(lodBias > 0.01f))
        lodBias = 0.01f;
    maximumLODLevel = std::clamp(maximumLODLevel, 0, 7);
}

template <class TransferFunction> void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name");
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split", kTransferUsingFlowMappingStyle);
    transfer.Transfer(shadowmaskMode, "shadowmaskMode");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", kHideInEditorMask);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount");
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        if (transfer.IsVersionAtMost(1))
        {
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            vSyncCount = syncToVBL ? 1 : 0;
        }
    }
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Transfer(resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor");
    transfer.Align();
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings.clear();
    for (int level = 0; level < kDefaultLevelCount; ++level)
        m_QualitySettings.push_back(QualitySetting::MakeDefault(level));
    m_CurrentQuality = kDefaultLevelCount - 1;
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(QualitySetting::MakeDefault(3));
    for (QualitySetting& setting : m_QualitySettings)
        setting.Clamp();
    m_CurrentQuality = std::clamp(m_CurrentQuality, 0, GetLevelCount() - 1);
}

void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_CurrentQuality = std::clamp(m_CurrentQuality, 0, std::max(GetLevelCount() - 1, 0));
    ApplySettings(-1, false);
}

const QualitySetting& QualitySettings::GetLevel(int index) const
{
    if (index < 0 || index >= GetLevelCount())
        return GetCurrent();
    return m_QualitySettings[static_cast<size_t>(index)];
}

const QualitySetting& QualitySettings::GetCurrent() const
{
    static const QualitySetting kEmpty;
    if (m_CurrentQuality < 0 || m_CurrentQuality >= GetLevelCount())
        return kEmpty;
    return m_QualitySettings[static_cast<size_t>(m_CurrentQuality)];
}

QualitySetting& QualitySettings::Current()
{
    // A setter on an empty list works on the level CheckConsistency would make.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(QualitySetting::MakeDefault(3));
    m_CurrentQuality = std::clamp(m_CurrentQuality, 0, GetLevelCount() - 1);
    return m_QualitySettings[static_cast<size_t>(m_CurrentQuality)];
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges)
{
    const int previous = m_CurrentQuality;
    m_CurrentQuality = std::clamp(index, 0, std::max(GetLevelCount() - 1, 0));
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::ApplySettings(int, bool)
{
    const QualitySetting& level = GetCurrent();
    Texture::SetAnisotropicFiltering(level.anisotropicTextures);
    Texture::SetMasterTextureLimit(level.textureQuality, true);
}

void QualitySettings::SetShadowCascades(int cascades)
{
    Current().shadowCascades = ClampOneTwoFour(cascades);
}

void QualitySettings::SetAntiAliasing(int samples)
{
    if (Current().antiAliasing == samples)
        return;
    Current().antiAliasing = samples;
    CheckConsistency();
}

void QualitySettings::SetAsyncUploadTimeSlice(int milliseconds)
{
    Current().asyncUploadTimeSlice = std::clamp(milliseconds, 1, 33);
}

void QualitySettings::SetAsyncUploadBufferSize(int megabytes)
{
    Current().asyncUploadBufferSize = std::clamp(megabytes, 2, 512);
}

template <class TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    transfer.Align();
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)
