#include "Runtime/2D/SpriteTiling.h"
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Sprites/Sprite.h"
#include "Runtime/Graphics/Sprites/SpriteGeometry.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
struct AxisCell
{
    float sourceOffset, sourceSize, destinationOffset, destinationSize;
    int index;
};

// The three cells of one axis that have area, with their running offsets.
int ComputeAxisCells(float low, float high, float size, float spriteSize, AxisCell out[3])
{
    const float extent = std::fabs(size);
    const float scale = low + high > extent ? extent / (low + high) : 1.0f;
    const float source[3] = {low, spriteSize - low - high, high};
    const float destination[3] = {scale * low, extent - (low + high), scale * high};
    float sourceOffset = 0.0f, destinationOffset = 0.0f;
    int count = 0;
    for (int i = 0; i < 3; ++i)
    {
        if (source[i] > 0.0f && destination[i] > 0.0f)
            out[count++] = AxisCell{sourceOffset, source[i], destinationOffset, destination[i], i};
        sourceOffset += source[i] > 0.0f ? source[i] : 0.0f;
        destinationOffset += destination[i] > 0.0f ? destination[i] : 0.0f;
    }
    return count;
}

float CountTilesOnAxis(float t, float sourceSize, bool adaptive, float threshold)
{
    if (!adaptive)
    {
        const float whole = std::trunc(t);
        return t > whole ? whole + 1.0f : whole;
    }
    const float whole = std::floor(t);
    const float n = (t - whole) > sourceSize * threshold ? whole + 1.0f : whole;
    return n < 1.0f ? 1.0f : n;
}

void WriteVertex(SharedMeshData& mesh, uint32_t index, const Vector3f& position, const Vector2f& uv)
{
    VertexData& vertices = mesh.m_VertexData;
    const int p = static_cast<int>(ShaderChannel::Vertex), t = static_cast<int>(ShaderChannel::TexCoord0);
    std::memcpy(vertices.GetChannelPointer(p) + size_t(index) * vertices.GetChannelStride(p), &position, 12);
    std::memcpy(vertices.GetChannelPointer(t) + size_t(index) * vertices.GetChannelStride(t), &uv, 8);
}

void SetIndex(SharedMeshData& mesh, uint32_t at, uint32_t value)
{
    const uint16_t narrow = static_cast<uint16_t>(value);
    std::memcpy(mesh.m_IndexBuffer.data() + size_t(at) * 2, &narrow, 2);
}

void SetOneSubMesh(SharedMeshData& mesh, uint32_t indexCount, uint32_t vertexCount)
{
    SubMesh sm;
    sm.indexCount = indexCount;
    sm.vertexCount = vertexCount;
    mesh.m_SubMeshes.resize_initialized(1);
    mesh.m_SubMeshes[0] = sm;
}
} // namespace

void ComputeSpriteTilingSections(const Vector4f& border, const Vector2f& origin, const Vector2f& size,
                                 const Vector2f& spriteSize, SpriteTilingSection sections[9], int32_t& count)
{
    AxisCell columns[3], rows[3];
    const int columnCount = ComputeAxisCells(border.x, border.z, size.x, spriteSize.x, columns);
    const int rowCount = ComputeAxisCells(border.y, border.w, size.y, spriteSize.y, rows);
    const Vector2f negative(size.x < 0.0f ? size.x : 0.0f, size.y < 0.0f ? size.y : 0.0f);
    count = 0;
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < columnCount; ++c)
        {
            SpriteTilingSection& section = sections[count++];
            section.cell = columns[c].index + 3 * rows[r].index;
            section.sourceOffset = Vector2f(columns[c].sourceOffset, rows[r].sourceOffset);
            section.sourceSize = Vector2f(columns[c].sourceSize, rows[r].sourceSize);
            section.destinationSize = Vector2f(columns[c].destinationSize, rows[r].destinationSize);
            section.destinationPosition = Vector2f(origin.x + columns[c].destinationOffset + negative.x,
                                                   origin.y + rows[r].destinationOffset + negative.y);
        }
}

Vector2f CountSpriteTiles(const SpriteTilingSection& section, bool adaptive, float threshold)
{
    const float tx = section.destinationSize.x / section.sourceSize.x;
    const float ty = section.destinationSize.y / section.sourceSize.y;
    return Vector2f(CountTilesOnAxis(tx, section.sourceSize.x, adaptive, threshold),
                    CountTilesOnAxis(ty, section.sourceSize.y, adaptive, threshold));
}

