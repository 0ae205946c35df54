// Sprite renderers drawn by the forward loop on Mesa (128 x 128, read back): each of the 4 x 2 colour blocks
// of a texture lands on its own 8 x 8 pixel block, so flips, tints and stencil masks are checked block by
// block against colours worked out by hand.
#include <gtest/gtest.h>
#include <array>
#include <functional>
#include <vector>
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SpriteRenderer.h"
#include "Runtime/Graphics/Sprites/Sprite.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Tests/RenderingTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using namespace render_test;

// Colours of the texture's 4 x 2 blocks, bottom row first.
const ColorRGBA32 kTexels[8] = {
    ColorRGBA32(255, 0, 0, 255),   ColorRGBA32(0, 255, 0, 255),    ColorRGBA32(255, 255, 0, 255),
    ColorRGBA32(255, 0, 255, 255), ColorRGBA32(0, 255, 255, 255),  ColorRGBA32(255, 255, 255, 255),
    ColorRGBA32(128, 64, 32, 255), ColorRGBA32(32, 200, 100, 255),
};
const std::array<int, 4> kBackground = {0, 0, 255, 255};

class SpriteRendererScene : public DeviceSceneTest
{
  protected:
    SpriteRendererScene() : DeviceSceneTest("spritescene") {}
    void SetUp() override
    {
        DeviceSceneTest::SetUp();
        if (IsSkipped())
            return;
        m_SpriteShader = MakeShader("UI-Default.shader");
        ASSERT_NE(nullptr, m_SpriteShader);
        m_Material = MakeMaterial(m_SpriteShader, ColorRGBAf(1, 1, 1, 1));
        // 32 x 16 texels in 8 x 8 blocks of one colour each, drawn at a pixel per texel: every pixel centre
        // falls on a texel centre, so sampling reads exact texels whatever the filter.
        m_Texture = NewObject<Texture2D>();
        ASSERT_TRUE(m_Texture->InitTexture(32, 16, kTexFormatRGBA32, 0, 1, -1, 0, 2));
        std::vector<ColorRGBA32> pixels(32 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                pixels[y * 32 + x] = kTexels[(y / 8) * 4 + x / 8];
        m_Texture->SetPixels32(0, pixels.data(), 32 * 16);
        m_Texture->Apply(false, false);
        // Pivot at the lower-left corner, a unit (a pixel) per texel.
        m_Sprite = NewObject<Sprite>();
        m_Sprite->Initialize(m_Texture, Rectf(0, 0, 32, 16), Vector2f(0, 0), 0, kSpriteMeshTypeFullRect,
                             Vector4f(0, 0, 0, 0), false, 1.0f, -1.0f, nullptr, nullptr, false);
        m_Sprite->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // The material keeps its white default texture: the sprite's texture reaches the shader only
        // through the renderer's per-draw "_MainTex".
    }
    void TearDown() override
    {
        GameManagerTable::SetManager(kManagerSlotRenderSettings, nullptr);
        StoredObjectTest::TearDown();
    }

    SpriteRenderer* AddSprite(const Vector3f& position, bool flipX, bool flipY, const ColorRGBAf& color,
                              int32_t maskInteraction = kMaskInteractionNone)
    {
        GameObject* gameObject =
            CreateGameObjectWithComponents("Sprite", "Transform", "SpriteRenderer", nullptr);
        SpriteRenderer* renderer = gameObject->QueryComponent<SpriteRenderer>();
        renderer->SetMaterials({m_Material});
        renderer->SetSprite(m_Sprite);
        renderer->SetFlipX(flipX);
        renderer->SetFlipY(flipY);
        renderer->SetColor(color);
        renderer->SetMaskInteraction(maskInteraction);
        static_cast<Transform*>(gameObject->GetTransformComponent())->SetPosition(position);
        return renderer;
    }

    // Every 8 x 8 block of a sprite drawn with its lower-left corner at pixel (x, y): texel (tx, ty) times
    // the tint, mirrored as the flips say. A block outside `visible` must show the background.
    void ExpectSpriteBlocks(const std::vector<uint8_t>& pixels, int x, int y, bool flipX, bool flipY,
                            const ColorRGBAf& tint, const std::function<bool(int, int)>& visible)
    {
        for (int by = 0; by < 2; ++by)
            for (int bx = 0; bx < 4; ++bx)
            {
                const int tx = flipX ? 3 - bx : bx, ty = flipY ? 1 - by : by;
                const ColorRGBA32& texel = kTexels[ty * 4 + tx];
                const std::array<int, 4> expected = {static_cast<int>(texel.r * tint.r + 0.5f),
                                                     static_cast<int>(texel.g * tint.g + 0.5f),
                                                     static_cast<int>(texel.b * tint.b + 0.5f), 255};
                const int px = x + bx * 8, py = y + by * 8;
                SCOPED_TRACE(testing::Message()
                             << "block " << bx << ", " << by << " at " << px << ", " << py);
                const std::array<int, 4> centre = PixelAt(pixels, px + 4, py + 4);
                EXPECT_EQ(64,
                          CountPixelsIn(pixels, px, py, 8, 8, visible(px, py) ? expected : kBackground, 1))
                    << "centre " << centre[0] << " " << centre[1] << " " << centre[2] << " " << centre[3];
            }
    }

    Shader* m_SpriteShader = nullptr;
    Material* m_Material = nullptr;
    Texture2D* m_Texture = nullptr;
    Sprite* m_Sprite = nullptr;
};

const auto kEverywhere = [](int, int) { return true; };

TEST_F(SpriteRendererScene, SpritesFlipAndTintExactly)
{
    AddCamera();
    const ColorRGBAf white(1, 1, 1, 1), tint(0.5f, 1.0f, 0.25f, 1.0f);
    // World (x, y) is pixel (x + 64, y + 64).
    AddSprite(Vector3f(-56, 24, 0), false, false, white);
    AddSprite(Vector3f(24, 24, 0), true, false, white); // mirrored about its pivot: x -8 .. 24
    AddSprite(Vector3f(-56, -8, 0), false, true, tint); // y -24 .. -8
    AddSprite(Vector3f(40, -8, 0), true, true, white);  // x 8 .. 40, y -24 .. -8
    const std::vector<uint8_t> pixels = RenderFrame();
    ExpectSpriteBlocks(pixels, 8, 88, false, false, white, kEverywhere);
    ExpectSpriteBlocks(pixels, 56, 88, true, false, white, kEverywhere);
    ExpectSpriteBlocks(pixels, 8, 40, false, true, tint, kEverywhere);
    ExpectSpriteBlocks(pixels, 72, 40, true, true, white, kEverywhere);
    EXPECT_EQ(kSize * kSize - 4 * 32 * 16, CountPixels(pixels, kBackground));
}

// A sprite's texture is its own draw's: quads drawn with the same material before and after it (one nearer
// and one farther, so one follows it in either sort order) show the material's own white texture.
TEST_F(SpriteRendererScene, ObjectsAfterASpriteKeepTheMaterialsOwnValues)
{
    AddCamera();
    Texture2D* white = NewObject<Texture2D>();
    ASSERT_TRUE(white->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, -1, 0, 2));
    const ColorRGBA32 whiteTexel(255, 255, 255, 255);
    white->SetPixels32(0, &whiteTexel, 1);
    white->Apply(false, false);
    m_Material->SetTexture(FastPropertyName("_MainTex"), white);
    AddSprite(Vector3f(-16, -8, 0), false, false, ColorRGBAf(1, 1, 1, 1));
    Mesh* quad = MakeQuadMesh();
    // The sprite shader multiplies by the vertex colour: white corners.
    const std::vector<ColorRGBA32> corners(quad->GetVertexCount(), whiteTexel);
    quad->SetColors32(corners.data(), static_cast<uint32_t>(corners.size()));
    AddQuad(quad, m_Material, Vector3f(-40, 40, -1), 16, 16);
    AddQuad(quad, m_Material, Vector3f(40, 40, 1), 16, 16);
    const std::vector<uint8_t> pixels = RenderFrame();
    const std::array<int, 4> near = PixelAt(pixels, 64 - 40, 64 + 40),
                             far = PixelAt(pixels, 64 + 40, 64 + 40);
    EXPECT_EQ(256, CountPixelsIn(pixels, 64 - 48, 64 + 32, 16, 16, {255, 255, 255, 255}, 1))
        << near[0] << " " << near[1] << " " << near[2] << " " << near[3];
    EXPECT_EQ(256, CountPixelsIn(pixels, 64 + 32, 64 + 32, 16, 16, {255, 255, 255, 255}, 1))
        << far[0] << " " << far[1] << " " << far[2] << " " << far[3];
    ExpectSpriteBlocks(pixels, 64 - 16, 64 - 8, false, false, ColorRGBAf(1, 1, 1, 1), kEverywhere);
}

