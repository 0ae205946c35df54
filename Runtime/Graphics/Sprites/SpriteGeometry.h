#pragma once
// Geometry of sprites: texture coordinates of sprite vertices (with the flips of atlas packing), the pixel
// block of a sprite rectangle, outline tracing and tight meshes from a texture's pixels, and the boundary
// of a triangle mesh.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class SharedMeshData;
class Texture2D;

// Writes one texture coordinate pair per position (x, y read from `positions`, `count` of them, both arrays
// stepped by their strides in bytes) of a texture whose device size is textureWidth x textureHeight. `k`
// scales the rectangle `r` back to its pivot, `t` is the render data's uv transform (ppu, x offset, ppu, y
// offset), `q` the texture rectangle, `e` an extra offset, `m` a final factor. Flip type 0 writes the
// coordinates as they are, 1 mirrors u, 2 mirrors v, 3 both; any other type writes nothing.
void ComputeSpriteTexCoords(float* output, size_t outputStride, const float* positions, size_t positionStride,
                            size_t count, float textureWidth, float textureHeight, const Vector2f& k,
                            const Rectf& r, const float t[4], const Rectf& q, const Vector2f& e, int flipType,
                            float m);

// The whole pixels covering a sprite rectangle: floor of its lower-left, ceiling of its upper-right, the
// right and top limited to the texture. True when the rectangle reaches outside the texture (a left or
// bottom below 0, a right beyond width + 1, a top beyond height + 1).
bool SpriteRectToPixelRect(int32_t textureWidth, int32_t textureHeight, const Rectf& rect, int32_t& left,
                           int32_t& bottom, int32_t& right, int32_t& top);

// A sprite mesh as the tracing front end makes it: positions in sprite space and 16-bit triangle indices.
struct SpriteMeshGeometry
{
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
};

struct SpriteOutlineRequest
{
    const Texture2D* texture = nullptr;
    Rectf rect;
    Vector2f pivotOffset; // the sprite's offset: pivot minus rectangle centre, in pixels
    uint8_t alphaThreshold = 0;
    bool detectHoles = true;
    uint32_t extrude = 0;
    int32_t simplifyMode = 1;
    bool polygon = false;
    float pixelsPerUnit = 100.0f;
    float detail = -1.0f;
};

// Traces a sprite's rectangle of its texture. With `outlines` holding centre-space outlines on entry, those
// are used as the paths; otherwise the texture's pixels are read (an unreadable texture logs and writes
// nothing) and, when `outlines` is given, it receives the traced paths relative to the pivot in pixels.
// `mesh` receives the triangulated paths in sprite space, `bounds` the paths' bounds in the pixel block,
// `uvTransform` (ppu, pivot x, ppu, pivot y) in texture pixels. Every output is optional; a rectangle
// reaching outside the texture writes nothing.
void GenerateSpriteOutline(const SpriteOutlineRequest& request, std::vector<std::vector<Vector2f>>* outlines,
                           SpriteMeshGeometry* mesh, Rectf* bounds, float uvTransform[4]);

// The boundary of a triangle mesh: the edges used by one triangle only, chained end to start, as the
// positions of their first vertices. Several closed loops follow each other without separators; a trailing
// incomplete triangle is ignored.
void BuildMeshOutline(const uint16_t* indices, size_t indexCount, const float* positions,
                      size_t positionStride, size_t vertexCount, std::vector<Vector2f>& outline);

// Sizes a sprite mesh's buffers: exactly the position and first texture coordinate channels, 16-bit indices.
void ResizeSpriteMeshVertices(SharedMeshData& mesh, uint32_t count);
void ResizeSpriteMeshIndices(SharedMeshData& mesh, uint32_t count);
