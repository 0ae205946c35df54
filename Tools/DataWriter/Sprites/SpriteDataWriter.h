#pragma once
// Writes sprites through the engine's own transfers: each sprite is made over a writer-made texture (see
// TextureDataWriter.h) the way a script makes one (a quad, or a mesh traced from the texture's alpha),
// optionally with physics outlines traced too, and stored beside its texture in a file or a bundle.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Graphics/Sprites/Sprite.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Tools/DataWriter/Textures/TextureDataWriter.h"

struct WrittenSprite
{
    std::string name = "Sprite";
    Rectf rect{0.0f, 0.0f, 16.0f, 16.0f};
    Vector2f pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
    SpriteMeshType meshType = kSpriteMeshTypeFullRect;
    Vector4f border{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t extrude = 1;
    std::vector<core::string> atlasTags;
    // Physics outlines traced from the texture's alpha.
    bool physicsShape = false;
};

// A texture whose alpha is a disc (radius a third of the smaller side) over a clear background, colours from
// the item's seed; readable, so sprites over it can trace their meshes.
Texture2D* CreateWriterDiscTexture(const WrittenTexture& item);
// A live sprite over the texture (the caller deletes it).
Sprite* CreateWriterSprite(Texture2D& texture, const WrittenSprite& item);

// A sprite renderer of one of the written sprites (standalone, without a game object).
struct WrittenSpriteRenderer
{
    int spriteIndex = 0;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    bool flipX = false;
    bool flipY = false;
    int32_t maskInteraction = 0;
    int32_t drawMode = 0;
    Vector2f size{1.0f, 1.0f};
    int32_t tileMode = 0;
    float adaptiveThreshold = 0.5f;
};

struct SpriteFileOptions
{
    bool bigEndian = false;
};
// The texture at local id 1 and the sprites at 2, 3, ... of a serialized file.
bool WriteSpriteFile(const std::string& path, const WrittenTexture& texture,
                     const std::vector<WrittenSprite>& sprites,
                     const SpriteFileOptions& options = SpriteFileOptions());
// The texture at local id 1, the sprites from 2 on, then the renderers.
bool WriteSpriteRendererFile(const std::string& path, const WrittenTexture& texture,
                             const std::vector<WrittenSprite>& sprites,
                             const std::vector<WrittenSpriteRenderer>& renderers,
                             const SpriteFileOptions& options = SpriteFileOptions());
// A bundle with the texture at "Assets/Sprites/<texture name>.png" and each sprite at
// "Assets/Sprites/<sprite name>.png" (stored with its texture).
bool WriteSpriteBundle(const std::string& path, const char* bundleName, const WrittenTexture& texture,
                       const std::vector<WrittenSprite>& sprites);
