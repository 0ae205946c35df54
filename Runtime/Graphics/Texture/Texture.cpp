#include "Runtime/Graphics/Texture/Texture.h"

#include <cstdio>
#include <cstring>
#include <map>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture/TextureMessages.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
int gAnisoMode = kAnisoEnable;
int gForcedAnisoMin = 9;
int gForcedAnisoMax = 16;
int gMasterTextureLimit = 0;

// Device id to texture. Main thread only.
std::map<TextureID, Texture*>& Registry()
{
    static std::map<TextureID, Texture*> registry;
    return registry;
}
} // namespace

bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

int NextPowerOfTwoSize(int value)
{
    if (value <= 1)
        return 1;
    uint32_t v = static_cast<uint32_t>(value) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1);
}

bool IsNonPowerOfTwoAllowedFor(bool hasMips)
{
    const int support = GetGraphicsCaps().npotSupport;
    return hasMips ? support == 2 : support > 0;
}

Texture::Texture(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_StreamData.path = core::string(kMemString);
    if (GfxDevice* device = GetUncheckedGfxDevice())
        m_TexID = device->CreateTextureID();
}

Texture::~Texture() {}

TextureID Texture::EnsureTextureID()
{
    if (m_TexID == 0)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            m_TexID = device->CreateTextureID();
    return m_TexID;
}

void Texture::CleanupBeforeDelete()
{
    UnregisterTextureID(m_TexID);
    // Ids are never reused by the device, so nothing is handed back.
    m_TexID = 0;
    Super::CleanupBeforeDelete();
}

void Texture::CheckConsistency()
{
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

void Texture::SetName(const char* name)
{
    if (m_TexID != 0 && strcmp(GetName(), name != nullptr ? name : "") != 0)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->SetTextureName(m_TexID, name != nullptr ? name : "");
    Super::SetName(name);
}

int Texture::GetActiveTextureColorSpace() const
{
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    const bool nonPowerOfTwo = !IsPowerOfTwoSize(GetGLWidth()) || !IsPowerOfTwoSize(GetGLHeight());
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap(), GetActiveTextureColorSpace(),
                            GetSamplerExtra(), nonPowerOfTwo);
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    TextureSettings& s = m_TextureSettings;
    if (s.m_WrapU == mode && s.m_WrapV == mode && s.m_WrapW == mode)
        return;
    s.m_WrapU = s.m_WrapV = s.m_WrapW = mode;
    ApplySettings();
}

void Texture::SetWrapModeU(int mode)
{
    if (m_TextureSettings.m_WrapU == mode)
        return;
    m_TextureSettings.m_WrapU = mode;
    ApplySettings();
}

void Texture::SetWrapModeV(int mode)
{
    if (m_TextureSettings.m_WrapV == mode)
        return;
    m_TextureSettings.m_WrapV = mode;
    ApplySettings();
}

void Texture::SetWrapModeW(int mode)
{
    if (m_TextureSettings.m_WrapW == mode)
        return;
    m_TextureSettings.m_WrapW = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

bool Texture::IsStoredOnDisk() const
{
    return IsPersistent() && GetPersistentManager().IsObjectAvailable(GetInstanceID());
}

bool Texture::ReloadFromDiskKeepingSettings(const TextureData* data, bool readable)
{
    // The persistent manager has no reload of a single object yet: a texture without a CPU copy stays
    // as the device has it.
    return false;
}

bool Texture::QueueStreamedUpload(int dimension, uint64_t imageSize, int imageCount, uint64_t sliceSize, int width,
                                  int height, int depth, int format)
{
    m_UploadRequest = nullptr;
    if (!m_StreamData.IsStreamed())
        return false;
    if (imageSize == 0 || imageCount < 1 || imageSize * static_cast<uint64_t>(imageCount) != m_StreamData.size)
    {
        char message[256];
        snprintf(message, sizeof(message), kTextureStoredDataInvalid, GetName(),
                 "the streamed byte count does not match the described levels");
        ErrorStringObject(message, GetInstanceID());
        return false;
    }
    AsyncUploadManager& manager = GetAsyncUploadManager();
    AsyncUploadRequest* request = manager.AcquireRequest();
    request->textureId = EnsureTextureID();
    request->imageSize = imageSize;
    request->imageCount = imageCount;
    request->sliceSize = sliceSize;
    request->width = width;
    request->height = height;
    request->depth = depth;
    request->format = format;
    request->settings = AsyncUploadSettings::Pack(CountMipmaps(), m_TextureSettings.m_Aniso, dimension, m_LightmapFormat,
                                                  m_TextureSettings.m_FilterMode, m_TextureSettings.m_WrapU,
                                                  m_TextureSettings.m_WrapV, m_TextureSettings.m_WrapW);
    request->mipBias = m_TextureSettings.m_MipBias;
    request->flags = static_cast<uint8_t>((GetActiveTextureColorSpace() & kAsyncUploadColorSpaceMask) |
                                          (HasMipMap() ? kAsyncUploadHasMips : 0));
    request->mipLimit = GetMasterTextureLimit();
    request->texture = this;
    request->path = m_StreamData.path;
    request->offset = m_StreamData.offset;
    request->name = GetName();
    m_UploadGeneration = manager.QueueUploadRequest(request);
    m_UploadRequest = request;
    return true;
}

bool Texture::CompleteStreamedUpload()
{
    if (m_UploadRequest == nullptr)
    {
        ErrorStringObject(kTextureStreamedNoData, GetInstanceID());
        return false;
    }
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr)
    {
        int slice = 0, bufferSize = 0;
        GetAsyncUploadSettings(slice, bufferSize);
        GetAsyncUploadManager().SyncUpload(*device, m_TexID, m_UploadRequest, m_UploadGeneration, bufferSize);
    }
    m_UploadRequest = nullptr;
    return true;
}

