// Sliced and tiled sprite geometry: border cells that shrink or vanish, tile counts of continuous and
// adaptive tiling, partial tiles with their part of the cell's texture range, negative sizes, the size limit
// with its single-quad fallback, and the sprite renderer's private geometry and bounds.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/2D/SpriteTiling.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SpriteRenderer.h"
#include "Runtime/Graphics/Sprites/Sprite.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
struct MeshBlock
{
    SharedMeshData* data = VELMO_NEW_ALIGNED(SharedMeshData, kMemSprites, 16)(kMemSprites);
    ~MeshBlock() { data->Release(); }
    Vector3f Position(uint32_t i) const
    {
        Vector3f p;
        memcpy(&p, data->m_VertexData.GetChannelPointer(0) + i * data->m_VertexData.GetChannelStride(0), 12);
        return p;
    }
    Vector2f UV(uint32_t i) const
    {
        Vector2f p;
        memcpy(&p, data->m_VertexData.GetChannelPointer(3) + i * data->m_VertexData.GetChannelStride(3), 8);
        return p;
    }
};

class SpriteTilingTest : public TextureTest
{
  protected:
    // A 64 x 64 texture; the sprite covers its left half (32 x 64 pixels) at 32 pixels per unit: 1 x 2 units,
    // with the border (left, bottom, right, top) in pixels and the pivot at the centre.
    Sprite* MakeBorderedSprite(const Vector4f& border, const Vector2f& pivot = Vector2f(0.5f, 0.5f))
    {
        Texture2D* texture = MakeTexture(64, 64, kTexFormatRGBA32, false);
        Sprite* sprite = NewObject<Sprite>();
        sprite->Initialize(texture, Rectf(0, 0, 32, 64), pivot, 0, kSpriteMeshTypeFullRect, border, false,
                           32.0f, -1.0f, nullptr, nullptr, false);
        sprite->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return sprite;
    }
};

TEST(SpriteTilingSections, BordersShrinkTogetherAndEmptyCellsVanish)
{
    struct Row
    {
        const char* name;
        float width;
        int count;
        float leftWidth, centreWidth;
    };
    // Borders 0.25 left and 0.5 right of a 2-unit-wide sprite, heights without borders.
    const Row rows[] = {
        {"roomy", 3.0f, 3, 0.25f, 2.25f},
        {"exactly the borders", 0.75f, 2, 0.25f, 0.0f},
        {"half the borders", 0.375f, 2, 0.125f, 0.0f},
        {"negative", -3.0f, 3, 0.25f, 2.25f},
    };
    for (const Row& row : rows)
    {
        SpriteTilingSection sections[9];
        int32_t count = 0;
        ComputeSpriteTilingSections(Vector4f(0.25f, 0.0f, 0.5f, 0.0f), Vector2f(0.0f, 0.0f),
                                    Vector2f(row.width, 1.0f), Vector2f(2.0f, 1.0f), sections, count);
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.count, count);
        EXPECT_EQ(3, sections[0].cell) << "middle row, left column";
        EXPECT_FLOAT_EQ(row.leftWidth, sections[0].destinationSize.x);
        const float start = row.width < 0.0f ? row.width : 0.0f;
        EXPECT_FLOAT_EQ(start, sections[0].destinationPosition.x)
            << "a negative size covers the same rectangle";
        if (row.count == 3)
        {
            EXPECT_EQ(4, sections[1].cell);
            EXPECT_FLOAT_EQ(row.centreWidth, sections[1].destinationSize.x);
            EXPECT_FLOAT_EQ(1.25f, sections[1].sourceSize.x);
            EXPECT_FLOAT_EQ(0.25f, sections[1].sourceOffset.x);
        }
        const SpriteTilingSection& right = sections[row.count - 1];
        EXPECT_EQ(5, right.cell);
        EXPECT_FLOAT_EQ(std::fabs(row.width), right.destinationPosition.x - start + right.destinationSize.x);
    }
}

TEST(SpriteTilingSections, TileCountsOfContinuousAndAdaptiveTiling)
{
    struct Row
    {
        float destination;
        bool adaptive;
        float tiles;
    };
    const Row rows[] = {
        {2.5f, false, 3.0f}, {2.0f, false, 2.0f}, {0.3f, false, 1.0f},
        {2.4f, true, 2.0f},  {2.6f, true, 3.0f},  {0.3f, true, 1.0f},
    };
    for (const Row& row : rows)
    {
        SpriteTilingSection section;
        section.sourceSize = Vector2f(1.0f, 1.0f);
        section.destinationSize = Vector2f(row.destination, 1.0f);
        EXPECT_FLOAT_EQ(row.tiles, CountSpriteTiles(section, row.adaptive, 0.5f).x)
            << row.destination << (row.adaptive ? " adaptive" : " continuous");
    }
}

TEST_F(SpriteTilingTest, ContinuousTilingCutsTheLastTile)
{
    Sprite* sprite = MakeBorderedSprite(Vector4f(0, 0, 0, 0), Vector2f(0, 0));
    MeshBlock mesh;
    SpriteTilingLayout layout;
    // 2.5 sprite widths by one sprite height: three tiles, the last half wide.
    ASSERT_TRUE(GenerateSpriteTilingLayout(*mesh.data, Vector2f(2.5f, 2.0f), kSpriteDrawModeTiled, false,
                                           *sprite, layout, 0.5f));
    EXPECT_EQ(12u, layout.vertexCount);
    EXPECT_EQ(18u, layout.indexCount);
    GenerateSpriteTilingGeometry(layout, *mesh.data);
    // The sprite is the texture's left half: u 0 .. 0.5, v 0 .. 1.
    EXPECT_EQ(Vector3f(2.0f, 0.0f, 0.0f), mesh.Position(8));
    EXPECT_EQ(Vector3f(2.5f, 2.0f, 0.0f), mesh.Position(10));
    EXPECT_FLOAT_EQ(0.0f, mesh.UV(8).x);
    EXPECT_FLOAT_EQ(0.25f, mesh.UV(10).x) << "half a tile shows half the cell";
    EXPECT_FLOAT_EQ(1.0f, mesh.UV(10).y);
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(mesh.data->m_IndexBuffer.data());
    EXPECT_EQ((std::vector<uint16_t>{8, 10, 9, 8, 11, 10}),
              std::vector<uint16_t>(indices + 12, indices + 18));
}

