// The base device's render surfaces, render-target binding with its checks, and render passes emulated
// over plain render-target binding, clears and resolves.
#include <climits>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceMessages.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool color)
{
    const uint32_t size = GetRenderSurfaceRecordSize(color);
    RenderSurfaceBase* surface = static_cast<RenderSurfaceBase*>(VELMO_MALLOC_ALIGNED(m_Label, size, 16));
    memset(static_cast<void*>(surface), 0, size);
    surface->samples = 1;
    surface->colorSurface = color ? 1 : 0;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        VELMO_FREE(m_Label, surface);
}

void GfxDevice::AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    memcpy(static_cast<void*>(destination), source, GetRenderSurfaceRecordSize(source->colorSurface != 0));
}

RenderSurfaceBase* GfxDevice::CreateRenderSurface(bool color, TextureID texture, int32_t width,
                                                  int32_t height, int32_t samples, int32_t depth,
                                                  int32_t dimension, uint32_t format, uint32_t flags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(color);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->volumeDepth = depth;
    surface->flags = flags;
    surface->dimension = dimension;
    surface->samples = samples < 1 ? 1 : samples;
    surface->backBuffer = 0;
    if ((flags & kSurfaceMemoryless) != 0 && GetGraphicsCaps().hasMemorylessRenderTextures)
    {
        surface->loadAction = kGfxLoadDontCare;
        surface->storeAction = kGfxStoreDontCare;
    }
    const bool created = color ? CreateColorRenderSurfacePlatform(surface, format)
                               : CreateDepthRenderSurfacePlatform(surface, format);
    // The record is returned also when the API object could not be made.
    if (!created)
        surface->flags |= kSurfaceCreationFailed;
    return surface;
}

RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height,
                                                       int32_t samples, int32_t depth, int32_t dimension,
                                                       uint32_t format, uint32_t flags)
{
    return CreateRenderSurface(true, texture, width, height, samples, depth, dimension, format, flags);
}

RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height,
                                                       int32_t samples, int32_t depth, int32_t dimension,
                                                       uint32_t format, uint32_t flags)
{
    return CreateRenderSurface(false, texture, width, height, samples, depth, dimension, format, flags);
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr || surface->backBuffer != 0)
        return;
    // Jobs may still write into it.
    SyncPendingJobs();
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

RenderSurfaceBase* GfxDevice::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kGfxMaxRenderTargets ? m_ActiveTargets.color[index] : nullptr;
}

int GfxDevice::GetActiveRenderTargets(RenderSurfaceBase** colors, RenderSurfaceBase** depth) const
{
    const int count = GetActiveRenderTargetCount();
    for (int i = 0; i < count; ++i)
        colors[i] = GetActiveRenderColorSurface(i);
    *depth = GetActiveRenderDepthSurface();
    return count;
}

int GfxDevice::GetCurrentTargetWidth() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int GfxDevice::GetCurrentTargetHeight() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

bool GfxDevice::IsRenderingToBackBuffer() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr && surface->backBuffer != 0;
}

void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color != nullptr)
    {
        if (m_BackBufferColor == nullptr)
            m_BackBufferColor = AllocRenderSurface(true);
        AliasRenderSurfacePlatform(m_BackBufferColor, color);
        m_BackBufferColor->backBuffer = 1;
    }
    if (depth != nullptr)
    {
        if (m_BackBufferDepth == nullptr)
            m_BackBufferDepth = AllocRenderSurface(false);
        AliasRenderSurfacePlatform(m_BackBufferDepth, depth);
        m_BackBufferDepth->backBuffer = 1;
    }
}

bool GfxDevice::IsRenderTargetSizeSupported(int32_t width, int32_t height) const
{
    const int32_t largest = GetGraphicsCaps().maxRenderTextureSize;
    if (largest < width)
        return false;
    return largest >= height;
}

bool GfxDevice::ReadbackImage(GfxImage&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return false;
}

void GfxDevice::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    const uint32_t count = setup.colorCount < kGfxMaxRenderTargets ? setup.colorCount : kGfxMaxRenderTargets;
    for (uint32_t i = 0; i < count; ++i)
        if (setup.color[i] != nullptr && setup.color[i]->colorSurface == 0)
        {
            ErrorString(kSetRenderTargetsDepthAsColor);
            return;
        }
    if (setup.depth != nullptr && setup.depth->colorSurface != 0)
    {
        ErrorString(kSetRenderTargetsColorAsDepth);
        return;
    }
    m_StateDirty = true;
    SetRenderTargetsImpl(setup);
}

