#pragma once
// Skinning on the GPU through transform feedback (OpenGL ES 3 and desktop levels): a generated vertex
// shader blends each vertex's bone matrices and writes position, normal and tangent into the destination
// buffer while rasterisation is off. A pose buffer keeps the bones as a uniform array, a uniform buffer or,
// when neither can hold them, a float texture (texel row b holds bone b's three rows; three textures used
// in turn so an upload never waits for one the GPU still reads), 3 rows of 4 floats per bone (the matrix's
// fourth row is implied).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"

enum GlesSkinChannel : uint32_t
{
    kGlesSkinPosition = 1u << 0,
    kGlesSkinNormal = 1u << 1,
    kGlesSkinTangent = 1u << 7,
};

class GlesSkinPoseBuffer
{
  public:
    enum Kind : int32_t
    {
        kNone = -1,
        kUniformArray = 0,
        kUniformBuffer = 1,
        kTexture = 2,
    };
    explicit GlesSkinPoseBuffer(GlesApi& api) : m_Api(api) {}
    ~GlesSkinPoseBuffer();
    GlesSkinPoseBuffer(const GlesSkinPoseBuffer&) = delete;
    GlesSkinPoseBuffer& operator=(const GlesSkinPoseBuffer&) = delete;

    // Stores `count` 4x4 matrices (16 floats each, column after column); the bone count is rounded up to
    // a multiple of 8. False when no form can hold that many bones.
    bool Update(const float* matrices, int count);
    int GetBoneCount() const { return m_BoneCount; }
    Kind GetKind() const { return m_Kind; }
    // Makes the bones available to the current program at the uniform location or block binding 0 (the
    // texture form: texture unit 0); Unbind after the draw (the texture form moves on to its next texture).
    void Bind(GLint location) const;
    void Unbind() const;
    // The texture the texture form's next upload goes to.
    GLuint GetCurrentTexture() const { return m_Textures[m_Current]; }

  private:
    GlesApi& m_Api;
    int m_BoneCount = 0;
    Kind m_Kind = kNone;
    std::vector<float> m_Rows;
    GLuint m_Buffer = 0;
    GLuint m_Textures[3] = {};
    int32_t m_TextureHeights[3] = {};
    mutable int m_Current = 0;
};

// The skinning programs (one per channel set, bones per vertex, pose form and bone count) and the queue
// of jobs that runs when the caller marks the last of a batch.
class GlesSkinning
{
  public:
    explicit GlesSkinning(GlesApi& api) : m_Api(api) {}
    ~GlesSkinning() { Release(); }
    GlesSkinning(const GlesSkinning&) = delete;
    GlesSkinning& operator=(const GlesSkinning&) = delete;

    struct Job
    {
        GLuint source;
        uint32_t sourceStride;
        GLuint skin;
        const GlesSkinPoseBuffer* pose;
        GLuint destination;
        uint32_t vertexCount;
        int bonesPerVertex;
        uint32_t channels;
    };
    // Queues the job (false, nothing queued, when its program cannot be built or the job is malformed);
    // with `last` runs every queued job, grouped by program in call order.
    bool Skin(const Job& job, bool last);
    // Deletes the programs and shaders (they are built again when needed).
    void Release();
    size_t GetProgramCount() const { return m_Programs.size(); }
    // The generated vertex text of a program (exposed for its reference-compiler test).
    static std::string VertexText(bool es, int boneCount, int bonesPerVertex, uint32_t channels,
                                  GlesSkinPoseBuffer::Kind kind);

  private:
    struct Program
    {
        GLuint program = 0;
        GLuint vertexShader = 0;
        GLint bones = -1;
    };
    const Program* FindOrBuild(const Job& job);
    void Run();

    GlesApi& m_Api;
    GLuint m_FragmentShader = 0;
    GLuint m_VertexArray = 0;
    std::map<uint64_t, Program> m_Programs;
    std::multimap<GLuint, std::pair<Job, const Program*>> m_Queue;
};
