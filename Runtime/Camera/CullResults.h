#pragma once
// What a camera's cull hands to its render: the visible renderers with their distances, the camera values
// the cull used and the lights that may light them.
#include <cstdint>
#include <vector>
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"

class Renderer;
class Light;

struct VisibleRenderer
{
    Renderer* renderer = nullptr;
    // Distance from the camera position to the bounds' centre, and the centre's depth along the view axis.
    float distance = 0.0f;
    float viewDepth = 0.0f;
};

// The planes and limits of one cull, copied from the camera.
struct CameraCullingParameters
{
    Plane planes[6];
    Matrix4x4f worldToClip;
    Vector3f position;
    Vector3f forward;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float farClip = 1000.0f;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    bool orthographic = false;
};

struct CullResults
{
    CameraCullingParameters parameters;
    std::vector<VisibleRenderer> visibleRenderers;
    VisibleLightList visibleLights;
    int renderingPath = 1;
};

// The six planes (left, right, bottom, top, near, far) of a world-to-clip matrix, normals pointing inwards
// and normalised by their xyz length.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane planes[6]);
// Whether a world box (centre and extent) is at least partly inside all six planes.
bool IsBoxInsidePlanes(const Plane planes[6], const Vector3f& center, const Vector3f& extent);
// The culling filters of one renderer: the layer against the mask, the layer's cull distance (spherical or
// along the view axis; 0 means the far plane) and the frustum. The distances are written for visible ones.
bool CullRenderer(const CameraCullingParameters& parameters, int layer, const Vector3f& center,
                  const Vector3f& extent, float* distance, float* viewDepth);
