// Sprites: creation from a texture region (quad and traced meshes), bounds and UV queries, geometry and
// physics-shape overrides with their checks, the UV pass with atlas flips, shared geometry, device upload,
// atlas binding and users, the stored form (round trip, corrupt geometry, the legacy vertex arrays), and the
// mask stencil states.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/SpriteRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Sprites/Sprite.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/DataWriter/Sprites/SpriteDataWriter.h"

namespace
{
std::vector<Vector3f> Positions(const SpriteRenderData& data)
{
    const VertexData& vertices = data.GetMeshData().m_VertexData;
    std::vector<Vector3f> out(vertices.GetVertexCount());
    for (size_t i = 0; i < out.size(); ++i)
        memcpy(&out[i], vertices.GetChannelPointer(0) + i * vertices.GetChannelStride(0), 12);
    return out;
}

std::vector<Vector2f> UVs(const SpriteRenderData& data)
{
    const VertexData& vertices = data.GetMeshData().m_VertexData;
    std::vector<Vector2f> out(vertices.GetVertexCount());
    for (size_t i = 0; i < out.size(); ++i)
        memcpy(&out[i], vertices.GetChannelPointer(3) + i * vertices.GetChannelStride(3), 8);
    return out;
}

std::vector<uint16_t> Indices(const SpriteRenderData& data)
{
    const auto& bytes = data.GetMeshData().m_IndexBuffer;
    std::vector<uint16_t> out(bytes.size() / 2);
    memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

class SpriteTest : public TextureTest
{
  protected:
    // A readable 64 x 64 texture, clear but for an opaque disc of radius 20 about (32, 32).
    Texture2D* MakeDisc()
    {
        Texture2D* texture = MakeTexture(64, 64, kTexFormatRGBA32, false);
        std::vector<ColorRGBA32> pixels(64 * 64, ColorRGBA32(0, 0, 0, 0));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if ((x + 0.5f - 32) * (x + 0.5f - 32) + (y + 0.5f - 32) * (y + 0.5f - 32) <= 400.0f)
                    pixels[y * 64 + x] = ColorRGBA32(200, 100, 50, 255);
        texture->SetPixels32(0, pixels.data(), 64 * 64);
        return texture;
    }

    Sprite* MakeSprite(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float ppu = 100.0f,
                       SpriteMeshType type = kSpriteMeshTypeFullRect,
                       const Vector4f& border = Vector4f(0, 0, 0, 0))
    {
        Sprite* sprite = NewObject<Sprite>();
        sprite->Initialize(texture, rect, pivot, 1, type, border, false, ppu, -1.0f, nullptr, nullptr, false);
        sprite->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return sprite;
    }
};

TEST_F(SpriteTest, QuadMeshLiesAboutThePivotInWorldUnits)
{
    Texture2D* texture = MakeTexture(64, 32, kTexFormatRGBA32, false);
    // 40 x 20 pixels at (8, 4), pivot at a quarter width and the bottom, 10 pixels per unit.
    Sprite* sprite = MakeSprite(texture, Rectf(8, 4, 40, 20), Vector2f(0.25f, 0.0f), 10.0f);
    EXPECT_FLOAT_EQ(-10.0f, sprite->GetOffset().x); // 40 x 0.25 - 20
    EXPECT_FLOAT_EQ(-10.0f, sprite->GetOffset().y); // 0 - 10
    const SpriteRenderData& rd = sprite->GetRenderData();
    const std::vector<Vector3f> positions = Positions(rd);
    ASSERT_EQ(4u, positions.size());
    const float expected[4][2] = {{-1.0f, 2.0f}, {3.0f, 2.0f}, {-1.0f, 0.0f}, {3.0f, 0.0f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i][0], positions[i].x) << i;
        EXPECT_FLOAT_EQ(expected[i][1], positions[i].y) << i;
    }
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), Indices(rd));
    EXPECT_FLOAT_EQ(10.0f, rd.uvTransform.x);
    EXPECT_FLOAT_EQ(8 + 20 - 10.0f, rd.uvTransform.y);
    EXPECT_FLOAT_EQ(4 + 10 - 10.0f, rd.uvTransform.w);
    EXPECT_EQ(0u, rd.settingsRaw & kSpriteMeshTightBit);
    EXPECT_NE(0u, sprite->GetSpriteID());

    // The UV pass maps the corners to the rectangle's texels.
    ASSERT_TRUE(sprite->PrepareRenderData(false));
    const std::vector<Vector2f> uvs = UVs(rd);
    const float u0 = 8 / 64.0f, u1 = 48 / 64.0f, v0 = 4 / 32.0f, v1 = 24 / 32.0f;
    const float expectedUV[4][2] = {{u0, v1}, {u1, v1}, {u0, v0}, {u1, v0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(expectedUV[i][0], uvs[i].x, 1e-6f) << i;
        EXPECT_NEAR(expectedUV[i][1], uvs[i].y, 1e-6f) << i;
    }
}

