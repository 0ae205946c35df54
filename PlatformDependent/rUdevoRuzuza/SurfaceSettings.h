#pragma once
// The settings the shell reads when it builds rendering surfaces, the build's rendering API list, and the
// surface entry points that act on the graphics device. Rendering surfaces themselves come with the
// OpenGL ES back end; until then the back-buffer and camera calls keep only the screen manager's size.

extern "C" {
// The build settings' graphics API list in the shell's numbering (16 Metal -> 4, 11 OpenGL ES 3 -> 3,
// 8 OpenGL ES 2 -> 2, others skipped), at most capacity entries; one OpenGL ES 2 entry when none fits.
int VelmoGetGraphicsAPIs(int capacity, int* apis);
// The quality level's anti-aliasing, or the default without quality settings, limited to 0..4.
int VelmoMSAASampleCount(int defaultValue);
// The active colour space is linear.
bool VelmoUseSRGB();
// The active colour gamut is Display P3 (never on this host: no screen reports the wide gamut).
bool VelmoUseWideColor();
bool VelmoDisableDepthAndStencil();
bool VelmoMetalFramebufferOnly();
// The graphics device finishes its work (before an interface rotation).
void VelmoFinishRendering();
// The main display's surfaces were re-created; the screen manager's rendering size follows them.
void VelmoUpdateMainBackBuffers(void* colorSurface, void* depthSurface);
void VelmoDetachCamerasFromSurfaces(void* colorSurface, void* depthSurface);
// A content scale for the screen under fixed-density resolution scaling, or -1 (none).
float VelmoCustomScreenScale(void* screen);
}

// The shell's numbering of rendering APIs.
enum ShellRenderingAPI : int
{
    kShellApiNone = 0,
    kShellApiOpenGLES2 = 2,
    kShellApiOpenGLES3 = 3,
    kShellApiMetal = 4,
};

// The list of VelmoGetGraphicsAPIs from a given build list (tests give their own).
int ShellGraphicsAPIsFromBuildList(const int* buildAPIs, int buildCount, int capacity, int* apis);
// The sample count rule of VelmoMSAASampleCount for a quality value.
int ClampMSAASampleCount(int value);
