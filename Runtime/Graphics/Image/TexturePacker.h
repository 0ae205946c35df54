#pragma once
// Rectangle packing for texture atlases: a binary packing tree (TexturePackerNode), the placement of
// sizes into as many fixed-size atlases as needed (GenerateAtlas), and the size and layout planning of a
// texture atlas (PlanTextureAtlas: reductions, compression choice, atlas size, three sort orders, shrink
// steps, normalised rectangles and the atlas format) that the texture classes fill with pixels.
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/FormatTypes.h"
#include "Runtime/Graphics/Image/TextureDataExtraction.h"

struct TexturePackerNode
{
    enum Edges : uint32_t
    {
        kEdgeLeft = 1,
        kEdgeRight = 2,
        kEdgeBottom = 4,
        kEdgeTop = 8,
    };

    TexturePackerNode* left = nullptr;
    TexturePackerNode* right = nullptr;
    float x = 0, y = 0, width = 0, height = 0;
    uint8_t used = 0;
    uint32_t edges = 0;

    TexturePackerNode() = default;
    TexturePackerNode(float inX, float inY, float inWidth, float inHeight, uint32_t inEdges)
        : x(inX), y(inY), width(inWidth), height(inHeight), edges(inEdges)
    {
    }
    ~TexturePackerNode();
    TexturePackerNode(const TexturePackerNode&) = delete;
    TexturePackerNode& operator=(const TexturePackerNode&) = delete;

    // Drops the children and the used flag and edges.
    void Reset();
    // The leaf that now holds a width x height rectangle, or null. With allowScale the size may shrink
    // (uniformly) to fit a node spanning the whole atlas, and is written back.
    TexturePackerNode* Insert(float& width, float& height, bool alignTo4, bool allowScale, float paddingX,
                              float paddingY);
};

// Places sizes (scaled in place when they do not fit a fresh atlas) into atlases of the given size;
// positions receives (x, y) per size, atlasIndices the atlas of each. False for negative arguments or
// when *cancel becomes non-zero.
bool GenerateAtlas(std::vector<float>& sizes, float atlasWidth, float atlasHeight,
                   std::vector<float>& positions, std::vector<int>& atlasIndices, int& atlasCount,
                   const volatile uint8_t* cancel, float padding);

struct AtlasInput
{
    int width;
    int height;
    TextureFormat format; // of the image data
    bool hasMips;
};

struct AtlasPlan
{
    int width = 0;
    int height = 0;
    TextureFormat format = kTexFormatARGB32;
    bool compressed = false;
    bool anyMips = false;
    // Per input, in input order: the packed (possibly reduced) size, the pixel position and the
    // normalised rectangle (x, y, width, height).
    std::vector<int> packedWidth, packedHeight;
    std::vector<float> pixelX, pixelY;
    std::vector<float> rects;
    std::vector<int> packingOrder; // input indices in the order they were placed
};

// Plans an atlas of at most maxAtlasSize (raised to a power of two, at least 8). supportsFormat answers
// whether the device samples a texture format (for the 16-bit atlas choice). False after 100 shrink steps.
bool PlanTextureAtlas(const std::vector<AtlasInput>& inputs, int maxAtlasSize, int padding,
                      bool (*supportsFormat)(TextureFormat), AtlasPlan& plan);

// Writes the packed textures' pixels into the atlas store (plan.width x plan.height, plan.format,
// cleared by the caller): blocks copied level by level into a compressed atlas (DXT1 blocks widened into
// a DXT5 atlas) while the positions stay block-aligned, else every level converted or scaled into its
// rectangle. sources[i] is input i's store (a null data pointer: reported and left out); names[i] names
// it in the message. False when the atlas store is shorter than its levels.
bool FillTextureAtlas(const AtlasPlan& plan, const std::vector<TextureDataView>& sources,
                      const std::vector<const char*>& names, const TextureDataView& atlas);