TEST_F(SpriteTest, TightMeshesAreTracedOnlyForLargeReadableRegions)
{
    Texture2D* disc = MakeDisc();
    Sprite* small = MakeSprite(disc, Rectf(0, 0, 16, 64), Vector2f(0.5f, 0.5f), 100.0f, kSpriteMeshTypeTight);
    EXPECT_EQ(4u, small->GetRenderData().GetVertexCount()) << "under 32 pixels wide: the quad";
    EXPECT_NE(0u, small->GetRenderData().settingsRaw & kSpriteMeshTightBit) << "the mesh type is kept";

    Sprite* traced = MakeSprite(disc, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 32.0f, kSpriteMeshTypeTight);
    const SpriteRenderData& rd = traced->GetRenderData();
    EXPECT_GT(rd.GetVertexCount(), 4u);
    EXPECT_TRUE(rd.HasCompleteGeometry());
    EXPECT_NE(0u, rd.settingsRaw & kSpriteMeshTightBit);
    // The traced bounds hug the disc (radius 20 about the centre, one pixel of extrusion).
    EXPECT_NEAR(11.0f, rd.textureRect.x, 1.01f);
    EXPECT_NEAR(42.0f, rd.textureRect.width, 2.01f);
    EXPECT_FLOAT_EQ(rd.textureRect.x, rd.textureRectOffset.x);
    // Every vertex lies in the traced bounds (pivot at the centre, 32 pixels per unit; the bounds come from
    // the simplified outline, the vertices from its triangulation, a tenth of a pixel apart at most).
    for (const Vector3f& p : Positions(rd))
    {
        EXPECT_GE(p.x * 32 + 32, rd.textureRect.x - 0.1f);
        EXPECT_LE(p.x * 32 + 32, rd.textureRect.x + rd.textureRect.width + 0.1f);
        EXPECT_GE(p.y * 32 + 32, rd.textureRect.y - 0.1f);
        EXPECT_LE(p.y * 32 + 32, rd.textureRect.y + rd.textureRect.height + 0.1f);
    }

    disc->SetIsReadable(false);
    Sprite* unreadable =
        MakeSprite(disc, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 32.0f, kSpriteMeshTypeTight);
    EXPECT_EQ(4u, unreadable->GetRenderData().GetVertexCount());
}

TEST_F(SpriteTest, BoundsFollowOffsetAndFlips)
{
    Texture2D* texture = MakeTexture(256, 256, kTexFormatRGBA32, false);
    struct Row
    {
        Vector2f pivot;
        bool flipX, flipY;
        Vector3f center;
    };
    // A 100 x 50 sprite at 100 pixels per unit: 1 x 0.5 units.
    const Row rows[] = {
        {Vector2f(0.5f, 0.5f), false, false, Vector3f(0.0f, 0.0f, 0.0f)},
        {Vector2f(0.0f, 0.0f), false, false, Vector3f(0.5f, 0.25f, 0.0f)},
        {Vector2f(0.0f, 0.0f), true, false, Vector3f(-0.5f, 0.25f, 0.0f)},
        {Vector2f(0.0f, 0.0f), true, true, Vector3f(-0.5f, -0.25f, 0.0f)},
        {Vector2f(1.0f, 0.5f), false, true, Vector3f(-0.5f, 0.0f, 0.0f)},
    };
    for (const Row& row : rows)
    {
        Sprite* sprite = MakeSprite(texture, Rectf(0, 0, 100, 50), row.pivot);
        const AABB bounds = sprite->GetBounds(Vector2f(0, 0), row.flipX, row.flipY);
        EXPECT_NEAR(row.center.x, bounds.GetCenter().x, 1e-6f);
        EXPECT_NEAR(row.center.y, bounds.GetCenter().y, 1e-6f);
        EXPECT_NEAR(0.5f, bounds.GetExtent().x, 1e-6f);
        EXPECT_NEAR(0.25f, bounds.GetExtent().y, 1e-6f);
        EXPECT_FLOAT_EQ(0.1f, bounds.GetExtent().z);
    }
}

