#include "Runtime/GfxDevice/opengles/GlesApi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
GlesApi* gCurrentGlesApi = nullptr;

const GLContextLevelInfo kLevelInfo[kGLLevelCount] = {
    {0, 0, 0},        {2, 0, 0xE3},     {3, 0, 0xFF7},    {3, 1, 0xCFF7},   {3, 1, 0xCFF7},
    {3, 2, 0x201FFF}, {3, 3, 0x201FFF}, {4, 0, 0x201FFF}, {4, 1, 0x233FFF}, {4, 2, 0x233FFF},
    {4, 3, 0x23FFFF}, {4, 4, 0x23FFFF}, {4, 5, 0x23FFFF},
};
const char* const kLevelNames[kGLLevelCount] = {
    "OpenGL",     "OpenGL ES 2.0", "OpenGL ES 3.0", "OpenGL ES 3.1", "OpenGL ES 3.1 AEP",
    "OpenGL 3.2", "OpenGL 3.3",    "OpenGL 4.0",    "OpenGL 4.1",    "OpenGL 4.2",
    "OpenGL 4.3", "OpenGL 4.4",    "OpenGL 4.5",
};

} // namespace

bool GlesExtensionListHasName(const char* list, const char* name)
{
    const size_t length = std::strlen(name);
    if (list == nullptr || length == 0)
        return false;
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name))
    {
        const bool startsEntry = at == list || at[-1] == ' ';
        const char after = at[length];
        if (startsEntry && (after == ' ' || after == '\0'))
            return true;
    }
    return false;
}

const GLContextLevelInfo& GetGLContextLevelInfo(GLContextLevel level)
{
    return kLevelInfo[level < kGLLevelCount ? static_cast<uint32_t>(level) : 0u];
}

const char* GetGLContextLevelText(GLContextLevel level)
{
    static char texts[2][kGLLevelCount][48];
    static bool made = false;
    if (!made)
    {
        for (uint32_t i = 0; i < kGLLevelCount; ++i)
        {
            std::snprintf(texts[0][i], sizeof(texts[0][i]), " <%s>", kLevelNames[i]);
            std::snprintf(texts[1][i], sizeof(texts[1][i]), i == 0 ? " <%s>" : " <%s (no extensions)>",
                          kLevelNames[i]);
        }
        made = true;
    }
    const uint32_t index = level < kGLLevelCount ? static_cast<uint32_t>(level) : 0u;
    return texts[HasCommandLineArgument("force-clamped") ? 1 : 0][index];
}

const char* GetGLErrorText(GLenum code)
{
    switch (code)
    {
    case 0x0500:
        return "GL_INVALID_ENUM: enum argument out of range";
    case 0x0501:
        return "GL_INVALID_VALUE: Numeric argument out of range";
    case 0x0502:
        return "GL_INVALID_OPERATION: Operation illegal in current state";
    case 0x0503:
        return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
    case 0x0504:
        return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
    case 0x0505:
        return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
    case 0x0506:
        return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
    default:
        return "Unknown error";
    }
}

GlesApi* GlesApi::Current()
{
    return gCurrentGlesApi;
}

GlesApi::~GlesApi()
{
    if (gCurrentGlesApi == this)
        gCurrentGlesApi = nullptr;
}

void GlesApi::Init(GLContextLevel level, GlesProcLoader loader, void* contextHandle)
{
    m_ContextHandle = contextHandle;
    gCurrentGlesApi = this;
    m_Level = level;
    LoadEntryPoints(level, loader);
    InvalidateState();
}