TEST_F(SpriteRendererScene, SpritesMaskExactly)
{
    AddCamera();
    // A quad in the background colour writes stencil 1 over x < 0 before the sprites draw.
    Shader* stencilShader = MakeShader("Tests/Test-RenderState.shader");
    ASSERT_NE(nullptr, stencilShader);
    Material* stencil = MakeMaterial(stencilShader, ColorRGBAf(0, 0, 1, 1), 2000);
    stencil->SetFloat(FastPropertyName("_StencilRef"), 1.0f);
    stencil->SetFloat(FastPropertyName("_StencilPass"), 2.0f); // replace
    Mesh* quad = MakeQuadMesh();
    AddQuad(quad, stencil, Vector3f(-32, 0, 0), 64, 128);
    const ColorRGBAf white(1, 1, 1, 1);
    AddSprite(Vector3f(-16, 24, 0), false, false, white, kMaskInteractionVisibleInsideMask);
    AddSprite(Vector3f(-16, -8, 0), false, false, white, kMaskInteractionVisibleOutsideMask);
    AddSprite(Vector3f(-16, -40, 0), false, false, white, kMaskInteractionNone);
    const std::vector<uint8_t> pixels = RenderFrame();
    ExpectSpriteBlocks(pixels, 48, 88, false, false, white, [](int px, int) { return px < 64; });
    ExpectSpriteBlocks(pixels, 48, 56, false, false, white, [](int px, int) { return px >= 64; });
    ExpectSpriteBlocks(pixels, 48, 24, false, false, white, kEverywhere);
    quad->UnloadGPUBuffers();
}

