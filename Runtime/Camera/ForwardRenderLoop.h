#pragma once
// The forward render loop: the visible renderers' materials become render objects, split at queue 2500
// into opaque and transparent ones. Opaque ones are sorted by queue, then coarsely front to back (the top
// byte of the sort distance's bit pattern: buckets of a factor of about two in distance), then by shader
// and material so that objects sharing a pass follow each other, then exactly front to back; transparent
// ones by queue, sorting layer and order, then back to front. Each object's forward passes (no light
// mode, "Always", "ForwardBase" or "ForwardAdd"; shadow casters and other light modes are left out) are
// applied and the renderer draws; a "ForwardBase" pass gets the object's main light and the ambient colour in
// the built-in light values, and a "ForwardAdd" pass is drawn once for each of the object's per-pixel lights
// (see Runtime/Lighting/ForwardLights.h) with that light's position and colour, the last one times its fade.
#include <cstdint>
#include <vector>
#include "Runtime/Math/Vector3.h"

class Camera;
class GfxDevice;
class Material;
class Renderer;
struct CullResults;

inline constexpr int kGeometryQueueLast = 2500;

struct RenderObjectData
{
    Renderer* renderer = nullptr;
    Material* material = nullptr;
    int32_t materialIndex = 0;
    int32_t queue = 2000;
    int32_t materialID = 0;
    int32_t shaderID = 0;
    int32_t sortingLayer = 0;
    int16_t sortingOrder = 0;
    // The sort distance, larger is nearer: the negated squared distance to the camera (perspective), the
    // camera-space z (orthographic), or the negated position along the custom sort axis.
    float sortDistance = 0.0f;
    uint32_t order = 0; // the object's place in the visible list, the last key
};

// The coarse front-to-back key of a sort distance: the top byte of its bit pattern (sign and the exponent's
// high bits), ascending from near to far.
uint32_t GetCoarseSortDistanceKey(float sortDistance);
// Opaque order: queue, coarse distance key, shader, material, sort distance descending (nearer first; a
// pair that does not compare is not less), order.
bool CompareOpaqueObjects(const RenderObjectData& a, const RenderObjectData& b);
// Transparent order: queue, sorting layer, sorting order, sort distance ascending (farther first), order.
bool CompareTransparentObjects(const RenderObjectData& a, const RenderObjectData& b);

// The render objects of the results, sorted (sort mode as the camera's transparency sort mode resolves it:
// distance for perspective cameras, view depth for orthographic ones, or the custom axis).
void BuildRenderObjects(const CullResults& results, bool orthographic, int sortMode, const Vector3f& sortAxis,
                        std::vector<RenderObjectData>& opaque, std::vector<RenderObjectData>& transparent);

// Draws the results: opaque objects, then transparent ones, between the camera's events.
void RenderForwardLoop(Camera& camera, const CullResults& results, GfxDevice& device);

// Whether a pass's light mode tag belongs to the forward loop (0 none, "Always", "ForwardBase",
// "ForwardAdd").
bool IsForwardPassLightMode(int32_t lightModeTag);