void GlesApi::LoadEntryPoints(GLContextLevel level, GlesProcLoader loader)
{
    m_Level = level;
#define GLES_ENTRY(name, type) name = reinterpret_cast<type>(loader(#name));
#include "Runtime/GfxDevice/opengles/GlesEntryPoints.inl"
#undef GLES_ENTRY
    // Variants fill a slot only when it is still empty (except the multisample storage below).
    auto fill = [&](auto& slot, const char* name)
    {
        if (slot == nullptr)
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(loader(name));
    };
    if (auto* multisampleEXT = loader("glRenderbufferStorageMultisampleEXT"))
        glRenderbufferStorageMultisample =
            reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>(multisampleEXT);
    const char* debugSuffix = IsGLESLevel(level) ? "KHR" : "";
    auto fillDebug = [&](auto& slot, const char* base)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "%s%s", base, debugSuffix);
        fill(slot, name);
    };
    fillDebug(glDebugMessageControl, "glDebugMessageControl");
    fillDebug(glDebugMessageCallback, "glDebugMessageCallback");
    fillDebug(glDebugMessageInsert, "glDebugMessageInsert");
    fillDebug(glObjectLabel, "glObjectLabel");
    fillDebug(glGetObjectLabel, "glGetObjectLabel");
    fillDebug(glPushDebugGroup, "glPushDebugGroup");
    fillDebug(glPopDebugGroup, "glPopDebugGroup");
    if (level == kGLLevelES31 || level == kGLLevelES31AEP)
        fill(glTexBuffer, "glTexBufferEXT");
    if (HasExtension("GL_OES_vertex_array_object"))
    {
        fill(glBindVertexArray, "glBindVertexArrayOES");
        fill(glDeleteVertexArrays, "glDeleteVertexArraysOES");
        fill(glGenVertexArrays, "glGenVertexArraysOES");
    }
    if (HasExtension("GL_EXT_draw_buffers"))
        fill(glDrawBuffers, "glDrawBuffersEXT");
    fill(glTexPageCommitment, "glTexPageCommitmentEXT");
    fill(glTexPageCommitment, "glTexPageCommitmentARB");
    if (HasExtension("GL_EXT_discard_framebuffer"))
        fill(glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (HasExtension("GL_OES_map_buffer"))
    {
        fill(glMapBufferOES, "glMapBufferOES");
        fill(glUnmapBuffer, "glUnmapBufferOES");
    }
    if (HasExtension("GL_EXT_map_buffer_range"))
    {
        fill(glMapBufferRange, "glMapBufferRangeEXT");
        fill(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
    }
    if (HasExtension("GL_OES_get_program_binary"))
    {
        fill(glGetProgramBinary, "glGetProgramBinaryOES");
        fill(glProgramBinary, "glProgramBinaryOES");
    }
    if (HasExtension("GL_OES_copy_image"))
        fill(glCopyImageSubData, "glCopyImageSubDataOES");
    else if (HasExtension("GL_EXT_copy_image"))
        fill(glCopyImageSubData, "glCopyImageSubDataEXT");
    if (HasExtension("GL_OES_draw_elements_base_vertex"))
    {
        fill(glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        fill(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (HasExtension("GL_EXT_draw_elements_base_vertex"))
    {
        fill(glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        fill(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (HasExtension("GL_EXT_texture_storage"))
    {
        fill(glTexStorage2D, "glTexStorage2DEXT");
        fill(glTexStorage3D, "glTexStorage3DEXT");
    }
}

bool GlesApi::HasExtension(const char* name) const
{
    if (HasCommandLineArgument("no-extensions") || glGetString == nullptr)
        return false;
    if (m_Level == kGLLevelES20 || glGetStringi == nullptr)
        return GlesExtensionListHasName(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* entry =
            reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (entry != nullptr && std::strcmp(entry, name) == 0)
            return true;
    }
    return false;
}

std::string GlesApi::GetExtensionString() const
{
    if (glGetString == nullptr)
        return std::string();
    if (m_Level == kGLLevelES20 || glGetStringi == nullptr)
    {
        const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        return all != nullptr ? std::string(all) : std::string();
    }
    std::string result;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* entry =
            reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        result += ' ';
        result += entry != nullptr ? entry : "";
    }
    return result;
}

const char* GlesApi::GetDriverString(int index) const
{
    if (index < 0 || index > 3 || glGetString == nullptr)
        return "";
    const char* text = reinterpret_cast<const char*>(glGetString(GL_VENDOR + index));
    return text != nullptr ? text : "";
}

void GlesApi::Submit(int mode)
{
    if (mode == 0)
        glFlush();
    else if (mode == 1)
        glFinish();
}

bool GlesApi::CheckErrors(const char* context, const char* file, int line)
{
    if (glGetError == nullptr)
        return true;
    int reported = 0;
    for (;;)
    {
        const GLenum code = glGetError();
        if (code == GL_NO_ERROR)
            return reported == 0;
        char message[256];
        if (context != nullptr)
            std::snprintf(message, sizeof(message), "%s: %s", context, GetGLErrorText(code));
        else
            std::snprintf(message, sizeof(message), "%s", GetGLErrorText(code));
        LogEngineMessage(message, 0, file != nullptr ? file : "", line, kLogModeAssert, 0);
        if (++reported > kGlesMaxReportedErrors)
        {
            ConsoleOutputFormat(kLogTypeLog, "GLES: error count exceeds %i, stop reporting errors\n",
                                kGlesMaxReportedErrors);
            return false;
        }
    }
}

void GlesApi::InsertDebugMarker(const char* text)
{
    if (glDebugMessageInsert != nullptr)
        glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0,
                             GL_DEBUG_SEVERITY_NOTIFICATION, -1, text);
}

void GlesApi::SetObjectLabel(GLenum identifier, GLuint name, const char* label)
{
    if (glObjectLabel != nullptr)
        glObjectLabel(identifier, name, -1, label);
    else if (glLabelObjectEXT != nullptr)
        glLabelObjectEXT(identifier, name, 0, label);
}

std::string GlesApi::GetObjectLabel(GLenum identifier, GLuint name)
{
    char label[256] = {};
    GLsizei length = 0;
    if (glGetObjectLabel != nullptr)
        glGetObjectLabel(identifier, name, sizeof(label), &length, label);
    else if (glGetObjectLabelEXT != nullptr)
        glGetObjectLabelEXT(identifier, name, sizeof(label), &length, label);
    return std::string(label, static_cast<size_t>(std::clamp<GLsizei>(length, 0, sizeof(label) - 1)));
}

std::string GlesApi::GetInfoLog(GLuint object, bool program)
{
    GLint length = 0;
    (program ? glGetProgramiv : glGetShaderiv)(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return std::string();
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    (program ? glGetProgramInfoLog : glGetShaderInfoLog)(object, length, nullptr, text.data());
    return std::string(text.data());
}

GLuint GlesApi::CompileShader(GLenum stage, const std::string& text, std::string* log)
{
    const GLuint shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    if (log != nullptr)
        *log = GetInfoLog(shader, false);
    glDeleteShader(shader);
    return 0;
}
