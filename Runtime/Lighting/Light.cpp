#include "Runtime/Lighting/Light.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kLightVersion = 8;
constexpr float kLightDegreesToRadians = 3.14159265358979f / 180.0f;

Transform* LightTransformOf(const Light& light)
{
    GameObject* gameObject = light.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransformComponent()) : nullptr;
}
} // namespace

LightManager& GetLightManager()
{
    static LightManager manager;
    return manager;
}

void LightManager::AddLight(Light* light)
{
    if (std::find(m_Lights.begin(), m_Lights.end(), light) == m_Lights.end())
        m_Lights.push_back(light);
}

void LightManager::RemoveLight(Light* light)
{
    m_Lights.erase(std::remove(m_Lights.begin(), m_Lights.end(), light), m_Lights.end());
}

Light* LightManager::FindMainLight(int layer) const
{
    Light* best = nullptr;
    float bestValue = -1.0f;
    for (Light* light : m_Lights)
    {
        if (light->GetLightType() != Light::kDirectional || ((light->GetCullingMask() >> layer) & 1u) == 0)
            continue;
        const ColorRGBAf color = light->GetFinalColor();
        const float value = std::max(color.r, std::max(color.g, color.b));
        if (value > bestValue)
        {
            best = light;
            bestValue = value;
        }
    }
    return best;
}

Light::Light(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

Light::~Light() = default;

void Light::Reset()
{
    Super::Reset();
    m_Type = kPoint;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_RenderMode = 0;
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Type < kSpot || m_Type > kPoint)
        m_Type = kPoint;
    m_Intensity = std::max(0.0f, m_Intensity);
    m_Range = std::max(0.0f, m_Range);
    m_SpotAngle = std::clamp(m_SpotAngle, 1.0f, 179.0f);
    if (m_RenderMode < 0 || m_RenderMode > 2)
        m_RenderMode = 0;
}

void Light::AddToManager()
{
    GetLightManager().AddLight(this);
}

void Light::RemoveFromManager()
{
    GetLightManager().RemoveLight(this);
}

void Light::SetLightType(int type)
{
    if (type >= kSpot && type <= kPoint)
        m_Type = type;
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = std::clamp(angle, 1.0f, 179.0f);
}

ColorRGBAf Light::GetFinalColor() const
{
    return ColorRGBAf(m_Color.r * m_Intensity, m_Color.g * m_Intensity, m_Color.b * m_Intensity, 1.0f);
}

Vector3f Light::GetWorldPosition() const
{
    const Transform* transform = LightTransformOf(*this);
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Light::GetWorldDirection() const
{
    const Transform* transform = LightTransformOf(*this);
    if (transform == nullptr)
        return Vector3f(0.0f, 0.0f, 1.0f);
    return NormalizeSafe(transform->GetLocalToWorldMatrixNoScale().GetAxisZ(), Vector3f(0.0f, 0.0f, 1.0f));
}

Vector4f Light::GetShaderPosition() const
{
    if (m_Type == kDirectional)
    {
        const Vector3f towards = -GetWorldDirection();
        return Vector4f(towards.x, towards.y, towards.z, 0.0f);
    }
    const Vector3f position = GetWorldPosition();
    return Vector4f(position.x, position.y, position.z, 1.0f);
}

float Light::GetAttenuationAt(const Vector3f& point) const
{
    if (m_Type == kDirectional)
        return m_Intensity;
    const Vector3f offset = point - GetWorldPosition();
    const float distance = Magnitude(offset);
    if (m_Range <= 0.0f || distance > m_Range)
        return 0.0f;
    if (m_Type == kSpot && distance > 0.0f)
    {
        const float cosine = Dot(offset / distance, GetWorldDirection());
        if (cosine < std::cos(m_SpotAngle * 0.5f * kLightDegreesToRadians))
            return 0.0f;
    }
    const float normalized = distance / m_Range;
    return m_Intensity / (1.0f + 25.0f * normalized * normalized);
}

template <class TransferFunction> void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kLightVersion);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_SpotAngle, "m_SpotAngle");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Light)