TEST_F(SpriteTilingTest, SlicedCornersKeepTheirSize)
{
    // 8-pixel borders: a quarter unit each; drawn at 3 x 4 units about the centre.
    Sprite* sprite = MakeBorderedSprite(Vector4f(8, 8, 8, 8));
    MeshBlock mesh;
    SpriteTilingLayout layout;
    ASSERT_TRUE(GenerateSpriteTilingLayout(*mesh.data, Vector2f(3.0f, 4.0f), kSpriteDrawModeSliced, false,
                                           *sprite, layout, 0.5f));
    ASSERT_EQ(9, layout.sectionCount);
    GenerateSpriteTilingGeometry(layout, *mesh.data);
    // Bottom-left corner cell: (-1.5, -2) .. (-1.25, -1.75), texture (0, 0) .. (8/64, 8/64).
    EXPECT_EQ(Vector3f(-1.5f, -2.0f, 0.0f), mesh.Position(0));
    EXPECT_EQ(Vector3f(-1.25f, -1.75f, 0.0f), mesh.Position(2));
    EXPECT_FLOAT_EQ(0.125f, mesh.UV(2).x);
    EXPECT_FLOAT_EQ(0.125f, mesh.UV(2).y);
    // Top-right corner cell (the last one): its far corner is the rectangle's.
    EXPECT_EQ(Vector3f(1.5f, 2.0f, 0.0f), mesh.Position(8 * 4 + 2));
    EXPECT_FLOAT_EQ(0.5f, mesh.UV(8 * 4 + 2).x);
    EXPECT_FLOAT_EQ(1.0f, mesh.UV(8 * 4 + 2).y);
}

TEST_F(SpriteTilingTest, OversizedLayoutsFallBackToOneQuad)
{
    Sprite* sprite = MakeBorderedSprite(Vector4f(0, 0, 0, 0), Vector2f(0, 0));
    MeshBlock mesh;
    SpriteTilingLayout layout;
    LogCapture log;
    // 200 x 100 tiles of a 1 x 2 sprite: 80,000 vertices.
    EXPECT_FALSE(GenerateSpriteTilingLayout(*mesh.data, Vector2f(200.0f, 200.0f), kSpriteDrawModeTiled, false,
                                            *sprite, layout, 0.5f));
    ASSERT_EQ(1u, log.Size());
    EXPECT_EQ(
        "Cannot generate 9 slice most likely because the size is too big. Requires 80000 vertices and 120000 "
        "indices",
        log.Records()[0].message);
    ASSERT_EQ(4u, mesh.data->m_VertexData.GetVertexCount());
    EXPECT_EQ(Vector3f(200.0f, 200.0f, 0.0f), mesh.Position(2));
    EXPECT_EQ(Vector2f(0.5f, 1.0f), mesh.UV(2));
    ASSERT_EQ(1u, mesh.data->m_SubMeshes.size());
    EXPECT_EQ(6u, mesh.data->m_SubMeshes[0].indexCount);

    // No cell with area (a zero size): the quad again, without a message.
    LogCapture quiet;
    EXPECT_FALSE(GenerateSpriteTilingLayout(*mesh.data, Vector2f(0.0f, 0.0f), kSpriteDrawModeSliced, false,
                                            *sprite, layout, 0.5f));
    EXPECT_EQ(0u, quiet.Size());
}

TEST_F(SpriteTilingTest, RendererDrawsItsPrivateGeometryInSlicedMode)
{
    Sprite* sprite = MakeBorderedSprite(Vector4f(8, 8, 8, 8));
    GameObject* gameObject = CreateGameObjectWithComponents("Sliced", "Transform", "SpriteRenderer", nullptr);
    SpriteRenderer* renderer = gameObject->QueryComponent<SpriteRenderer>();
    renderer->SetSprite(sprite);
    EXPECT_EQ(Vector2f(1.0f, 2.0f), renderer->GetSize()) << "a first sprite brings its size";
    EXPECT_TRUE(renderer->GetWasSpriteAssigned());
    EXPECT_EQ(&sprite->GetRenderData(), renderer->GetRenderDataToDraw());

    renderer->SetDrawMode(kSpriteDrawModeSliced);
    renderer->SetSize(Vector2f(3.0f, 4.0f));
    const SpriteRenderData* data = renderer->GetRenderDataToDraw();
    ASSERT_NE(&sprite->GetRenderData(), data);
    EXPECT_EQ(36u, data->GetVertexCount());
    const AABB bounds = renderer->ComputeLocalBounds();
    EXPECT_EQ(Vector3f(1.5f, 2.0f, 0.1f), bounds.GetExtent());
    renderer->SetFlipX(true);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), renderer->ComputeLocalBounds().GetCenter());
    ASSERT_TRUE(renderer->PrepareRenderDataForDraw());
    EXPECT_TRUE(data->HasGPUBuffers());

    // The sprite going away leaves the renderer without one.
    Object::DeleteObject(sprite);
    EXPECT_EQ(nullptr, renderer->GetRenderDataToDraw());
}
} // namespace
