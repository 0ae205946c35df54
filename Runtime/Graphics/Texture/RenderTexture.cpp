#include "Runtime/Graphics/Texture/RenderTexture.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Owning texture of each created surface; the loaded render textures, most recently awoken first.
std::unordered_map<const RenderSurfaceBase*, RenderTexture*>& SurfaceMap()
{
    static std::unordered_map<const RenderSurfaceBase*, RenderTexture*> map;
    return map;
}
std::vector<RenderTexture*>& RenderTextureList()
{
    static std::vector<RenderTexture*> list;
    return list;
}

constexpr uint8_t kColorBytes[kRenderTextureFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4,
                                                             4, 2, 1, 16, 8, 4, 4, 4, 4, 4, 8, 2, 8, 4};
constexpr uint8_t kDepthBytes[3] = {0, 2, 4};

bool IsDepthFormat(int format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowmap;
}

void Unlink(RenderTexture* texture)
{
    std::vector<RenderTexture*>& list = RenderTextureList();
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}
} // namespace

GraphicsFormat GetGraphicsFormatForRenderTextureFormat(int format, bool srgb)
{
    if (format < 0 || format >= kRenderTextureFormatCount)
        return kFormatNone;
    GraphicsFormat plain = kFormatNone, encoded = kFormatNone;
    for (int f = 1; f < kGraphicsFormatCount; ++f)
    {
        const GraphicsFormat g = static_cast<GraphicsFormat>(f);
        if (GetGraphicsFormatDesc(g).renderTextureFormat != format)
            continue;
        if (IsGfxFormatSRGB(g))
            encoded = encoded == kFormatNone ? g : encoded;
        else
            plain = plain == kFormatNone ? g : plain;
    }
    return srgb && encoded != kFormatNone ? encoded : (plain != kFormatNone ? plain : encoded);
}

RenderTexture::RenderTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
        m_SecondaryTexID = device->CreateTextureID();
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
}

RenderTexture::~RenderTexture()
{
    Unlink(this);
}

int RenderTexture::GetDataDepth() const
{
    if (m_Desc.dimension == kTexDim3D || m_Desc.dimension == kTexDim2DArray || m_Desc.dimension == kTexDimCubeArray)
        return m_Desc.volumeDepth;
    return m_Desc.dimension == kTexDimCube ? 6 : 1;
}

void RenderTexture::CleanupBeforeDelete()
{
    Release();
    Unlink(this);
    UnregisterTextureID(m_SecondaryTexID);
    Texture::CleanupBeforeDelete();
}

void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    m_Desc.width = std::max(m_Desc.width, 1);
    m_Desc.height = std::max(m_Desc.height, 1);
    m_Desc.volumeDepth = std::max(m_Desc.volumeDepth, 1);
    m_Desc.msaaSamples = std::clamp(m_Desc.msaaSamples, 1, 32);
    if (IsDepthFormat(m_Desc.colorFormat))
        SetFlag(kRTFlagMipMap, false);
    if (m_Desc.dimension == kTexDimCube)
        m_Desc.height = m_Desc.width;
    if (IsDepthFormat(m_Desc.colorFormat))
        m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    Unlink(this);
    RenderTextureList().insert(RenderTextureList().begin(), this);
    UpdateTexelSizeAndMipCount(HasFlag(kRTFlagMipMap));
}

void RenderTexture::UpdateTexelSizeAndMipCount(bool mipmapped)
{
    m_MipCount = 1;
    if (m_Desc.width != 0 && m_Desc.height != 0)
    {
        SetTexelSize(1.0f / static_cast<float>(m_Desc.width), 1.0f / static_cast<float>(m_Desc.height));
        if (mipmapped)
            m_MipCount = TextureSizes::MipLevelCount(m_Desc.width, m_Desc.height, 1);
    }
}

void RenderTexture::ApplySettings()
{
    m_TextureSettings.AdjustFilterForRenderTextureFormat(m_Desc.colorFormat);
    Texture::ApplySettings();
}

bool RenderTexture::RefuseWhenCreated(const char* message)
{
    if (!IsCreated())
        return false;
    ErrorStringObject(message, GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("Setting width of already created render texture is not supported!"))
        return;
    m_Desc.width = width;
    UpdateTexelSizeAndMipCount(HasFlag(kRTFlagMipMap));
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Desc.height = height;
    UpdateTexelSizeAndMipCount(HasFlag(kRTFlagMipMap));
}

void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples < 1)
    {
        ErrorStringObject("Invalid antiAliasing value (must be at least 1)", GetInstanceID());
        return;
    }
    if (samples == m_Desc.msaaSamples ||
        RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_Desc.msaaSamples = samples;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_Desc.volumeDepth ||
        RefuseWhenCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_Desc.volumeDepth = depth;
}

