#include "Runtime/Shaders/GrabPasses.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/FormatTypes.h"
#include "Runtime/Graphics/Texture/TemporaryRenderTextureManager.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLab.h"

namespace
{
// The creation flags of a grab texture: mipmap generation, sRGB and the top-origin flip; dynamic scale
// follows the active texture where the device has it.
constexpr uint32_t kGrabTextureFlags = kRTFlagGenerateMips | kRTFlagSRGB | kRTFlagFlipOnTopOrigin;
constexpr int kBilinearFilter = 1;

struct NamedGrab
{
    int32_t name;
    RenderTexture* texture;
};

struct GrabState
{
    RenderTexture* defaultTexture = nullptr;
    std::vector<NamedGrab> named;
};
GrabState gGrabs;

int32_t GrabName(const ShaderLabPass& pass)
{
    return pass.grabTextureName != -1 ? pass.grabTextureName : GrabPasses::GetDefaultGrabTextureName();
}

// The texture to grab into and the rectangle to copy: the whole active render texture, or the camera's
// pixel rectangle on the screen.
RenderTextureDescriptor DescribeGrab(const Camera& camera, GfxRect& rect)
{
    RenderTextureDescriptor desc;
    desc.depthFormat = 0;
    desc.flags = kGrabTextureFlags;
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        const RenderTextureDescriptor& target = active->GetDescriptor();
        desc.width = target.width;
        desc.height = target.height;
        desc.colorFormat = target.colorFormat;
        desc.dimension = target.dimension;
        desc.msaaSamples = target.msaaSamples;
        if ((target.flags & kRTFlagDynamicScale) != 0 && GetGraphicsCaps().hasDynamicResolution)
            desc.flags |= kRTFlagDynamicScale;
        rect = GfxRect{0, 0, target.width, target.height};
        return desc;
    }
    rect = camera.GetPixelRectInt();
    desc.width = std::max(rect.width, 1);
    desc.height = std::max(rect.height, 1);
    desc.colorFormat = kRTFormatDefault;
    desc.dimension = kTexDim2D;
    return desc;
}

RenderTexture* TakeTexture(const RenderTextureDescriptor& desc)
{
    RenderTexture* texture = GetTemporaryRenderTextureManager().GetTempBufferFromDesc(desc);
    if (texture != nullptr)
        texture->SetName("GrabPass Temp");
    return texture;
}

void ReleaseTexture(RenderTexture* texture)
{
    if (texture != nullptr)
        GetTemporaryRenderTextureManager().ReleaseTempBuffer(texture);
}

// Copies the rectangle of the current target (a negative origin shortens it, the texture clips it).
void CopyInto(RenderTexture& texture, const GfxRect& rect)
{
    if (!texture.IsCreated())
        texture.Create();
    texture.GrabPixels(rect.x, rect.y, rect.width, rect.height);
    texture.SetFilterMode(kBilinearFilter);
}

// Publishes the texture under the name with scale (1, 1) and offset (0, 0); the vertical texel size is
// negative, as for every texture rendered into upside down.
void Publish(ShaderPropertySheet& sheet, int32_t nameId, RenderTexture& texture)
{
    FastPropertyName name;
    name.index = nameId;
    TexturePropertyName property(name);
    float texel[4];
    texture.GetTexelSize(texel[0], texel[1]);
    texel[1] = -std::fabs(texel[1]);
    texel[2] = static_cast<float>(texture.GetDataWidth());
    texel[3] = static_cast<float>(texture.GetDataHeight());
    sheet.SetTextureById(property, static_cast<int32_t>(texture.GetTextureID()), texel);
    const float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
    sheet.SetTextureScaleOffset(property, scale, offset);
}

NamedGrab* FindNamed(int32_t name)
{
    for (NamedGrab& grab : gGrabs.named)
        if (grab.name == name)
            return &grab;
    return nullptr;
}

