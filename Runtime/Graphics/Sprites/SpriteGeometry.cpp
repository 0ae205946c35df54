#include "Runtime/Graphics/Sprites/SpriteGeometry.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexLayout.h"
#include "Runtime/Graphics/Sprites/OutlineGenerator.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorRGBA32.h"

void ComputeSpriteTexCoords(float* output, size_t outputStride, const float* positions, size_t positionStride,
                            size_t count, float textureWidth, float textureHeight, const Vector2f& k,
                            const Rectf& r, const float t[4], const Rectf& q, const Vector2f& e, int flipType,
                            float m)
{
    if (flipType < 0 || flipType > 3)
        return;
    const float width = textureWidth;
    const float height = textureHeight;
    const float x = t[1] - r.width * k.x + q.width + e.x;
    const float a = x / width, b = (x - q.width) / width;
    const float y = t[3] - r.height * k.y + q.height + e.y;
    const float c = y / height, d = (y - q.height) / height;
    auto* out = reinterpret_cast<uint8_t*>(output);
    const auto* in = reinterpret_cast<const uint8_t*>(positions);
    for (size_t i = 0; i < count; ++i, out += outputStride, in += positionStride)
    {
        float position[2];
        std::memcpy(position, in, sizeof(position));
        const float u = (position[0] * t[0] + t[1]) / width;
        const float v = (position[1] * t[2] + t[3]) / height;
        const float written[2] = {(flipType & 1) != 0 ? (a - u + b) * m : u * m,
                                  (flipType & 2) != 0 ? (c - v + d) * m : v * m};
        std::memcpy(out, written, sizeof(written));
    }
}

bool SpriteRectToPixelRect(int32_t textureWidth, int32_t textureHeight, const Rectf& rect, int32_t& left,
                           int32_t& bottom, int32_t& right, int32_t& top)
{
    // Limits far beyond any texture keep the conversions to integers defined.
    auto whole = [](double v) { return static_cast<int32_t>(std::clamp(v, -1e9, 1e9)); };
    left = whole(std::floor(double(rect.x)));
    bottom = whole(std::floor(double(rect.y)));
    right = whole(std::ceil(double(rect.x) + rect.width));
    top = whole(std::ceil(double(rect.y) + rect.height));
    const bool outside = !std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
                         !std::isfinite(rect.height) || left < 0 || bottom < 0 || right > textureWidth + 1 ||
                         top > textureHeight + 1;
    right = std::min(right, textureWidth);
    top = std::min(top, textureHeight);
    return outside;
}

