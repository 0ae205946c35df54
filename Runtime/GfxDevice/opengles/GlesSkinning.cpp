#include "Runtime/GfxDevice/opengles/GlesSkinning.h"

#include <string>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogConsole.h"

namespace
{
bool UniformArrayFits(int bones)
{
    return bones < (GetGraphicsCaps().gles.maxVertexUniforms / 4 - 10) / 3;
}
bool UniformBufferFits(int bones)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    return gles.hasUniformBuffer && gles.maxUniformBlockSize / 48 >= bones;
}
bool TextureFits(int bones)
{
    return GetGraphicsCaps().maxTextureSize >= bones;
}
} // namespace

GlesSkinPoseBuffer::~GlesSkinPoseBuffer()
{
    if (m_Buffer != 0)
    {
        m_Api.ForgetBuffer(m_Buffer);
        m_Api.glDeleteBuffers(1, &m_Buffer);
    }
    for (GLuint& texture : m_Textures)
        if (texture != 0)
        {
            m_Api.ForgetTexture(texture);
            m_Api.glDeleteTextures(1, &texture);
        }
}

bool GlesSkinPoseBuffer::Update(const float* matrices, int count)
{
    if (matrices == nullptr || count <= 0)
        return false;
    const int bones = (count + 7) / 8 * 8;
    const Kind kind = UniformArrayFits(bones)    ? kUniformArray
                      : UniformBufferFits(bones) ? kUniformBuffer
                      : TextureFits(bones)       ? kTexture
                                                 : kNone;
    if (kind == kNone)
    {
        ErrorString("OPENGL: skinning pose with more bones than the device can hold");
        return false;
    }
    m_BoneCount = bones;
    m_Kind = kind;
    m_Rows.assign(static_cast<size_t>(bones) * 12, 0.0f);
    for (int b = 0; b < count; ++b)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                m_Rows[static_cast<size_t>(b) * 12 + row * 4 + column] = matrices[b * 16 + column * 4 + row];
    if (kind == kUniformBuffer)
    {
        if (m_Buffer == 0)
            m_Api.glGenBuffers(1, &m_Buffer);
        m_Api.BindBuffer(GL_UNIFORM_BUFFER, m_Buffer);
        m_Api.glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(m_Rows.size() * sizeof(float)),
                           m_Rows.data(), GL_DYNAMIC_DRAW);
    }
    else if (kind == kTexture)
    {
        // Three texels of four floats per bone; a texture too small for the bones is made again.
        GLuint& texture = m_Textures[m_Current];
        if (texture == 0 || m_TextureHeights[m_Current] < bones)
        {
            if (texture != 0)
            {
                m_Api.ForgetTexture(texture);
                m_Api.glDeleteTextures(1, &texture);
            }
            m_Api.glGenTextures(1, &texture);
            m_Api.BindTexture(0, GL_TEXTURE_2D, texture);
            m_Api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, bones, 0, GL_RGBA, GL_FLOAT, nullptr);
            // Float textures are not filtered; every fetch hits a texel centre.
            m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            m_TextureHeights[m_Current] = bones;
        }
        m_Api.BindTexture(0, GL_TEXTURE_2D, texture);
        m_Api.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        m_Api.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, bones, GL_RGBA, GL_FLOAT, m_Rows.data());
    }
    return true;
}

void GlesSkinPoseBuffer::Bind(GLint location) const
{
    if (m_Kind == kUniformArray)
        m_Api.glUniform4fv(location, static_cast<GLsizei>(m_Rows.size() / 4), m_Rows.data());
    else if (m_Kind == kUniformBuffer)
        m_Api.glBindBufferBase(GL_UNIFORM_BUFFER, 0, m_Buffer);
    else if (m_Kind == kTexture)
        m_Api.BindTexture(0, GL_TEXTURE_2D, m_Textures[m_Current]);
}

void GlesSkinPoseBuffer::Unbind() const
{
    if (m_Kind != kTexture)
        return;
    m_Api.BindTexture(0, GL_TEXTURE_2D, 0);
    m_Current = (m_Current + 1) % 3;
}

