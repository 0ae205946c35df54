#pragma once
// Writes textures through the engine's own transfers: one Texture2D per item, its pixels made here from a
// deterministic RGBA8 source image (packed per format by this writer's own code, DXT1/3/5 and BC4/5
// compressed by libsquish, other compressed formats as deterministic blocks), stored inline or in the
// bundle's ".stream" entry, in either byte order, in the current or the first stored layout.
#include <cstdint>
#include <string>
#include <vector>

class Texture;
class Texture2D;
class TypeTreeDocument;

enum class TextureWriterKind
{
    kTexture2D,
    kCubemap,
    kTexture2DArray,
    kTexture3D,
    kCubemapArray,
};

struct WrittenTexture
{
    TextureWriterKind kind = TextureWriterKind::kTexture2D;
    std::string name = "Texture";
    // Slices of an array, depth of a volume, cubes of a cube map array (cube maps have six faces).
    int depth = 1;
    int width = 16;
    int height = 16;
    int format = 4;
    bool mips = false;
    bool readable = true;
    // The pixels go into the bundle's ".stream" entry (bundles only).
    bool streamed = false;
    int filterMode = 1;
    int wrapMode = 0;
    int colorSpace = 0;
    uint32_t seed = 1;
    // Stored pixels given by the caller (every level and image, as stored), for blocks whose decoding a
    // test computes by hand; empty: made from the seed. Their size must be what the texture stores.
    std::vector<uint8_t> pixels;
};

struct TextureFileOptions
{
    bool bigEndian = false;
    // The first stored layout: "m_MipMap" instead of "m_MipCount", one "m_WrapMode".
    bool firstLayout = false;
};

// The source image: RGBA8, rows top to bottom, a gradient with seeded noise (every channel varies).
std::vector<uint8_t> MakeTextureSourceImage(int width, int height, uint32_t seed);
// The bytes of one level of the format made from an RGBA8 image of that level's size; false for formats
// this writer cannot make (none of the valid ones).
bool PackTextureLevel(int format, const uint8_t* rgba, int width, int height, uint32_t seed,
                      std::vector<uint8_t>& out);
// Every level of a chain: level i is made from the source image of its own size (seed + i).
bool MakeTextureLevels(int format, int width, int height, int mipCount, uint32_t seed, std::vector<uint8_t>& out);

// A live Texture2D with the item's pixels (the caller deletes it). Null when the item is refused.
Texture2D* CreateWriterTexture2D(const WrittenTexture& item);
// A live texture of the item's kind with its pixels: face f, slice s of a cube or array is made with seed
// + 97 x (f or s) + level; level k of a volume from a source image of w_k x (h_k x d_k). Null when refused.
Texture* CreateWriterTexture(const WrittenTexture& item);
// The pixel bytes CreateWriterTexture stores for the item (all images or slices, every level).
bool MakeWriterPixels(const WrittenTexture& item, int mipCount, std::vector<uint8_t>& out);
// Turns a Texture2D's stored record into the first layout.
bool MakeFirstLayoutTexture2D(TypeTreeDocument& document);

// One texture per item at local ids 1, 2, ... of a serialized file. Streamed items are refused here; the
// first layout applies to Texture2D items.
bool WriteTextureFile(const std::string& path, const std::vector<WrittenTexture>& items,
                      const TextureFileOptions& options = TextureFileOptions());
// A bundle whose assets are "Assets/Textures/<name>.png"; streamed items keep their pixels in the
// ".stream" entry (Texture2D, cube map, array and volume alike).
bool WriteTextureBundle(const std::string& path, const char* bundleName, const std::vector<WrittenTexture>& items);
// One item per valid texture format (crunched ones excluded), named "Format<n>", size x size, with mips.
std::vector<WrittenTexture> MakeEveryFormatTextures(int size);
