#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
GLenum TopologyMode(int32_t topology)
{
    switch (topology)
    {
    case kGfxPrimitiveTriangleStrip:
        return GL_TRIANGLE_STRIP;
    case kGfxPrimitiveLines:
        return GL_LINES;
    case kGfxPrimitiveLineStrip:
        return GL_LINE_STRIP;
    case kGfxPrimitivePoints:
        return GL_POINTS;
    default:
        return GL_TRIANGLES; // quads reach the device as triangles
    }
}

} // namespace

GLContextLevel GetGLContextLevelForRenderer(GfxDeviceRenderer renderer, int selectedAPI)
{
    switch (renderer)
    {
    case kGfxRendererOpenGLES20:
        return kGLLevelES20;
    case kGfxRendererOpenGLES3x:
        return selectedAPI == 2 ? kGLLevelES20 : selectedAPI == 3 ? kGLLevelES30 : kGLLevelES31AEP;
    case kGfxRendererOpenGLESCompat:
        return kGLLevelGL45;
    default:
        return kGLLevelUnknown;
    }
}

GfxDevice* CreateGfxDeviceGLES(GLContextLevel level, const GlesContextServices& services)
{
    GfxDeviceGLES* device = VELMO_NEW(GfxDeviceGLES, kMemGfxDevice)(kMemGfxDevice);
    if (!device->Init(level, services))
    {
        VELMO_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

GfxDeviceGLES::GfxDeviceGLES(MemLabelId label) : GfxThreadableDevice(label)
{
    m_ClipDepthMinusOneToOne = true;
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    InstallGpuProgramFactoryGLES(nullptr);
    if (m_Context == nullptr)
        return;
    // A device whose start failed after its context was made has no GL objects to delete.
    if (m_Api.glDeleteFramebuffers == nullptr || m_Api.glDeleteTextures == nullptr)
    {
        m_Services.destroyContext(m_Context);
        return;
    }
    // Every context's own objects go while that context is current; the main one is current afterwards.
    DeleteContextObjects();
    ReleaseDynamicVBO();
    ReleaseDefaultVertexBuffers();
    if (m_BufferPool != nullptr)
        m_ConstantBuffers.Release(*m_BufferPool);
    m_Skinning.Release();
    m_Blitter.Release();
    for (GLuint& sampler : m_Samplers)
        if (sampler != 0)
            m_Api.glDeleteSamplers(1, &sampler);
    for (GlesTextureRecord* record : m_TextureRecords)
    {
        if (!record->native)
            m_Api.glDeleteTextures(1, &record->name);
        delete record;
    }
    for (const auto& entry : m_Framebuffers)
        m_Api.glDeleteFramebuffers(1, &entry.second);
    // Buffers still alive belong to the context that goes now.
    while (GfxBuffer* buffer = GetBufferList().First())
        DeleteBuffer(buffer);
    m_CounterStaging.reset();
    m_BufferPool.reset();
    if (m_DefaultVertexArray != 0)
        m_Api.glDeleteVertexArrays(1, &m_DefaultVertexArray);
    m_Api.glDeleteFramebuffers(1, &m_BackBufferFramebuffer);
    m_Api.glDeleteRenderbuffers(1, &m_BackBufferColorBuffer);
    m_Api.glDeleteRenderbuffers(1, &m_BackBufferDepthBuffer);
    for (void* context : m_SharedContexts)
        m_Services.destroyContext(context);
    m_Services.destroyContext(m_Context);
}

bool GfxDeviceGLES::Init(GLContextLevel level, const GlesContextServices& services)
{
    m_Services = services;
    m_Level = level;
    if (level == kGLLevelUnknown || level >= kGLLevelCount || services.createContext == nullptr ||
        services.getProcAddress == nullptr)
    {
        ErrorString("OPENGL: no GL context level or context services for the device");
        return false;
    }
    std::string error;
    m_Context = services.createContext(level, &error);
    if (m_Context == nullptr)
    {
        const std::string message = "OPENGL: creating the GL context failed: " + error;
        ErrorString(message.c_str());
        return false;
    }
    m_CurrentContext = m_Context;
    m_Api.Init(level, services.getProcAddress, m_Context);
    if (m_Api.glGetString == nullptr || m_Api.glGenFramebuffers == nullptr)
    {
        ErrorString("OPENGL: the GL context gives no entry points");
        return false;
    }
    // The capability record follows what the context really offers; the level may come down.
    InitGraphicsCapsGLES(GlesApiCapsSource(m_Api), GetGraphicsCaps(), m_Level,
                         HasCommandLineArgument("force-clamped"));
    if (m_Level != level)
        m_Api.Init(m_Level, services.getProcAddress, m_Context);
    level = m_Level;
    m_Renderer = IsDesktopGLLevel(level) ? kGfxRendererOpenGLESCompat
                 : level == kGLLevelES20 ? kGfxRendererOpenGLES20
                                         : kGfxRendererOpenGLES3x;
    FillLegacyFormatTablesGLES(GetGraphicsCaps());
    m_Tables.Build(QueryGlesFormatCaps(m_Api), level);
    m_BufferPool = std::make_unique<GlesBufferPool>(m_Api, GetGraphicsCaps().gles.hasSyncObjects);
    m_CounterStaging = std::make_unique<GlesCounterStaging>(*m_BufferPool, m_Barriers);
    m_Api.InsertDebugMarker("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    ConsoleOutputFormat(
        kLogTypeLog,
        "OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
        IsGLESLevel(level) ? " ES " : " ", gles.majorVersion, gles.minorVersion, GetGLContextLevelText(level),
        static_cast<int>(reinterpret_cast<uintptr_t>(m_Context)));
    // Core desktop contexts draw only with a vertex array object bound; ES 3 contexts use one too.
    if (level != kGLLevelES20 && m_Api.glGenVertexArrays != nullptr)
    {
        m_Api.glGenVertexArrays(1, &m_DefaultVertexArray);
        m_Api.BindVertexArray(m_DefaultVertexArray);
    }
    m_BackBufferWidth = services.backBufferWidth > 0 ? services.backBufferWidth : 1;
    m_BackBufferHeight = services.backBufferHeight > 0 ? services.backBufferHeight : 1;
    m_BackBufferPackedDepth = level != kGLLevelES20 || m_Api.HasExtension("GL_OES_packed_depth_stencil");
    if (!CreateBackBuffer())
        return false;
    for (const bool color : {true, false})
    {
        GlesRenderSurface* record = static_cast<GlesRenderSurface*>(AllocRenderSurface(color));
        record->width = m_BackBufferWidth;
        record->height = m_BackBufferHeight;
        record->backBuffer = 1;
        record->framebuffer = m_BackBufferFramebuffer;
        (color ? GfxDevice::m_BackBufferColor : GfxDevice::m_BackBufferDepth) = record;
    }
    m_ActiveTargets.color[0] = GfxDevice::m_BackBufferColor;
    m_ActiveTargets.depth = GfxDevice::m_BackBufferDepth;
    m_Viewport = GfxRect{0, 0, m_BackBufferWidth, m_BackBufferHeight};
    InstallGpuProgramFactoryGLES(this);
    InvalidateState();
    // A new framebuffer's contents are undefined: the back buffer starts opaque black.
    Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    return true;
}

bool GfxDeviceGLES::CreateBackBuffer()
{
    m_Api.glGenRenderbuffers(1, &m_BackBufferColorBuffer);
    m_Api.glGenRenderbuffers(1, &m_BackBufferDepthBuffer);
    m_Api.glBindRenderbuffer(GL_RENDERBUFFER, m_BackBufferColorBuffer);
    m_Api.glRenderbufferStorage(
        GL_RENDERBUFFER,
        m_Level == kGLLevelES20 && !m_Api.HasExtension("GL_OES_rgb8_rgba8") ? GL_RGBA4 : GL_RGBA8,
        m_BackBufferWidth, m_BackBufferHeight);
    m_Api.glBindRenderbuffer(GL_RENDERBUFFER, m_BackBufferDepthBuffer);
    m_Api.glRenderbufferStorage(GL_RENDERBUFFER,
                                m_BackBufferPackedDepth ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16,
                                m_BackBufferWidth, m_BackBufferHeight);
    m_Api.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    m_Api.glGenFramebuffers(1, &m_BackBufferFramebuffer);
    return AttachBackBuffer(m_BackBufferFramebuffer);
}

bool GfxDeviceGLES::AttachBackBuffer(GLuint framebuffer)
{
    m_Api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                    m_BackBufferColorBuffer);
    m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                    m_BackBufferDepthBuffer);
    if (m_BackBufferPackedDepth)
        m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                        m_BackBufferDepthBuffer);
    const GLenum status = m_Api.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "OPENGL: the back buffer is incomplete (status 0x%04X)",
                      status);
        ErrorString(message);
        return false;
    }
    return true;
}

