// Colliders fitted to sprite renderers: the primitive colliders' fit to what the renderer draws, and the
// tiling a sliced or tiled sprite renderer sends to the box and polygon colliders of its game object.
#include <gtest/gtest.h>
#include "Modules/Physics2D/Colliders/PolygonCollider2D.h"
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/SpriteRenderer.h"
#include "Runtime/Graphics/Sprites/Sprite.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

namespace
{
class ColliderTiling2DTests : public Physics2DSceneTest
{
  protected:
    void SetUp() override
    {
        Physics2DSceneTest::SetUp();
        m_Texture = Make<Texture2D>();
        ASSERT_TRUE(m_Texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1, 0, 2));
        // 32 x 64 pixels at 32 per unit (1 x 2 units), pivot a quarter across and halfway up, 8-pixel
        // borders.
        m_Sprite = Make<Sprite>();
        m_Sprite->Initialize(m_Texture, Rectf(0, 0, 32, 64), Vector2f(0.25f, 0.5f), 0,
                             kSpriteMeshTypeFullRect, Vector4f(8, 8, 8, 8), false, 32.0f, -1.0f, nullptr,
                             nullptr, false);
        m_Sprite->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    }
    void TearDown() override
    {
        Physics2DSceneTest::TearDown();
        Object::DeleteObject(m_Sprite);
        Object::DeleteObject(m_Texture);
    }
    template <class T> static T* Make()
    {
        return static_cast<T*>(
            Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    SpriteRenderer* AddSpriteRenderer(GameObject& object)
    {
        SpriteRenderer* renderer = Add<SpriteRenderer>(object);
        renderer->SetSprite(m_Sprite);
        return renderer;
    }

    Texture2D* m_Texture = nullptr;
    Sprite* m_Sprite = nullptr;
};

TEST_F(ColliderTiling2DTests, PrimitiveCollidersFitTheSprite)
{
    GameObject* object = NewGameObject("Fitted", Vector3f(0, 0, 0));
    AddSpriteRenderer(*object);
    // The sprite's bounds: centre (0.25, 0), extents (0.5, 1). Adding a collider fits it (the add path runs
    // the component's reset, then its fit to the renderer).
    BoxCollider2D* box = Add<BoxCollider2D>(*object);
    EXPECT_EQ(Vector2f(1.0f, 2.0f), box->GetSize());
    EXPECT_EQ(Vector2f(0.25f, 0.0f), box->GetOffset());
    CircleCollider2D* circle = Add<CircleCollider2D>(*object);
    EXPECT_FLOAT_EQ(1.0f, circle->GetRadius());
    EXPECT_EQ(Vector2f(0.25f, 0.0f), circle->GetOffset());
    CapsuleCollider2D* capsule = Add<CapsuleCollider2D>(*object);
    EXPECT_EQ(Vector2f(1.0f, 2.0f), capsule->GetSize());
    EdgeCollider2D* edge = Add<EdgeCollider2D>(*object);
    EXPECT_EQ((std::vector<Vector2f>{Vector2f(-0.25f, 0.0f), Vector2f(0.75f, 0.0f)}), edge->GetPoints());

    // Without a renderer nothing changes.
    GameObject* bare = NewGameObject("Bare", Vector3f(0, 0, 0));
    BoxCollider2D* plain = Add<BoxCollider2D>(*bare);
    EXPECT_EQ(Vector2f(1.0f, 1.0f), plain->GetSize());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), plain->GetOffset());
}

TEST_F(ColliderTiling2DTests, SlicedRenderersSendTheirTiling)
{
    GameObject* object = NewGameObject("Sliced", Vector3f(0, 0, 0));
    SpriteRenderer* renderer = AddSpriteRenderer(*object);
    BoxCollider2D* box = Add<BoxCollider2D>(*object);
    PolygonCollider2D* polygon = Add<PolygonCollider2D>(*object);
    box->SetAutoTiling(true);
    renderer->SetDrawMode(kSpriteDrawModeSliced);
    renderer->SetSize(Vector2f(3.0f, 4.0f));
    for (const SpriteTilingProperty* property :
         {&box->GetSpriteTilingProperty(), &polygon->GetSpriteTilingProperty()})
    {
        EXPECT_EQ(kSpriteDrawModeSliced, property->drawMode);
        EXPECT_EQ(Vector4f(0.25f, 0.25f, 0.25f, 0.25f), property->border);
        EXPECT_EQ(Vector2f(0.25f, 0.5f), property->pivot);
        EXPECT_EQ(Vector2f(1.0f, 2.0f), property->oldSize);
        EXPECT_EQ(Vector2f(3.0f, 4.0f), property->newSize);
    }
    EXPECT_TRUE(box->IsAutoTilingActive());
    EXPECT_FALSE(polygon->IsAutoTilingActive());
    // Fitted to the sliced rectangle: from (-0.75, -2) to (2.25, 2).
    box->SmartReset();
    EXPECT_EQ(Vector2f(3.0f, 4.0f), box->GetSize());
    EXPECT_EQ(Vector2f(0.75f, 0.0f), box->GetOffset());

    renderer->SetDrawMode(kSpriteDrawModeSimple);
    EXPECT_EQ(kSpriteDrawModeSimple, box->GetSpriteTilingProperty().drawMode);
    EXPECT_FALSE(box->IsAutoTilingActive());
}
} // namespace