// Anisotropy policy.

void Texture::SetAnisotropicFiltering(int mode, bool force)
{
    if (mode == gAnisoMode && !force)
        return;
    gAnisoMode = mode;
    if (mode == kAnisoDisable)
        SetUserAnisoLimits(1, 1);
    else if (mode == kAnisoForceEnable)
        SetUserAnisoLimits(gForcedAnisoMin, gForcedAnisoMax);
    else
        SetUserAnisoLimits(1, gForcedAnisoMax);
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Texture>(), textures, false);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}

int Texture::GetAnisotropicFiltering()
{
    return gAnisoMode;
}

void Texture::SetGlobalAnisotropicFilteringLimits(int minimum, int maximum)
{
    if (minimum == -1)
        minimum = 9;
    if (maximum == -1)
        maximum = 16;
    if (minimum == gForcedAnisoMin && maximum == gForcedAnisoMax)
        return;
    gForcedAnisoMin = minimum;
    gForcedAnisoMax = maximum;
    SetAnisotropicFiltering(gAnisoMode, true);
}

// Master texture limit and reloads.

void Texture::SetMasterTextureLimit(int limit, bool reload)
{
    if (limit == gMasterTextureLimit)
        return;
    gMasterTextureLimit = limit;
    if (!reload)
        return;
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Texture>(), textures, false);
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        if (texture->CanReload())
        {
            texture->UnloadFromGfxDevice(false);
            texture->UploadToGfxDevice();
        }
    }
}

int Texture::GetMasterTextureLimit()
{
    return gMasterTextureLimit;
}

void Texture::ReloadAll(bool unload, bool upload, bool forced)
{
    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindAllDerivedObjectIDs(TypeOf<Texture>(), ids, true);
    for (int id : ids)
    {
        Texture* texture = static_cast<Texture*>(Object::IDToPointer(id));
        if (texture == nullptr)
            continue;
        if (unload)
            texture->UnloadFromGfxDevice(forced);
        if (upload)
            texture->UploadToGfxDevice();
    }
}

// Registry.

Texture* Texture::FindTextureByID(TextureID id)
{
    auto it = Registry().find(id);
    return it != Registry().end() ? it->second : nullptr;
}

void Texture::RegisterTextureID(TextureID id, Texture* texture)
{
    if (id != 0)
        Registry().emplace(id, texture);
}

void Texture::UnregisterTextureID(TextureID id)
{
    Registry().erase(id);
}

void Texture::InitializeClass()
{
    PreloadManager::SetIntegrationPump(&ProcessAsyncUploads);
}

void Texture::CleanupClass()
{
    PreloadManager::SetIntegrationPump(nullptr);
    Registry().clear();
}

// The base part: after the named-object fields, the fallback format and the downscale flag, aligned.
template <class TransferFunction> void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ForcedFallbackFormat, "m_ForcedFallbackFormat");
    transfer.Transfer(m_DownscaleFallback, "m_DownscaleFallback");
    transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Texture)