void GfxDeviceGLES::BindBackBuffer()
{
    m_Api.BindFramebuffer(GL_FRAMEBUFFER, m_BackBufferFramebuffer);
}

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_Api.InvalidateState();
    if (m_DefaultVertexArray != 0)
        m_Api.BindVertexArray(m_DefaultVertexArray);
    BindActiveTargets();
    ResetStateObjects();
    m_Api.SetCapability(GL_SCISSOR_TEST, m_ScissorEnabled);
    m_Api.Viewport(m_Viewport.x, m_Viewport.y, m_Viewport.width, m_Viewport.height);
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil)
{
    // The clear forces full write masks; those stay in GL, so the next state setter sends its state whole.
    GLbitfield mask = 0;
    if (clearFlags & kGfxClearColor)
    {
        m_Api.ColorMask(true, true, true, true);
        m_Api.ClearColor(color.r, color.g, color.b, color.a);
        m_CurrentBlend = nullptr;
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        m_Api.DepthMask(true);
        m_Api.glClearDepthf(depth);
        m_CurrentDepth = nullptr;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        m_Api.glStencilMask(0xFF);
        m_Api.glClearStencil(stencil);
        m_CurrentStencil = nullptr;
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask != 0)
        m_Api.glClear(mask);
}

void GfxDeviceGLES::SetViewport(const GfxRect& rect)
{
    GfxDevice::SetViewport(rect);
    m_Api.Viewport(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES::SetScissorRect(const GfxRect& rect)
{
    GfxDevice::SetScissorRect(rect);
    m_Api.Scissor(rect.x, rect.y, rect.width, rect.height);
    m_Api.SetCapability(GL_SCISSOR_TEST, true);
}

void GfxDeviceGLES::DisableScissor()
{
    GfxDevice::DisableScissor();
    m_Api.SetCapability(GL_SCISSOR_TEST, false);
}

void GfxDeviceGLES::SetShadersThreadable(const GfxShaderStages& stages, const uint8_t* const* valueBuffers,
                                         const uint32_t* valueSizes)
{
    GpuProgram* program = stages.programs[0];
    KeepPassValues(program, valueBuffers != nullptr ? valueBuffers[0] : nullptr,
                   valueSizes != nullptr ? valueSizes[0] : 0);
    if (program == nullptr || program->m_Kind != kGpuProgramKindLinkedGLSL)
    {
        SetProgram(nullptr);
        return;
    }
    GlslProgramGLES& glsl = static_cast<GpuProgramGLES*>(program)->GetGlsl();
    SetProgram(&glsl);
    if (!glsl.IsSupported() || valueBuffers == nullptr || valueBuffers[0] == nullptr)
        return;
    m_BoundTextures.clear();
    glsl.ApplyParameters(valueBuffers[0], valueSizes[0], m_ConstantBuffers, true, m_BoundTextures);
    if (!m_BoundTextures.empty())
        SetTextures(0, static_cast<int32_t>(m_BoundTextures.size()), m_BoundTextures.data());
}

void GfxDeviceGLES::ReleaseGpuProgram(GpuProgram* program)
{
    if (program != nullptr && program->m_Kind == kGpuProgramKindLinkedGLSL &&
        m_Program == &static_cast<GpuProgramGLES*>(program)->GetGlsl())
        m_Program = nullptr;
    if (program != nullptr && program == m_PassProgram)
        m_PassProgram = nullptr;
    GfxThreadableDevice::ReleaseGpuProgram(program);
}

void GfxDeviceGLES::SetProgram(GlslProgramGLES* program)
{
    m_Program = program;
    if (program != nullptr && program->IsSupported())
        m_Api.UseProgram(program->GetGLProgram());
}

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags)
{
    BufferGLES* buffer = VELMO_NEW(BufferGLES, m_Label)(*m_BufferPool, desc, initialData);
    if (buffer->GetUsageKind() == kGlesBufferCompute)
    {
        const uint32_t id = desc.computeBufferID != 0 ? desc.computeBufferID : CreateComputeBufferID();
        buffer->SetComputeBufferID(id);
        m_ComputeBuffers[id] = buffer;
    }
    LinkBuffer(*buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    if (buffer != nullptr)
        static_cast<BufferGLES*>(buffer)->Update(data);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size)
{
    return buffer != nullptr ? static_cast<BufferGLES*>(buffer)->BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten)
{
    if (buffer != nullptr)
        static_cast<BufferGLES*>(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnlinkBuffer(*buffer);
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    if (const uint32_t id = gles->GetComputeBufferID())
    {
        const auto found = m_ComputeBuffers.find(id);
        if (found != m_ComputeBuffers.end() && found->second == gles)
            m_ComputeBuffers.erase(found);
        // No random-write slot or counter slot keeps pointing at it.
        for (uint32_t& target : m_RandomWriteBuffers)
            if (target == id)
                target = 0;
        m_CounterStaging->Forget(*gles);
    }
    VELMO_DELETE(gles, m_Label);
}

VertexDeclaration* GlesVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    GlesVertexDeclaration* declaration = new GlesVertexDeclaration();
    uint8_t bytes[sizeof(layout.words)];
    std::memcpy(bytes, layout.words, sizeof(bytes));
    for (int channel = 0; channel < kGlesVertexChannelCount; ++channel)
    {
        const uint8_t* record = bytes + 4 * channel;
        GlesVertexChannel& out = declaration->channels[channel];
        out.stream = record[kVertexLayoutStreamByte];
        out.offset = record[kVertexLayoutOffsetByte];
        out.format = record[kVertexLayoutFormatByte];
        out.dimension = record[kVertexLayoutDimensionByte];
    }
    return declaration;
}

void GlesVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    delete static_cast<GlesVertexDeclaration*>(declaration);
}

void GfxDeviceGLES::ApplyVertexInput(const GfxVertexStream* streams, int32_t streamCount,
                                     const GlesVertexDeclaration& declaration, uint32_t channelMask,
                                     int32_t baseVertex, uint32_t defaultVertexCount)
{
    // The same input as the last draw's, with nothing else having touched the arrays since: nothing to do.
    AppliedVertexInput key;
    key.epoch = m_Api.GetVertexInputEpoch();
    // Compared bytewise: the channel records have no padding.
    static_assert(sizeof(GlesVertexChannel) == 8 && sizeof(key.channels) == sizeof(declaration.channels));
    std::memcpy(key.channels, declaration.channels, sizeof(key.channels));
    key.channelMask = channelMask;
    key.baseVertex = baseVertex;
    key.defaultVertexCount = defaultVertexCount;
    key.streamCount = streamCount;
    const bool cacheable = streamCount >= 0 && streamCount <= AppliedVertexInput::kMaxStreams;
    if (cacheable)
    {
        for (int32_t i = 0; i < streamCount; ++i)
        {
            key.names[i] =
                streams[i].buffer != nullptr ? static_cast<BufferGLES*>(streams[i].buffer)->GetGLName() : 0;
            key.strides[i] = streams[i].stride;
        }
        const AppliedVertexInput& last = m_AppliedVertexInput;
        if (last.epoch == key.epoch && std::memcmp(last.channels, key.channels, sizeof(key.channels)) == 0 &&
            last.channelMask == key.channelMask && last.baseVertex == key.baseVertex &&
            last.defaultVertexCount == key.defaultVertexCount && last.streamCount == key.streamCount &&
            std::equal(key.names, key.names + streamCount, last.names) &&
            std::equal(key.strides, key.strides + streamCount, last.strides))
            return;
    }
    m_AppliedVertexInput = AppliedVertexInput();
    const int maxAttributes = std::max(1, GetGraphicsCaps().gles.maxAttributes);
    uint32_t used = 0;
    // The k-th channel of the mask is attribute k (the program bound its names densely in that order).
    int attribute = 0;
    for (int channel = 0; channel < kGlesVertexChannelCount && (channelMask >> channel) != 0; ++channel)
    {
        if (!(channelMask & (1u << channel)))
            continue;
        const int number = attribute++;
        const GlesVertexChannel& input = declaration.channels[channel];
        const GlesVertexFormat type = m_Tables.GetVertexFormat(input.format);
        if (input.dimension == 0 || input.dimension > 4 || type.type == 0 || input.stream > streamCount)
            continue;
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
        if (input.stream == streamCount)
        {
            // One past the streams: the default attribute values.
            if (defaultVertexCount == 0)
                continue;
            buffer = GetDefaultVertexBuffer(0, defaultVertexCount, &stride);
        }
        else
        {
            buffer = streams[input.stream].buffer;
            stride = streams[input.stream].stride;
        }
        // A zero stride means "tightly packed" to GL: one element for every vertex is read per instance
        // instead, which OpenGL ES 2.0 cannot do (the channel keeps its generic value there).
        const bool constant = stride == 0;
        if (buffer == nullptr ||
            (constant && (m_Level == kGLLevelES20 || m_Api.glVertexAttribDivisor == nullptr)))
            continue;
        if (number >= maxAttributes)
        {
            ConsoleOutputFormat(
                kLogTypeLog,
                "OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", number,
                maxAttributes);
            continue;
        }
        const uintptr_t offset =
            static_cast<uintptr_t>(stride) * static_cast<uintptr_t>(std::max(baseVertex, 0)) + input.offset;
        m_Api.BindBuffer(GL_ARRAY_BUFFER, static_cast<BufferGLES*>(buffer)->GetGLName());
        // Integer formats reach integer attributes where GL has them (OpenGL ES 2.0 converts to float).
        if ((type.flags & kGlesVertexFormatInteger) != 0 && m_Api.glVertexAttribIPointer != nullptr)
            m_Api.glVertexAttribIPointer(static_cast<GLuint>(number), input.dimension, type.type,
                                         static_cast<GLsizei>(stride), reinterpret_cast<const void*>(offset));
        else
            m_Api.glVertexAttribPointer(static_cast<GLuint>(number), input.dimension, type.type,
                                        (type.flags & kGlesVertexFormatNormalized) != 0 ? GL_TRUE : GL_FALSE,
                                        static_cast<GLsizei>(stride), reinterpret_cast<const void*>(offset));
        m_Api.EnableVertexAttribArray(static_cast<GLuint>(number), true);
        const uint32_t bit = 1u << number;
        if (constant != ((m_DivisorAttributes & bit) != 0))
        {
            m_Api.glVertexAttribDivisor(static_cast<GLuint>(number), constant ? 0x7FFFFFFFu : 0u);
            m_DivisorAttributes ^= bit;
        }
        used |= bit;
    }
    // Attribute 0 is never disabled here.
    for (int number = 1; number < std::min(maxAttributes, 32); ++number)
        if (!(used & (1u << number)))
            m_Api.EnableVertexAttribArray(static_cast<GLuint>(number), false);
    // Arrays left with a divisor go back to one element per vertex.
    for (int number = 0; number < 32 && (m_DivisorAttributes & ~used) != 0; ++number)
        if ((m_DivisorAttributes & ~used) & (1u << number))
        {
            m_Api.glVertexAttribDivisor(static_cast<GLuint>(number), 0);
            m_DivisorAttributes &= ~(1u << number);
        }
    // Read after the set-up: creating the default vertex buffer may have moved the epoch on.
    if (cacheable)
    {
        key.epoch = m_Api.GetVertexInputEpoch();
        m_AppliedVertexInput = key;
    }
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexFormat, const GfxVertexStream* streams,
                                int32_t streamCount, const GfxDrawRange* ranges, int32_t rangeCount,
                                const void* vertexDeclaration, uint32_t channels)
{
    // The program variant for the draw's instancing array size; one that fails to build never falls
    // back to another size's variant.
    if (m_Program != nullptr && m_Program->IsSupported())
        m_Program->PrepareForDraw(m_InstancingArraySize);
    if (m_Program == nullptr || !m_Program->IsSupported() || m_Program->VariantFailed() ||
        vertexDeclaration == nullptr)
    {
        // Never draw with whatever program GL still has bound. Logged once per failed program (and once
        // for draws without a program or declaration).
        ++m_SkippedDraws;
        const bool log = m_Program != nullptr && vertexDeclaration != nullptr
                             ? m_Program->FirstSkippedDraw()
                             : !std::exchange(m_LoggedDrawWithoutProgram, true);
        if (log)
            WarningString("OPENGL: draw skipped: no usable GPU program or vertex declaration");
        return;
    }
    ++m_Stats.batches;
    m_Barriers.Flush(m_Api, kGlesDrawBarriers);
    m_Api.UseProgram(m_Program->GetGLProgram());
    UploadBuiltinMatrices(*m_Program);
    m_ConstantBuffers.Apply(*m_BufferPool);
    uint32_t defaultVertexCount = 0;
    for (int32_t i = 0; i < rangeCount; ++i)
        defaultVertexCount = std::max(defaultVertexCount, ranges[i].firstVertex + ranges[i].vertexCount);
    ApplyVertexInput(streams, streamCount, *static_cast<const GlesVertexDeclaration*>(vertexDeclaration),
                     m_Program->GetChannelMask(), rangeCount > 0 ? ranges[0].baseVertex : 0,
                     defaultVertexCount);
    const bool randomWrites = ApplyRandomWriteTargets();
    const GLenum indexType = indexFormat == 1 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    if (indexBuffer != nullptr)
        m_Api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<BufferGLES*>(indexBuffer)->GetGLName());
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const GfxDrawRange& range = ranges[i];
        const GLenum mode = TopologyMode(range.topology);
        const GLsizei instances = range.instanceCount == 0 ? 1 : static_cast<GLsizei>(range.instanceCount);
        if (indexBuffer != nullptr && range.indexCount != 0)
        {
            const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(range.firstIndexByte));
            if (instances > 1 && m_Api.glDrawElementsInstanced != nullptr)
                m_Api.glDrawElementsInstanced(mode, static_cast<GLsizei>(range.indexCount), indexType, offset,
                                              instances);
            else
                m_Api.glDrawElements(mode, static_cast<GLsizei>(range.indexCount), indexType, offset);
            CountDraw(range.indexCount, range.topology, range.instanceCount);
        }
        else
        {
            if (instances > 1 && m_Api.glDrawArraysInstanced != nullptr)
                m_Api.glDrawArraysInstanced(mode, static_cast<GLint>(range.firstVertex),
                                            static_cast<GLsizei>(range.vertexCount), instances);
            else
                m_Api.glDrawArrays(mode, static_cast<GLint>(range.firstVertex),
                                   static_cast<GLsizei>(range.vertexCount));
            CountDraw(range.vertexCount, range.topology, range.instanceCount);
        }
    }
    // What the draw's pixel shaders wrote is seen by the reads that need it.
    if (randomWrites)
        m_Barriers.AddPending(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT |
                              GL_FRAMEBUFFER_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT |
                              GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT |
                              GL_ATOMIC_COUNTER_BARRIER_BIT | GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT |
                              GL_ELEMENT_ARRAY_BARRIER_BIT | GL_UNIFORM_BARRIER_BIT | GL_COMMAND_BARRIER_BIT);
    // The GPU reads these buffers in this frame: the pool keeps them from reuse until it is done.
    if (indexBuffer != nullptr)
        static_cast<BufferGLES*>(indexBuffer)->MarkUsed();
    for (int32_t i = 0; i < streamCount; ++i)
        if (streams[i].buffer != nullptr)
            static_cast<BufferGLES*>(streams[i].buffer)->MarkUsed();
    m_ConstantBuffers.MarkUsed();
}

