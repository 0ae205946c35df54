#pragma once
// The scene's render settings (level manager slot 25): ambient lighting, fog, skybox and the sun. The render
// loops read the ambient colour (flat: the sky colour times the intensity) and the fog values every frame.
//
// Stored form (version 8) after the manager part: "m_Fog", "m_FogColor", "m_FogMode", "m_FogDensity",
// "m_LinearFogStart", "m_LinearFogEnd", "m_AmbientSkyColor", "m_AmbientEquatorColor", "m_AmbientGroundColor",
// "m_AmbientIntensity", "m_AmbientMode", "m_SubtractiveShadowColor", "m_SkyboxMaterial", "m_HaloStrength",
// "m_FlareStrength", "m_FlareFadeSpeed", "m_Sun", "m_IndirectSpecularColor".
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/ColorRGBAf.h"

class Material;
class Light;

class RenderSettings : public LevelGameManager
{
    VELMO_DECLARE_OBJECT(RenderSettings, LevelGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    enum AmbientMode
    {
        kAmbientSkybox = 0,
        kAmbientTrilight = 1,
        kAmbientFlat = 3,
        kAmbientCustom = 4,
    };
    RenderSettings(MemLabelId label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;

    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    void SetAmbientSkyColor(const ColorRGBAf& color) { m_AmbientSkyColor = color; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    void SetAmbientIntensity(float intensity) { m_AmbientIntensity = intensity; }
    int GetAmbientMode() const { return m_AmbientMode; }
    void SetAmbientMode(int mode) { m_AmbientMode = mode; }
    // The colour the forward loop adds to lit surfaces: the sky colour times the intensity (alpha 1).
    ColorRGBAf GetAmbientLightColor() const;

    bool GetUseFog() const { return m_Fog; }
    void SetUseFog(bool fog) { m_Fog = fog; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    int GetFogMode() const { return m_FogMode; }
    float GetFogDensity() const { return m_FogDensity; }

    Material* GetSkyboxMaterial() const;
    void SetSkyboxMaterial(Material* material);
    Light* GetSun() const;
    void SetSun(Light* light);

  private:
    bool m_Fog = false;
    ColorRGBAf m_FogColor;
    int32_t m_FogMode = 3;
    float m_FogDensity = 0.01f;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = kAmbientSkybox;
    ColorRGBAf m_SubtractiveShadowColor;
    PPtr<Material> m_SkyboxMaterial;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    PPtr<Light> m_Sun;
    ColorRGBAf m_IndirectSpecularColor;
};

// The active scene's render settings (slot 25), or null.
RenderSettings* GetRenderSettingsIfExists();
