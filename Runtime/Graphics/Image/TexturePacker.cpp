#include "Runtime/Graphics/Image/TexturePacker.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/PixelLayout.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

TexturePackerNode::~TexturePackerNode()
{
    delete left;
    delete right;
}

void TexturePackerNode::Reset()
{
    delete left;
    delete right;
    left = right = nullptr;
    used = 0;
    edges = 0;
}

namespace
{
float AlignSplit(float s, bool alignTo4)
{
    if (!alignTo4)
        return s;
    const int v = static_cast<int>(s);
    return static_cast<float>((v & 3) != 0 ? (v | 3) + 1 : v);
}
} // namespace

TexturePackerNode* TexturePackerNode::Insert(float& w, float& h, bool alignTo4, bool allowScale,
                                             float paddingX, float paddingY)
{
    TexturePackerNode* node = this;
    for (;;)
    {
        if (node->left != nullptr)
        {
            if (TexturePackerNode* found = node->left->Insert(w, h, alignTo4, allowScale, paddingX, paddingY))
                return found;
            node = node->right;
            continue;
        }
        if (node->used)
            return nullptr;
        if (allowScale)
        {
            const float fx = ((node->edges & 3) == 3 && w > node->width) ? node->width / w : 1.0f;
            const float fy = ((node->edges & 12) == 12 && h > node->height) ? node->height / h : 1.0f;
            const float f = std::min(fx, fy);
            w *= f;
            h *= f;
        }
        float px = paddingX, py = paddingY;
        if (!(w <= node->width - px + 0.5f))
        {
            if ((node->edges & kEdgeRight) != 0 && w <= node->width)
                px = node->width - w;
            else
                return nullptr;
        }
        if (!(h <= node->height - py + 0.5f))
        {
            if ((node->edges & kEdgeTop) != 0 && h <= node->height)
                py = node->height - h;
            else
                return nullptr;
        }
        const float dw = node->width - w, dh = node->height - h;
        if ((dw <= std::max(2 * px, 0.00001f) && dh <= std::max(2 * py, 0.00001f)) ||
            (alignTo4 && dw < 4 && dh < 4))
        {
            node->used = 1;
            return node;
        }
        const uint32_t e = node->edges;
        if (dw > dh)
        {
            const float s = AlignSplit(w + px, alignTo4);
            node->left = new TexturePackerNode(node->x, node->y, s, node->height, (e & 12) | (e & kEdgeLeft));
            node->right = new TexturePackerNode(node->x + s, node->y, node->width - s, node->height,
                                                (e & 12) | (e & kEdgeRight));
        }
        else
        {
            const float s = AlignSplit(h + py, alignTo4);
            node->left = new TexturePackerNode(node->x, node->y, node->width, s, (e & 3) | (e & kEdgeBottom));
            node->right = new TexturePackerNode(node->x, node->y + s, node->width, node->height - s,
                                                (e & 3) | (e & kEdgeTop));
        }
        paddingX = px;
        paddingY = py;
        node = node->left;
    }
}

bool GenerateAtlas(std::vector<float>& sizes, float atlasWidth, float atlasHeight,
                   std::vector<float>& positions, std::vector<int>& atlasIndices, int& atlasCount,
                   const volatile uint8_t* cancel, float padding)
{
    atlasCount = 0;
    if (padding < 0 || atlasWidth < 0 || atlasHeight < 0)
        return false;
    const size_t count = sizes.size() / 2;
    positions.assign(count * 2, 0.0f);
    atlasIndices.assign(count, 0);
    std::vector<std::unique_ptr<TexturePackerNode>> atlases;
    for (size_t i = 0; i < count; ++i)
    {
        TexturePackerNode* leaf = nullptr;
        for (size_t a = 0; leaf == nullptr; ++a)
        {
            if (cancel != nullptr && *cancel != 0)
                return false;
            if (a == atlases.size())
                atlases.push_back(
                    std::make_unique<TexturePackerNode>(0.0f, 0.0f, atlasWidth, atlasHeight, 15u));
            leaf = atlases[a]->Insert(sizes[2 * i], sizes[2 * i + 1], false, true, padding, padding);
            if (leaf != nullptr)
            {
                positions[2 * i] = leaf->x;
                positions[2 * i + 1] = leaf->y;
                atlasIndices[i] = static_cast<int>(a);
            }
            else if (a + 1 == atlases.size() && atlases[a]->left == nullptr && !atlases[a]->used)
                return false; // a fresh atlas refused even a scaled size (zero-sized atlas)
        }
    }
    atlasCount = static_cast<int>(atlases.size());
    return true;
}