bool GfxDeviceGLES::ReadbackImage(GfxImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t destinationX, int32_t destinationY)
{
    if (image.data == nullptr || width <= 0 || height <= 0 || destinationX < 0 || destinationY < 0 ||
        destinationX > image.width - width || destinationY > image.height - height ||
        image.rowBytes < image.width * 4)
        return false;
    m_Api.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (m_Api.glGetError != nullptr)
        while (m_Api.glGetError() != GL_NO_ERROR)
        {
        }
    // One row at a time keeps the image's own row pitch.
    for (int32_t row = 0; row < height; ++row)
        m_Api.glReadPixels(x, y + row, width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                           image.data + static_cast<size_t>(destinationY + row) * image.rowBytes +
                               destinationX * 4);
    return m_Api.glGetError == nullptr || m_Api.glGetError() == GL_NO_ERROR;
}

bool GfxDeviceGLES::CaptureScreenshot(std::vector<uint8_t>& pixels, int& width, int& height)
{
    width = m_BackBufferWidth;
    height = m_BackBufferHeight;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * height);
    m_Api.BindFramebuffer(GL_FRAMEBUFFER, m_BackBufferFramebuffer);
    GfxImage image;
    image.data = bottomUp.data();
    image.width = width;
    image.height = height;
    image.rowBytes = static_cast<int32_t>(rowBytes);
    const bool read = ReadbackImage(image, 0, 0, width, height, 0, 0);
    BindActiveTargets();
    if (!read)
        return false;
    pixels.resize(bottomUp.size());
    for (int row = 0; row < height; ++row)
        std::memcpy(pixels.data() + static_cast<size_t>(row) * rowBytes,
                    bottomUp.data() + static_cast<size_t>(height - 1 - row) * rowBytes, rowBytes);
    return true;
}

