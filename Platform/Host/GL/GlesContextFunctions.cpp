#include "Platform/Host/GL/GlesContextFunctions.h"

#include <cstdlib>
#include <string>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

HostGLContext* CreateSharedContextGLES(HostGLContext* shareWith, int api)
{
    HostGLContextRequest request;
    if (const HostGLContextRequest* shared = GetHostGLContextRequest(shareWith))
        request = *shared;
    else
        request.major = api == apiOpenGLES2 ? 2 : 3;
    request.shareWith = shareWith;
    HostGLContext* previous = GetCurrentHostGLContext();
    std::string error;
    HostGLContext* context = CreateHostGLContext(request, &error);
    MakeHostGLContextCurrent(previous);
    return context;
}

bool SetCurrentContextGLES(HostGLContext* context)
{
    return MakeHostGLContextCurrent(context);
}

HostGLContext* GetCurrentContextGLES()
{
    return GetCurrentHostGLContext();
}

ScopedContextGLES::ScopedContextGLES(HostGLContext* context, GfxDevice* device)
    : m_Previous(GetCurrentHostGLContext()), m_Context(context), m_Device(device)
{
    if (m_Context == m_Previous || m_Context == nullptr)
        return;
    m_Switched = MakeHostGLContextCurrent(m_Context);
    if (m_Switched && m_Device != nullptr)
        m_Device->SetActiveContext(m_Context);
}

ScopedContextGLES::ScopedContextGLES(const VelmoDisplaySurfaceGLES& record, GfxDevice* device)
    : ScopedContextGLES(record.base.api == apiMetal ? GetCurrentHostGLContext()
                                                    : static_cast<HostGLContext*>(record.context),
                        device)
{
}

ScopedContextGLES::~ScopedContextGLES()
{
    if (!m_Switched)
        return;
    if (!MakeHostGLContextCurrent(m_Previous))
    {
        ErrorString("OPENGL: the previous GL context could not be made current again");
        std::abort();
    }
    if (m_Device != nullptr)
        m_Device->SetActiveContext(m_Previous);
}
