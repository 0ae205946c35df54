#pragma once
// A light: directional, point or spot, its colour and intensity, range and cone, and the layers it lights.
// While enabled (and its game object active) it is in the light manager's list, which the render loops
// read: the forward loop's main light is the brightest directional light that lights the object's layer.
// Shadows are not cast yet.
//
// Stored form (version 8) after the behaviour part: "m_Type", "m_Color", "m_Intensity", "m_Range",
// "m_SpotAngle", "m_CullingMask" (a layer mask), "m_RenderMode".
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/LayerMaskField.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Light final : public Behaviour
{
    VELMO_DECLARE_OBJECT(Light, Behaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    enum Type
    {
        kSpot = 0,
        kDirectional = 1,
        kPoint = 2,
    };
    // Render modes: automatic (0), always per pixel (1), never per pixel (2).
    Light(MemLabelId label, ObjectCreationMode mode);
    ~Light() override;
    void Reset() override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    int GetLightType() const { return m_Type; }
    void SetLightType(int type);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity) { m_Intensity = intensity < 0.0f ? 0.0f : intensity; }
    float GetRange() const { return m_Range; }
    void SetRange(float range) { m_Range = range < 0.0f ? 0.0f : range; }
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    int GetRenderMode() const { return m_RenderMode; }

    // Colour times intensity (alpha 1): what shaders get as the light's colour.
    ColorRGBAf GetFinalColor() const;
    // The world position, and the direction the light shines in (the transform's +z).
    Vector3f GetWorldPosition() const;
    Vector3f GetWorldDirection() const;
    // What shaders get as the light's position: for a directional light the direction towards the light
    // with w 0, otherwise the world position with w 1.
    Vector4f GetShaderPosition() const;
    // How much the light reaches a point (the importance the light lists sort by): the intensity for a
    // directional light; for point and spot lights the intensity over 1 + 25 (d / range)^2, 0 beyond the
    // range and, for a spot light, outside its cone.
    float GetAttenuationAt(const Vector3f& point) const;

  private:
    int32_t m_Type = kPoint;
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    LayerMaskField m_CullingMask;
    int32_t m_RenderMode = 0;
};

// The enabled lights, in the order they were enabled.
class LightManager
{
  public:
    void AddLight(Light* light);
    void RemoveLight(Light* light);
    const std::vector<Light*>& GetLights() const { return m_Lights; }
    // The brightest enabled directional light lighting the layer (final colour's largest component times
    // nothing else), or null.
    Light* FindMainLight(int layer) const;

  private:
    std::vector<Light*> m_Lights;
};

LightManager& GetLightManager();