namespace
{
int NextPowerOfTwo(int v)
{
    return v <= 1 ? 1 : static_cast<int>(std::bit_ceil(static_cast<uint32_t>(v)));
}

int Reduce(int v, int maximum)
{
    if (v > maximum && v > 4)
    {
        v /= 2;
        while (v / 2 > maximum && v > 9)
            v /= 2;
    }
    return v;
}
} // namespace

bool PlanTextureAtlas(const std::vector<AtlasInput>& inputs, int maxAtlasSize, int padding,
                      bool (*supportsFormat)(TextureFormat), AtlasPlan& plan)
{
    const int m = NextPowerOfTwo(std::max(maxAtlasSize, 8));
    const size_t n = inputs.size();
    plan = AtlasPlan();
    plan.packedWidth.resize(n);
    plan.packedHeight.resize(n);
    bool reduced = false, allDXT1 = true, allDXT = true, anyDXT5 = false, all4444 = true;
    bool allMips = true, noMips = true;
    for (size_t i = 0; i < n; ++i)
    {
        const int w = Reduce(inputs[i].width, m), h = Reduce(inputs[i].height, m);
        reduced = reduced || w != inputs[i].width || h != inputs[i].height;
        plan.packedWidth[i] = w;
        plan.packedHeight[i] = h;
        const TextureFormat f = inputs[i].format;
        allDXT1 = allDXT1 && f == kTexFormatDXT1;
        allDXT = allDXT && (f == kTexFormatDXT1 || f == kTexFormatDXT5);
        anyDXT5 = anyDXT5 || f == kTexFormatDXT5;
        all4444 = all4444 && (f == kTexFormatARGB4444 || f == kTexFormatRGBA4444);
        allMips = allMips && inputs[i].hasMips;
        noMips = noMips && !inputs[i].hasMips;
        plan.anyMips = plan.anyMips || inputs[i].hasMips;
    }
    int compressed = n == 0 ? 0 : allDXT1 ? 1 : (allDXT && anyDXT5) ? 2 : 0;
    if (reduced || !(allMips || noMips))
        compressed = 0;

    int64_t area = 0;
    int maxW = 0, maxH = 0;
    for (size_t i = 0; i < n; ++i)
    {
        area += int64_t(plan.packedWidth[i]) * plan.packedHeight[i];
        maxW = std::max(maxW, plan.packedWidth[i]);
        maxH = std::max(maxH, plan.packedHeight[i]);
    }
    int width =
        std::min(m, NextPowerOfTwo(std::max(maxW, static_cast<int>(std::floor(std::sqrt(double(area)))))));
    int height = std::min(m, NextPowerOfTwo(std::max(maxH, width == 0 ? 0 : static_cast<int>(area / width))));

    std::vector<int> order(n);
    std::vector<TexturePackerNode*> leaves(n);
    TexturePackerNode root;
    for (int shrinkSteps = 0;;)
    {
        bool packed = false;
        for (int mode = 0; mode < 3 && !packed; ++mode)
        {
            root.Reset();
            root.x = root.y = 0;
            root.width = float(width);
            root.height = float(height);
            root.edges = 15;
            std::iota(order.begin(), order.end(), 0);
            const auto& pw = plan.packedWidth;
            const auto& ph = plan.packedHeight;
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b)
                             {
                                 if (mode == 0)
                                     return int64_t(pw[a]) * ph[a] > int64_t(pw[b]) * ph[b];
                                 if (mode == 1)
                                     return pw[a] != pw[b] ? pw[a] > pw[b] : ph[a] > ph[b];
                                 return ph[a] != ph[b] ? ph[a] > ph[b] : pw[a] > pw[b];
                             });
            packed = true;
            for (int i : order)
            {
                float w = float(pw[i]), h = float(ph[i]);
                leaves[i] = root.Insert(w, h, compressed != 0, false, float(padding), float(padding));
                if (leaves[i] == nullptr)
                {
                    packed = false;
                    break;
                }
            }
        }
        if (packed)
            break;
        if (width == m && height == m)
        {
            for (size_t i = 0; i < n; ++i)
                if (plan.packedWidth[i] > 4 && plan.packedHeight[i] > 4)
                {
                    plan.packedWidth[i] = plan.packedWidth[i] * 3 / 4;
                    plan.packedHeight[i] = plan.packedHeight[i] * 3 / 4;
                }
            compressed = 0;
            if (++shrinkSteps >= 100)
                return false;
        }
        else if (width == m)
            height *= 2;
        else if (height == m || width < height)
            width *= 2;
        else
            height *= 2;
    }

    plan.width = width;
    plan.height = height;
    plan.compressed = compressed != 0;
    plan.packingOrder = order;
    plan.pixelX.resize(n);
    plan.pixelY.resize(n);
    plan.rects.resize(n * 4);
    for (size_t i = 0; i < n; ++i)
    {
        const float x = leaves[i]->x, y = leaves[i]->y;
        plan.pixelX[i] = x;
        plan.pixelY[i] = y;
        plan.rects[4 * i] = x / width;
        plan.rects[4 * i + 1] = y / height;
        plan.rects[4 * i + 2] = (plan.packedWidth[i] + x) / width - x / width;
        plan.rects[4 * i + 3] = (plan.packedHeight[i] + y) / height - y / height;
    }
    if (compressed == 1)
        plan.format = kTexFormatDXT1;
    else if (compressed == 2)
        plan.format = kTexFormatDXT5;
    else if (all4444 && n > 0)
        plan.format = supportsFormat != nullptr && supportsFormat(kTexFormatARGB4444)   ? kTexFormatARGB4444
                      : supportsFormat != nullptr && supportsFormat(kTexFormatRGBA4444) ? kTexFormatRGBA4444
                                                                                        : kTexFormatARGB32;
    else
        plan.format = kTexFormatARGB32;
    return true;
}