void GfxDeviceGLES::BeginFrame()
{
    GfxDevice::BeginFrame();
    BindActiveTargets();
}

void GfxDeviceGLES::UploadBuiltinMatrices(GlslProgramGLES& program)
{
    // Object to world and back from the world matrix; view, inverse view, projection (as the device uses
    // it) and view-projection from the built-in state.
    const float* builtins = GetBuiltinMatrices();
    if (program.GetBuiltinMatrixUniform(kBuiltinInstanceMatrixObjectToWorld) >= 0)
        program.SetBuiltinMatrix(kBuiltinInstanceMatrixObjectToWorld, GetWorldMatrix().GetPtr());
    if (program.GetBuiltinMatrixUniform(kBuiltinInstanceMatrixWorldToObject) >= 0)
    {
        Matrix4x4f inverse;
        InvertMatrix4x4_Full(GetWorldMatrix(), inverse);
        program.SetBuiltinMatrix(kBuiltinInstanceMatrixWorldToObject, inverse.GetPtr());
    }
    program.SetBuiltinMatrix(kBuiltinInstanceMatrixV, builtins + 16 * kBuiltinMatrixView);
    program.SetBuiltinMatrix(kBuiltinInstanceMatrixInvV, builtins + 16 * kBuiltinMatrixInverseView);
    program.SetBuiltinMatrix(kBuiltinInstanceMatrixP, builtins + 16 * kBuiltinMatrixProjection);
    program.SetBuiltinMatrix(kBuiltinInstanceMatrixVP, builtins + 16 * kBuiltinMatrixViewProjection);
}

