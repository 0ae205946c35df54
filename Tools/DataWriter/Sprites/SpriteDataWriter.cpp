#include "Tools/DataWriter/Sprites/SpriteDataWriter.h"
#include <algorithm>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Mesh/SpriteRenderer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Tools/DataWriter/BundleWriter.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

namespace
{
std::vector<Sprite*> CreateSprites(Texture2D& texture, const std::vector<WrittenSprite>& items)
{
    std::vector<Sprite*> sprites;
    for (const WrittenSprite& item : items)
        sprites.push_back(CreateWriterSprite(texture, item));
    return sprites;
}

void DeleteAll(Texture2D* texture, const std::vector<Sprite*>& sprites)
{
    for (Sprite* sprite : sprites)
        Object::DeleteObject(sprite);
    if (texture != nullptr)
        Object::DeleteObject(texture);
}
} // namespace

Texture2D* CreateWriterDiscTexture(const WrittenTexture& item)
{
    WrittenTexture plain = item;
    plain.format = kTexFormatRGBA32;
    plain.mips = false;
    Texture2D* texture = CreateWriterTexture2D(plain);
    if (texture == nullptr)
        return nullptr;
    const int w = item.width, h = item.height;
    const float radius = std::min(w, h) / 3.0f;
    std::vector<ColorRGBA32> pixels(static_cast<size_t>(w) * h);
    const std::vector<uint8_t> source = MakeTextureSourceImage(w, h, item.seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float dx = x + 0.5f - w / 2.0f, dy = y + 0.5f - h / 2.0f;
            const uint8_t* s = &source[(static_cast<size_t>(y) * w + x) * 4];
            const bool inside = dx * dx + dy * dy <= radius * radius;
            pixels[static_cast<size_t>(y) * w + x] = ColorRGBA32(s[0], s[1], s[2], inside ? 255 : 0);
        }
    texture->SetPixels32(0, pixels.data(), w * h);
    texture->SetIsReadable(item.readable);
    return texture;
}

Sprite* CreateWriterSprite(Texture2D& texture, const WrittenSprite& item)
{
    Sprite* sprite = static_cast<Sprite*>(Object::CreateObjectOfType(TypeOf<Sprite>(), TypeOf<Sprite>(), 0,
                                                                     kMemBaseObject, kCreateObjectDefault));
    sprite->Initialize(&texture, item.rect, item.pivot, item.extrude, item.meshType, item.border, false,
                       item.pixelsPerUnit, -1.0f, nullptr, nullptr, item.physicsShape);
    sprite->SetName(item.name.c_str());
    sprite->SetAtlasTags(item.atlasTags);
    return sprite;
}

bool WriteSpriteFile(const std::string& path, const WrittenTexture& textureItem,
                     const std::vector<WrittenSprite>& items, const SpriteFileOptions& options)
{
    return WriteSpriteRendererFile(path, textureItem, items, {}, options);
}

bool WriteSpriteRendererFile(const std::string& path, const WrittenTexture& textureItem,
                             const std::vector<WrittenSprite>& items,
                             const std::vector<WrittenSpriteRenderer>& renderers,
                             const SpriteFileOptions& options)
{
    Texture2D* texture = CreateWriterDiscTexture(textureItem);
    if (texture == nullptr)
        return false;
    const std::vector<Sprite*> sprites = CreateSprites(*texture, items);
    SerializedWriteSession session;
    SerializedFileWriteOptions fileOptions;
    fileOptions.bigEndian = options.bigEndian;
    SerializedFileWriter writer(session, path.c_str(), fileOptions);
    writer.AddObject(*texture);
    for (Sprite* sprite : sprites)
        writer.AddObject(*sprite);
    std::vector<SpriteRenderer*> made;
    for (const WrittenSpriteRenderer& item : renderers)
    {
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(Object::CreateObjectOfType(
            TypeOf<SpriteRenderer>(), TypeOf<SpriteRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
        renderer->Reset();
        const bool known = item.spriteIndex >= 0 && static_cast<size_t>(item.spriteIndex) < sprites.size();
        renderer->SetSprite(known ? sprites[item.spriteIndex] : nullptr);
        renderer->SetColor(item.color);
        renderer->SetFlipX(item.flipX);
        renderer->SetFlipY(item.flipY);
        renderer->SetMaskInteraction(item.maskInteraction);
        renderer->SetDrawMode(item.drawMode);
        renderer->SetSize(item.size);
        renderer->SetSpriteTileMode(item.tileMode);
        renderer->SetAdaptiveModeThreshold(item.adaptiveThreshold);
        writer.AddObject(*renderer);
        made.push_back(renderer);
    }
    const bool written = writer.WriteToFile(path.c_str());
    for (SpriteRenderer* renderer : made)
        Object::DeleteObject(renderer);
    DeleteAll(texture, sprites);
    return written;
}

bool WriteSpriteBundle(const std::string& path, const char* bundleName, const WrittenTexture& textureItem,
                       const std::vector<WrittenSprite>& items)
{
    Texture2D* texture = CreateWriterDiscTexture(textureItem);
    if (texture == nullptr)
        return false;
    const std::vector<Sprite*> sprites = CreateSprites(*texture, items);
    SerializedWriteSession session;
    BundleWriter writer(session, bundleName);
    writer.AddAsset(("Assets/Sprites/" + textureItem.name + ".png").c_str(), *texture, {texture});
    for (size_t i = 0; i < sprites.size(); ++i)
        writer.AddAsset(("Assets/Sprites/" + items[i].name + ".png").c_str(), *sprites[i],
                        {sprites[i], texture});
    const bool written = writer.WriteFile(path);
    DeleteAll(texture, sprites);
    return written;
}
