#pragma once
// The OpenGL ES device's texture blitter: copies a texture into the bound target with one triangle that
// covers the viewport, optionally turning linear colour into sRGB. It owns a small GLSL program per output
// variant (opaque or keeping the source alpha, with or without the sRGB conversion) and the triangle's two
// static buffers; the device applies the states and draws (GfxDeviceGLES::BlitTexture).
#include <string>
#include "Runtime/GfxDevice/opengles/GlesApi.h"

class GlesTextureBlitter
{
  public:
    explicit GlesTextureBlitter(GlesApi& api) : m_Api(api) {}
    GlesTextureBlitter(const GlesTextureBlitter&) = delete;
    GlesTextureBlitter& operator=(const GlesTextureBlitter&) = delete;

    // The stages' sources for a context level; opacity 0 writes alpha 1, opacity 1 the source's alpha.
    static std::string VertexSource(GLContextLevel level);
    static std::string FragmentSource(GLContextLevel level, int opacity, bool srgb);

    // Builds the variant's program (once; a variant that failed is not built again) and makes it the one
    // Use answers. False when the variant has no program.
    bool Prepare(int opacity, bool srgb);
    // Makes the prepared variant current with the triangle's vertex input and `uvOffsetAndScale`, the
    // texture on unit 0. The caller binds the texture and draws 3 indices.
    void Use(const float uvOffsetAndScale[4]);
    GLuint GetProgram() const { return m_Selected != nullptr ? m_Selected->name : 0; }
    GLuint GetIndexBuffer() const { return m_IndexBuffer; }
    // Deletes the programs and buffers (the context must be current).
    void Release();

  private:
    struct Variant
    {
        GLuint name = 0;
        GLint texture = -1;
        GLint uvOffsetAndScale = -1;
        bool tried = false;
    };
    GLuint Build(int opacity, bool srgb);

    GlesApi& m_Api;
    Variant m_Variants[2][2];
    Variant* m_Selected = nullptr;
    GLuint m_VertexBuffer = 0;
    GLuint m_IndexBuffer = 0;
};
