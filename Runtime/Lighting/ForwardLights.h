#pragma once
// The lights a camera sees and the lights each object gets in the forward loop.
//
// CullLights makes the camera's visible light list: every enabled light whose culling mask shares a layer
// with the camera's and that reaches the view (directional lights always do; a point or spot light when
// the sphere of its range is not wholly outside one of the frustum planes). The brightest directional
// light (largest component of its final colour) comes first and is the list's main light.
//
// BuildForwardLightBlock picks an object's lights from that list: lights that reach the object's layer
// (and, for point and spot lights, its bounds centre) are scored (a directional light by the luminance of its
// final colour, another light by that luminance times 1 / (1 + 25 d^2 / range^2) at the object's bounds
// centre, 0 beyond its range or outside a spot cone; plus 1000 for render mode 1 "always per pixel" and -1000
// for mode 2 "never per pixel") and taken in descending score: the list's main light when it reaches the
// layer, else the first directional light not of mode 2, becomes the main light (drawn by the base pass); the
// others become per-pixel lights (one additive pass each) while fewer than the pixel light limit were taken
// or their mode is 1; a light of mode 2 or beyond the limit is left out (no vertex lights or spherical
// harmonics yet). The last pixel light that filled the limit fades by how its score stands between its
// neighbours'.
#include <cstdint>
#include <vector>
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Light;
class LightManager;
struct CameraCullingParameters;

struct VisibleLight
{
    const Light* light = nullptr;
    int type = 0;
    int renderMode = 0;
    uint32_t cullingMask = 0;
};

struct VisibleLightList
{
    std::vector<VisibleLight> lights;
    bool hasMainLight = false;
};

void CullLights(const CameraCullingParameters& parameters, const LightManager& lights, VisibleLightList& out);

// A light's score for an object whose bounds centre is `center` (see above).
float ScoreLightForObject(const VisibleLight& light, const Vector3f& center);

struct ForwardLightBlock
{
    const VisibleLight* mainLight = nullptr;
    std::vector<const VisibleLight*> pixelLights;
    // The weight of the last pixel light's additive pass (1 unless it was faded).
    float lastPixelLightFade = 1.0f;
};

void BuildForwardLightBlock(const VisibleLightList& visible, int layer, const Vector3f& center,
                            int pixelLightLimit, ForwardLightBlock& block);

// Whether two blocks light alike: same main light, same pixel lights in the same order, fades within 1e-6.
bool ForwardLightBlocksEqual(const ForwardLightBlock& a, const ForwardLightBlock& b);

// What a pass gets as its light: the position (directional: the direction towards the light with w 0;
// otherwise the world position with w 1) and the colour (final colour times the factor).
Vector4f GetForwardLightPosition(const Light& light);
ColorRGBAf GetForwardLightColor(const Light& light, float factor);
