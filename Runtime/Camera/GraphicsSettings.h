#pragma once
// The graphics settings manager (global manager slot 6): the shaders of the built-in render jobs, the
// shaders and variant collections that must be present, the default sprite material, the render pipeline
// asset, the transparency sort rule new cameras take, three per-tier blocks of rendering options, the shader
// defines per shader compiler platform and tier, and two switches of light colour computation.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

class Material;
class MonoBehaviour;
class Shader;
class ShaderVariantCollection;

// A built-in render job's shader: mode 0 off, 1 the built-in shader, 2 the custom shader in m_Shader.
struct BuiltinShaderSettings
{
    VELMO_DECLARE_SERIALIZE(BuiltinShaderSettings)
    static constexpr size_t kMinByteSize = 16;
    int32_t m_Mode = 1;
    PPtr<Shader> m_Shader;

    // Makes or retargets the caller's material for the custom shader when its active subshader has at least
    // `requiredPasses` passes; logs and leaves the material alone otherwise.
    void CreateMaterialIfNeeded(Material*& material, int requiredPasses) const;
};

struct TierGraphicsSettings
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(TierGraphicsSettings)
    static constexpr size_t kMinByteSize = 16;
    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    int32_t realtimeGICPUUsage = 0;
    bool useCascadedShadowMaps = false;
    bool prefer32BitShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;
};

// One word of define bits (bit n: define n is on), stored as a one-word "fixed_bitset".
struct ShaderDefineWord
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(fixed_bitset)
    static constexpr size_t kMinByteSize = 4;
    uint32_t bits = 0;
};

struct PlatformShaderDefines
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(PlatformShaderDefines)
    static constexpr size_t kMinByteSize = 16;
    int32_t shaderPlatform = 0;
    ShaderDefineWord tiers[3];
};

// The numbering of the built-in jobs in the programming interface (not the declaration order).
enum BuiltinShaderType
{
    kBuiltinShaderDeferred = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferred = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderMotionVectors = 5,
    kBuiltinShaderLightHalo = 6,
    kBuiltinShaderLensFlare = 7,
};

class GraphicsSettings : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(GraphicsSettings, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    static constexpr int kTierCount = 3;
    static constexpr int kDefineCount = 32;
    // Transparency sort modes: by distance for perspective and by depth for orthographic cameras (0), by
    // distance (1), by depth along the view axis (2), along a custom axis (3).
    enum TransparencySortMode
    {
        kSortDefault = 0,
        kSortPerspective = 1,
        kSortOrthographic = 2,
        kSortCustomAxis = 3,
    };

    GraphicsSettings(MemLabelId label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;

    const BuiltinShaderSettings& GetBuiltinShaderSettings(int type) const;
    BuiltinShaderSettings& GetBuiltinShaderSettings(int type);
    // Tier 0..2 (others read tier 0).
    const TierGraphicsSettings& GetTierSettings(int tier) const;
    TierGraphicsSettings& GetTierSettings(int tier);

    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    void SetTransparencySortAxis(const Vector3f& axis) { m_TransparencySortAxis = axis; }

    std::vector<PPtr<Shader>>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    std::vector<PPtr<ShaderVariantCollection>>& GetPreloadedShaders() { return m_PreloadedShaders; }
    PPtr<Material>& GetSpritesDefaultMaterial() { return m_SpritesDefaultMaterial; }
    int GetRenderPipeline() const { return m_CustomRenderPipeline.GetInstanceID(); }
    std::vector<PlatformShaderDefines>& GetShaderDefinesPerShaderCompiler()
    {
        return m_ShaderDefinesPerShaderCompiler;
    }

    // Copies the first entry of the platform's defines into the active defines; without one they stay.
    void SelectPlatformShaderDefines(uint32_t shaderPlatform);
    // Whether the active defines of a tier (0..2) have a define (0..31); false for anything out of range.
    bool HasShaderDefine(int tier, int define) const;

    bool GetLightsUseLinearIntensity() const { return m_LightsUseLinearIntensity; }
    bool GetLightsUseColorTemperature() const { return m_LightsUseColorTemperature; }
    void SetLightsUseLinearIntensity(bool value) { m_LightsUseLinearIntensity = value; }
    void SetLightsUseColorTemperature(bool value) { m_LightsUseColorTemperature = value; }

  private:
    // Declaration order; the stored order puts the depth-normals record before the motion vectors one.
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    std::vector<PPtr<Shader>> m_AlwaysIncludedShaders;
    std::vector<PPtr<ShaderVariantCollection>> m_PreloadedShaders;
    PPtr<Material> m_SpritesDefaultMaterial;
    PPtr<MonoBehaviour> m_CustomRenderPipeline; // the pipeline asset; none for the built-in pipeline
    TierGraphicsSettings m_TierSettings[kTierCount];
    std::vector<PlatformShaderDefines> m_ShaderDefinesPerShaderCompiler;
    PlatformShaderDefines m_ActiveDefines;
    int32_t m_TransparencySortMode = kSortDefault;
    Vector3f m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    bool m_LightsUseLinearIntensity = false;
    bool m_LightsUseColorTemperature = false;
};

// The graphics settings in slot 6, or null.
GraphicsSettings* GetGraphicsSettingsIfExists();
