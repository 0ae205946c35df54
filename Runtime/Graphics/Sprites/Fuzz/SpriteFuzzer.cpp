// Fuzz entry of sprites and sprite renderers read from bytes: the input is opened as a serialized file and
// every Sprite and SpriteRenderer it lists is read into a fresh object. A sprite then answers its bounds and
// UV queries, gets a texture and runs its UV pass, and a polygon sprite traces its mesh outline; a renderer
// gets the last sprite read (or a quad sprite of its own) and lays out each draw mode at its stored size.
// The seeds are the data writer's sprite files (the disabled test SpriteFuzzCorpus.Write rewrites them).
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SpriteRenderer.h"
#include "Runtime/Graphics/Sprites/Sprite.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Tools/DataWriter/Fuzz/SerializedObjectFuzzing.h"

namespace
{
const size_t kMaxObjectsRead = 16;

template <class T> T* Make()
{
    return static_cast<T*>(
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

Texture2D* FuzzTexture()
{
    static Texture2D* texture = []
    {
        Texture2D* made = Make<Texture2D>();
        made->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1, 0, 2);
        return made;
    }();
    return texture;
}

Sprite* gLastSprite = nullptr;

bool IsSpriteClass(const RuntimeTypeRecord& type)
{
    return type.IsDerivedFrom(TypeOf<Sprite>()) || type.IsDerivedFrom(TypeOf<SpriteRenderer>());
}

void ExerciseSprite(Sprite& sprite)
{
    sprite.AwakeFromLoad(kDidLoadFromDisk);
    (void)sprite.GetBounds(Vector2f(0, 0), true, true);
    (void)sprite.GetOuterUV();
    (void)sprite.GetInnerUV();
    (void)sprite.GetPadding();
    for (uint32_t i = 0; i <= sprite.GetPhysicsShapes().size(); ++i)
        (void)sprite.GetPhysicsShapePointCount(i);
    sprite.GetRenderData().texture = FuzzTexture();
    sprite.PrepareRenderData(false);
    if (sprite.GetIsPolygon())
    {
        std::vector<std::vector<Vector2f>> outline;
        sprite.GeneratePhysicsShape(200, 1, outline, 0, 0.25f);
    }
}

void ExerciseRenderer(SpriteRenderer& renderer)
{
    renderer.AwakeFromLoad(kDefaultAwakeFromLoad);
    Sprite* sprite = gLastSprite;
    if (sprite == nullptr)
    {
        sprite = Make<Sprite>();
        sprite->Initialize(FuzzTexture(), Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 0,
                           kSpriteMeshTypeFullRect, Vector4f(4, 4, 4, 4), false, 16.0f, -1.0f, nullptr,
                           nullptr, false);
        gLastSprite = sprite;
    }
    renderer.SetSprite(sprite);
    const Vector2f size = renderer.GetSize();
    for (int32_t mode : {kSpriteDrawModeSliced, kSpriteDrawModeTiled, kSpriteDrawModeSimple})
    {
        renderer.SetDrawMode(mode);
        renderer.SetSize(size);
        (void)renderer.ComputeLocalBounds();
        if (const SpriteRenderData* data = renderer.GetRenderDataToDraw())
            (void)data->HasCompleteGeometry();
    }
}

void Exercise(Object* object)
{
    if (Sprite* sprite = ObjectDynamicCast<Sprite>(object))
    {
        ExerciseSprite(*sprite);
        if (gLastSprite != nullptr)
            Object::DeleteObject(gLastSprite);
        gLastSprite = sprite;
        return;
    }
    if (SpriteRenderer* renderer = ObjectDynamicCast<SpriteRenderer>(object))
        ExerciseRenderer(*renderer);
    Object::DeleteObject(object);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedObjectFuzzing::InitializeOnce();
    SerializedObjectFuzzing::ReadObjects(data, size, kMaxObjectsRead, &IsSpriteClass, &Exercise);
    if (gLastSprite != nullptr)
        Object::DeleteObject(gLastSprite);
    gLastSprite = nullptr;
    return 0;
}
