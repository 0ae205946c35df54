#pragma once
// The host's OpenGL contexts: Mesa's EGL on the surfaceless platform (no window system, no display, no GPU
// needed). One EGL display per process, opened on first use and kept; contexts render into framebuffer
// objects that the device creates, since a surfaceless context has no default framebuffer.
#include <string>

struct HostGLContext;

// What a context is asked for: an OpenGL ES major.minor version, or a desktop core-profile context.
struct HostGLContextRequest
{
    int major = 3;
    int minor = 0;
    bool desktop = false;
    // A context whose objects (textures, buffers, renderbuffers, programs) the new one shares; null: none.
    // Framebuffers and vertex arrays are never shared.
    const HostGLContext* shareWith = nullptr;
};

// Creates a context and makes it current on the calling thread. Null, with the reason in *error, when EGL
// cannot give one.
HostGLContext* CreateHostGLContext(const HostGLContextRequest& request, std::string* error);
// Whether EGL offers a configuration for such a context (opens the display; creates no context).
bool IsHostGLContextAvailable(const HostGLContextRequest& request);
// Makes the context current on the calling thread (null: releases the current one). False on failure.
bool MakeHostGLContextCurrent(HostGLContext* context);
void DestroyHostGLContext(HostGLContext* context);
// The context this layer made current on the calling thread (null when none).
HostGLContext* GetCurrentHostGLContext();
// What the context was created for (its share partner not kept); null for null.
const HostGLContextRequest* GetHostGLContextRequest(const HostGLContext* context);
// The context current on the calling thread as a handle value (null when none).
void* GetCurrentHostGLContextHandle();
// Any GL or EGL entry point by name, extensions included; null when unknown.
void* GetHostGLProcAddress(const char* name);