TEST_F(SpriteTest, OuterInnerUVAndPaddingOfAPackedRectangle)
{
    Texture2D* texture = MakeTexture(128, 64, kTexFormatRGBA32, false);
    Sprite* sprite = MakeSprite(texture, Rectf(0, 0, 40, 20), Vector2f(0.5f, 0.5f), 100.0f,
                                kSpriteMeshTypeFullRect, Vector4f(4, 2, 6, 3));
    SpriteRenderData& rd = sprite->GetRenderData();
    // Packed 10 pixels narrower on the right, at (16, 8) of the atlas page.
    rd.textureRect = Rectf(16, 8, 30, 20);
    rd.textureRectOffset = Vector2f(0, 0);
    const Vector4f outer = sprite->GetOuterUV();
    EXPECT_FLOAT_EQ(16 / 128.0f, outer.x);
    EXPECT_FLOAT_EQ(8 / 64.0f, outer.y);
    EXPECT_FLOAT_EQ(46 / 128.0f, outer.z);
    EXPECT_FLOAT_EQ(28 / 64.0f, outer.w);
    const Vector4f padding = sprite->GetPadding();
    EXPECT_EQ(Vector4f(0, 0, 10, 0), padding);
    // The right border of 6 lies wholly in the trimmed margin of 10: the inner edge passes the packed one.
    const Vector4f inner = sprite->GetInnerUV();
    EXPECT_FLOAT_EQ(20 / 128.0f, inner.x);
    EXPECT_FLOAT_EQ(10 / 64.0f, inner.y);
    EXPECT_FLOAT_EQ((46 - (6 - 10)) / 128.0f, inner.z);
    EXPECT_FLOAT_EQ((28 - 3) / 64.0f, inner.w);

    Sprite* bare = NewObject<Sprite>();
    EXPECT_EQ(Vector4f(0, 0, 1, 1), bare->GetOuterUV());
    EXPECT_EQ(Vector4f(0, 0, 1, 1), bare->GetInnerUV());
    EXPECT_FALSE(bare->PrepareRenderData(true));
}

TEST_F(SpriteTest, PackingRotationsMirrorInsideTheTextureRectangle)
{
    Texture2D* texture = MakeTexture(64, 64, kTexFormatRGBA32, false);
    const float u0 = 8 / 64.0f, u1 = 24 / 64.0f, v0 = 16 / 64.0f, v1 = 48 / 64.0f;
    struct Row
    {
        uint32_t rotation;
        float topLeft[2];
    };
    const Row rows[] = {{0, {u0, v1}}, {1, {u1, v1}}, {2, {u0, v0}}, {3, {u1, v0}}};
    for (const Row& row : rows)
    {
        Sprite* sprite = MakeSprite(texture, Rectf(8, 16, 16, 32), Vector2f(0.5f, 0.5f));
        SpriteRenderData& rd = sprite->GetRenderData();
        rd.settingsRaw |= row.rotation << kSpritePackingRotationShift;
        ASSERT_TRUE(sprite->PrepareRenderData(false));
        const Vector2f uv = UVs(rd)[0];
        EXPECT_NEAR(row.topLeft[0], uv.x, 1e-6f) << row.rotation;
        EXPECT_NEAR(row.topLeft[1], uv.y, 1e-6f) << row.rotation;
    }
}