namespace
{
// Offset and size of a level inside image 0 of a store, or -1 when the store does not hold it.
int64_t AtlasLevelOffset(const TextureDataView& store, int level, int64_t& size)
{
    if (store.data == nullptr || level < 0 || level >= std::max(store.mipCount, 1))
        return -1;
    const int64_t offset = GetTextureLevelsSize(store.width, store.height, store.format, level);
    size = GetTextureLevelSizeAt(store.width, store.height, store.format, level);
    return uint64_t(offset + size) <= store.dataSize ? offset : -1;
}

void ReportUnreadable(const char* name)
{
    ErrorString(
        FormatString("Could not read texture data for texture '%s'. Make sure that Read/Write access is "
                     "enabled in the texture importer advanced settings\n",
                     name != nullptr ? name : "")
            .c_str());
}

bool FillCompressedAtlas(const AtlasPlan& plan, const std::vector<TextureDataView>& sources,
                         const std::vector<const char*>& names, const TextureDataView& atlas)
{
    const int atlasBlockBytes = atlas.format == kTexFormatDXT1 ? 8 : 16;
    for (int i : plan.packingOrder)
    {
        const TextureDataView& src = sources[i];
        if (src.data == nullptr)
        {
            ReportUnreadable(names.size() > size_t(i) ? names[i] : nullptr);
            continue;
        }
        const int levels = std::min(std::max(src.mipCount, 1), std::max(atlas.mipCount, 1));
        int x = int(plan.pixelX[i]), y = int(plan.pixelY[i]);
        int nodeW = plan.packedWidth[i], nodeH = plan.packedHeight[i];
        for (int level = 0; level < levels; ++level)
        {
            int64_t srcSize = 0, dstSize = 0;
            const int64_t srcOffset = AtlasLevelOffset(src, level, srcSize);
            const int64_t dstOffset = AtlasLevelOffset(atlas, level, dstSize);
            const int tw = std::max(src.width >> level, 4), th = std::max(src.height >> level, 4);
            const int aw = std::max(atlas.width >> level, 4);
            const int srcBlockBytes = src.format == kTexFormatDXT1 ? 8 : 16;
            const int64_t dstRow = int64_t((aw + 3) / 4) * atlasBlockBytes;
            const int64_t start = int64_t(y / 4) * dstRow + int64_t(x / 4) * atlasBlockBytes;
            const int64_t end =
                start + int64_t((th + 3) / 4 - 1) * dstRow + int64_t((tw + 3) / 4) * atlasBlockBytes;
            if (srcOffset < 0 || dstOffset < 0 || end > dstSize ||
                int64_t((tw + 3) / 4) * ((th + 3) / 4) * srcBlockBytes > srcSize)
                return false;
            uint8_t* out = atlas.data + dstOffset + start;
            const uint8_t* in = src.data + srcOffset;
            if (src.format == kTexFormatDXT1 && atlas.format == kTexFormatDXT5)
                ExpandDXT1BlocksToDXT5(in, tw, th, out, aw);
            else
                for (int row = 0; row < (th + 3) / 4; ++row)
                    std::memcpy(out + row * dstRow, in + int64_t(row) * ((tw + 3) / 4) * srcBlockBytes,
                                size_t((tw + 3) / 4) * srcBlockBytes);
            // The next level only while the position stays on whole blocks.
            if (nodeW < 8 || nodeH < 8)
                break;
            x /= 2, y /= 2, nodeW /= 2, nodeH /= 2;
            if (x % 4 != 0 || y % 4 != 0)
                break;
        }
    }
    return true;
}
} // namespace

