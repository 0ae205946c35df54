// The GlesApi's cache of bound GL state: calls that would change nothing are skipped and counted.
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/opengles/GlesApi.h"

void GlesApi::InvalidateState()
{
    std::memset(&m_State, 0xFF, sizeof(m_State));
    ++m_VertexInputEpoch;
    for (float& channel : m_State.clearColor)
        channel = std::nanf("");
}

int GlesApi::CapabilityIndex(GLenum capability) const
{
    static const GLenum kCached[kCachedCapabilities] = {GL_BLEND,
                                                        GL_CULL_FACE,
                                                        GL_DEPTH_TEST,
                                                        GL_SCISSOR_TEST,
                                                        GL_STENCIL_TEST,
                                                        GL_POLYGON_OFFSET_FILL,
                                                        GL_SAMPLE_ALPHA_TO_COVERAGE,
                                                        GL_RASTERIZER_DISCARD};
    for (int i = 0; i < kCachedCapabilities; ++i)
        if (kCached[i] == capability)
            return i;
    return -1;
}

void GlesApi::UseProgram(GLuint program)
{
    if (Skip(m_State.program == program))
        return;
    m_State.program = program;
    glUseProgram(program);
}

void GlesApi::BindBuffer(GLenum target, GLuint buffer)
{
    GLuint* cached = target == GL_ARRAY_BUFFER           ? &m_State.arrayBuffer
                     : target == GL_ELEMENT_ARRAY_BUFFER ? &m_State.elementBuffer
                                                         : nullptr;
    if (cached != nullptr)
    {
        if (Skip(*cached == buffer))
            return;
        *cached = buffer;
    }
    glBindBuffer(target, buffer);
}

void GlesApi::BindFramebuffer(GLenum target, GLuint framebuffer)
{
    const bool draw = target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER;
    const bool read = target == GL_FRAMEBUFFER || target == GL_READ_FRAMEBUFFER;
    if (Skip((!draw || m_State.drawFramebuffer == framebuffer) &&
             (!read || m_State.readFramebuffer == framebuffer)))
        return;
    if (draw)
        m_State.drawFramebuffer = framebuffer;
    if (read)
        m_State.readFramebuffer = framebuffer;
    glBindFramebuffer(target, framebuffer);
}

void GlesApi::BindVertexArray(GLuint vertexArray)
{
    if (glBindVertexArray == nullptr || Skip(m_State.vertexArray == vertexArray))
        return;
    m_State.vertexArray = vertexArray;
    // The element-array binding and the attribute arrays belong to the vertex array object.
    m_State.elementBuffer = kUnknown;
    std::memset(m_State.attributes, 0xFF, sizeof(m_State.attributes));
    ++m_VertexInputEpoch;
    glBindVertexArray(vertexArray);
}

void GlesApi::ActiveTexture(int unit)
{
    if (Skip(m_State.activeUnit == static_cast<GLuint>(unit)))
        return;
    m_State.activeUnit = static_cast<GLuint>(unit);
    glActiveTexture(GL_TEXTURE0 + unit);
}

void GlesApi::BindTexture(int unit, GLenum target, GLuint texture)
{
    const bool cached = unit >= 0 && unit < kMaxTextureUnits;
    if (cached && Skip(m_State.textures[unit] == texture && m_State.textureTargets[unit] == target))
        return;
    ActiveTexture(unit);
    if (cached)
    {
        m_State.textures[unit] = texture;
        m_State.textureTargets[unit] = target;
    }
    glBindTexture(target, texture);
}

void GlesApi::Viewport(int x, int y, int width, int height)
{
    const GLuint value[4] = {GLuint(x), GLuint(y), GLuint(width), GLuint(height)};
    if (Skip(std::memcmp(m_State.viewport, value, sizeof(value)) == 0))
        return;
    std::memcpy(m_State.viewport, value, sizeof(value));
    glViewport(x, y, width, height);
}

void GlesApi::Scissor(int x, int y, int width, int height)
{
    const GLuint value[4] = {GLuint(x), GLuint(y), GLuint(width), GLuint(height)};
    if (Skip(std::memcmp(m_State.scissor, value, sizeof(value)) == 0))
        return;
    std::memcpy(m_State.scissor, value, sizeof(value));
    glScissor(x, y, width, height);
}

void GlesApi::ClearColor(float r, float g, float b, float a)
{
    const float value[4] = {r, g, b, a};
    // NaN never compares equal, so an unknown colour is always set.
    if (Skip(value[0] == m_State.clearColor[0] && value[1] == m_State.clearColor[1] &&
             value[2] == m_State.clearColor[2] && value[3] == m_State.clearColor[3]))
        return;
    std::memcpy(m_State.clearColor, value, sizeof(value));
    glClearColor(r, g, b, a);
}

void GlesApi::ColorMask(bool r, bool g, bool b, bool a)
{
    const GLuint mask = (r ? 8u : 0u) | (g ? 4u : 0u) | (b ? 2u : 0u) | (a ? 1u : 0u);
    if (Skip(m_State.colorMask == mask))
        return;
    m_State.colorMask = mask;
    glColorMask(r, g, b, a);
}

void GlesApi::DepthMask(bool write)
{
    if (Skip(m_State.depthMask == (write ? 1 : 0)))
        return;
    m_State.depthMask = write ? 1 : 0;
    glDepthMask(write ? GL_TRUE : GL_FALSE);
}

void GlesApi::DepthFunc(GLenum function)
{
    if (Skip(m_State.depthFunc == function))
        return;
    m_State.depthFunc = function;
    glDepthFunc(function);
}

void GlesApi::CullFace(GLenum face)
{
    if (Skip(m_State.cullFace == face))
        return;
    m_State.cullFace = face;
    glCullFace(face);
}

void GlesApi::SetCapability(GLenum capability, bool enabled)
{
    const int index = CapabilityIndex(capability);
    if (index >= 0)
    {
        if (Skip(m_State.capabilities[index] == (enabled ? 1 : 0)))
            return;
        m_State.capabilities[index] = enabled ? 1 : 0;
    }
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

void GlesApi::EnableVertexAttribArray(GLuint index, bool enabled)
{
    const bool cached = index < kMaxCachedAttributes;
    if (cached)
    {
        if (Skip(m_State.attributes[index] == (enabled ? 1 : 0)))
            return;
        m_State.attributes[index] = enabled ? 1 : 0;
    }
    if (enabled)
        glEnableVertexAttribArray(index);
    else
        glDisableVertexAttribArray(index);
}

void GlesApi::ForgetBuffer(GLuint buffer)
{
    // Deleting a buffer detaches it from the bound attribute arrays, and its name may come back.
    ++m_VertexInputEpoch;
    if (m_State.arrayBuffer == buffer)
        m_State.arrayBuffer = kUnknown;
    if (m_State.elementBuffer == buffer)
        m_State.elementBuffer = kUnknown;
}

void GlesApi::ForgetProgram(GLuint program)
{
    if (m_State.program == program)
        m_State.program = kUnknown;
}

void GlesApi::ForgetFramebuffer(GLuint framebuffer)
{
    if (m_State.drawFramebuffer == framebuffer)
        m_State.drawFramebuffer = kUnknown;
    if (m_State.readFramebuffer == framebuffer)
        m_State.readFramebuffer = kUnknown;
}

void GlesApi::ForgetTexture(GLuint texture)
{
    for (int unit = 0; unit < kMaxTextureUnits; ++unit)
        if (m_State.textures[unit] == texture)
            m_State.textures[unit] = kUnknown;
}