TEST_F(SpriteTest, GeometryOverridesCheckEveryInput)
{
    Texture2D* texture = MakeTexture(64, 64, kTexFormatRGBA32, false);
    Sprite* sprite = MakeSprite(texture, Rectf(0, 0, 32, 16), Vector2f(0.5f, 0.5f), 16.0f);
    const std::vector<Vector2f> square = {Vector2f(0, 0), Vector2f(32, 0), Vector2f(32, 16), Vector2f(0, 16)};
    const std::vector<uint16_t> triangles = {0, 1, 2, 0, 2, 3};
    struct Row
    {
        const char* name;
        std::vector<Vector2f> vertices;
        std::vector<uint16_t> indices;
        const char* error;
    };
    const Row rows[] = {
        {"too many", std::vector<Vector2f>(65536), triangles,
         "Vertex array is too large. A sprite mesh may not have more than 65535 vertices."},
        {"not triangles",
         square,
         {0, 1, 2, 0, 2},
         "Invalid triangle index count. The number of supplied triangle indices must be a multiple of 3."},
        {"index out of range",
         square,
         {0, 1, 4},
         "Invalid triangle index array. Some indices are referencing out of bounds vertices. IndexCount: 3, "
         "VertexCount: 4."},
        {"outside",
         {Vector2f(0, 0), Vector2f(32.5f, 0), Vector2f(32, 16)},
         {0, 1, 2},
         "Invalid vertex array. Some vertices are outside of the Sprite rectangle: (32.000000, 16.000000)."},
    };
    const std::vector<uint16_t> before = Indices(sprite->GetRenderData());
    for (const Row& row : rows)
    {
        LogCapture log;
        EXPECT_FALSE(sprite->OverrideGeometry(row.vertices.data(), static_cast<uint32_t>(row.vertices.size()),
                                              row.indices.data(), static_cast<uint32_t>(row.indices.size())))
            << row.name;
        ASSERT_EQ(1u, log.Size()) << row.name;
        EXPECT_EQ(row.error, log.Records()[0].message) << row.name;
        EXPECT_EQ(before, Indices(sprite->GetRenderData())) << row.name;
    }
    // A vertex exactly on the far corner is inside; the pivot (16, 8) maps to the origin.
    ASSERT_TRUE(sprite->OverrideGeometry(square.data(), 4, triangles.data(), 6));
    const std::vector<Vector3f> positions = Positions(sprite->GetRenderData());
    EXPECT_EQ(Vector3f(-1.0f, -0.5f, 0.0f), positions[0]);
    EXPECT_EQ(Vector3f(1.0f, 0.5f, 0.0f), positions[2]);
    EXPECT_EQ(triangles, Indices(sprite->GetRenderData()));
    EXPECT_FALSE(sprite->CanOverrideGeometry(true)) << "a full-rectangle sprite refuses checked overrides";
    EXPECT_TRUE(sprite->CanOverrideGeometry(false));
}

TEST_F(SpriteTest, PhysicsShapeOverridesAndCounts)
{
    Texture2D* texture = MakeTexture(64, 64, kTexFormatRGBA32, false);
    Sprite* sprite = MakeSprite(texture, Rectf(0, 0, 40, 20), Vector2f(0.25f, 0.5f), 10.0f);
    sprite->OverridePhysicsShapeCount(2);
    const Vector2f triangle[3] = {Vector2f(10, 10), Vector2f(40, 10), Vector2f(10, 20)};
    sprite->OverridePhysicsShape(triangle, 3, 1);
    EXPECT_EQ(Vector2f(0, 0), sprite->GetPhysicsShapes()[1][0]) << "the pivot maps to the origin";
    EXPECT_EQ(Vector2f(3, 0), sprite->GetPhysicsShapes()[1][1]);
    {
        LogCapture log;
        sprite->OverridePhysicsShape(triangle, 2, 0);
        ASSERT_EQ(1u, log.Size());
        EXPECT_EQ("Physics Shape at 0 has less than 3 vertices (2).", log.Records()[0].message);
        EXPECT_TRUE(sprite->GetPhysicsShapes()[0].empty());
    }
    {
        LogCapture log;
        EXPECT_EQ(0u, sprite->GetPhysicsShapePointCount(2));
        ASSERT_EQ(1u, log.Size());
        EXPECT_EQ("Index (2) is out of bounds (0-1).", log.Records()[0].message);
    }
    EXPECT_EQ(3u, sprite->GetPhysicsShapePointCount(1));
}

TEST_F(SpriteTest, SharedGeometryIsCopiedBeforeAWrite)
{
    Texture2D* texture = MakeTexture(64, 64, kTexFormatRGBA32, false);
    Sprite* sprite = MakeSprite(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f));
    SpriteRenderData& rd = sprite->GetRenderData();
    SharedMeshData* held = rd.AcquireReadOnlyData();
    const uint16_t reversed[6] = {3, 1, 2, 2, 1, 0};
    rd.SetIndices(reversed, 6);
    uint16_t first;
    memcpy(&first, held->m_IndexBuffer.data(), 2);
    EXPECT_EQ(0, first) << "the holder still sees the old indices";
    EXPECT_EQ(3, Indices(rd)[0]);
    EXPECT_NE(held, &rd.GetMeshData());
    held->Release();
}

