#pragma once
// The quality settings manager (global manager slot 11): a list of named quality levels and the index of
// the one in use. The engine reads the current level's values when it needs them (the forward loop's pixel
// light count, the texture upload pump's time slice and ring size, ...); changing the level pushes the
// texture values (anisotropic filtering mode and master texture limit) to the textures.
//
// Stored form (version 5) after the global manager part: "m_CurrentQuality", "m_QualitySettings" (an array
// of QualitySetting), align, "m_StrippedMaximumLODLevel". A QualitySetting (version 2) holds the fields
// below in their order; version 1 data carries "syncToVBL", which becomes a vertical sync count of 1 or 0.
// Reading checks nothing beyond the array count; CheckConsistency clamps every level and the index.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

// One quality level; a default one is the "Very Low" level.
struct QualitySetting
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(QualitySetting)
    static constexpr size_t kMinByteSize = 100;
    core::string name = "Very Low";
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = Vector3f(1.0f / 15.0f, 0.2f, 7.0f / 15.0f);
    int32_t shadowmaskMode = 0;
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    int32_t vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;
    float resolutionScalingFixedDPIFactor = 1.0f;

    // The six default levels: "Very Low", "Low", "Medium", "High", "Very High", "Ultra".
    static QualitySetting MakeDefault(int level);
    // Brings every field into its range (see QualitySettings::CheckConsistency).
    void Clamp();
};

class QualitySettings : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(QualitySettings, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    static constexpr int kDefaultLevelCount = 6;
    // Made empty (current 0); Reset fills the six default levels and selects "Ultra".
    QualitySettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    void Reset() override;
    // An empty list gets a copy of the "High" level; every level is clamped; the index is clamped.
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    int GetLevelCount() const { return static_cast<int>(m_QualitySettings.size()); }
    const QualitySetting& GetLevel(int index) const;
    int GetQualityLevel() const { return m_CurrentQuality; }
    // Selects the level (clamped to the list) and pushes its values (ApplySettings).
    void SetQualityLevel(int index, bool applyExpensiveChanges);
    // The current level (a "Very Low" level while the list is empty).
    const QualitySetting& GetCurrent() const;
    // Pushes the current level to the textures (anisotropic filtering, master texture limit).
    void ApplySettings(int previousIndex, bool applyExpensiveChanges);

    // Per-pixel lights an object gets beside the main light (stored unchanged; CheckConsistency raises a
    // negative count to 0).
    int GetPixelLightCount() const { return GetCurrent().pixelLightCount; }
    void SetPixelLightCount(int count) { Current().pixelLightCount = count; }
    int GetShadowCascades() const { return GetCurrent().shadowCascades; }
    // 3 becomes 2, below 1 becomes 1, above 4 becomes 4.
    void SetShadowCascades(int cascades);
    int GetAntiAliasing() const { return GetCurrent().antiAliasing; }
    // Stored when it changes, then CheckConsistency (3 ends as 2).
    void SetAntiAliasing(int samples);
    // Milliseconds per frame that texture uploads may take (1..33).
    int GetAsyncUploadTimeSlice() const { return GetCurrent().asyncUploadTimeSlice; }
    void SetAsyncUploadTimeSlice(int milliseconds);
    // Megabytes of the upload ring buffer (2..512).
    int GetAsyncUploadBufferSize() const { return GetCurrent().asyncUploadBufferSize; }
    void SetAsyncUploadBufferSize(int megabytes);

  private:
    QualitySetting& Current();

    int32_t m_CurrentQuality = 0;
    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
};

// The quality settings in slot 11, or null.
QualitySettings* GetQualitySettingsIfExists();