void GfxDevice::BeginRenderPass(const GfxRenderPassDesc& desc)
{
    if (desc.attachmentCount == 0 || desc.attachmentCount > kGfxMaxAttachments)
    {
        ErrorString(kBeginRenderPassNoAttachments);
        return;
    }
    if (desc.subPassCount == 0 || desc.subPassCount > kGfxMaxSubPasses)
    {
        ErrorString(kBeginRenderPassNoSubpasses);
        return;
    }
    int32_t width = 0, height = 0, samples = 0;
    bool haveReference = false;
    for (uint32_t i = 0; i < desc.attachmentCount; ++i)
    {
        const RenderSurfaceBase* surface = desc.attachments[i].surface;
        if (surface == nullptr)
        {
            ErrorString(kBeginRenderPassNullSurface);
            return;
        }
        if (surface->width == 0 || surface->height == 0)
            continue;
        if (!haveReference)
        {
            width = surface->width;
            height = surface->height;
            samples = surface->samples;
            haveReference = true;
            continue;
        }
        if (surface->width != width || surface->height != height)
        {
            ErrorString(FormatString(kBeginRenderPassResolutionsMustMatch, width, height, surface->width,
                                     surface->height, static_cast<int>(i))
                            .c_str());
            return;
        }
        if (surface->samples != samples)
        {
            ErrorString(kBeginRenderPassSampleCountsMustMatch);
            return;
        }
    }
    const int32_t depthIndex = desc.depthAttachment;
    if (depthIndex >= 0 && (depthIndex >= static_cast<int32_t>(desc.attachmentCount) ||
                            desc.attachments[depthIndex].surface->colorSurface != 0))
    {
        ErrorString(kBeginRenderPassColorAsDepth);
        return;
    }
    for (uint32_t s = 0; s < desc.subPassCount; ++s)
    {
        const GfxSubPass& sub = desc.subPasses[s];
        if (sub.colorCount > kGfxMaxSubPassIndices || sub.inputCount > kGfxMaxSubPassIndices)
        {
            ErrorString(kBeginRenderPassInvalidIndex);
            return;
        }
        for (uint32_t c = 0; c < sub.colorCount; ++c)
        {
            const int32_t index = sub.colors[c];
            if (index < 0 || index >= static_cast<int32_t>(desc.attachmentCount))
            {
                ErrorString(kBeginRenderPassInvalidIndex);
                return;
            }
            if (desc.attachments[index].surface->colorSurface == 0)
            {
                ErrorString(kBeginRenderPassDepthAsColor);
                return;
            }
        }
        for (uint32_t c = 0; c < sub.inputCount; ++c)
            if (sub.inputs[c] < 0 || sub.inputs[c] >= static_cast<int32_t>(desc.attachmentCount))
            {
                ErrorString(kBeginRenderPassInvalidIndex);
                return;
            }
    }
    m_RenderPass = desc;
    m_CurrentSubPass = 0;
    BeginRenderPassImpl(desc);
}

void GfxDevice::NextSubPass()
{
    if (m_CurrentSubPass < 0)
    {
        ErrorString(kNextSubPassNotInPass);
        return;
    }
    if (m_CurrentSubPass + 1 >= static_cast<int>(m_RenderPass.subPassCount))
    {
        ErrorString(kNextSubPassAtLast);
        return;
    }
    NextSubPassImpl();
}

void GfxDevice::EndRenderPass()
{
    if (m_CurrentSubPass < 0)
    {
        ErrorString(kEndRenderPassNotInPass);
        return;
    }
    EndRenderPassImpl();
    m_CurrentSubPass = -1;
}

void GfxDevice::BeginRenderPassImpl(const GfxRenderPassDesc& desc)
{
    m_RenderPass = desc;
    m_CurrentSubPass = 0;
    ++m_Stats.renderPasses;
    const int subPasses = static_cast<int>(desc.subPassCount);
    for (uint32_t a = 0; a < desc.attachmentCount; ++a)
    {
        // First and last subpass writing the attachment, and whether any subpass reads it.
        int firstUse = INT_MAX, lastUse = 0;
        bool input = false;
        for (int s = 0; s < subPasses; ++s)
        {
            const GfxSubPass& sub = desc.subPasses[s];
            for (uint32_t c = 0; c < sub.colorCount; ++c)
                if (sub.colors[c] == static_cast<int32_t>(a))
                {
                    firstUse = s < firstUse ? s : firstUse;
                    lastUse = s > lastUse ? s : lastUse;
                }
            for (uint32_t c = 0; c < sub.inputCount; ++c)
                input = input || sub.inputs[c] == static_cast<int32_t>(a);
        }
        if (static_cast<int32_t>(a) == desc.depthAttachment)
        {
            firstUse = 0;
            lastUse = subPasses - 1;
        }
        const GfxRenderPassAttachment& attachment = desc.attachments[a];
        for (int s = 0; s < subPasses; ++s)
        {
            uint8_t load = static_cast<uint8_t>(attachment.loadAction);
            if (attachment.loadAction != kGfxLoadLoad)
                load = static_cast<uint8_t>(firstUse >= s ? attachment.loadAction : int32_t(kGfxLoadLoad));
            uint8_t store = kGfxStoreStore;
            if (attachment.storeAction == kGfxStoreDontCare && s >= lastUse && !input)
                store = kGfxStoreDontCare;
            m_SubPassLoad[s][a] = load;
            m_SubPassStore[s][a] = store;
        }
    }
    BindSubPass(0);
}