std::string GlesSkinning::VertexText(bool es, int boneCount, int bonesPerVertex, uint32_t channels,
                                     GlesSkinPoseBuffer::Kind kind)
{
    const bool normals = (channels & kGlesSkinNormal) != 0, tangents = (channels & kGlesSkinTangent) != 0;
    const std::string H = es ? " highp " : " ";
    std::string t = std::string("#version ") + (es ? "300 es\n" : "150\n") + "\n";
    if (!es)
        t += "#extension GL_ARB_explicit_attrib_location : enable\n";
    t += "const int max_bone_count = " + std::to_string(boneCount) + ";\nconst" + H +
         "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst" + H +
         "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=0) in vec3 in_vertex;\n";
    int c = 1;
    if (normals)
        t += "layout(location=1) in vec3 in_normal;\n", c = 2;
    if (bonesPerVertex == 1)
        t += "layout(location=" + std::to_string(c) + ") in " + (es ? "highp float" : "float") +
             " in_boneIndices;\n";
    else
    {
        const std::string vec = bonesPerVertex == 2 ? "vec2" : "vec4";
        t += "layout(location=" + std::to_string(c) + ") in " + vec + " in_boneIndices;\n";
        t += "layout(location=" + std::to_string(c + 1) + ") in " + vec + " in_boneWeights;\n";
    }
    if (tangents)
        t += "layout(location=" + std::to_string(bonesPerVertex == 1 ? c + 1 : c + 2) +
             ") in vec4 in_tangent;\n";
    t += "out vec3 out_pos;\n";
    if (normals)
        t += "out vec3 out_normal;\n";
    if (tangents)
        t += "out vec4 out_tangent;\n";
    t += "\n";
    const bool block = kind == GlesSkinPoseBuffer::kUniformBuffer;
    if (kind == GlesSkinPoseBuffer::kTexture)
    {
        // A vertex-stage sampler defaults to low precision on ES: the bones are fetched in high precision.
        t += es ? "uniform highp sampler2D bones;\n" : "uniform sampler2D bones;\n";
        t += "#define GET_MATRIX(idx) mat4(";
        static const char* const kColumns[3] = {"0.166", "0.5", "0.833"};
        for (int column = 0; column < 3; ++column)
            t += std::string("textureLod(bones, vec2(") + kColumns[column] +
                 ", (float(idx) * max_bone_count_inv) + half_texel), 0.0)" + (column == 2 ? " " : ", ");
    }
    else
    {
        t += block ? "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n"
                   : "uniform vec4 bones[max_bone_count*3];\n";
        const std::string b = block ? "Matrices.bones" : "bones";
        t += "#define GET_MATRIX(idx) mat4( " + b + "[int(idx)*3 + 0], " + b + "[int(idx)*3 + 1], " + b +
             "[int(idx)*3 + 2]";
    }
    t += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 1)
        t += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    else
    {
        t += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        static const char* kComponents = "xyzw";
        for (int i = 1; i < bonesPerVertex; ++i)
            t += "\tif(in_boneWeights[" + std::to_string(i) +
                 "] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices." + kComponents[i] +
                 ") * in_boneWeights[" + std::to_string(i) + "] ;\n ";
    }
    t += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    if (normals)
        t += "\tout_normal = ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix).xyz;\n";
    if (tangents)
        t += "\tout_tangent = vec4( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix).xyz, in_tangent.w);\n";
    return t + "}\n";
}