void GfxDeviceGLES::EndFrame()
{
    if (!IsInsideFrame())
        return;
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (gles.hasInvalidateFramebuffer && m_Api.glInvalidateFramebuffer != nullptr &&
        ActiveTargetsFramebuffer() == m_BackBufferFramebuffer)
    {
        const GLenum attachments[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        m_Api.BindFramebuffer(GL_FRAMEBUFFER, m_BackBufferFramebuffer);
        m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, attachments);
        ++m_InvalidateCalls;
    }
    m_BufferPool->AdvanceFrame();
    GfxDevice::EndFrame();
}

void GfxDeviceGLES::PresentFrameIndexed(int32_t index)
{
    // The back buffer is an offscreen framebuffer: presenting submits the frame's work.
    m_Api.Submit(0);
    if (m_Services.present != nullptr)
        m_Services.present(GetFrameStats());
    m_TextureIds.OnFrameBoundary();
    GfxDevice::PresentFrameIndexed(index);
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    if (m_Services.makeCurrent != nullptr)
        m_Services.makeCurrent(m_CurrentContext);
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    if (m_Services.makeCurrent == nullptr)
        return;
    m_Api.Submit(0);
    m_Services.makeCurrent(nullptr);
}

const GlesTextureRecord* GfxDeviceGLES::GetTextureRecord(TextureID texture) const
{
    return reinterpret_cast<const GlesTextureRecord*>(m_TextureIds.Get(texture, 0));
}