TEST_F(SpriteTest, UploadRunsOncePerChange)
{
    Texture2D* texture = MakeTexture(64, 64, kTexFormatRGBA32, false);
    Sprite* sprite = MakeSprite(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f));
    EXPECT_FALSE(sprite->IsRenderDataReady());
    const size_t before = LinesOf("CreateBuffer").size();
    ASSERT_TRUE(sprite->PrepareRenderData(true));
    EXPECT_EQ(before + 2, LinesOf("CreateBuffer").size()) << "one vertex and one index buffer";
    EXPECT_TRUE(sprite->IsRenderDataReady());
    ASSERT_TRUE(sprite->PrepareRenderData(true));
    EXPECT_EQ(before + 2, LinesOf("CreateBuffer").size()) << "nothing changed: no upload";
    RefreshAllSprites();
    EXPECT_FALSE(sprite->IsRenderDataReady());
    ASSERT_TRUE(sprite->PrepareRenderData(true));
    EXPECT_EQ(before + 4, LinesOf("CreateBuffer").size());
}

class FakeAtlas : public SpriteAtlasProvider
{
  public:
    int32_t FindAtlasForSprite(const Sprite&) override
    {
        ++lookups;
        return atlasID;
    }
    const SpriteRenderData* GetAtlasRenderData(int32_t atlas,
                                               const std::pair<StoredGUID, int64_t>& key) override
    {
        return atlas == atlasID && key.second == 7 ? &packed : nullptr;
    }
    int32_t atlasID = 4242;
    int lookups = 0;
    SpriteRenderData packed;
};

class RecordingUser : public SpriteUser
{
  public:
    RecordingUser(std::vector<std::string>& events, const char* name) : m_Events(events), m_Name(name) {}
    void OnSpriteDeleted() override { m_Events.push_back(m_Name + " deleted"); }
    void OnSpriteAtlasChanged() override { m_Events.push_back(m_Name + " atlas"); }

  private:
    std::vector<std::string>& m_Events;
    std::string m_Name;
};

TEST_F(SpriteTest, AtlasBindingCopiesTextureFieldsAndTellsUsers)
{
    Texture2D* texture = MakeTexture(64, 64, kTexFormatRGBA32, false);
    Texture2D* page = MakeTexture(256, 256, kTexFormatRGBA32, false);
    FakeAtlas atlas;
    atlas.packed.texture = page;
    atlas.packed.textureRect = Rectf(100, 120, 32, 32);
    atlas.packed.settingsRaw = kSpritePackedBit | kSpritePackingModeRectangleBit;
    SetSpriteAtlasProvider(&atlas);

    Sprite* scripted = NewObject<Sprite>();
    scripted->Initialize(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 1, kSpriteMeshTypeFullRect,
                         Vector4f(0, 0, 0, 0), false, 100.0f, -1.0f, nullptr, nullptr, false);
    scripted->SetAtlasTags({"ui"});
    scripted->SetRenderDataKey({StoredGUID(), 7});
    scripted->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(0, atlas.lookups) << "sprites made by scripts are not bound by their tags";
    EXPECT_EQ(texture, scripted->GetRenderData().GetTexture());

    scripted->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(1, atlas.lookups);
    EXPECT_EQ(4242, scripted->GetSpriteAtlasID());
    EXPECT_EQ(page, scripted->GetRenderData().GetTexture());
    EXPECT_EQ(Rectf(100, 120, 32, 32), scripted->GetRenderData().textureRect);
    EXPECT_EQ(4u, scripted->GetRenderData().GetVertexCount()) << "the mesh stays the sprite's own";

    std::vector<std::string> events;
    RecordingUser first(events, "first"), second(events, "second");
    scripted->AddUser(first);
    scripted->AddUser(second);
    scripted->BindToAtlas(4242);
    Object::DeleteObject(scripted);
    EXPECT_EQ((std::vector<std::string>{"second atlas", "first atlas", "second deleted", "first deleted"}),
              events);
    SetSpriteAtlasProvider(nullptr);
}