const GlesSkinning::Program* GlesSkinning::FindOrBuild(const Job& job)
{
    const uint64_t key = job.channels + (uint64_t(job.bonesPerVertex) << 16) +
                         (uint64_t(job.pose->GetKind()) << 19) + (uint64_t(job.pose->GetBoneCount()) << 25);
    auto found = m_Programs.find(key);
    if (found != m_Programs.end())
        return &found->second;
    const bool es = IsGLESLevel(m_Api.GetLevel());
    if (m_FragmentShader == 0)
    {
        std::string text = std::string("#version ") + (es ? "300 es" : "150") + "\n\n";
        if (es)
            text += "precision lowp float;\n";
        text += "out vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
        m_FragmentShader = m_Api.CompileShader(GL_FRAGMENT_SHADER, text);
        if (m_FragmentShader == 0)
        {
            ConsoleOutputFormat(kLogTypeLog,
                                "ERROR: Unable to compile Transform Feedback fragment shader!\n");
            return nullptr;
        }
    }
    Program entry;
    entry.vertexShader =
        m_Api.CompileShader(GL_VERTEX_SHADER, VertexText(es, job.pose->GetBoneCount(), job.bonesPerVertex,
                                                         job.channels, job.pose->GetKind()));
    if (entry.vertexShader == 0)
    {
        ConsoleOutputFormat(kLogTypeLog, "ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return nullptr;
    }
    entry.program = m_Api.glCreateProgram();
    m_Api.glAttachShader(entry.program, entry.vertexShader);
    m_Api.glAttachShader(entry.program, m_FragmentShader);
    const char* varyings[3];
    GLsizei count = 0;
    if (job.channels & kGlesSkinPosition)
        varyings[count++] = "out_pos";
    if (job.channels & kGlesSkinNormal)
        varyings[count++] = "out_normal";
    if (job.channels & kGlesSkinTangent)
        varyings[count++] = "out_tangent";
    m_Api.glTransformFeedbackVaryings(entry.program, count, varyings, GL_INTERLEAVED_ATTRIBS);
    m_Api.glLinkProgram(entry.program);
    GLint linked = 0;
    m_Api.glGetProgramiv(entry.program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        ConsoleOutputFormat(kLogTypeLog, "ERROR: Unable to link Transform Feedback shader!\n");
        m_Api.glDeleteProgram(entry.program);
        m_Api.glDeleteShader(entry.vertexShader);
        return nullptr;
    }
    if (job.pose->GetKind() == GlesSkinPoseBuffer::kUniformBuffer)
    {
        entry.bones = static_cast<GLint>(m_Api.glGetUniformBlockIndex(entry.program, "MtxBlock"));
        m_Api.glUniformBlockBinding(entry.program, static_cast<GLuint>(entry.bones), 0);
    }
    else
        entry.bones = m_Api.glGetUniformLocation(entry.program, "bones");
    // The texture form samples unit 0.
    if (job.pose->GetKind() == GlesSkinPoseBuffer::kTexture)
    {
        m_Api.UseProgram(entry.program);
        m_Api.glUniform1i(entry.bones, 0);
    }
    return &m_Programs.emplace(key, entry).first->second;
}

bool GlesSkinning::Skin(const Job& job, bool last)
{
    const bool valid = job.pose != nullptr && job.pose->GetKind() != GlesSkinPoseBuffer::kNone &&
                       job.source != 0 && job.skin != 0 && job.destination != 0 && job.channels != 0 &&
                       (job.bonesPerVertex == 1 || job.bonesPerVertex == 2 || job.bonesPerVertex == 4);
    const Program* program = valid && m_Api.glBeginTransformFeedback != nullptr ? FindOrBuild(job) : nullptr;
    if (program != nullptr)
        m_Queue.emplace(program->program, std::make_pair(job, program));
    if (last)
        Run();
    return program != nullptr;
}

void GlesSkinning::Run()
{
    if (m_Queue.empty())
        return;
    if (m_VertexArray == 0)
        m_Api.glGenVertexArrays(1, &m_VertexArray);
    m_Api.BindVertexArray(m_VertexArray);
    m_Api.SetCapability(GL_RASTERIZER_DISCARD, true);
    for (const auto& [name, queued] : m_Queue)
    {
        const Job& job = queued.first;
        m_Api.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, job.destination);
        m_Api.UseProgram(name);
        job.pose->Bind(queued.second->bones);
        // Locations in channel order: position, normal, bone indices, weights, tangent.
        const bool normals = (job.channels & kGlesSkinNormal) != 0;
        const GLsizei skinStride = job.bonesPerVertex == 1 ? 4 : job.bonesPerVertex == 2 ? 16 : 32;
        GLuint location = 0;
        auto attribute = [&](GLuint buffer, GLint size, GLenum type, GLsizei stride, uintptr_t offset)
        {
            m_Api.BindBuffer(GL_ARRAY_BUFFER, buffer);
            m_Api.glEnableVertexAttribArray(location);
            m_Api.glVertexAttribPointer(location++, size, type, GL_FALSE, stride,
                                        reinterpret_cast<const void*>(offset));
        };
        const GLsizei stride = static_cast<GLsizei>(job.sourceStride);
        attribute(job.source, 3, GL_FLOAT, stride, 0);
        if (normals)
            attribute(job.source, 3, GL_FLOAT, stride, 12);
        const uintptr_t indexOffset = job.bonesPerVertex == 4 ? 16 : job.bonesPerVertex == 2 ? 8 : 0;
        attribute(job.skin, job.bonesPerVertex, GL_UNSIGNED_INT, skinStride, indexOffset);
        if (job.bonesPerVertex > 1)
            attribute(job.skin, job.bonesPerVertex, GL_FLOAT, skinStride, 0);
        if (job.channels & kGlesSkinTangent)
            attribute(job.source, 4, GL_FLOAT, stride, normals ? 24 : 12);
        m_Api.glBeginTransformFeedback(GL_POINTS);
        m_Api.glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(job.vertexCount));
        m_Api.glEndTransformFeedback();
        job.pose->Unbind();
        while (location > 0)
            m_Api.glDisableVertexAttribArray(--location);
    }
    m_Queue.clear();
    m_Api.SetCapability(GL_RASTERIZER_DISCARD, false);
    if (GetGraphicsCaps().gles.maxUniformBufferBindings > 0)
        m_Api.glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    m_Api.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
}

void GlesSkinning::Release()
{
    if (m_Api.glDeleteProgram == nullptr)
        return;
    for (auto& [key, entry] : m_Programs)
    {
        m_Api.ForgetProgram(entry.program);
        m_Api.glDeleteProgram(entry.program);
        m_Api.glDeleteShader(entry.vertexShader);
    }
    m_Programs.clear();
    if (m_FragmentShader != 0)
        m_Api.glDeleteShader(m_FragmentShader);
    m_FragmentShader = 0;
    if (m_VertexArray != 0)
        m_Api.glDeleteVertexArrays(1, &m_VertexArray);
    m_VertexArray = 0;
}
