#include "Runtime/Graphics/Texture/TemporaryRenderTextureManager.h"

#include <algorithm>
#include <cstdio>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"

namespace
{
bool (*gScreenSizeSource)(int&, int&) = nullptr;

// The creation-flag bits two requests must agree on (sRGB, random write, depth option, no resolve,
// dynamic scale).
constexpr uint32_t kComparedFlags = 0x554;

bool Matches(const RenderTextureDescriptor& a, const RenderTextureDescriptor& b)
{
    return a.width == b.width && a.height == b.height && a.msaaSamples == b.msaaSamples &&
           a.volumeDepth == b.volumeDepth && a.bindMS == b.bindMS && a.colorFormat == b.colorFormat &&
           a.depthFormat == b.depthFormat && a.dimension == b.dimension && a.vrUsage == b.vrUsage &&
           a.memorylessMode == b.memorylessMode && (a.flags & kComparedFlags) == (b.flags & kComparedFlags);
}

int ScreenRelative(int requested, int screen)
{
    return requested < 0 ? screen / -requested : screen;
}
} // namespace

TemporaryRenderTextureManager& GetTemporaryRenderTextureManager()
{
    static TemporaryRenderTextureManager manager;
    return manager;
}

void SetTemporaryRenderTextureScreenSizeSource(bool (*source)(int&, int&))
{
    gScreenSizeSource = source;
}

RenderTexture* TemporaryRenderTextureManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                           uint32_t options, int readWrite, int antiAliasing,
                                                           int memorylessMode)
{
    RenderTextureDescriptor desc;
    desc.width = width;
    desc.height = height;
    desc.depthFormat = depthFormat;
    desc.colorFormat = colorFormat;
    desc.msaaSamples = antiAliasing;
    desc.memorylessMode = memorylessMode;
    desc.dimension = (options & 0x1) != 0 ? kTexDimCube : ((options & 0x20) != 0 ? kTexDim2DArray : kTexDim2D);
    uint32_t flags = kRTFlagGenerateMips | kRTFlagFlipOnTopOrigin;
    if (readWrite != 1)
        flags |= kRTFlagSRGB;
    if ((options & 0x10) != 0)
        flags |= kRTFlagRandomWrite;
    if ((options & 0x2) != 0)
        flags |= kRTFlagScriptCreated;
    if ((options & 0x4) != 0)
        flags |= kRTFlagDepthSurfaceOption;
    if ((options & 0x40) != 0)
        flags |= kRTFlagDynamicScale;
    desc.flags = flags;
    return GetTempBufferFromDesc(desc);
}

RenderTexture* TemporaryRenderTextureManager::GetTempBufferFromDesc(const RenderTextureDescriptor& request)
{
    RenderTextureDescriptor desc = request;
    GfxDevice* device = GetUncheckedGfxDevice();
    int resolved = desc.colorFormat;
    if (device != nullptr && resolved == kRTFormatDefault)
        resolved = device->GetDefaultRTFormat();
    else if (device != nullptr && resolved == kRTFormatDefaultHDR)
        resolved = device->GetDefaultHDRRTFormat();
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        if ((desc.flags & kRTFlagSRGB) != 0 && device != nullptr && resolved == device->GetDefaultHDRRTFormat())
            desc.flags &= ~kRTFlagSRGB;
    }
    else
        desc.flags &= ~kRTFlagSRGB;
    if (desc.width < 1 || desc.height < 1)
    {
        int screenWidth = 0, screenHeight = 0;
        if (desc.dimension == kTexDimCube || gScreenSizeSource == nullptr || !gScreenSizeSource(screenWidth, screenHeight))
            return nullptr;
        // Both sides follow the camera: a side of -n is its n-th part, any other value its whole size.
        desc.width = ScreenRelative(desc.width, screenWidth);
        desc.height = ScreenRelative(desc.height, screenHeight);
        desc.width = std::max(desc.width, 1);
        desc.height = std::max(desc.height, 1);
    }
    if (desc.dimension == kTexDimCube && (desc.width != desc.height || (desc.width & (desc.width - 1)) != 0))
        return nullptr;
    if (desc.msaaSamples < 1)
        return nullptr;

    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* texture = dynamic_cast<RenderTexture*>(Object::IDToPointer(it->instanceID));
        if (texture == nullptr || !Matches(it->desc, desc))
            continue;
        m_InUse[it->instanceID] = it->desc;
        m_Free.erase(it);
        TextureSettings& settings = texture->GetSettingsForWrite();
        settings.m_FilterMode = kTexFilterBilinear;
        settings.m_Aniso = 0;
        settings.m_MipBias = 0.0f;
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = kTexWrapClamp;
        texture->ApplySettings();
        if ((desc.flags & kRTFlagScriptCreated) != 0)
            texture->DiscardContents(true, true);
        return texture;
    }

    ++m_CreatedCount;
    RenderTexture* texture = static_cast<RenderTexture*>(Object::CreateObjectOfType(
        TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(61);
    char name[64];
    snprintf(name, sizeof(name), "TempBuffer %d %ix%i", m_CreatedCount, desc.width, desc.height);
    texture->SetName(name);
    texture->SetDescriptor(desc);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if ((desc.flags & kRTFlagScriptCreated) == 0)
        texture->Create();
    m_InUse[texture->GetInstanceID()] = desc;
    return texture;
}

void TemporaryRenderTextureManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    auto it = m_InUse.find(texture->GetInstanceID());
    if (it == m_InUse.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer",
                          texture->GetInstanceID());
        return;
    }
    m_Free.push_back(FreeEntry{m_Frame, it->first, it->second});
    m_InUse.erase(it);
}

void TemporaryRenderTextureManager::GarbageCollect(int maxAge)
{
    ++m_Frame;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        const int32_t age = m_Frame - it->frame;
        if (age > maxAge || age < 0)
        {
            if (Object* texture = Object::IDToPointer(it->instanceID))
                Object::DeleteObject(texture);
            it = m_Free.erase(it);
        }
        else
            ++it;
    }
}

void TemporaryRenderTextureManager::ReleaseAll()
{
    for (const FreeEntry& entry : m_Free)
        if (Object* texture = Object::IDToPointer(entry.instanceID))
            Object::DeleteObject(texture);
    for (const auto& entry : m_InUse)
        if (Object* texture = Object::IDToPointer(entry.first))
            Object::DeleteObject(texture);
    m_Free.clear();
    m_InUse.clear();
}
