#pragma once
// The OpenGL ES back end's access to GL: one function pointer per entry point, resolved by name when the
// device starts (OpenGL ES 2.0 to 3.1 and desktop OpenGL 3.2 to 4.5 share the table; extension variants
// fill the slots their core functions left empty), extension queries, driver strings, the error check,
// and the cache of bound GL state through which the back end skips calls that would change nothing.
// Every call is made on the thread that owns the GL context.
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
#include <cstdint>
#include <string>

// Desktop-only entry points (not in the ES headers).
typedef void(GL_APIENTRYP PFNGLFRAMEBUFFERTEXTURE3DPROC)(GLenum, GLenum, GLenum, GLuint, GLint, GLint);
typedef void(GL_APIENTRYP PFNGLTEXIMAGE2DMULTISAMPLEPROC)(GLenum, GLsizei, GLenum, GLsizei, GLsizei,
                                                          GLboolean);
typedef void(GL_APIENTRYP PFNGLGETQUERYOBJECTUI64VPROC)(GLuint, GLenum, GLuint64*);
typedef void(GL_APIENTRYP PFNGLDRAWBUFFERPROC)(GLenum);
typedef void(GL_APIENTRYP PFNGLPOLYGONMODEPROC)(GLenum, GLenum);
typedef void(GL_APIENTRYP PFNGLCLEARDEPTHPROC)(double);
typedef void(GL_APIENTRYP PFNGLGETTEXTUREPARAMETERIVPROC)(GLuint, GLenum, GLint*);
typedef void(GL_APIENTRYP PFNGLGETTEXTURELEVELPARAMETERIVPROC)(GLuint, GLint, GLenum, GLint*);

// The GL context level a device runs at: 1 to 4 are the OpenGL ES levels, 5 to 12 the desktop ones.
enum GLContextLevel : uint32_t
{
    kGLLevelUnknown = 0,
    kGLLevelES20 = 1,
    kGLLevelES30 = 2,
    kGLLevelES31 = 3,
    kGLLevelES31AEP = 4,
    kGLLevelGL32 = 5,
    kGLLevelGL33 = 6,
    kGLLevelGL40 = 7,
    kGLLevelGL41 = 8,
    kGLLevelGL42 = 9,
    kGLLevelGL43 = 10,
    kGLLevelGL44 = 11,
    kGLLevelGL45 = 12,
};
inline constexpr uint32_t kGLLevelCount = 13;

struct GLContextLevelInfo
{
    int major;
    int minor;
    uint32_t shaderCaps;
};
// The version and shader capability bits of a level (zeros for unknown or out-of-range levels).
const GLContextLevelInfo& GetGLContextLevelInfo(GLContextLevel level);
// The level's display text (" <OpenGL ES 3.0>"; with "force-clamped", " <OpenGL ES 3.0 (no extensions)>").
const char* GetGLContextLevelText(GLContextLevel level);
inline bool IsGLESLevel(GLContextLevel level)
{
    return level >= kGLLevelES20 && level <= kGLLevelES31AEP;
}
inline bool IsDesktopGLLevel(GLContextLevel level)
{
    return level >= kGLLevelGL32 && level <= kGLLevelGL45;
}

// Resolves an entry point by name (extensions included); null for an unknown name.
typedef void* (*GlesProcLoader)(const char* name);

// Whether `name` is a whole entry of a space-separated extension list (every occurrence is examined, so a
// longer name that begins with it does not hide a later exact entry).
bool GlesExtensionListHasName(const char* list, const char* name);

// Texts of GL error codes, as CheckErrors logs them.
const char* GetGLErrorText(GLenum code);
inline constexpr int kGlesMaxReportedErrors = 10;

class GlesApi
{
  public:
    GlesApi() = default;
    GlesApi(const GlesApi&) = delete;
    GlesApi& operator=(const GlesApi&) = delete;
    ~GlesApi();

#define GLES_ENTRY(name, type) type name = nullptr;
#include "Runtime/GfxDevice/opengles/GlesEntryPoints.inl"
#undef GLES_ENTRY

    // Loads the entry points for the level and makes this object the current GlesApi. The context whose
    // entry points are loaded must be current.
    void Init(GLContextLevel level, GlesProcLoader loader, void* contextHandle);
    void LoadEntryPoints(GLContextLevel level, GlesProcLoader loader);
    GLContextLevel GetLevel() const
    {
        return m_Level;
    }
    void* GetContextHandle() const
    {
        return m_ContextHandle;
    }

