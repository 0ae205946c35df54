#include "Tools/DataWriter/Textures/TextureDataWriter.h"

#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/CubemapArray.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/Texture2DArray.h"
#include "Runtime/Graphics/Texture/Texture3D.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Tools/DataWriter/BundleWriter.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

namespace
{
template <class T> T* NewTexture()
{
    return static_cast<T*>(Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

void DeleteAll(std::vector<Texture*>& textures)
{
    for (Texture* texture : textures)
        if (texture != nullptr)
            Object::DeleteObject(texture);
    textures.clear();
}

void ApplySpecSettings(Texture& texture, const WrittenTexture& item)
{
    texture.SetName(item.name.c_str());
    texture.SetStoredColorSpaceNoDirtyNoApply(item.colorSpace);
    TextureSettings& settings = texture.GetSettingsForWrite();
    settings.m_FilterMode = item.filterMode;
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = item.wrapMode;
}

// The writer makes data for any device: whether the device of this process supports the format or the
// texture kind does not matter here.
class ScopedWriterCaps
{
  public:
    explicit ScopedWriterCaps(int format) : m_Saved(GetGraphicsCaps())
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        if (format > 0 && format < kTextureFormatCount)
            caps.supportsTextureFormat[format] = true;
        caps.maxTextureSize = 16384;
        caps.maxTextureArraySlices = 2048;
        caps.npotSupport = 2;
        caps.shaderCaps |= kShaderCaps2DArray | kShaderCapsCubeArray;
        caps.has3DTextures = true;
    }
    ~ScopedWriterCaps() { GetGraphicsCaps() = m_Saved; }

  private:
    GraphicsCaps m_Saved;
};

// Volume level k: w_k x (h_k x d_k) texels of a source image.
bool MakeVolumeLevels(const WrittenTexture& item, int mipCount, std::vector<uint8_t>& out)
{
    for (int level = 0; level < mipCount; ++level)
    {
        const int w = std::max(item.width >> level, 1), h = std::max(item.height >> level, 1),
                  d = std::max(item.depth >> level, 1);
        const std::vector<uint8_t> source = MakeTextureSourceImage(w, h * d, item.seed + level);
        if (!PackTextureLevel(item.format, source.data(), w, h * d, item.seed + level, out))
            return false;
    }
    return true;
}
} // namespace

bool MakeWriterPixels(const WrittenTexture& item, int mipCount, std::vector<uint8_t>& out)
{
    if (!item.pixels.empty())
    {
        out.insert(out.end(), item.pixels.begin(), item.pixels.end());
        return true;
    }
    switch (item.kind)
    {
    case TextureWriterKind::kTexture3D:
        return MakeVolumeLevels(item, mipCount, out);
    case TextureWriterKind::kCubemap:
    case TextureWriterKind::kTexture2DArray:
    case TextureWriterKind::kCubemapArray:
    {
        const int images = item.kind == TextureWriterKind::kCubemap ? 6
                           : item.kind == TextureWriterKind::kCubemapArray ? 6 * item.depth
                                                                            : item.depth;
        for (int image = 0; image < images; ++image)
            if (!MakeTextureLevels(item.format, item.width, item.height, mipCount, item.seed + 97 * image, out))
                return false;
        return true;
    }
    default:
        return MakeTextureLevels(item.format, item.width, item.height, mipCount, item.seed, out);
    }
}

Texture2D* CreateWriterTexture2D(const WrittenTexture& item)
{
    WrittenTexture plain = item;
    plain.kind = TextureWriterKind::kTexture2D;
    return static_cast<Texture2D*>(CreateWriterTexture(plain));
}

Texture* CreateWriterTexture(const WrittenTexture& item)
{
    ScopedWriterCaps caps(item.format);
    Texture* texture = nullptr;
    uint8_t* pixels = nullptr;
    uint64_t pixelBytes = 0;
    const int flags = (item.mips ? kTexCreateMipmap : 0) | kTexCreateDontInitializePixels;
    bool created = false;
    if (item.kind == TextureWriterKind::kTexture2D || item.kind == TextureWriterKind::kCubemap)
    {
        Texture2D* plane = item.kind == TextureWriterKind::kCubemap ? NewTexture<Cubemap>() : NewTexture<Texture2D>();
        texture = plane;
        created = plane != nullptr && plane->InitTexture(item.width, item.height, item.format, flags, 1, -1, 0, 2);
        if (created)
        {
            plane->SetIsReadable(item.readable);
            pixels = plane->GetTextureData()->GetData();
            pixelBytes = plane->GetTextureData()->GetDataSize();
        }
    }
    else
    {
        VolumeTextureBase* volume = nullptr;
        if (item.kind == TextureWriterKind::kTexture3D)
        {
            Texture3D* t = NewTexture<Texture3D>();
            created = t != nullptr && t->InitTexture(item.width, item.height, item.depth, item.format, item.mips);
            volume = t;
        }
        else if (item.kind == TextureWriterKind::kCubemapArray)
        {
            CubemapArray* t = NewTexture<CubemapArray>();
            created = t != nullptr && t->InitTexture(item.width, item.width, item.depth, item.format, item.mips);
            volume = t;
        }
        else
        {
            Texture2DArray* t = NewTexture<Texture2DArray>();
            created = t != nullptr && t->InitTexture(item.width, item.height, item.depth, item.format, item.mips);
            volume = t;
        }
        texture = volume;
        if (created)
        {
            volume->SetIsReadable(item.readable);
            pixels = volume->GetPixelData();
            pixelBytes = volume->GetDataSize();
        }
    }
    std::vector<uint8_t> bytes;
    if (!created || !MakeWriterPixels(item, texture->CountMipmaps(), bytes) || bytes.size() != pixelBytes)
    {
        ErrorString(("The texture writer cannot make " + item.name).c_str());
        if (texture != nullptr)
            Object::DeleteObject(texture);
        return nullptr;
    }
    memcpy(pixels, bytes.data(), bytes.size());
    ApplySpecSettings(*texture, item);
    return texture;
}

bool MakeFirstLayoutTexture2D(TypeTreeDocument& document)
{
    TypeTreeDocument::Value* mipCount = document.FindValue("m_MipCount");
    TypeTreeDocument::Value* wrapU = document.FindValue("m_TextureSettings/m_WrapU");
    if (mipCount == nullptr || wrapU == nullptr)
        return false;
    int32_t count = 0;
    memcpy(&count, mipCount->bytes.data(), 4);
    mipCount->bytes.assign(4, 0);
    mipCount->bytes[0] = count > 1 ? 1 : 0;
    return document.SetVersion("", 1) && document.RetypePrimitive("m_MipCount", "bool") &&
           document.RenameField("m_MipCount", "m_MipMap") && document.SetVersion("m_TextureSettings", 1) &&
           document.RemoveField("m_TextureSettings/m_WrapV") && document.RemoveField("m_TextureSettings/m_WrapW") &&
           document.RenameField("m_TextureSettings/m_WrapU", "m_WrapMode");
}

bool WriteTextureFile(const std::string& path, const std::vector<WrittenTexture>& items,
                      const TextureFileOptions& options)
{
    std::vector<Texture*> textures;
    for (const WrittenTexture& item : items)
    {
        Texture* texture = item.streamed ? nullptr : CreateWriterTexture(item);
        if (texture == nullptr)
        {
            DeleteAll(textures);
            return false;
        }
        textures.push_back(texture);
    }
    SerializedWriteSession session;
    SerializedFileWriteOptions fileOptions;
    fileOptions.bigEndian = options.bigEndian;
    bool altered = true;
    if (options.firstLayout)
        fileOptions.alterObject = [&altered](Object& object, TypeTreeDocument& document) {
            if (object.GetType() == TypeOf<Texture2D>())
                altered = MakeFirstLayoutTexture2D(document) && altered;
        };
    SerializedFileWriter writer(session, path.c_str(), fileOptions);
    for (Texture* texture : textures)
        writer.AddObject(*texture);
    const bool written = writer.WriteToFile(path.c_str()) && altered;
    DeleteAll(textures);
    return written;
}

bool WriteTextureBundle(const std::string& path, const char* bundleName, const std::vector<WrittenTexture>& items)
{
    std::vector<Texture*> textures;
    std::string streamBytes;
    std::vector<std::pair<uint32_t, uint32_t>> streamRanges(items.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        Texture* texture = CreateWriterTexture(items[i]);
        if (texture == nullptr)
        {
            DeleteAll(textures);
            return false;
        }
        textures.push_back(texture);
        if (items[i].streamed)
        {
            // Pixels of streamed textures start 16-byte aligned in the shared ".stream" entry.
            std::vector<uint8_t> pixels;
            MakeWriterPixels(items[i], texture->CountMipmaps(), pixels);
            streamBytes.resize((streamBytes.size() + 15) & ~size_t(15), '\0');
            streamRanges[i] = {static_cast<uint32_t>(streamBytes.size()), static_cast<uint32_t>(pixels.size())};
            streamBytes.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
        }
    }
    SerializedWriteSession session;
    BundleWriter writer(session, bundleName);
    core::string streamPath;
    if (!streamBytes.empty())
        streamPath = writer.AddDataEntry(".stream", streamBytes);
    for (size_t i = 0; i < items.size(); ++i)
    {
        Texture* texture = textures[i];
        if (items[i].streamed)
        {
            StreamingInfo& stream = texture->GetStreamDataForWrite();
            stream.path = streamPath;
            stream.offset = streamRanges[i].first;
            stream.size = streamRanges[i].second;
            // The pixels are in the stream entry only.
            if (Texture2D* plane = dynamic_cast<Texture2D*>(texture))
                plane->ReleaseTextureData();
            else if (VolumeTextureBase* volume = dynamic_cast<VolumeTextureBase*>(texture))
                volume->ReleasePixelsForStreaming();
        }
        const std::string assetPath = "Assets/Textures/" + items[i].name + ".png";
        writer.AddAsset(assetPath.c_str(), *texture, {texture});
    }
    const bool written = writer.WriteFile(path);
    DeleteAll(textures);
    return written;
}

std::vector<WrittenTexture> MakeEveryFormatTextures(int size)
{
    std::vector<WrittenTexture> items;
    for (int format = 1; format < kTextureFormatCount; ++format)
    {
        if (!TextureSizes::IsValidFormat(format) || TextureSizes::IsCrunched(format))
            continue;
        WrittenTexture item;
        item.name = "Format" + std::to_string(format);
        item.width = item.height = size;
        item.format = format;
        item.mips = true;
        item.seed = static_cast<uint32_t>(format);
        items.push_back(item);
    }
    return items;
}