TEST_F(SpriteRendererScene, SlicedSpritesKeepTheirCornersAndStretchTheMiddle)
{
    AddCamera();
    // Borders of one block (8 pixels) all round: the four corner blocks keep their size, the two middle
    // blocks of each row stretch; the sprite's 16-pixel height leaves no middle row.
    Sprite* bordered = NewObject<Sprite>();
    bordered->Initialize(m_Texture, Rectf(0, 0, 32, 16), Vector2f(0, 0), 0, kSpriteMeshTypeFullRect,
                         Vector4f(8, 8, 8, 8), false, 1.0f, -1.0f, nullptr, nullptr, false);
    bordered->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    SpriteRenderer* renderer = AddSprite(Vector3f(-32, -48, 0), false, false, ColorRGBAf(1, 1, 1, 1));
    renderer->SetSprite(bordered);
    renderer->SetDrawMode(kSpriteDrawModeSliced);
    renderer->SetSize(Vector2f(64.0f, 16.0f));
    const std::vector<uint8_t> pixels = RenderFrame();
    const auto colour = [](int block)
    {
        const ColorRGBA32& c = kTexels[block];
        return std::array<int, 4>{c.r, c.g, c.b, 255};
    };
    // Pixels x 32 .. 96, y 16 .. 32: corners at both ends of both rows.
    EXPECT_EQ(64, CountPixelsIn(pixels, 32, 16, 8, 8, colour(0), 1));
    EXPECT_EQ(64, CountPixelsIn(pixels, 88, 16, 8, 8, colour(3), 1));
    EXPECT_EQ(64, CountPixelsIn(pixels, 32, 24, 8, 8, colour(4), 1));
    EXPECT_EQ(64, CountPixelsIn(pixels, 88, 24, 8, 8, colour(7), 1));
    // Blocks 1 and 2 stretched three times (24 pixels each); away from their shared edge they read one
    // colour.
    EXPECT_EQ(18 * 8, CountPixelsIn(pixels, 43, 16, 18, 8, colour(1), 1));
    EXPECT_EQ(18 * 8, CountPixelsIn(pixels, 67, 16, 18, 8, colour(2), 1));
    EXPECT_EQ(kSize * kSize - 64 * 16, CountPixels(pixels, kBackground));
}
} // namespace
