// Texture blits of the OpenGL ES device through its texture blitter.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

bool GfxDeviceGLES::Blit(TextureID texture, int opacity, bool srgb, const float uvOffsetAndScale[4])
{
    const GlesTextureRecord* record = GetTextureRecord(texture);
    if (record == nullptr || record->name == 0 || record->target != GL_TEXTURE_2D ||
        !m_Blitter.Prepare(opacity, srgb))
        return false;
    if (m_BlitBlend == nullptr)
    {
        GfxDepthDesc depth;
        depth.depthWrite = 0;
        depth.depthFunc = kGfxCompareAlways;
        GfxRasterDesc raster;
        raster.cullMode = kGfxCullOff;
        m_BlitBlend = CreateBlendState(GfxBlendDesc{});
        m_BlitDepth = CreateDepthState(depth);
        m_BlitStencil = CreateStencilState(GfxStencilDesc{});
        m_BlitRaster = CreateRasterState(raster);
    }
    SetBlendState(m_BlitBlend);
    SetDepthState(m_BlitDepth);
    SetStencilState(m_BlitStencil, 0);
    SetRasterState(m_BlitRaster);
    m_Barriers.Flush(m_Api, kGlesDrawBarriers);
    // Attribute 0 reads one vertex each (not one for all instances).
    if ((m_DivisorAttributes & 1u) && m_Api.glVertexAttribDivisor != nullptr)
    {
        m_Api.glVertexAttribDivisor(0, 0);
        m_DivisorAttributes &= ~1u;
    }
    m_Blitter.Use(uvOffsetAndScale);
    SetTextureSampler(0, nullptr);
    m_Api.BindTexture(0, GL_TEXTURE_2D, record->name);
    m_Api.glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
    m_Api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Later draws bind their own program.
    m_Api.UseProgram(0);
    return true;
}

bool GfxDeviceGLES::BlitTexture(TextureID texture, int opacity, bool srgb)
{
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    return Blit(texture, opacity, srgb, whole);
}

bool GfxDeviceGLES::BlitTextureRect(TextureID texture, int opacity, bool srgb, int sourceWidth,
                                    int sourceHeight, const GfxRect& source, const GfxRect& destination)
{
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return false;
    const float w = static_cast<float>(sourceWidth), h = static_cast<float>(sourceHeight);
    const float uvOffsetAndScale[4] = {static_cast<float>(source.x) / w, static_cast<float>(source.y) / h,
                                       static_cast<float>(source.width) / w,
                                       static_cast<float>(source.height) / h};
    const GfxRect viewport = GetViewport();
    const bool scissor = IsScissorEnabled();
    const GfxRect scissorRect = GetScissorRect();
    SetViewport(destination);
    DisableScissor();
    const bool drawn = Blit(texture, opacity, srgb, uvOffsetAndScale);
    SetViewport(viewport);
    if (scissor)
        SetScissorRect(scissorRect);
    return drawn;
}