void RenderTexture::SetBindMS(bool bind)
{
    if (bind && m_Desc.dimension != kTexDim2D)
    {
        ErrorStringObject("Invalid operation for this texture type", GetInstanceID());
        return;
    }
    if ((m_Desc.bindMS != 0) == bind ||
        RefuseWhenCreated("Setting bind as Texture2DMS of already created render texture is not supported!"))
        return;
    m_Desc.bindMS = bind ? 1 : 0;
}

void RenderTexture::SetColorFormat(int format)
{
    if (format == kRTFormatDefault)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            format = device->GetDefaultRTFormat();
    if (format < 0 || format >= kRenderTextureFormatCount)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseWhenCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_Desc.colorFormat = format;
    if (IsDepthFormat(format) || HasFlag(kRTFlagEyeTexture))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (format < 0 || format > 2)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    if (format == m_Desc.depthFormat ||
        RefuseWhenCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_Desc.depthFormat = format;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        char message[160];
        snprintf(message, sizeof(message),
                 "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)",
                 dimension);
        ErrorStringObject(message, GetInstanceID());
        return;
    }
    if (dimension == m_Desc.dimension ||
        RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Desc.dimension = dimension;
}

void RenderTexture::SetMipMap(bool mipmap)
{
    if (RefuseWhenCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    // Every back end here renders into mip chains, 3D ones included.
    SetFlag(kRTFlagMipMap, mipmap);
    UpdateTexelSizeAndMipCount(mipmap);
}

void RenderTexture::SetAutoGenerateMips(bool generate)
{
    if (HasFlag(kRTFlagGenerateMips) == generate ||
        RefuseWhenCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    SetFlag(kRTFlagGenerateMips, generate);
}

void RenderTexture::SetSRGBReadWrite(bool srgb)
{
    if (HasFlag(kRTFlagSRGB) == srgb ||
        RefuseWhenCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    SetFlag(kRTFlagSRGB, srgb);
}

void RenderTexture::SetEnableRandomWrite(bool randomWrite)
{
    if (HasFlag(kRTFlagRandomWrite) == randomWrite ||
        RefuseWhenCreated("Setting random write mode of already created render texture is not supported!"))
        return;
    SetFlag(kRTFlagRandomWrite, randomWrite);
}

void RenderTexture::SetUseDynamicScale(bool dynamicScale)
{
    if (HasFlag(kRTFlagDynamicScale) == dynamicScale ||
        RefuseWhenCreated("Setting dynamic scaling of already created render texture is not supported!"))
        return;
    SetFlag(kRTFlagDynamicScale, dynamicScale);
}

void RenderTexture::SetMemorylessMode(int mode)
{
    if (mode == m_Desc.memorylessMode ||
        RefuseWhenCreated("Setting memoryless of already created render texture is not supported!"))
        return;
    m_Desc.memorylessMode = mode;
}

void RenderTexture::SetShadowSamplingMode(int mode)
{
    if (m_Desc.colorFormat != kRTFormatShadowmap || mode == m_Desc.shadowSamplingMode)
        return;
    m_Desc.shadowSamplingMode = mode;
    ApplySettings();
}

void RenderTexture::SetDescriptor(const RenderTextureDescriptor& desc)
{
    if (RefuseWhenCreated("Setting render texture desc of already created render texture is not supported!"))
        return;
    m_Desc = desc;
    SetWidth(desc.width);
    SetHeight(desc.height);
    SetColorFormat(desc.colorFormat);
    SetDepthFormat(desc.depthFormat);
    SetMipMap((desc.flags & kRTFlagMipMap) != 0);
    SetSRGBReadWrite((desc.flags & kRTFlagSRGB) != 0);
    SetFlag(kRTFlagKeepMSDepthTexture, (desc.flags & kRTFlagKeepMSDepthTexture) != 0);
    SetAntiAliasing(desc.msaaSamples);
    SetBindMS(desc.bindMS != 0);
    SetDimension(desc.dimension);
}

void RenderTexture::SetRenderTextureDescriptor(const RenderTextureDescriptor& desc)
{
    SetDescriptor(desc);
    SetFlag(kRTFlagScriptCreated, true);
}

uint64_t RenderTexture::ComputeMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                          int dimension, bool mipmapped)
{
    const uint64_t colorBytes = colorFormat >= 0 && colorFormat < kRenderTextureFormatCount ? kColorBytes[colorFormat] : 0;
    const uint64_t depthBytes = depthFormat >= 0 && depthFormat <= 2 ? kDepthBytes[depthFormat] : 0;
    uint64_t pixels = static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
    if (dimension == kTexDimCube)
        pixels *= 6;
    else if (dimension == kTexDim3D || dimension == kTexDim2DArray)
        pixels *= static_cast<uint64_t>(std::max(volumeDepth, 1));
    else if (dimension == kTexDimCubeArray)
        pixels *= 6 * static_cast<uint64_t>(std::max(volumeDepth, 1));
    uint64_t colour = pixels * colorBytes;
    if (mipmapped)
        colour += colour / 3;
    return colour + pixels * depthBytes;
}

bool RenderTexture::Create()
{
    if (IsCreated())
        return true;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || EnsureTextureID() == 0)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    int colorFormat = m_Desc.colorFormat;
    if (colorFormat == kRTFormatDefault)
        colorFormat = device->GetDefaultRTFormat();
    else if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = device->GetDefaultHDRRTFormat();
    char message[200];
    const char* error = nullptr;
    if (m_Desc.width <= 0 || m_Desc.height <= 0)
        error = "RenderTexture.Create failed: width and height must be larger than 0";
    else if (!device->IsRenderTargetSizeSupported(m_Desc.width, m_Desc.height))
        snprintf(message, sizeof(message), "RenderTexture.Create failed: %dx%d is larger than the device supports",
                 m_Desc.width, m_Desc.height),
            error = message;
    else if (!caps.SupportsRenderTextureFormatChecked(colorFormat))
        snprintf(message, sizeof(message), "RenderTexture.Create failed: format %d is not supported", colorFormat),
            error = message;
    if (error != nullptr)
    {
        ErrorStringObject(error, GetInstanceID());
        return false;
    }
    const int samples = caps.hasMultiSample ? m_Desc.msaaSamples : 1;
    const bool depthOnly = IsDepthFormat(colorFormat);
    const uint32_t srgbFlag = HasFlag(kRTFlagSRGB) ? static_cast<uint32_t>(kSurfaceSRGB) : 0u;
    if (!depthOnly)
    {
        m_ColorSurface = device->CreateRenderColorSurface(
            m_TexID, m_Desc.width, m_Desc.height, samples, m_Desc.volumeDepth, m_Desc.dimension,
            GetGraphicsFormatForRenderTextureFormat(colorFormat, HasFlag(kRTFlagSRGB)), srgbFlag);
        if (samples > 1 && m_Desc.bindMS == 0 && !HasFlag(kRTFlagNoResolvedSurface))
            m_ResolvedColorSurface = device->CreateRenderColorSurface(
                m_TexID, m_Desc.width, m_Desc.height, 1, m_Desc.volumeDepth, m_Desc.dimension,
                GetGraphicsFormatForRenderTextureFormat(colorFormat, HasFlag(kRTFlagSRGB)), srgbFlag);
    }
    const int depthFormat = depthOnly ? std::max(m_Desc.depthFormat, 1) : m_Desc.depthFormat;
    if (depthFormat > 0)
        m_DepthSurface = device->CreateRenderDepthSurface(depthOnly ? m_TexID : m_SecondaryTexID, m_Desc.width,
                                                          m_Desc.height, samples, m_Desc.volumeDepth, m_Desc.dimension,
                                                          depthFormat == 1 ? kFormatD16_UInt : kFormatD24_UInt_S8_UInt,
                                                          (m_Desc.flags & kRTFlagDepthSurfaceOption) != 0 ? 0x20 : 0);
    for (RenderSurfaceBase* surface : {m_ColorSurface, m_ResolvedColorSurface, m_DepthSurface})
        if (surface != nullptr && (surface->flags & kSurfaceCreationFailed) != 0)
        {
            DestroySurfaces();
            ErrorStringObject("RenderTexture.Create failed: the device could not create the surfaces", GetInstanceID());
            return false;
        }
    if (!IsCreated())
        return false;
    for (RenderSurfaceBase* surface : {m_ColorSurface, m_DepthSurface})
        if (surface != nullptr)
            SurfaceMap()[surface] = this;
    RegisterTextureID(m_TexID, this);
    m_AccountedMemorySize = ComputeMemorySize(m_Desc.width, m_Desc.height, m_Desc.volumeDepth, colorFormat,
                                              m_Desc.depthFormat, m_Desc.dimension, HasFlag(kRTFlagMipMap)) *
                            static_cast<uint64_t>(samples);
    ApplySettings();
    return true;
}

void RenderTexture::DestroySurfaces()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    for (RenderSurfaceBase** surface : {&m_ColorSurface, &m_ResolvedColorSurface, &m_DepthSurface})
    {
        if (*surface == nullptr)
            continue;
        SurfaceMap().erase(*surface);
        if (device != nullptr)
            device->DestroyRenderSurface(*surface);
        *surface = nullptr;
    }
    m_AccountedMemorySize = 0;
}

void RenderTexture::Release()
{
    if (!IsCreated())
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        bool bound = false;
        for (int i = 0; i < kGfxMaxRenderTargets && !bound; ++i)
        {
            const RenderSurfaceBase* active = device->GetActiveRenderColorSurface(i);
            bound = active != nullptr &&
                    (active == m_ColorSurface || active == m_ResolvedColorSurface || active == m_DepthSurface);
        }
        if (bound)
            WarningStringObject("Releasing render texture that has a target bound as an active color surface!",
                                GetInstanceID());
        else if (m_DepthSurface != nullptr && device->GetActiveRenderDepthSurface() == m_DepthSurface)
        {
            WarningStringObject("Releasing render texture that has a target bound as an active depth surface!",
                                GetInstanceID());
            bound = true;
        }
        if (bound)
        {
            // The back buffer becomes the target before the surfaces go.
            GfxRenderTargetSetup setup;
            setup.color[0] = device->GetBackBufferColorSurface();
            setup.depth = device->GetBackBufferDepthSurface();
            device->SetRenderTargets(setup);
        }
    }
    DestroySurfaces();
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (!IsCreated() || device == nullptr)
        return;
    if (color)
        for (RenderSurfaceBase* surface : {m_ColorSurface, m_ResolvedColorSurface})
            if (surface != nullptr)
                device->DiscardContents(surface);
    if (depth && m_DepthSurface != nullptr)
        device->DiscardContents(m_DepthSurface);
}