bool FillTextureAtlas(const AtlasPlan& plan, const std::vector<TextureDataView>& sources,
                      const std::vector<const char*>& names, const TextureDataView& atlas)
{
    if (sources.size() != plan.packedWidth.size())
        return false;
    if (IsCompressedTextureFormat(atlas.format))
        return FillCompressedAtlas(plan, sources, names, atlas);
    const int atlasLevels = std::max(atlas.mipCount, 1);
    for (int i : plan.packingOrder)
    {
        const TextureDataView& src = sources[i];
        if (src.data == nullptr)
        {
            ReportUnreadable(names.size() > size_t(i) ? names[i] : nullptr);
            continue;
        }
        const int levels = std::min(atlasLevels, std::max(src.mipCount, 1));
        for (int level = 0; level < levels; ++level)
        {
            int64_t dstSize = 0;
            const int64_t dstOffset = AtlasLevelOffset(atlas, level, dstSize);
            if (dstOffset < 0)
                return false;
            const int aw = std::max(atlas.width >> level, 1), ah = std::max(atlas.height >> level, 1);
            const ImageReference atlasLevel(aw, ah, int(GetRowBytesFromWidthAndFormat(aw, atlas.format)),
                                            atlas.format, atlas.data + dstOffset);
            const ImageReference rect =
                atlasLevel.SubRect(int(plan.pixelX[i]) >> level, int(plan.pixelY[i]) >> level,
                                   plan.packedWidth[i] >> level, plan.packedHeight[i] >> level);
            const int tw = std::max(src.width >> level, 1), th = std::max(src.height >> level, 1);
            const int mode = (tw == rect.GetWidth() && th == rect.GetHeight()) ? kBlitNoScale : kBlitBilinear;
            int64_t srcSize = 0;
            const int64_t srcOffset = AtlasLevelOffset(src, level, srcSize);
            if (srcOffset >= 0 && IsValidImageFormat(src.format))
                BlitImage(rect,
                          ImageReference(tw, th, int(GetRowBytesFromWidthAndFormat(tw, src.format)),
                                         src.format, src.data + srcOffset),
                          mode);
            else
            {
                Image decoded(tw, th, kTexFormatRGBA32);
                if (ExtractTextureDataImage(src, decoded, kBlitNoScale, true, 0))
                    BlitImage(rect, decoded, mode);
            }
        }
    }
    return true;
}
