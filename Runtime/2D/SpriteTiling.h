#pragma once
// Sliced and tiled sprite geometry: a rectangle of a renderer's size built from the sprite's nine border
// cells. Corners keep their size (shrinking together only when the borders do not fit), edges and centre
// stretch (sliced) or repeat (tiled; adaptive tiling stretches whole tiles, continuous tiling cuts the last
// one). The layout sizes the mesh; the geometry pass fills positions, texture coordinates and indices.
#include <cstdint>
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class SharedMeshData;
class Sprite;

enum SpriteDrawMode : int32_t
{
    kSpriteDrawModeSimple = 0,
    kSpriteDrawModeSliced = 1,
    kSpriteDrawModeTiled = 2,
};

enum SpriteTileMode : int32_t
{
    kSpriteTileModeContinuous = 0,
    kSpriteTileModeAdaptive = 1,
};

// One border cell with area.
struct SpriteTilingSection
{
    // column + 3 x row (column 0 left, row 0 bottom).
    int32_t cell = 0;
    Vector2f sourceOffset{0.0f, 0.0f};
    Vector2f sourceSize{0.0f, 0.0f};
    Vector2f destinationPosition{0.0f, 0.0f};
    Vector2f destinationSize{0.0f, 0.0f};
};

struct SpriteTilingLayout
{
    SpriteTilingSection sections[9];
    int32_t sectionCount = 0;
    // Texture coordinates of the sprite's full rectangle: uMin, vMin, uMax, vMax.
    Vector4f uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    Vector2f spriteSize{0.0f, 0.0f};
    float adaptiveThreshold = 0.5f;
    int32_t drawMode = kSpriteDrawModeSliced;
    bool adaptive = false;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};

inline constexpr uint32_t kMaxSpriteTilingVertices = 65534;
inline constexpr uint32_t kMaxSpriteTilingIndices = 196604;

// The cells with area, bottom row first, left to right; border is (left, bottom, right, top) in units,
// origin the rectangle's lower-left corner, size the renderer's (a negative size covers the same rectangle
// as its absolute value).
void ComputeSpriteTilingSections(const Vector4f& border, const Vector2f& origin, const Vector2f& size,
                                 const Vector2f& spriteSize, SpriteTilingSection sections[9], int32_t& count);
// Tiles per axis of a tiled section: continuous rounds up, adaptive adds a tile when the remainder is over
// the source size times the threshold (at least 1).
Vector2f CountSpriteTiles(const SpriteTilingSection& section, bool adaptive, float threshold);
void CountSpriteTilingGeometry(float threshold, int32_t drawMode, bool adaptive,
                               const SpriteTilingSection* sections, int32_t count, uint32_t& indexCount,
                               uint32_t& vertexCount);
// Computes the layout of a sprite at a size and sizes the mesh. False when it wrote the single fallback quad
// instead (no cell with area, or more than the limits above: then an error names the counts).
bool GenerateSpriteTilingLayout(SharedMeshData& mesh, const Vector2f& size, int32_t drawMode, bool adaptive,
                                const Sprite& sprite, SpriteTilingLayout& layout, float threshold);
// Fills the mesh the layout sized; a mesh smaller than the layout needs is logged and left partly filled.
void GenerateSpriteTilingGeometry(const SpriteTilingLayout& layout, SharedMeshData& mesh);