bool GfxDeviceGLES::SetTextureSampling(TextureID texture, const GlesSamplingState& state)
{
    const GlesTextureRecord* record = GetTextureRecord(texture);
    if (record == nullptr)
        return false;
    m_Api.BindTexture(0, record->target, record->name);
    GlesSamplingState applied = state;
    applied.hasMips = state.hasMips && record->levels > 1;
    ApplyGlesSamplingState(m_Api, record->target, applied);
    return true;
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const void* data, uint32_t size, uint32_t width,
                                    uint32_t height, uint32_t depth, uint32_t format, uint32_t mipCount,
                                    uint32_t uploadFlags)
{
    UploadLayeredTexture(GL_TEXTURE_3D, texture, data, size, width, height, depth, format, mipCount);
}

void GfxDeviceGLES::UploadTextureArray(TextureID texture, const void* data, uint32_t size, uint32_t width,
                                       uint32_t height, uint32_t layers, uint32_t format, uint32_t mipCount)
{
    UploadLayeredTexture(GL_TEXTURE_2D_ARRAY, texture, data, size, width, height, layers, format, mipCount);
}

void GfxDeviceGLES::UploadLayeredTexture(GLenum target, TextureID texture, const void* data, uint32_t size,
                                         uint32_t width, uint32_t height, uint32_t depth, uint32_t format,
                                         uint32_t mipCount)
{
    const GlesFormatDesc& desc = m_Tables.GetFormatDesc(static_cast<int>(format));
    const int levels = mipCount < 1 ? 1 : static_cast<int>(mipCount);
    GLint maxSize = 0;
    if (m_Api.glTexImage3D != nullptr)
        m_Api.glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &maxSize);
    const uint32_t limit = static_cast<uint32_t>(std::max(maxSize, 0));
    if (m_Level == kGLLevelES20 || m_Api.glTexImage3D == nullptr || desc.externalFormat == 0 || width == 0 ||
        height == 0 || depth == 0 || width > limit || height > limit || depth > limit || levels > 32 ||
        GetGlesTextureLevelSize(desc, 1, 1) == 0 || (data == nullptr && size != 0))
    {
        ErrorString("OPENGL: 3D or array texture upload with an unsupported format or size");
        return;
    }
    // 3D textures halve their depth per level; array textures keep their layers.
    const auto LevelDepth = [&](int level)
    { return target == GL_TEXTURE_3D ? std::max(1u, depth >> level) : depth; };
    uint64_t needed = 0;
    for (int level = 0; level < levels; ++level)
        needed += GetGlesTextureLevelSize(desc, std::max(1u, width >> level), std::max(1u, height >> level)) *
                  LevelDepth(level);
    if (data != nullptr && needed > size)
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "OPENGL: 3D or array texture data of %u bytes is shorter than its %llu-byte mip chain",
                      size, static_cast<unsigned long long>(needed));
        ErrorString(message);
        return;
    }
    DeleteTexture(texture);
    GlesTextureRecord* record = new GlesTextureRecord;
    record->target = target;
    record->format = static_cast<int32_t>(format);
    record->width = static_cast<int32_t>(width);
    record->height = static_cast<int32_t>(height);
    record->depth = static_cast<int32_t>(depth);
    record->levels = levels;
    m_Api.glGenTextures(1, &record->name);
    m_TextureRecords.insert(record);
    m_TextureIds.Set(texture, reinterpret_cast<intptr_t>(record));
    m_Api.BindTexture(0, target, record->name);
    m_Api.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    m_Api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    m_Api.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (int level = 0; level < levels; ++level)
    {
        const uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level),
                       d = LevelDepth(level);
        m_Api.glTexImage3D(target, level, static_cast<GLint>(desc.internalFormat), static_cast<GLsizei>(w),
                           static_cast<GLsizei>(h), static_cast<GLsizei>(d), 0, desc.externalFormat,
                           desc.type, bytes);
        if (bytes != nullptr)
            bytes += GetGlesTextureLevelSize(desc, static_cast<int32_t>(w), static_cast<int32_t>(h)) * d;
    }
    GlesSamplingState sampling;
    sampling.hasMips = levels > 1;
    ApplyGlesSamplingState(m_Api, target, sampling);
}

