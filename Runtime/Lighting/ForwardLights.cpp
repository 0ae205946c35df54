#include "Runtime/Lighting/ForwardLights.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Vector3.h"

namespace
{
float Luminance(const ColorRGBAf& color)
{
    return 0.299f * color.r + 0.587f * color.g + 0.114f * color.b;
}

float RenderModeBias(int renderMode)
{
    return renderMode == 1 ? 1000.0f : renderMode == 2 ? -1000.0f : 0.0f;
}

float Brightness(const Light& light)
{
    const ColorRGBAf color = light.GetFinalColor();
    return std::max(color.r, std::max(color.g, color.b));
}

bool IsSphereOutsidePlanes(const Plane planes[6], const Vector3f& center, float radius)
{
    for (int i = 0; i < 6; ++i)
        if (planes[i].GetDistanceToPoint(center) < -radius)
            return true;
    return false;
}
} // namespace

void CullLights(const CameraCullingParameters& parameters, const LightManager& lights, VisibleLightList& out)
{
    out.lights.clear();
    out.hasMainLight = false;
    const Light* main = nullptr;
    for (const Light* light : lights.GetLights())
    {
        if ((light->GetCullingMask() & parameters.cullingMask) == 0 || light->GetIntensity() <= 0.0f)
            continue;
        if (light->GetLightType() != Light::kDirectional &&
            IsSphereOutsidePlanes(parameters.planes, light->GetWorldPosition(), light->GetRange()))
            continue;
        VisibleLight visible;
        visible.light = light;
        visible.type = light->GetLightType();
        visible.renderMode = light->GetRenderMode();
        visible.cullingMask = light->GetCullingMask();
        out.lights.push_back(visible);
        if (visible.type == Light::kDirectional &&
            (main == nullptr || Brightness(*light) > Brightness(*main)))
            main = light;
    }
    if (main == nullptr)
        return;
    const auto found = std::find_if(out.lights.begin(), out.lights.end(),
                                    [main](const VisibleLight& visible) { return visible.light == main; });
    std::rotate(out.lights.begin(), found, found + 1);
    out.hasMainLight = true;
}

float ScoreLightForObject(const VisibleLight& visible, const Vector3f& center)
{
    const float luminance = Luminance(visible.light->GetFinalColor());
    const float bias = RenderModeBias(visible.renderMode);
    if (visible.type == Light::kDirectional)
        return luminance + bias;
    const float intensity = visible.light->GetIntensity();
    const float falloff = intensity > 0.0f ? visible.light->GetAttenuationAt(center) / intensity : 0.0f;
    return luminance * falloff + bias;
}

void BuildForwardLightBlock(const VisibleLightList& visible, int layer, const Vector3f& center,
                            int pixelLightLimit, ForwardLightBlock& block)
{
    block.mainLight = nullptr;
    block.pixelLights.clear();
    block.lastPixelLightFade = 1.0f;
    if (layer < 0 || layer > 31)
        return;
    const uint32_t layerBit = 1u << layer;
    struct Scored
    {
        const VisibleLight* light;
        float score;
    };
    std::vector<Scored> scored;
    scored.reserve(visible.lights.size());
    for (const VisibleLight& light : visible.lights)
    {
        // A point or spot light that does not reach the object's centre is not one of its lights.
        if ((light.cullingMask & layerBit) == 0 ||
            (light.type != Light::kDirectional && light.light->GetAttenuationAt(center) <= 0.0f))
            continue;
        scored.push_back(Scored{&light, ScoreLightForObject(light, center)});
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& a, const Scored& b) { return a.score > b.score; });
    if (visible.hasMainLight && (visible.lights[0].cullingMask & layerBit))
        block.mainLight = &visible.lights[0];
    int filledAt = -1;
    for (size_t i = 0; i < scored.size(); ++i)
    {
        const VisibleLight* light = scored[i].light;
        if (light == block.mainLight)
            continue;
        if (block.mainLight == nullptr && light->type == Light::kDirectional && light->renderMode != 2)
        {
            block.mainLight = light;
            continue;
        }
        const int count = static_cast<int>(block.pixelLights.size());
        if (light->renderMode == 1 || (light->renderMode != 2 && count < pixelLightLimit))
        {
            block.pixelLights.push_back(light);
            if (count + 1 == pixelLightLimit && light->renderMode != 1)
                filledAt = static_cast<int>(i);
        }
    }
    // The light that filled the limit fades out as its score nears the next one's.
    const int n = static_cast<int>(scored.size());
    if (filledAt > 0 && filledAt < n - 1)
    {
        const float before = scored[filledAt - 1].score, at = scored[filledAt].score,
                    after = scored[filledAt + 1].score;
        if (before - after < 1000.0f)
            block.lastPixelLightFade = std::clamp((at - after) / (before - after + 0.001f), 0.0f, 1.0f);
    }
}

bool ForwardLightBlocksEqual(const ForwardLightBlock& a, const ForwardLightBlock& b)
{
    return a.mainLight == b.mainLight && a.pixelLights == b.pixelLights &&
           std::fabs(a.lastPixelLightFade - b.lastPixelLightFade) <= 1e-6f;
}

Vector4f GetForwardLightPosition(const Light& light)
{
    return light.GetShaderPosition();
}

ColorRGBAf GetForwardLightColor(const Light& light, float factor)
{
    const ColorRGBAf color = light.GetFinalColor();
    return ColorRGBAf(color.r * factor, color.g * factor, color.b * factor, color.a);
}