void CountSpriteTilingGeometry(float threshold, int32_t drawMode, bool adaptive,
                               const SpriteTilingSection* sections, int32_t count, uint32_t& indexCount,
                               uint32_t& vertexCount)
{
    if (drawMode != kSpriteDrawModeTiled)
    {
        vertexCount = static_cast<uint32_t>(count) * 4;
        indexCount = static_cast<uint32_t>(count) * 6;
        return;
    }
    // Accumulated in floating point: huge tile counts saturate instead of wrapping.
    double vertices = 0.0, indices = 0.0;
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector2f n = CountSpriteTiles(sections[i], adaptive, threshold);
        vertices += double(n.x) * n.y * 4.0;
        indices += double(n.x) * n.y * 6.0;
    }
    const double limit = 4294967295.0;
    vertexCount = static_cast<uint32_t>(std::isfinite(vertices) && vertices < limit ? vertices : limit);
    indexCount = static_cast<uint32_t>(std::isfinite(indices) && indices < limit ? indices : limit);
}

bool GenerateSpriteTilingLayout(SharedMeshData& mesh, const Vector2f& size, int32_t drawMode, bool adaptive,
                                const Sprite& sprite, SpriteTilingLayout& layout, float threshold)
{
    const float ppu = sprite.GetPixelsToUnits();
    const float inverse = 1.0f / ppu;
    const Rectf& rect = sprite.GetRect();
    const Vector2f& pivot = sprite.GetPivot();
    const Vector4f border(sprite.GetBorder().x * inverse, sprite.GetBorder().y * inverse,
                          sprite.GetBorder().z * inverse, sprite.GetBorder().w * inverse);
    layout.spriteSize = Vector2f(rect.width * inverse, rect.height * inverse);
    const Vector2f origin(-(pivot.x * size.x), -(pivot.y * size.y));
    ComputeSpriteTilingSections(border, origin, size, layout.spriteSize, layout.sections,
                                layout.sectionCount);
    layout.adaptiveThreshold = threshold;
    layout.adaptive = adaptive;
    layout.drawMode = drawMode;
    CountSpriteTilingGeometry(threshold, drawMode, adaptive, layout.sections, layout.sectionCount,
                              layout.indexCount, layout.vertexCount);

    Vector4f uvRect(0.0f, 0.0f, 1.0f, 1.0f);
    if (const Texture2D* texture = sprite.GetRenderData().GetTexture())
    {
        const float corners[2][3] = {
            {-(pivot.x * rect.width) / ppu, -(pivot.y * rect.height) / ppu, 0.0f},
            {(rect.width - pivot.x * rect.width) / ppu, (rect.height - pivot.y * rect.height) / ppu, 0.0f}};
        float uv[2][2];
        ComputeSpriteRenderDataUVs(sprite.GetRenderData(), *texture, pivot, rect, &corners[0][0],
                                   sizeof(corners[0]), 2, &uv[0][0], sizeof(uv[0]));
        uvRect = Vector4f(uv[0][0], uv[0][1], uv[1][0], uv[1][1]);
    }
    layout.uvRect = uvRect;

    const uint32_t v = layout.vertexCount, i = layout.indexCount;
    if (v >= 1 && v <= kMaxSpriteTilingVertices && i >= 1 && i <= kMaxSpriteTilingIndices)
    {
        ResizeSpriteMeshVertices(mesh, v);
        ResizeSpriteMeshIndices(mesh, i);
        SetOneSubMesh(mesh, i, v);
        return true;
    }
    if (v != 0 && i != 0)
        ErrorString(
            FormatString("Cannot generate 9 slice most likely because the size is too big. Requires %d "
                         "vertices and %d indices",
                         static_cast<int>(std::min<uint32_t>(v, 0x7FFFFFFF)),
                         static_cast<int>(std::min<uint32_t>(i, 0x7FFFFFFF)))
                .c_str());
    // One quad over the renderer's rectangle with the sprite's whole texture rectangle.
    ResizeSpriteMeshVertices(mesh, 4);
    ResizeSpriteMeshIndices(mesh, 6);
    WriteVertex(mesh, 0, Vector3f(origin.x, origin.y, 0.0f), Vector2f(uvRect.x, uvRect.y));
    WriteVertex(mesh, 1, Vector3f(origin.x, origin.y + size.y, 0.0f), Vector2f(uvRect.x, uvRect.w));
    WriteVertex(mesh, 2, Vector3f(origin.x + size.x, origin.y + size.y, 0.0f), Vector2f(uvRect.z, uvRect.w));
    WriteVertex(mesh, 3, Vector3f(origin.x + size.x, origin.y, 0.0f), Vector2f(uvRect.z, uvRect.y));
    static const uint16_t kQuad[6] = {0, 1, 3, 1, 2, 3};
    std::memcpy(mesh.m_IndexBuffer.data(), kQuad, sizeof(kQuad));
    SetOneSubMesh(mesh, 6, 4);
    layout.vertexCount = 4;
    layout.indexCount = 6;
    return false;
}