bool GfxDeviceGLES::SetTextureSampler(int unit, const GlesSamplingState* state)
{
    GLint units = 0;
    m_Api.glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    if (m_Level == kGLLevelES20 || m_Api.glBindSampler == nullptr || unit < 0 || unit >= units)
        return false;
    const uint32_t key = state != nullptr ? GetGlesSamplerKey(*state) : kGlesSamplerKeyCount;
    if (key < kGlesSamplerKeyCount && m_Samplers[key] == 0)
        m_Samplers[key] = CreateGlesSampler(m_Api, *state);
    m_Api.glBindSampler(static_cast<GLuint>(unit), key < kGlesSamplerKeyCount ? m_Samplers[key] : 0);
    return true;
}

void GfxDeviceGLES::SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const GfxTextureBinding& binding = bindings[i];
        if (binding.textureUnit < 0)
            continue;
        const GlesTextureRecord* record = GetTextureRecord(static_cast<TextureID>(binding.textureId));
        if (record != nullptr)
            m_Api.BindTexture(binding.textureUnit, record->target, record->name);
        else
            m_Api.BindTexture(binding.textureUnit, GL_TEXTURE_2D, 0);
    }
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int32_t dimension, const void* data, uint32_t size,
                                    uint32_t width, uint32_t height, uint32_t format, uint32_t mipCount,
                                    uint32_t uploadFlags, uint32_t usage)
{
    const GlesFormatDesc& desc = m_Tables.GetFormatDesc(static_cast<int>(format));
    const int faces = dimension == 4 ? 6 : 1;
    const int levels = mipCount < 1 ? 1 : static_cast<int>(mipCount);
    GLint maxSize = 0;
    m_Api.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if ((dimension != 2 && dimension != 4) || width == 0 || height == 0 ||
        width > static_cast<uint32_t>(maxSize) || height > static_cast<uint32_t>(maxSize) || levels > 32 ||
        GetGlesTextureLevelSize(desc, 1, 1) == 0 || (data == nullptr && size != 0))
    {
        ErrorString("OPENGL: texture upload with an unsupported dimension, format or size");
        return;
    }
    // The levels' sizes come first: a chain longer than the data given is refused before any read.
    uint64_t needed = 0;
    for (int level = 0; level < levels; ++level)
        needed += faces *
                  GetGlesTextureLevelSize(desc, std::max(1u, width >> level), std::max(1u, height >> level));
    if (data != nullptr && needed > size)
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "OPENGL: texture data of %u bytes is shorter than its %llu-byte mip chain", size,
                      static_cast<unsigned long long>(needed));
        ErrorString(message);
        return;
    }
    GlesTextureRecord* record = const_cast<GlesTextureRecord*>(GetTextureRecord(texture));
    const GLenum target = dimension == 4 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    const bool sameShape = record != nullptr && record->target == target &&
                           record->format == static_cast<int32_t>(format) &&
                           record->width == static_cast<int32_t>(width) &&
                           record->height == static_cast<int32_t>(height) && record->levels == levels;
    if (record != nullptr && !sameShape)
        DeleteTexture(texture);
    if (!sameShape)
    {
        record = new GlesTextureRecord;
        record->target = target;
        record->format = static_cast<int32_t>(format);
        record->width = static_cast<int32_t>(width);
        record->height = static_cast<int32_t>(height);
        record->levels = levels;
        m_Api.glGenTextures(1, &record->name);
        m_Api.BindTexture(0, target, record->name);
        AllocateGlesTextureStorage(m_Api, desc, record->name, target, levels, record->width, record->height);
        m_TextureRecords.insert(record);
        m_TextureIds.Set(texture, reinterpret_cast<intptr_t>(record));
    }
    m_Api.BindTexture(0, target, record->name);
    if (data != nullptr)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        for (int level = 0; level < levels; ++level)
        {
            const int32_t w = static_cast<int32_t>(std::max(1u, width >> level));
            const int32_t h = static_cast<int32_t>(std::max(1u, height >> level));
            const uint64_t levelSize = GetGlesTextureLevelSize(desc, w, h);
            for (int face = 0; face < faces; ++face)
            {
                UploadGlesTextureLevel(m_Api, desc, target, faces == 6 ? face : -1, level, w, h, levelSize,
                                       bytes);
                bytes += levelSize;
            }
        }
    }
    GlesSamplingState sampling;
    sampling.hasMips = levels > 1;
    ApplyGlesSamplingState(m_Api, target, sampling);
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    const GlesTextureRecord* from = GetTextureRecord(source);
    const GlesTextureRecord* to = GetTextureRecord(destination);
    if (from == nullptr || to == nullptr || from == to || from->target != to->target ||
        from->format != to->format || from->width != to->width || from->height != to->height ||
        from->depth != to->depth || from->levels != to->levels ||
        (m_Api.glCopyImageSubData == nullptr && from->target != GL_TEXTURE_2D))
    {
        ErrorString("OPENGL: texture copy between textures of different shapes, or unsupported here");
        return;
    }
    const int faces = from->target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    for (int level = 0; level < from->levels; ++level)
    {
        const GLsizei w = std::max(1, from->width >> level), h = std::max(1, from->height >> level);
        const GLsizei d = from->target == GL_TEXTURE_3D ? std::max(1, from->depth >> level) : faces;
        if (m_Api.glCopyImageSubData != nullptr)
        {
            m_Api.glCopyImageSubData(from->name, from->target, level, 0, 0, 0, to->name, to->target, level, 0,
                                     0, 0, w, h, d);
            continue;
        }
        GLuint framebuffer = 0;
        m_Api.glGenFramebuffers(1, &framebuffer);
        m_Api.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        m_Api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from->name,
                                     level);
        m_Api.BindTexture(0, GL_TEXTURE_2D, to->name);
        if (m_Api.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            m_Api.glCopyTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, 0, 0, w, h);
        else
            ErrorString("OPENGL: texture copy source cannot be read through a framebuffer");
        m_Api.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        m_Api.ForgetFramebuffer(framebuffer);
        m_Api.glDeleteFramebuffers(1, &framebuffer);
    }
    BindActiveTargets();
}