TEST_F(SpriteTest, StoredFormRoundTripsAndRefusesBrokenGeometry)
{
    Texture2D* texture = MakeDisc();
    Sprite* sprite = MakeSprite(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.25f), 32.0f,
                                kSpriteMeshTypeTight, Vector4f(1, 2, 3, 4));
    sprite->SetName("Disc");
    sprite->SetAtlasTags({"a", "bc"});
    sprite->SetRenderDataKey({StoredGUID{{1, 2, 3, 4}}, -5});
    sprite->OverridePhysicsShapeCount(1);
    const Vector2f triangle[3] = {Vector2f(0, 0), Vector2f(64, 0), Vector2f(0, 64)};
    sprite->OverridePhysicsShape(triangle, 3, 0);
    const std::vector<Vector3f> positions = Positions(sprite->GetRenderData());
    const std::vector<uint16_t> indices = Indices(sprite->GetRenderData());
    const Rectf textureRect = sprite->GetRenderData().textureRect;
    const std::vector<std::vector<Vector2f>> shapes = sprite->GetPhysicsShapes();

    Sprite* loaded = RoundTripAs(sprite);
    ASSERT_NE(nullptr, loaded);
    EXPECT_STREQ("Disc", loaded->GetName());
    EXPECT_EQ(Rectf(0, 0, 64, 64), loaded->GetRect());
    EXPECT_EQ(Vector2f(0.5f, 0.25f), loaded->GetPivot());
    EXPECT_EQ(Vector4f(1, 2, 3, 4), loaded->GetBorder());
    EXPECT_FLOAT_EQ(32.0f, loaded->GetPixelsToUnits());
    EXPECT_EQ((std::vector<core::string>{"a", "bc"}), loaded->GetAtlasTags());
    EXPECT_EQ(-5, loaded->GetRenderDataKey().second);
    EXPECT_EQ(3u, loaded->GetRenderDataKey().first.data[2]);
    EXPECT_EQ(positions, Positions(loaded->GetRenderData()));
    EXPECT_EQ(indices, Indices(loaded->GetRenderData()));
    EXPECT_EQ(textureRect, loaded->GetRenderData().textureRect);
    EXPECT_EQ(shapes, loaded->GetPhysicsShapes());

    // An index naming a vertex the mesh lacks: logged, and the sprite loads without geometry.
    Sprite* broken = MakeSprite(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f));
    LogCapture log;
    Sprite* brokenLoaded =
        RoundTripAs(broken,
                    [](TypeTreeDocument& document)
                    {
                        TypeTreeDocument::Value* buffer = document.FindValue("m_RD/m_IndexBuffer/Array");
                        ASSERT_NE(nullptr, buffer);
                        ASSERT_GE(buffer->children.size(), 2u);
                        buffer->children[0].bytes[0] = 9; // index 0 becomes 9 of 4 vertices
                    });
    ASSERT_NE(nullptr, brokenLoaded);
    EXPECT_EQ(0u, brokenLoaded->GetRenderData().GetVertexCount());
    EXPECT_EQ(0u, brokenLoaded->GetRenderData().GetIndexCount());
    EXPECT_EQ(1, log.Count("Sprite geometry read from a file is invalid"));
}

TEST_F(SpriteTest, MaskStencilStatesPerInteraction)
{
    GfxDevice& device = GetGfxDevice();
    struct Row
    {
        int interaction;
        uint8_t enabled, writeMask, compare;
    };
    const Row rows[] = {
        {0, 0, 0xFF, kGfxCompareAlways}, {1, 1, 0, kGfxCompareLessEqual}, {2, 1, 0, kGfxCompareGreater}};
    for (const Row& row : rows)
    {
        const GfxStencilState* state = GetSpriteMaskStencilState(device, row.interaction);
        ASSERT_NE(nullptr, state) << row.interaction;
        EXPECT_EQ(row.enabled, state->desc.enabled);
        EXPECT_EQ(0xFF, state->desc.readMask);
        EXPECT_EQ(row.writeMask, state->desc.writeMask);
        EXPECT_EQ(row.compare, state->desc.frontFunc);
        EXPECT_EQ(row.compare, state->desc.backFunc);
        EXPECT_EQ(0, state->desc.frontPass | state->desc.frontFail | state->desc.frontDepthFail);
        EXPECT_EQ(state, GetSpriteMaskStencilState(device, row.interaction)) << "cached by the device";
    }
    EXPECT_EQ(nullptr, GetSpriteMaskStencilState(device, 3));
    EXPECT_EQ(nullptr, GetSpriteMaskStencilState(device, -1));
}

TEST_F(SpriteTest, VertexColoursFollowTheColourSpace)
{
    const ColorRGBAf tint(0.5f, 1.0f, 0.04f, 0.5f);
    SetActiveColorSpaceSource([] { return static_cast<int>(kGammaColorSpace); });
    EXPECT_EQ(ColorRGBA32(128, 255, 10, 128), GetSpriteVertexColor32(tint));
    SetActiveColorSpaceSource([] { return static_cast<int>(kLinearColorSpace); });
    // 0.5 decodes to ((0.5 + 0.055) / 1.055)^2.4 = 0.2140; 0.04 to 0.04 / 12.92; alpha stays.
    EXPECT_EQ(ColorRGBA32(55, 255, 1, 128), GetSpriteVertexColor32(tint));
    SetActiveColorSpaceSource(nullptr);
}

