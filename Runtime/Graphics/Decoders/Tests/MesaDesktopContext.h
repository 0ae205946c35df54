#pragma once
// A desktop OpenGL 4.5 context on Mesa's surfaceless EGL display, current on the constructing thread, for
// tests that compare our pixel code with Mesa's. EGL is opened at run time so test binaries do not link it;
// Ready() is false without a usable display (the test then skips). GL entry points come from Proc().
#include <dlfcn.h>
#include <cstdint>
#include <cstdlib>

class MesaDesktopContext
{
  public:
    using GetProcAddressFn = void* (*)(const char*);

    MesaDesktopContext()
    {
        using GetPlatformDisplayFn = void* (*)(unsigned, void*, const intptr_t*);
        using InitializeFn = unsigned (*)(void*, int*, int*);
        using ChooseConfigFn = unsigned (*)(void*, const int*, void**, int, int*);
        using BindApiFn = unsigned (*)(unsigned);
        using CreateContextFn = void* (*)(void*, void*, void*, const int*);
        using MakeCurrentFn = unsigned (*)(void*, void*, void*, void*);
        constexpr unsigned kPlatformSurfacelessMesa = 0x31DD, kSurfaceType = 0x3033, kPbufferBit = 0x0001,
                           kRenderableType = 0x3040, kOpenGLBit = 0x0008, kNone = 0x3038, kOpenGLApi = 0x30A2,
                           kContextMajor = 0x3098, kContextMinor = 0x30FB;
        m_Library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (m_Library == nullptr)
            return;
        auto getProc = reinterpret_cast<GetProcAddressFn>(dlsym(m_Library, "eglGetProcAddress"));
        if (getProc == nullptr)
            return;
        m_GetProc = getProc;
        auto getDisplay = reinterpret_cast<GetPlatformDisplayFn>(getProc("eglGetPlatformDisplayEXT"));
        m_Display = getDisplay ? getDisplay(kPlatformSurfacelessMesa, nullptr, nullptr) : nullptr;
        int major = 0, minor = 0;
        if (m_Display == nullptr || !Proc<InitializeFn>("eglInitialize")(m_Display, &major, &minor))
            return;
        const int config[] = {int(kSurfaceType), int(kPbufferBit), int(kRenderableType), int(kOpenGLBit),
                              int(kNone)};
        void* chosen = nullptr;
        int count = 0;
        if (!Proc<ChooseConfigFn>("eglChooseConfig")(m_Display, config, &chosen, 1, &count) || count == 0 ||
            !Proc<BindApiFn>("eglBindAPI")(kOpenGLApi))
            return;
        const int attributes[] = {int(kContextMajor), 4, int(kContextMinor), 5, int(kNone)};
        m_Context = Proc<CreateContextFn>("eglCreateContext")(m_Display, chosen, nullptr, attributes);
        if (m_Context != nullptr &&
            !Proc<MakeCurrentFn>("eglMakeCurrent")(m_Display, nullptr, nullptr, m_Context))
            m_Context = nullptr;
    }
    ~MesaDesktopContext()
    {
        using MakeCurrentFn = unsigned (*)(void*, void*, void*, void*);
        using DestroyContextFn = unsigned (*)(void*, void*);
        if (m_Context != nullptr)
        {
            Proc<MakeCurrentFn>("eglMakeCurrent")(m_Display, nullptr, nullptr, nullptr);
            Proc<DestroyContextFn>("eglDestroyContext")(m_Display, m_Context);
        }
        // The library stays loaded: Mesa's threads may outlive the context.
    }
    MesaDesktopContext(const MesaDesktopContext&) = delete;
    MesaDesktopContext& operator=(const MesaDesktopContext&) = delete;

    bool Ready() const { return m_Context != nullptr; }

    // An EGL or GL entry point; a missing one ends the test program.
    template <typename F> F Proc(const char* name)
    {
        F f = reinterpret_cast<F>(m_GetProc(name));
        if (f == nullptr)
            std::abort();
        return f;
    }

  private:
    void* m_Library = nullptr;
    GetProcAddressFn m_GetProc = nullptr;
    void* m_Display = nullptr;
    void* m_Context = nullptr;
};
