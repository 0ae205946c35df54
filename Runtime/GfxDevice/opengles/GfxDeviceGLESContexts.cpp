// Contexts of the OpenGL ES device: shared contexts, switching between them, and the per-context objects
// (framebuffers, vertex arrays) each keeps.
#include <algorithm>
#include <string>
#include <utility>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

void* GfxDeviceGLES::CreateSharedContext(std::string* error)
{
    std::string ignored;
    if (error == nullptr)
        error = &ignored;
    if (m_Context == nullptr || m_Services.createSharedContext == nullptr)
    {
        *error = "the platform cannot create shared contexts";
        return nullptr;
    }
    void* context = m_Services.createSharedContext(m_Context, m_Level, error);
    // Creation made the new context current: the device's context comes back.
    m_Services.makeCurrent(m_CurrentContext);
    if (context != nullptr)
        m_SharedContexts.push_back(context);
    return context;
}

void GfxDeviceGLES::SetActiveContext(void* context)
{
    void* handle = context == nullptr || context == kGlesMainContext ? m_Context : context;
    if (handle != m_CurrentContext)
    {
        const bool known =
            handle == m_Context || m_OtherContexts.count(handle) != 0 ||
            std::find(m_SharedContexts.begin(), m_SharedContexts.end(), handle) != m_SharedContexts.end();
        if (!known || m_Services.makeCurrent == nullptr || !m_Services.makeCurrent(handle))
        {
            ErrorString("OPENGL: cannot make the requested context current");
            return;
        }
        SwitchContextObjects(handle);
    }
    InvalidateState();
}

void GfxDeviceGLES::SwitchContextObjects(void* context)
{
    ContextObjects& outgoing = m_OtherContexts[m_CurrentContext];
    outgoing.framebuffers = std::move(m_Framebuffers);
    outgoing.vertexArray = m_DefaultVertexArray;
    outgoing.backBufferFramebuffer = m_BackBufferFramebuffer;
    m_Framebuffers.clear();
    m_CurrentContext = context;
    // Nothing GL has bound in this context is known.
    m_Api.InvalidateState();
    const auto found = m_OtherContexts.find(context);
    if (found != m_OtherContexts.end())
    {
        ContextObjects incoming = std::move(found->second);
        m_OtherContexts.erase(found);
        m_Framebuffers = std::move(incoming.framebuffers);
        m_DefaultVertexArray = incoming.vertexArray;
        m_BackBufferFramebuffer = incoming.backBufferFramebuffer;
        for (GLuint framebuffer : incoming.orphanedFramebuffers)
            m_Api.glDeleteFramebuffers(1, &framebuffer);
    }
    else
    {
        // First activation: the context's own vertex array and back-buffer framebuffer.
        m_DefaultVertexArray = 0;
        if (m_Level != kGLLevelES20 && m_Api.glGenVertexArrays != nullptr)
            m_Api.glGenVertexArrays(1, &m_DefaultVertexArray);
        m_Api.glGenFramebuffers(1, &m_BackBufferFramebuffer);
        AttachBackBuffer(m_BackBufferFramebuffer);
    }
    for (RenderSurfaceBase* record : {GfxDevice::m_BackBufferColor, GfxDevice::m_BackBufferDepth})
        if (record != nullptr)
            static_cast<GlesRenderSurface*>(record)->framebuffer = m_BackBufferFramebuffer;
}

void GfxDeviceGLES::DeleteContextObjects()
{
    if (m_CurrentContext != m_Context)
        SetActiveContext(kGlesMainContext);
    for (auto& [context, objects] : m_OtherContexts)
    {
        if (!m_Services.makeCurrent(context))
            continue;
        for (const auto& entry : objects.framebuffers)
            m_Api.glDeleteFramebuffers(1, &entry.second);
        for (GLuint framebuffer : objects.orphanedFramebuffers)
            m_Api.glDeleteFramebuffers(1, &framebuffer);
        if (objects.vertexArray != 0)
            m_Api.glDeleteVertexArrays(1, &objects.vertexArray);
        m_Api.glDeleteFramebuffers(1, &objects.backBufferFramebuffer);
    }
    m_OtherContexts.clear();
    m_Services.makeCurrent(m_Context);
    m_Api.InvalidateState();
}
