#include "Platform/Host/GL/EGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <mutex>

struct HostGLContext
{
    EGLDisplay display;
    EGLContext context;
    HostGLContextRequest request;
};

namespace
{
std::mutex gDisplayMutex;
EGLDisplay gDisplay = EGL_NO_DISPLAY;
// The context this layer made current on the calling thread.
thread_local HostGLContext* tCurrentContext = nullptr;

std::string EglErrorText(const char* what)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%s failed (EGL error 0x%04X)", what,
                  static_cast<unsigned>(eglGetError()));
    return text;
}

// The process's surfaceless display, initialised once.
EGLDisplay OpenDisplay(std::string* error)
{
    std::lock_guard<std::mutex> lock(gDisplayMutex);
    if (gDisplay != EGL_NO_DISPLAY)
        return gDisplay;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
    {
        *error = "EGL: eglGetPlatformDisplayEXT is not available";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        *error = EglErrorText("EGL: surfaceless display");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
    {
        *error = EglErrorText("EGL: eglInitialize");
        return EGL_NO_DISPLAY;
    }
    gDisplay = display;
    return gDisplay;
}

EGLConfig ChooseConfig(EGLDisplay display, const HostGLContextRequest& request)
{
    const EGLint renderable = request.desktop      ? EGL_OPENGL_BIT
                              : request.major >= 3 ? EGL_OPENGL_ES3_BIT
                                                   : EGL_OPENGL_ES2_BIT;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       renderable,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_STENCIL_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1)
        return nullptr;
    return config;
}
} // namespace

bool IsHostGLContextAvailable(const HostGLContextRequest& request)
{
    std::string error;
    EGLDisplay display = OpenDisplay(&error);
    return display != EGL_NO_DISPLAY && ChooseConfig(display, request) != nullptr;
}

HostGLContext* CreateHostGLContext(const HostGLContextRequest& request, std::string* error)
{
    std::string ignored;
    if (error == nullptr)
        error = &ignored;
    EGLDisplay display = OpenDisplay(error);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    EGLConfig config = ChooseConfig(display, request);
    if (config == nullptr)
    {
        *error = EglErrorText("EGL: no config for the requested context");
        return nullptr;
    }
    if (!eglBindAPI(request.desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API))
    {
        *error = EglErrorText("EGL: eglBindAPI");
        return nullptr;
    }
    EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                  request.major,
                                  EGL_CONTEXT_MINOR_VERSION,
                                  request.minor,
                                  EGL_NONE,
                                  EGL_NONE,
                                  EGL_NONE};
    if (request.desktop)
    {
        contextAttributes[4] = EGL_CONTEXT_OPENGL_PROFILE_MASK;
        contextAttributes[5] = EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT;
    }
    EGLContext share = request.shareWith != nullptr ? request.shareWith->context : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(display, config, share, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        char what[96];
        std::snprintf(what, sizeof(what), "EGL: creating an OpenGL%s%d.%d context",
                      request.desktop ? " " : " ES ", request.major, request.minor);
        *error = EglErrorText(what);
        return nullptr;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        *error = EglErrorText("EGL: eglMakeCurrent");
        eglDestroyContext(display, context);
        return nullptr;
    }
    tCurrentContext = new HostGLContext{display, context, request};
    tCurrentContext->request.shareWith = nullptr;
    return tCurrentContext;
}

bool MakeHostGLContextCurrent(HostGLContext* context)
{
    if (context == nullptr)
    {
        EGLDisplay display = eglGetCurrentDisplay();
        const bool released = display == EGL_NO_DISPLAY ||
                              eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (released)
            tCurrentContext = nullptr;
        return released;
    }
    if (eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->context) != EGL_TRUE)
        return false;
    tCurrentContext = context;
    return true;
}

HostGLContext* GetCurrentHostGLContext()
{
    return tCurrentContext;
}

const HostGLContextRequest* GetHostGLContextRequest(const HostGLContext* context)
{
    return context != nullptr ? &context->request : nullptr;
}

void DestroyHostGLContext(HostGLContext* context)
{
    if (context == nullptr)
        return;
    if (eglGetCurrentContext() == context->context)
        eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (tCurrentContext == context)
        tCurrentContext = nullptr;
    eglDestroyContext(context->display, context->context);
    delete context;
}

void* GetCurrentHostGLContextHandle()
{
    EGLContext context = eglGetCurrentContext();
    return context == EGL_NO_CONTEXT ? nullptr : context;
}

void* GetHostGLProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