bool GfxDeviceGLES::RegisterNativeTexture(TextureID texture, GLuint name, int dimension)
{
    const GLenum target = m_Tables.GetTarget(dimension, 0);
    if (target == 0 || name == 0)
        return false;
    DeleteTexture(texture);
    GlesTextureRecord* record = new GlesTextureRecord;
    record->name = name;
    record->target = target;
    record->levels = 1;
    record->native = true;
    m_TextureRecords.insert(record);
    m_TextureIds.Set(texture, reinterpret_cast<intptr_t>(record));
    return true;
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    DeleteTexture(texture);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    m_SparseTextures.Forget(texture);
    GlesTextureRecord* record = const_cast<GlesTextureRecord*>(GetTextureRecord(texture));
    if (record == nullptr)
        return;
    m_TextureIds.Erase(texture);
    m_Api.ForgetTexture(record->name);
    if (!record->native)
        m_Api.glDeleteTextures(1, &record->name);
    m_TextureRecords.erase(record);
    // Readers on this thread only: the record can go now (the map's table stays until a frame boundary).
    delete record;
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const GlesTextureRecord* record = GetTextureRecord(texture);
    if (record != nullptr && name != nullptr)
        m_Api.SetObjectLabel(m_Tables.GetLabelIdentifier(kGlesObjectTexture), record->name, name);
}