void GenerateSpriteTilingGeometry(const SpriteTilingLayout& layout, SharedMeshData& mesh)
{
    const uint32_t allocatedVertices = mesh.m_VertexData.GetVertexCount();
    const uint32_t allocatedIndices = static_cast<uint32_t>(mesh.m_IndexBuffer.size() / 2);
    uint32_t vertex = 0, index = 0;
    const Vector4f& uv = layout.uvRect;
    for (int32_t s = 0; s < layout.sectionCount; ++s)
    {
        const SpriteTilingSection& section = layout.sections[s];
        Vector2f n(1.0f, 1.0f), tile = section.destinationSize;
        if (layout.drawMode == kSpriteDrawModeTiled)
        {
            if (layout.adaptive)
            {
                n = CountSpriteTiles(section, true, layout.adaptiveThreshold);
                tile = Vector2f(section.destinationSize.x / n.x, section.destinationSize.y / n.y);
            }
            else
            {
                n = Vector2f(section.destinationSize.x / section.sourceSize.x,
                             section.destinationSize.y / section.sourceSize.y);
                tile = section.sourceSize;
            }
        }
        const double tiles = double(std::ceil(n.x)) * std::ceil(n.y);
        if (vertex + tiles * 4 > allocatedVertices || index + tiles * 6 > allocatedIndices)
        {
            ErrorString(FormatString("Only allocated %d,%d but needs %d, %d for Sprite tiling generation",
                                     static_cast<int>(allocatedVertices), static_cast<int>(allocatedIndices),
                                     static_cast<int>(vertex + tiles * 4),
                                     static_cast<int>(index + tiles * 6))
                            .c_str());
            return;
        }
        const float cellUMin = uv.x + section.sourceOffset.x / layout.spriteSize.x * (uv.z - uv.x);
        const float cellUMax =
            uv.x + (section.sourceOffset.x + section.sourceSize.x) / layout.spriteSize.x * (uv.z - uv.x);
        const float cellVMin = uv.y + section.sourceOffset.y / layout.spriteSize.y * (uv.w - uv.y);
        const float cellVMax =
            uv.y + (section.sourceOffset.y + section.sourceSize.y) / layout.spriteSize.y * (uv.w - uv.y);
        for (int r = 0; r < n.y; ++r)
        {
            const float fy = n.y - r < 1.0f ? n.y - r : 1.0f;
            for (int c = 0; c < n.x; ++c)
            {
                const float fx = n.x - c < 1.0f ? n.x - c : 1.0f;
                const Vector2f& p = section.destinationPosition;
                const float x0 = p.x + c * tile.x, x1 = p.x + (c + fx) * tile.x;
                const float y0 = p.y + r * tile.y, y1 = p.y + (r + fy) * tile.y;
                const float uRight = cellUMax * fx + cellUMin * (1.0f - fx);
                const float vTop = cellVMax * fy + cellVMin * (1.0f - fy);
                WriteVertex(mesh, vertex + 0, Vector3f(x0, y0, 0.0f), Vector2f(cellUMin, cellVMin));
                WriteVertex(mesh, vertex + 1, Vector3f(x1, y0, 0.0f), Vector2f(uRight, cellVMin));
                WriteVertex(mesh, vertex + 2, Vector3f(x1, y1, 0.0f), Vector2f(uRight, vTop));
                WriteVertex(mesh, vertex + 3, Vector3f(x0, y1, 0.0f), Vector2f(cellUMin, vTop));
                const uint32_t k = vertex;
                const uint32_t order[6] = {k, k + 2, k + 1, k, k + 3, k + 2};
                for (int j = 0; j < 6; ++j)
                    SetIndex(mesh, index + j, order[j]);
                vertex += 4;
                index += 6;
            }
        }
    }
}
