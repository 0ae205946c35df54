#include "Tools/DataWriter/Textures/TextureDataWriter.h"

#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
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

void ApplySpecSettings(Texture& texture, const TextureWriterSpec& spec)
{
    texture.SetName(spec.name.c_str());
    texture.SetStoredColorSpaceNoDirtyNoApply(spec.colorSpace);
    TextureSettings& settings = texture.GetSettingsForWrite();
    settings.m_FilterMode = spec.filterMode;
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = spec.wrapMode;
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
    }
    ~ScopedWriterCaps() { GetGraphicsCaps() = m_Saved; }

  private:
    GraphicsCaps m_Saved;
};

// Volume level k: w_k x (h_k x d_k) texels of a source image.
bool MakeVolumeLevels(const TextureWriterSpec& spec, int mipCount, std::vector<uint8_t>& out)
{
    for (int level = 0; level < mipCount; ++level)
    {
        const int w = std::max(spec.width >> level, 1), h = std::max(spec.height >> level, 1),
                  d = std::max(spec.depth >> level, 1);
        const std::vector<uint8_t> source = MakeTextureSourceImage(w, h * d, spec.seed + level);
        if (!PackTextureLevel(spec.format, source.data(), w, h * d, spec.seed + level, out))
            return false;
    }
    return true;
}
} // namespace

bool MakeWriterPixels(const TextureWriterSpec& spec, int mipCount, std::vector<uint8_t>& out)
{
    switch (spec.kind)
    {
    case TextureWriterKind::kTexture3D:
        return MakeVolumeLevels(spec, mipCount, out);
    case TextureWriterKind::kCubemap:
    case TextureWriterKind::kTexture2DArray:
    {
        const int images = spec.kind == TextureWriterKind::kCubemap ? 6 : spec.depth;
        for (int image = 0; image < images; ++image)
            if (!MakeTextureLevels(spec.format, spec.width, spec.height, mipCount, spec.seed + 97 * image, out))
                return false;
        return true;
    }
    default:
        return MakeTextureLevels(spec.format, spec.width, spec.height, mipCount, spec.seed, out);
    }
}

Texture2D* CreateWriterTexture2D(const TextureWriterSpec& spec)
{
    TextureWriterSpec plain = spec;
    plain.kind = TextureWriterKind::kTexture2D;
    return static_cast<Texture2D*>(CreateWriterTexture(plain));
}

Texture* CreateWriterTexture(const TextureWriterSpec& spec)
{
    ScopedWriterCaps caps(spec.format);
    Texture* texture = nullptr;
    uint8_t* pixels = nullptr;
    uint64_t pixelBytes = 0;
    const int flags = (spec.mips ? kTexCreateMipmap : 0) | kTexCreateDontInitializePixels;
    bool created = false;
    if (spec.kind == TextureWriterKind::kTexture2D || spec.kind == TextureWriterKind::kCubemap)
    {
        Texture2D* plane = spec.kind == TextureWriterKind::kCubemap ? NewTexture<Cubemap>() : NewTexture<Texture2D>();
        texture = plane;
        created = plane != nullptr && plane->InitTexture(spec.width, spec.height, spec.format, flags, 1, -1, 0, 2);
        if (created)
        {
            plane->SetIsReadable(spec.readable);
            pixels = plane->GetTextureData()->GetData();
            pixelBytes = plane->GetTextureData()->GetDataSize();
        }
    }
    else
    {
        VolumeTextureBase* volume = nullptr;
        if (spec.kind == TextureWriterKind::kTexture3D)
        {
            Texture3D* t = NewTexture<Texture3D>();
            created = t != nullptr && t->InitTexture(spec.width, spec.height, spec.depth, spec.format, spec.mips);
            volume = t;
        }
        else
        {
            Texture2DArray* t = NewTexture<Texture2DArray>();
            created = t != nullptr && t->InitTexture(spec.width, spec.height, spec.depth, spec.format, spec.mips);
            volume = t;
        }
        texture = volume;
        if (created)
        {
            volume->SetIsReadable(spec.readable);
            pixels = volume->GetPixelData();
            pixelBytes = volume->GetDataSize();
        }
    }
    std::vector<uint8_t> bytes;
    if (!created || !MakeWriterPixels(spec, texture->CountMipmaps(), bytes) || bytes.size() != pixelBytes)
    {
        ErrorString(("The texture writer cannot make " + spec.name).c_str());
        if (texture != nullptr)
            Object::DeleteObject(texture);
        return nullptr;
    }
    memcpy(pixels, bytes.data(), bytes.size());
    ApplySpecSettings(*texture, spec);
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

bool WriteTextureFile(const std::string& path, const std::vector<TextureWriterSpec>& specs,
                      const TextureFileOptions& options)
{
    std::vector<Texture*> textures;
    for (const TextureWriterSpec& spec : specs)
    {
        Texture* texture = spec.streamed ? nullptr : CreateWriterTexture(spec);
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

bool WriteTextureBundle(const std::string& path, const char* bundleName, const std::vector<TextureWriterSpec>& specs)
{
    std::vector<Texture*> textures;
    std::string streamBytes;
    std::vector<std::pair<uint32_t, uint32_t>> streamRanges(specs.size());
    for (size_t i = 0; i < specs.size(); ++i)
    {
        Texture* texture = CreateWriterTexture(specs[i]);
        if (texture == nullptr)
        {
            DeleteAll(textures);
            return false;
        }
        textures.push_back(texture);
        if (specs[i].streamed)
        {
            // Pixels of streamed textures start 16-byte aligned in the shared ".stream" entry.
            std::vector<uint8_t> pixels;
            MakeWriterPixels(specs[i], texture->CountMipmaps(), pixels);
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
    for (size_t i = 0; i < specs.size(); ++i)
    {
        Texture* texture = textures[i];
        if (specs[i].streamed)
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
        const std::string assetPath = "Assets/Textures/" + specs[i].name + ".png";
        writer.AddAsset(assetPath.c_str(), *texture, {texture});
    }
    const bool written = writer.WriteFile(path);
    DeleteAll(textures);
    return written;
}

std::vector<TextureWriterSpec> MakeEveryFormatSpecs(int size)
{
    std::vector<TextureWriterSpec> specs;
    for (int format = 1; format < kTextureFormatCount; ++format)
    {
        if (!TextureSizes::IsValidFormat(format) || TextureSizes::IsCrunched(format))
            continue;
        TextureWriterSpec spec;
        spec.name = "Format" + std::to_string(format);
        spec.width = spec.height = size;
        spec.format = format;
        spec.mips = true;
        spec.seed = static_cast<uint32_t>(format);
        specs.push_back(spec);
    }
    return specs;
}