void GfxDevice::NextSubPassImpl()
{
    if (m_CurrentSubPass < 0 || m_CurrentSubPass + 1 >= static_cast<int>(m_RenderPass.subPassCount))
        return;
    BindSubPass(++m_CurrentSubPass);
}

void GfxDevice::BindSubPass(int subPass)
{
    const GfxSubPass& sub = m_RenderPass.subPasses[subPass];
    const int32_t depthIndex = m_RenderPass.depthAttachment;
    GfxRenderTargetSetup setup;
    setup.flags = kGfxRenderTargetsFromPass;
    if (depthIndex >= 0 && sub.flags != 0)
        setup.flags |= kGfxRenderTargetsSubPassFlag;
    setup.colorCount = sub.colorCount;
    bool clearColor = false;
    const float* clearValue = nullptr;
    for (uint32_t c = 0; c < sub.colorCount; ++c)
    {
        const int32_t a = sub.colors[c];
        setup.color[c] = m_RenderPass.attachments[a].surface;
        setup.colorLoad[c] = m_SubPassLoad[subPass][a];
        setup.colorStore[c] = m_SubPassStore[subPass][a];
        if (setup.colorLoad[c] == kGfxLoadClear)
        {
            clearColor = true;
            clearValue = m_RenderPass.attachments[a].clearValue;
        }
    }
    if (sub.colorCount > 0)
    {
        // Depth slice in bits 0-19, mip in 20-27, cube face in 28-31, each signed.
        const uint32_t packed = m_RenderPass.attachments[sub.colors[0]].packedSubTarget;
        setup.depthSlice = static_cast<int32_t>(packed << 12) >> 12;
        setup.mipLevel = static_cast<int32_t>(packed << 4) >> 24;
        setup.cubeFace = static_cast<int32_t>(packed) >> 28;
    }
    bool clearDepth = false;
    float depthValue = 0.0f;
    int32_t stencilValue = 0;
    if (depthIndex >= 0)
    {
        const GfxRenderPassAttachment& depth = m_RenderPass.attachments[depthIndex];
        setup.depth = depth.surface;
        setup.depthLoad = m_SubPassLoad[subPass][depthIndex];
        setup.depthStore = m_SubPassStore[subPass][depthIndex];
        if (setup.depthLoad == kGfxLoadClear)
        {
            clearDepth = true;
            depthValue = depth.clearValue[0];
            memcpy(&stencilValue, &depth.clearValue[1], sizeof(stencilValue));
        }
    }
    SetRenderTargets(setup);
    if (clearColor || clearDepth)
    {
        const ColorRGBAf color = clearValue != nullptr
                                     ? ColorRGBAf(clearValue[0], clearValue[1], clearValue[2], clearValue[3])
                                     : ColorRGBAf();
        Clear((clearColor ? kGfxClearColor : 0u) | (clearDepth ? kGfxClearDepth | kGfxClearStencil : 0u),
              color, depthValue, stencilValue);
    }
}

void GfxDevice::EndRenderPassImpl()
{
    for (uint32_t a = 0; a < m_RenderPass.attachmentCount; ++a)
    {
        const GfxRenderPassAttachment& attachment = m_RenderPass.attachments[a];
        if (attachment.storeAction != kGfxStoreResolve && attachment.storeAction != kGfxStoreStoreAndResolve)
            continue;
        RenderSurfaceBase* surface = attachment.surface;
        if (surface == nullptr || surface->resolveSurface == nullptr)
        {
            ErrorString(kResolveWithoutTarget);
            continue;
        }
        if (surface->samples <= 1)
        {
            ErrorString(kResolveNotAntialiased);
            continue;
        }
        if (surface->colorSurface != 0)
            ResolveColorSurface(surface, surface->resolveSurface);
        else
            ResolveDepthIntoTexture(surface, surface->resolveSurface);
    }
    m_CurrentSubPass = -1;
}
