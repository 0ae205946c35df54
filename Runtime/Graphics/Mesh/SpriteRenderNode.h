#pragma once
// Drawing sprite geometry: the mesh is written into the device's dynamic vertex buffer in local space with
// the tint as a vertex colour and the flips as a scale of -1 on their axis, then drawn with the renderer's
// properties and the stencil state of its mask interaction. Sprite renderers draw through it; sprite masks
// and tilemaps share it.
#include <cstdint>
#include "Runtime/Math/ColorRGBAf.h"

class GfxDevice;
class SharedMeshData;
class ShaderPropertySheet;

struct SpriteDrawParameters
{
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    bool flipX = false;
    bool flipY = false;
    int32_t maskInteraction = 0;
    // The renderer's own properties (its texture), applied after the pass; null for none.
    const ShaderPropertySheet* properties = nullptr;
};

// Exactly one submesh, vertices with float positions and indices that name them: else a warning and false.
bool IsSpriteMeshDrawable(const SharedMeshData& mesh);
// Draws the mesh for a pass that reads `channels`; false when nothing was drawn (incomplete geometry, which
// is logged, or no room in the dynamic buffer).
bool DrawSpriteMesh(GfxDevice& device, const SharedMeshData& mesh, uint32_t channels,
                    const SpriteDrawParameters& parameters);
