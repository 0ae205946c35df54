#include "Runtime/GfxDevice/opengles/GlesTextureBlitter.h"

#include <cstdio>
#include <string>
#include "Runtime/Logging/LogAssert.h"

namespace
{
const char* VersionLine(GLContextLevel level)
{
    if (IsDesktopGLLevel(level))
        return "#version 150";
    return level == kGLLevelES20 ? "" : "#version 300 es";
}

const char* Defines(GLContextLevel level)
{
    if (level == kGLLevelES20)
        return "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"
               "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
    return "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n"
           "#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n"
           "#define SAMPLE_TEXTURE_2D texture\n";
}

// The triangle (x, y, u, v) covering the viewport, texture coordinates 0 to 1 across it.
constexpr float kVertices[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
constexpr uint16_t kIndices[3] = {0, 1, 2};

GLuint CompileStage(GlesApi& api, GLenum stage, const std::string& source)
{
    std::string log;
    const GLuint shader = api.CompileShader(stage, source, &log);
    if (shader == 0)
        ErrorString(("OPENGL: the texture blitter's shader failed to compile: " + log).c_str());
    return shader;
}
} // namespace

std::string GlesTextureBlitter::VertexSource(GLContextLevel level)
{
    char text[1024];
    std::snprintf(
        text, sizeof(text),
        "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
        "VARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
        "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n",
        VersionLine(level), Defines(level));
    return text;
}

std::string GlesTextureBlitter::FragmentSource(GLContextLevel level, int opacity, bool srgb)
{
    const char* toSRGB =
        srgb ? "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * "
               "1.055 - vec3(0.055), step(vec3(0.003130), c));\n}\n"
             : "";
    const char* color =
        srgb ? (opacity == 0 ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(LinearToSRGB(c.rgb), c.a)")
             : (opacity == 0 ? "vec4(c.rgb, 1.0)" : "c");
    char text[1536];
    std::snprintf(text, sizeof(text),
                  "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n"
                  "    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n"
                  "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n",
                  VersionLine(level), Defines(level), toSRGB, color);
    return text;
}

GLuint GlesTextureBlitter::Build(int opacity, bool srgb)
{
    const GLContextLevel level = m_Api.GetLevel();
    const GLuint vertex = CompileStage(m_Api, GL_VERTEX_SHADER, VertexSource(level));
    const GLuint fragment = CompileStage(m_Api, GL_FRAGMENT_SHADER, FragmentSource(level, opacity, srgb));
    GLuint program = 0;
    if (vertex != 0 && fragment != 0)
    {
        program = m_Api.glCreateProgram();
        m_Api.glAttachShader(program, vertex);
        m_Api.glAttachShader(program, fragment);
        m_Api.glBindAttribLocation(program, 0, "vertex");
        m_Api.glLinkProgram(program);
        GLint linked = 0;
        m_Api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            ErrorString("OPENGL: the texture blitter's program failed to link");
            m_Api.glDeleteProgram(program);
            program = 0;
        }
    }
    if (vertex != 0)
        m_Api.glDeleteShader(vertex);
    if (fragment != 0)
        m_Api.glDeleteShader(fragment);
    return program;
}

bool GlesTextureBlitter::Prepare(int opacity, bool srgb)
{
    Variant& variant = m_Variants[opacity != 0 ? 1 : 0][srgb ? 1 : 0];
    if (!variant.tried)
    {
        variant.tried = true;
        variant.name = Build(opacity, srgb);
        if (variant.name != 0)
        {
            variant.texture = m_Api.glGetUniformLocation(variant.name, "tex");
            variant.uvOffsetAndScale = m_Api.glGetUniformLocation(variant.name, "uvOffsetAndScale");
        }
    }
    if (variant.name != 0 && m_VertexBuffer == 0)
    {
        m_Api.glGenBuffers(1, &m_VertexBuffer);
        m_Api.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
        m_Api.glBufferData(GL_ARRAY_BUFFER, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
        m_Api.glGenBuffers(1, &m_IndexBuffer);
        m_Api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
        m_Api.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
        m_Api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    m_Selected = &variant;
    return variant.name != 0;
}

void GlesTextureBlitter::Use(const float uvOffsetAndScale[4])
{
    if (GetProgram() == 0)
        return;
    m_Api.UseProgram(m_Selected->name);
    m_Api.ForgetVertexInput();
    m_Api.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
    m_Api.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
    m_Api.EnableVertexAttribArray(0, true);
    m_Api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
    m_Api.glUniform1i(m_Selected->texture, 0);
    m_Api.glUniform4fv(m_Selected->uvOffsetAndScale, 1, uvOffsetAndScale);
}

void GlesTextureBlitter::Release()
{
    for (auto& row : m_Variants)
        for (Variant& variant : row)
        {
            if (variant.name != 0)
            {
                m_Api.ForgetProgram(variant.name);
                m_Api.glDeleteProgram(variant.name);
            }
            variant = Variant{};
        }
    m_Selected = nullptr;
    for (GLuint* buffer : {&m_VertexBuffer, &m_IndexBuffer})
        if (*buffer != 0)
        {
            m_Api.ForgetBuffer(*buffer);
            m_Api.glDeleteBuffers(1, buffer);
            *buffer = 0;
        }
}