// The texture of a grab name: a new default texture (the previous one released), the frame's texture of a
// named grab (copied already: *fresh false), or a new named one.
RenderTexture* AcquireGrabTexture(int32_t name, const RenderTextureDescriptor& desc, bool* fresh)
{
    *fresh = true;
    if (name == GrabPasses::GetDefaultGrabTextureName())
    {
        ReleaseTexture(gGrabs.defaultTexture);
        gGrabs.defaultTexture = TakeTexture(desc);
        return gGrabs.defaultTexture;
    }
    if (NamedGrab* existing = FindNamed(name))
    {
        *fresh = false;
        return existing->texture;
    }
    RenderTexture* texture = TakeTexture(desc);
    if (texture != nullptr)
        gGrabs.named.push_back({name, texture});
    return texture;
}
} // namespace

int32_t GrabPasses::GetDefaultGrabTextureName()
{
    static const int32_t id = FastPropertyName::InitId("_GrabTexture");
    return id;
}

void GrabPasses::Grab(const ShaderLabPass& pass, ShaderPassContext& context)
{
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr)
        return;
    const int32_t name = GrabName(pass);
    GfxRect rect;
    const RenderTextureDescriptor desc = DescribeGrab(*camera, rect);
    bool fresh = false;
    RenderTexture* texture = AcquireGrabTexture(name, desc, &fresh);
    if (texture == nullptr)
        return;
    if (fresh)
        CopyInto(*texture, rect);
    Publish(context.properties, name, *texture);
}

bool GrabPasses::PrepareForCamera(PreparedGrabs& records, const ShaderLabPass& pass, Camera& camera)
{
    const int32_t name = GrabName(pass);
    if (records.find(name) != records.end())
        return true;
    GfxRect rect;
    const RenderTextureDescriptor desc = DescribeGrab(camera, rect);
    bool fresh = false;
    RenderTexture* texture = AcquireGrabTexture(name, desc, &fresh);
    if (texture == nullptr || (!texture->IsCreated() && !texture->Create()) ||
        texture->GetColorSurface() == nullptr)
        return false;
    auto record = std::make_unique<PreparedGrab>();
    record->texture = texture;
    record->desc = texture->GetDescriptor();
    // The camera's rectangle, clipped to the texture.
    record->rect = rect;
    record->rect.width = std::min(rect.width, record->desc.width);
    record->rect.height = std::min(rect.height, record->desc.height);
    record->flags =
        static_cast<uint8_t>((name == GetDefaultGrabTextureName() ? PreparedGrab::kDefaultName : 0) |
                             (fresh ? 0 : PreparedGrab::kCopied));
    Publish(record->sheet, name, *texture);
    if (gSharedPassContext != nullptr)
    {
        FastPropertyName id;
        id.index = name;
        TexturePropertyName property(id);
        gSharedPassContext->properties.CopyTextureProperty(property, record->sheet);
    }
    records[name] = std::move(record);
    return true;
}

void GrabPasses::ApplyPrepared(PreparedGrabs& records, const ShaderLabPass& pass, ShaderPassContext& context)
{
    const int32_t name = GrabName(pass);
    auto found = records.find(name);
    if (found == records.end())
        return;
    PreparedGrab& record = *found->second;
    const bool copiedNamed =
        (record.flags & PreparedGrab::kCopied) != 0 && (record.flags & PreparedGrab::kDefaultName) == 0;
    if (!copiedNamed)
    {
        CopyInto(*record.texture, record.rect);
        record.flags |= PreparedGrab::kCopied;
    }
    FastPropertyName id;
    id.index = name;
    TexturePropertyName property(id);
    context.properties.CopyTextureProperty(property, record.sheet);
}

void GrabPasses::ReleaseAll()
{
    ReleaseTexture(gGrabs.defaultTexture);
    gGrabs.defaultTexture = nullptr;
    for (const NamedGrab& grab : gGrabs.named)
        ReleaseTexture(grab.texture);
    gGrabs.named.clear();
}

void GrabPasses::Reset()
{
    gGrabs.defaultTexture = nullptr;
    gGrabs.named.clear();
}

RenderTexture* GrabPasses::GetDefaultGrabTexture()
{
    return gGrabs.defaultTexture;
}

size_t GrabPasses::GetNamedGrabCount()
{
    return gGrabs.named.size();
}
