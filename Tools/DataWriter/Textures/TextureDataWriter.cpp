#include "Tools/DataWriter/Textures/TextureDataWriter.h"

#include <cstring>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Tools/DataWriter/BundleWriter.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

namespace
{
Texture2D* NewTexture2D()
{
    return static_cast<Texture2D*>(
        Object::CreateObjectOfType(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
}

void DeleteAll(std::vector<Texture2D*>& textures)
{
    for (Texture2D* texture : textures)
        if (texture != nullptr)
            Object::DeleteObject(texture);
    textures.clear();
}
} // namespace

Texture2D* CreateWriterTexture2D(const TextureWriterSpec& spec)
{
    Texture2D* texture = NewTexture2D();
    if (texture == nullptr)
        return nullptr;
    const int flags = (spec.mips ? kTexCreateMipmap : 0) | kTexCreateDontInitializePixels;
    // The writer makes data for any device: whether the device of this process samples the format does
    // not matter here.
    bool& supported = GetGraphicsCaps().supportsTextureFormat[spec.format > 0 && spec.format < kTextureFormatCount ? spec.format : 0];
    const bool wasSupported = supported;
    supported = true;
    const bool created = texture->InitTexture(spec.width, spec.height, spec.format, flags, 1, -1, 0, 2);
    supported = wasSupported;
    if (!created)
    {
        Object::DeleteObject(texture);
        return nullptr;
    }
    texture->SetName(spec.name.c_str());
    texture->SetIsReadable(spec.readable);
    texture->SetStoredColorSpaceNoDirtyNoApply(spec.colorSpace);
    TextureSettings& settings = texture->GetSettingsForWrite();
    settings.m_FilterMode = spec.filterMode;
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = spec.wrapMode;
    std::vector<uint8_t> bytes;
    TextureData* data = texture->GetTextureData();
    if (!MakeTextureLevels(spec.format, spec.width, spec.height, texture->CountMipmaps(), spec.seed, bytes) ||
        bytes.size() != data->GetDataSize())
    {
        ErrorString(("The texture writer cannot make the pixels of " + spec.name).c_str());
        Object::DeleteObject(texture);
        return nullptr;
    }
    memcpy(data->GetData(), bytes.data(), bytes.size());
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
    std::vector<Texture2D*> textures;
    for (const TextureWriterSpec& spec : specs)
    {
        Texture2D* texture = spec.streamed ? nullptr : CreateWriterTexture2D(spec);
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
        fileOptions.alterObject = [&altered](Object&, TypeTreeDocument& document) {
            altered = MakeFirstLayoutTexture2D(document) && altered;
        };
    SerializedFileWriter writer(session, path.c_str(), fileOptions);
    for (Texture2D* texture : textures)
        writer.AddObject(*texture);
    const bool written = writer.WriteToFile(path.c_str()) && altered;
    DeleteAll(textures);
    return written;
}

bool WriteTextureBundle(const std::string& path, const char* bundleName, const std::vector<TextureWriterSpec>& specs)
{
    std::vector<Texture2D*> textures;
    std::string streamBytes;
    std::vector<std::pair<uint32_t, uint32_t>> streamRanges(specs.size());
    for (size_t i = 0; i < specs.size(); ++i)
    {
        Texture2D* texture = CreateWriterTexture2D(specs[i]);
        if (texture == nullptr)
        {
            DeleteAll(textures);
            return false;
        }
        textures.push_back(texture);
        if (specs[i].streamed)
        {
            // Pixels of streamed textures start 16-byte aligned in the shared ".stream" entry.
            streamBytes.resize((streamBytes.size() + 15) & ~size_t(15), '\0');
            const TextureData* data = texture->GetTextureData();
            streamRanges[i] = {static_cast<uint32_t>(streamBytes.size()), static_cast<uint32_t>(data->GetDataSize())};
            streamBytes.append(reinterpret_cast<const char*>(data->GetData()), data->GetDataSize());
        }
    }
    SerializedWriteSession session;
    BundleWriter writer(session, bundleName);
    core::string streamPath;
    if (!streamBytes.empty())
        streamPath = writer.AddDataEntry(".stream", streamBytes);
    for (size_t i = 0; i < specs.size(); ++i)
    {
        Texture2D* texture = textures[i];
        if (specs[i].streamed)
        {
            StreamingInfo& stream = texture->GetStreamDataForWrite();
            stream.path = streamPath;
            stream.offset = streamRanges[i].first;
            stream.size = streamRanges[i].second;
            texture->ReleaseTextureData();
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
