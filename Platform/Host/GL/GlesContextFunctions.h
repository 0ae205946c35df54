#pragma once
// The context functions of the OpenGL ES shell: shared contexts, the current context, and a guard that
// makes a context current for a scope and restores the previous one, telling the engine's device about
// each switch. Every switch happens on the calling thread.
#include "Platform/Host/GL/DisplaySurface.h"
#include "Platform/Host/GL/EGLContext.h"

class GfxDevice;

// A context sharing the given one's objects (its version), or without one a new context of the API
// (apiOpenGLES2: ES 2.0, else ES 3.0); null when the platform refuses. The calling thread's current context
// is unchanged.
HostGLContext* CreateSharedContextGLES(HostGLContext* shareWith, int api);
bool SetCurrentContextGLES(HostGLContext* context);
HostGLContext* GetCurrentContextGLES();

class ScopedContextGLES
{
  public:
    // Makes the context current when it is not (and tells the device, when given).
    ScopedContextGLES(HostGLContext* context, GfxDevice* device = nullptr);
    // The record's context; nothing for a Metal record.
    ScopedContextGLES(const VelmoDisplaySurfaceGLES& record, GfxDevice* device = nullptr);
    // Restores the previous context when it switched; a failure to restore ends the program.
    ~ScopedContextGLES();
    ScopedContextGLES(const ScopedContextGLES&) = delete;
    ScopedContextGLES& operator=(const ScopedContextGLES&) = delete;

  private:
    HostGLContext* m_Previous = nullptr;
    HostGLContext* m_Context = nullptr;
    GfxDevice* m_Device = nullptr;
    bool m_Switched = false;
};