std::vector<WrittenSprite> WriterSprites()
{
    WrittenSprite quad;
    quad.name = "Quad";
    quad.rect = Rectf(8, 8, 24, 40);
    quad.pivot = Vector2f(0.0f, 1.0f);
    quad.pixelsPerUnit = 8.0f;
    quad.border = Vector4f(2, 3, 4, 5);
    WrittenSprite tight;
    tight.name = "Disc";
    tight.rect = Rectf(0, 0, 64, 64);
    tight.meshType = kSpriteMeshTypeTight;
    tight.pixelsPerUnit = 32.0f;
    tight.physicsShape = true;
    return {quad, tight};
}

WrittenTexture WriterDiscTexture()
{
    WrittenTexture texture;
    texture.name = "DiscTexture";
    texture.width = texture.height = 64;
    texture.seed = 5;
    return texture;
}

TEST_F(SpriteTest, WriterBundleLoadsSpritesWithTheirTexture)
{
    const std::string path = m_Folder + "/sprites.bundle";
    ASSERT_TRUE(WriteSpriteBundle(path, "sprites/disc", WriterDiscTexture(), WriterSprites()));
    // The same sprites made in memory are the reference.
    Texture2D* reference = CreateWriterDiscTexture(WriterDiscTexture());
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    AssetBundle* bundle = LoadAssetBundleFromMemory(bytes.data(), bytes.size(), 0);
    ASSERT_NE(nullptr, bundle);
    for (const WrittenSprite& item : WriterSprites())
    {
        SCOPED_TRACE(item.name);
        Sprite* expected = CreateWriterSprite(*reference, item);
        Sprite* loaded = dynamic_cast<Sprite*>(bundle->LoadAsset(item.name, nullptr));
        ASSERT_NE(nullptr, loaded);
        Texture2D* texture = loaded->GetRenderData().GetTexture();
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(64, texture->GetDataWidth());
        EXPECT_EQ(Positions(expected->GetRenderData()), Positions(loaded->GetRenderData()));
        EXPECT_EQ(Indices(expected->GetRenderData()), Indices(loaded->GetRenderData()));
        EXPECT_EQ(expected->GetBorder(), loaded->GetBorder());
        EXPECT_EQ(expected->GetPhysicsShapes(), loaded->GetPhysicsShapes());
        EXPECT_EQ(item.physicsShape, !loaded->GetPhysicsShapes().empty());
        EXPECT_NE(0u, loaded->GetSpriteID());
        ASSERT_TRUE(loaded->PrepareRenderData(true));
        EXPECT_TRUE(loaded->IsRenderDataReady());
        ASSERT_TRUE(expected->PrepareRenderData(false));
        EXPECT_EQ(UVs(expected->GetRenderData()), UVs(loaded->GetRenderData()));
    }
    UnloadAssetBundle(*bundle, true);
}

TEST_F(SpriteTest, BigEndianFilesReadLikeLittleEndianOnes)
{
    std::vector<std::vector<Vector3f>> positions[2];
    std::vector<std::vector<uint16_t>> indices[2];
    for (int big = 0; big < 2; ++big)
    {
        const std::string path = m_Folder + (big ? "/big.assets" : "/little.assets");
        SpriteFileOptions options;
        options.bigEndian = big != 0;
        ASSERT_TRUE(WriteSpriteFile(path, WriterDiscTexture(), WriterSprites(), options));
        for (int id = 2; id <= 3; ++id)
        {
            Sprite* sprite = dynamic_cast<Sprite*>(
                Object::IDToPointer(m_Persistent.InstanceIDForFileObject(path.c_str(), id)));
            ASSERT_NE(nullptr, sprite);
            EXPECT_TRUE(sprite->GetRenderData().HasCompleteGeometry());
            positions[big].push_back(Positions(sprite->GetRenderData()));
            indices[big].push_back(Indices(sprite->GetRenderData()));
        }
    }
    EXPECT_EQ(positions[0], positions[1]);
    EXPECT_EQ(indices[0], indices[1]);
}