bool RenderTexture::GenerateMips()
{
    const char* error = nullptr;
    if (m_ColorSurface == nullptr)
        error = "RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface.";
    else if (!HasFlag(kRTFlagMipMap))
        error = "RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).";
    else if (HasFlag(kRTFlagGenerateMips))
        error = "RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set "
                "autoGenerateMips to false to disable that behavior).";
    if (error != nullptr)
    {
        ErrorStringObject(error, GetInstanceID());
        return false;
    }
    GetGfxDevice().GenerateMips(m_ColorSurface);
    return true;
}

RenderTexture* RenderTexture::FindBySurface(const RenderSurfaceBase* surface)
{
    auto it = SurfaceMap().find(surface);
    return it != SurfaceMap().end() ? it->second : nullptr;
}

void RenderTexture::ReleaseAll()
{
    const std::vector<RenderTexture*> textures = RenderTextureList();
    for (RenderTexture* texture : textures)
        texture->Release();
}

// The base part, then the descriptor's stored fields (depth format before colour format; five bools packed
// and aligned once), the sampler settings, dimension and volume depth.
template <class TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Desc.width, "m_Width");
    transfer.Transfer(m_Desc.height, "m_Height");
    transfer.Transfer(m_Desc.msaaSamples, "m_AntiAliasing");
    int32_t depthFormat = m_Desc.depthFormat, colorFormat = m_Desc.colorFormat;
    bool mipMap = HasFlag(kRTFlagMipMap), generateMips = HasFlag(kRTFlagGenerateMips), srgb = HasFlag(kRTFlagSRGB);
    bool dynamicScale = HasFlag(kRTFlagDynamicScale), bindMS = m_Desc.bindMS != 0;
    transfer.Transfer(depthFormat, "m_DepthFormat");
    transfer.Transfer(colorFormat, "m_ColorFormat");
    transfer.Transfer(mipMap, "m_MipMap");
    transfer.Transfer(generateMips, "m_GenerateMips");
    transfer.Transfer(srgb, "m_SRGB");
    transfer.Transfer(dynamicScale, "m_UseDynamicScale");
    transfer.Transfer(bindMS, "m_BindMS");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        m_Desc.depthFormat = depthFormat;
        m_Desc.colorFormat = colorFormat;
        SetFlag(kRTFlagMipMap, mipMap);
        SetFlag(kRTFlagGenerateMips, generateMips);
        SetFlag(kRTFlagSRGB, srgb);
        SetFlag(kRTFlagDynamicScale, dynamicScale);
        m_Desc.bindMS = bindMS ? 1 : 0;
    }
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_Desc.dimension, "m_Dimension");
    transfer.Transfer(m_Desc.volumeDepth, "m_VolumeDepth");
    if constexpr (TransferFunction::IsReading())
    {
        // Stored values from outside: formats and dimension out of range fall back to the defaults (the
        // device calls would otherwise index tables with them); sizes are clamped on awake.
        if (m_Desc.colorFormat < 0 || m_Desc.colorFormat >= kRenderTextureFormatCount)
            m_Desc.colorFormat = 0;
        if (m_Desc.depthFormat < 0 || m_Desc.depthFormat > 2)
            m_Desc.depthFormat = 2;
        if (m_Desc.dimension < kTexDim2D || m_Desc.dimension > kTexDimCubeArray)
            m_Desc.dimension = kTexDim2D;
        m_Desc.width = std::min(m_Desc.width, kTextureMaxRenderSize);
        m_Desc.height = std::min(m_Desc.height, kTextureMaxRenderSize);
        m_Desc.volumeDepth = std::min(m_Desc.volumeDepth, 2048);
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)