void GenerateSpriteOutline(const SpriteOutlineRequest& request, std::vector<std::vector<Vector2f>>* outlines,
                           SpriteMeshGeometry* mesh, Rectf* bounds, float uvTransform[4])
{
    const Texture2D* texture = request.texture;
    if (texture == nullptr)
        return;
    const int32_t textureWidth = texture->GetDataWidth();
    const int32_t textureHeight = texture->GetDataHeight();
    const Rectf& rect = request.rect;
    int32_t left, bottom, right, top;
    if (SpriteRectToPixelRect(textureWidth, textureHeight, rect, left, bottom, right, top))
        return;
    const int32_t blockWidth = std::max(right - left, 0);
    const int32_t blockHeight = std::max(top - bottom, 0);
    const float halfWidth = blockWidth * 0.5f, halfHeight = blockHeight * 0.5f;
    const float u = halfWidth + request.pivotOffset.x - (rect.x - left);
    const float v = halfHeight + request.pivotOffset.y - (rect.y - bottom);
    if (uvTransform != nullptr)
    {
        uvTransform[0] = request.pixelsPerUnit;
        uvTransform[1] = u + rect.x;
        uvTransform[2] = request.pixelsPerUnit;
        uvTransform[3] = v + rect.y;
    }

    std::vector<std::vector<OutlinePoint>> paths;
    Rectf pathBounds(0.0f, 0.0f, static_cast<float>(blockWidth), static_cast<float>(blockHeight));
    if (outlines != nullptr && !outlines->empty())
    {
        // Given outlines, in pixels about the rectangle's centre, become paths of the pixel block.
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        bool any = false;
        for (const std::vector<Vector2f>& outline : *outlines)
        {
            std::vector<OutlinePoint>& path = paths.emplace_back();
            for (const Vector2f& point : outline)
            {
                OutlinePoint moved;
                moved.x = point.x + halfWidth;
                moved.y = point.y + halfHeight;
                path.push_back(moved);
                const float x = std::clamp(moved.x, 0.0f, float(blockWidth));
                const float y = std::clamp(moved.y, 0.0f, float(blockHeight));
                minX = any ? std::min(minX, x) : x;
                maxX = any ? std::max(maxX, x) : x;
                minY = any ? std::min(minY, y) : y;
                maxY = any ? std::max(maxY, y) : y;
                any = true;
            }
        }
        if (any)
            pathBounds = Rectf(minX, minY, maxX - minX, maxY - minY);
    }
    else
    {
        const size_t texturePixels =
            static_cast<size_t>(std::max(textureWidth, 0)) * std::max(textureHeight, 0);
        std::vector<ColorRGBA32> whole(texturePixels);
        if (texturePixels == 0 ||
            !const_cast<Texture2D*>(texture)->GetPixels32(0, whole.data(), static_cast<int>(texturePixels)))
        {
            ErrorString(
                "Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                "make the texture readable?");
            return;
        }
        std::vector<uint8_t> block(static_cast<size_t>(blockWidth) * blockHeight * 4);
        for (int32_t y = 0; y < blockHeight; ++y)
        {
            std::memcpy(&block[static_cast<size_t>(y) * blockWidth * 4],
                        &whole[static_cast<size_t>(bottom + y) * textureWidth + left],
                        static_cast<size_t>(blockWidth) * 4);
        }
        const uint32_t extrude = std::clamp<uint32_t>(request.extrude, 1, 32);
        const float tolerance =
            request.detail >= 0.0f ? 1.0f - std::min(request.detail, 1.0f) : request.detail;
        OutlineGenerator generator;
        generator.Generate(block.data(), blockWidth, blockHeight, request.alphaThreshold, request.detectHoles,
                           extrude, request.simplifyMode, tolerance, 1.0f);
        for (size_t i = 0; i < generator.GetContourCount(); ++i)
            paths.push_back(generator.GetOutline(i));
        Rectf generated;
        if (generator.GetBounds(generated))
            pathBounds = generated;
        if (outlines != nullptr)
        {
            outlines->clear();
            for (const std::vector<OutlinePoint>& path : paths)
            {
                std::vector<Vector2f>& outline = outlines->emplace_back();
                for (const OutlinePoint& point : path)
                    outline.push_back(Vector2f(point.x - u, point.y - v));
            }
        }
    }
    if (mesh != nullptr)
    {
        std::vector<float> vertices;
        std::vector<uint16_t> indices;
        if (TessellateOutlines(paths, vertices, indices, request.polygon ? 0u : 1u) && !indices.empty())
        {
            const float ppu = request.pixelsPerUnit;
            mesh->positions.clear();
            for (size_t i = 0; i + 1 < vertices.size(); i += 2)
                mesh->positions.push_back(
                    Vector3f((vertices[i] - u) / ppu, (vertices[i + 1] - v) / ppu, 0.0f));
            // The opposite winding of the triangulation's.
            mesh->indices.assign(indices.rbegin(), indices.rend());
        }
    }
    if (bounds != nullptr)
        *bounds = pathBounds;
}

void BuildMeshOutline(const uint16_t* indices, size_t indexCount, const float* positions,
                      size_t positionStride, size_t vertexCount, std::vector<Vector2f>& outline)
{
    outline.clear();
    // Undirected edges counted in an open-addressing table (linear probing), keyed by (larger index) |
    // (smaller index << 16); each remembers the direction it was first met in.
    struct Edge
    {
        uint32_t key = 0;
        uint16_t first = 0;
        uint16_t second = 0;
        uint32_t count = 0;
    };
    const size_t triangles = indexCount / 3;
    size_t capacity = 16;
    while (capacity < triangles * 3 * 2)
        capacity *= 2;
    std::vector<Edge> table(capacity);
    auto add = [&](uint16_t a, uint16_t b)
    {
        const uint32_t key = uint32_t(std::max(a, b)) | (uint32_t(std::min(a, b)) << 16);
        for (size_t slot = key & (capacity - 1);; slot = (slot + 1) & (capacity - 1))
        {
            Edge& edge = table[slot];
            if (edge.count == 0)
            {
                edge.key = key;
                edge.first = a;
                edge.second = b;
                edge.count = 1;
                return;
            }
            if (edge.key == key)
            {
                ++edge.count;
                return;
            }
        }
    };
    for (size_t t = 0; t < triangles; ++t)
    {
        const uint16_t i0 = indices[t * 3], i1 = indices[t * 3 + 1], i2 = indices[t * 3 + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue; // a triangle naming a vertex the mesh does not have
        add(i0, i1);
        add(i1, i2);
        add(i2, i0);
    }
    std::vector<std::pair<uint16_t, uint16_t>> boundary;
    for (const Edge& edge : table)
    {
        if (edge.count == 1)
            boundary.emplace_back(edge.first, edge.second);
    }
    for (size_t i = 1; i < boundary.size(); ++i)
    {
        for (size_t j = i; j < boundary.size(); ++j)
        {
            if (boundary[j].first == boundary[i - 1].second)
            {
                std::swap(boundary[i], boundary[j]);
                break;
            }
        }
    }
    const auto* base = reinterpret_cast<const uint8_t*>(positions);
    for (const auto& edge : boundary)
    {
        float point[2];
        std::memcpy(point, base + edge.first * positionStride, sizeof(point));
        outline.push_back(Vector2f(point[0], point[1]));
    }
}

void ResizeSpriteMeshVertices(SharedMeshData& mesh, uint32_t count)
{
    const ShaderChannelMask wanted = ChannelBit(ShaderChannel::Vertex) | ChannelBit(ShaderChannel::TexCoord0);
    const ShaderChannelMask current = mesh.m_VertexData.GetChannelMask();
    mesh.m_VertexData.Resize(count, wanted & ~current, current & ~wanted, kSingleStreamMasks,
                             kDefaultChannelFormats);
}

void ResizeSpriteMeshIndices(SharedMeshData& mesh, uint32_t count)
{
    mesh.m_IndexFormat = kMeshIndexFormat16;
    mesh.m_IndexBuffer.resize_initialized(static_cast<size_t>(count) * 2);
}