// Rewrites the seeds of the sprite fuzz entry (run by hand with --gtest_also_run_disabled_tests).
TEST(SpriteFuzzCorpus, DISABLED_Write)
{
    const std::string folder = std::string(VELMO_TEXTURE_SOURCE_DIR) + "/../Sprites/Tests/Corpus/Sprites";
    std::vector<WrittenSprite> sprites = WriterSprites();
    WrittenSprite polygonal = sprites[1];
    polygonal.name = "Small";
    polygonal.rect = Rectf(16, 16, 24, 24);
    sprites.push_back(polygonal);
    std::vector<WrittenSpriteRenderer> renderers(3);
    renderers[0].drawMode = kSpriteDrawModeSliced;
    renderers[0].size = Vector2f(5.0f, 3.0f);
    renderers[0].flipX = true;
    renderers[1].spriteIndex = 1;
    renderers[1].drawMode = kSpriteDrawModeTiled;
    renderers[1].tileMode = kSpriteTileModeAdaptive;
    renderers[1].size = Vector2f(7.5f, 2.25f);
    renderers[1].maskInteraction = kMaskInteractionVisibleOutsideMask;
    renderers[2].spriteIndex = 2;
    renderers[2].color = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f);
    ASSERT_TRUE(WriteSpriteRendererFile(folder + "/sprites.assets", WriterDiscTexture(), sprites, renderers));
    SpriteFileOptions big;
    big.bigEndian = true;
    ASSERT_TRUE(WriteSpriteRendererFile(folder + "/sprites-big.assets", WriterDiscTexture(), sprites,
                                        renderers, big));
}

TEST_F(SpriteTest, RendererStoredFormKeepsItsSettings)
{
    const std::string path = m_Folder + "/renderers.assets";
    std::vector<WrittenSpriteRenderer> renderers(1);
    renderers[0].spriteIndex = 0;
    renderers[0].drawMode = kSpriteDrawModeTiled;
    renderers[0].tileMode = kSpriteTileModeAdaptive;
    renderers[0].size = Vector2f(7.5f, 2.25f);
    renderers[0].flipY = true;
    renderers[0].maskInteraction = kMaskInteractionVisibleInsideMask;
    renderers[0].color = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f);
    renderers[0].adaptiveThreshold = 0.25f;
    ASSERT_TRUE(WriteSpriteRendererFile(path, WriterDiscTexture(), WriterSprites(), renderers));
    SpriteRenderer* renderer = dynamic_cast<SpriteRenderer*>(
        Object::IDToPointer(m_Persistent.InstanceIDForFileObject(path.c_str(), 4)));
    ASSERT_NE(nullptr, renderer);
    Sprite* sprite = renderer->GetSprite();
    ASSERT_NE(nullptr, sprite);
    EXPECT_STREQ("Quad", sprite->GetName());
    EXPECT_EQ(kSpriteDrawModeTiled, renderer->GetDrawMode());
    EXPECT_EQ(kSpriteTileModeAdaptive, renderer->GetSpriteTileMode());
    EXPECT_EQ(Vector2f(7.5f, 2.25f), renderer->GetSize());
    EXPECT_FLOAT_EQ(0.25f, renderer->GetAdaptiveModeThreshold());
    EXPECT_TRUE(renderer->GetFlipY());
    EXPECT_FALSE(renderer->GetFlipX());
    EXPECT_EQ(kMaskInteractionVisibleInsideMask, renderer->GetMaskInteraction());
    EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f), renderer->GetColor());
    EXPECT_TRUE(renderer->GetWasSpriteAssigned());
    EXPECT_NE(&sprite->GetRenderData(), renderer->GetRenderDataToDraw()) << "tiled: its own geometry";
}

TEST_F(SpriteTest, StoredPixelsPerUnitThatCannotDivideFallsBackTo100)
{
    Texture2D* texture = MakeTexture(64, 64, kTexFormatRGBA32, false);
    for (float stored : {0.0f, -4.0f, std::nanf(""), INFINITY})
    {
        SCOPED_TRACE(stored);
        Sprite* sprite = MakeSprite(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 16.0f);
        LogCapture log;
        Sprite* loaded = RoundTripAs(sprite,
                                     [stored](TypeTreeDocument& document)
                                     {
                                         TypeTreeDocument::Value* field =
                                             document.FindValue("m_PixelsToUnits");
                                         ASSERT_NE(nullptr, field);
                                         memcpy(field->bytes.data(), &stored, 4);
                                     });
        ASSERT_NE(nullptr, loaded);
        EXPECT_FLOAT_EQ(100.0f, loaded->GetPixelsToUnits());
        EXPECT_EQ(1, log.Count("has an invalid pixels per unit"));
        const AABB bounds = loaded->GetBounds();
        EXPECT_FLOAT_EQ(0.16f, bounds.GetExtent().x) << "finite bounds";
    }
}
} // namespace