    // Whether the context advertises the extension (whole names only); always false with "no-extensions".
    bool HasExtension(const char* name) const;
    // On ES 2.0 the driver's string; on other levels " name" for every extension.
    std::string GetExtensionString() const;
    // 0 vendor, 1 renderer, 2 version, 3 extensions; "" when out of range or not given.
    const char* GetDriverString(int index) const;
    // 0: glFlush, 1: glFinish, anything else nothing.
    void Submit(int mode);
    // Logs every pending GL error (with "context: " before it when given); true when there was none.
    bool CheckErrors(const char* context, const char* file, int line);
    void InsertDebugMarker(const char* text);
    // Compiles one shader stage; 0 (the shader deleted, the driver's log in *log when given) on failure.
    GLuint CompileShader(GLenum stage, const std::string& text, std::string* log = nullptr);
    // The driver's info log of a shader or (with `program`) a program; "" when it has none.
    std::string GetInfoLog(GLuint object, bool program);
    // Debug labels of GL objects: `identifier` is the object kind's GL identifier (GlesTranslationTables::
    // GetLabelIdentifier). KHR debug when the context has it, else the EXT debug-label functions; nothing
    // without either. GetObjectLabel answers "" when no label can be read.
    void SetObjectLabel(GLenum identifier, GLuint name, const char* label);
    std::string GetObjectLabel(GLenum identifier, GLuint name);

    // Cached state: each call reaches GL only when it changes what GL has bound or set; a skipped call is
    // counted. InvalidateState forgets everything (after foreign code ran on the context).
    void InvalidateState();
    void UseProgram(GLuint program);
    void BindBuffer(GLenum target, GLuint buffer);
    void BindFramebuffer(GLenum target, GLuint framebuffer);
    void BindVertexArray(GLuint vertexArray);
    void ActiveTexture(int unit);
    void BindTexture(int unit, GLenum target, GLuint texture);
    void Viewport(int x, int y, int width, int height);
    void Scissor(int x, int y, int width, int height);
    void ClearColor(float r, float g, float b, float a);
    void ColorMask(bool r, bool g, bool b, bool a);
    void DepthMask(bool write);
    void DepthFunc(GLenum function);
    void CullFace(GLenum face);
    // GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_POLYGON_OFFSET_FILL,
    // GL_SAMPLE_ALPHA_TO_COVERAGE, GL_RASTERIZER_DISCARD; other capabilities are passed through uncached.
    void SetCapability(GLenum capability, bool enabled);
    void EnableVertexAttribArray(GLuint index, bool enabled);
    // Called when the GL object is deleted, so a later object with the same name is bound again.
    void ForgetBuffer(GLuint buffer);
    void ForgetProgram(GLuint program);
    void ForgetFramebuffer(GLuint framebuffer);
    void ForgetTexture(GLuint texture);
    // The attribute arrays: a number that changes whenever arrays may have been set up by anyone else than
    // the device's draw path (state invalidated, vertex array object or context switched, a buffer deleted,
    // ForgetVertexInput), so the draw path can skip setting up the arrays it set last.
    uint64_t GetVertexInputEpoch() const
    {
        return m_VertexInputEpoch;
    }
    // For code that sets attribute arrays or their divisors by direct GL calls.
    void ForgetVertexInput()
    {
        ++m_VertexInputEpoch;
    }

    uint64_t GetSkippedCallCount() const
    {
        return m_SkippedCalls;
    }
    uint64_t GetIssuedCallCount() const
    {
        return m_IssuedCalls;
    }
    void ResetCallCounts()
    {
        m_SkippedCalls = m_IssuedCalls = 0;
    }

    static GlesApi* Current();

  private:
    static constexpr int kCachedCapabilities = 8;
    static constexpr int kMaxTextureUnits = 32;
    static constexpr int kMaxCachedAttributes = 16;
    int CapabilityIndex(GLenum capability) const;
    bool Skip(bool unchanged)
    {
        ++(unchanged ? m_SkippedCalls : m_IssuedCalls);
        return unchanged;
    }

    GLContextLevel m_Level = kGLLevelUnknown;
    void* m_ContextHandle = nullptr;
    uint64_t m_SkippedCalls = 0;
    uint64_t m_IssuedCalls = 0;
    uint64_t m_VertexInputEpoch = 0;

    // The cached state. kUnknown (names, enums, integers), NaN (floats) and -1 (flags) mark values GL
    // may hold differently, so the next call reaches GL.
    static constexpr GLuint kUnknown = 0xFFFFFFFFu;
    struct State
    {
        GLuint program;
        GLuint arrayBuffer, elementBuffer;
        GLuint drawFramebuffer, readFramebuffer;
        GLuint vertexArray;
        GLuint activeUnit;
        GLuint textures[kMaxTextureUnits];
        GLenum textureTargets[kMaxTextureUnits];
        GLuint viewport[4];
        GLuint scissor[4];
        float clearColor[4];
        GLuint colorMask;
        int8_t depthMask;
        GLenum depthFunc;
        GLenum cullFace;
        int8_t capabilities[kCachedCapabilities];
        int8_t attributes[kMaxCachedAttributes];
    };
    State m_State;
};
