#pragma once
// A GLSL program of the OpenGL ES back end. Its source is one text holding every stage in "#ifdef VERTEX"
// and "#ifdef FRAGMENT" blocks around a shared part; each stage is the shared part followed by its block,
// and fragment stages on OpenGL ES get a float precision when they state none. Vertex attributes are bound
// before linking by the names of the vertex attribute table; locations are dense in table order and the
// channel mask records which vertex channels the program reads.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlslParameters.h"

// Vertex channels: 0 position, 1 normal, 2 colour, 3 to 6 texture coordinates 0 to 3, 7 tangent.
inline constexpr int kGlesVertexChannelCount = 8;
inline constexpr int kGlesVertexAttributeNameCount = 18;
struct GlesVertexAttributeName
{
    const char* name;
    int channel;
};
extern const GlesVertexAttributeName kGlesVertexAttributeNames[kGlesVertexAttributeNameCount];

// A uniform of the program outside uniform blocks, as the linker of its first variant reports it (arrays
// by their name without "[0]"); samplers take texture units in the order they are reported.
struct GlslUniformInfo
{
    std::string name;
    GLenum type = 0;
    int arraySize = 1;
    int textureUnit = -1;
    // The built-in per-draw matrix the uniform is (BuiltinInstanceMatrix), -1 for other uniforms; a matrix
    // the cross-compiler turned into vec4 rows ("hlslcc_mtx4x4" before its name) is vectorised.
    int builtinMatrix = -1;
    bool vectorized = false;
};
// The matrix name of a cross-compiler vectorised matrix uniform ("hlslcc_mtx" column digit "x" row digit
// name, both dimensions 2 to 4) with its columns and rows; false for other names.
bool ParseGlslVectorizedMatrixName(const std::string& uniform, std::string& name, int& columns, int& rows);
bool IsSamplerType(GLenum type);

class GlslProgramGLES
{
  public:
    explicit GlslProgramGLES(GlesApi& api) : m_Api(api) {}
    ~GlslProgramGLES();
    GlslProgramGLES(const GlslProgramGLES&) = delete;
    GlslProgramGLES& operator=(const GlslProgramGLES&) = delete;

    // Compiles and links the first variant (the instancing size tokens left to the text's own default);
    // false (with the driver's log logged) when either fails. The program is then not supported and draws
    // with it are skipped.
    bool Create(const char* source, const char* name);
    bool IsSupported() const { return !m_Variants.empty(); }
    // The current variant's GL program.
    GLuint GetGLProgram() const { return m_Variants.empty() ? 0 : m_Variants[m_Current].program; }

    // Makes the variant for an instancing array size current (0: the first variant), building it from
    // the texts with the size written over the instancing tokens; true when the current variant changed.
    // A variant that fails to build leaves VariantFailed set until the next selection: draws are skipped.
    bool SelectVariant(int instancingArraySize);
    bool VariantFailed() const { return m_VariantFailed; }
    size_t GetVariantCount() const { return m_Variants.size(); }
    int GetCurrentInstancingArraySize() const
    {
        return m_Variants.empty() ? 0 : m_Variants[m_Current].instancingArraySize;
    }
    uint32_t GetCompiledVariantCount() const { return m_CompiledVariants; }

    // The parameters the program's values are described by (kept by the caller for the program's life):
    // their loose values get a uniform cache, located by name in every variant.
    void SetParameters(const ProgramParameterSet* params);
    // Stores a value buffer's values (loose ones in the cache, constant-buffer ones in `constantBuffers`)
    // and collects its texture bindings; false for a malformed buffer or without parameters.
    bool ApplyParameters(const uint8_t* data, size_t size, GlesConstantBufferSet& constantBuffers,
                         bool bindConstantBuffers, std::vector<GfxTextureBinding>& textures);
    // Makes the variant for the size current and sends the loose values changed since that variant's last
    // upload; answers how many uniforms went to GL.
    int PrepareForDraw(int instancingArraySize);

    // Reflection: the loose uniforms, and the location of one in the current variant (-1: not there).
    const std::vector<GlslUniformInfo>& GetUniforms() const { return m_Uniforms; }
    int FindUniform(const char* name) const;
    // Uniform block i of the program is bound at binding point i in every variant; -1 when absent.
    int FindUniformBlock(const char* name) const;
    GLint GetUniformLocation(int uniform) const;
    // The built-in matrix slot's uniform (index into GetUniforms, -1 when the program does not read it).
    int GetBuiltinMatrixUniform(int slot) const;
    // Sends a built-in matrix (16 floats, column after column) to the current variant when the program
    // reads it and the value differs from the one this variant has; the variant must be current in GL.
    // Answers whether it went to GL.
    bool SetBuiltinMatrix(int slot, const float* matrix);
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    // The attribute location of a vertex channel, -1 when the program does not read it.
    int GetChannelLocation(int channel) const;

    // True the first time a draw with this (failed) program is skipped, so the skip is logged once.
    bool FirstSkippedDraw() { return !std::exchange(m_SkipLogged, true); }

    // Binds the table's attribute names found in the vertex text (plain substring search) at dense
    // locations; false, logged, when more names occur than the context has attributes.
    static bool BindAttributes(GlesApi& api, const char* vertexText, GLuint program, int maxAttributes,
                               uint32_t& channelMask);
    // The vertex and fragment texts of a source: its "#ifdef VERTEX" and "#ifdef FRAGMENT" blocks, each after
    // the text outside every block.
    static void SplitStages(const char* source, std::string& vertex, std::string& fragment);

  private:
    struct Variant
    {
        int instancingArraySize;
        GLuint program;
        std::vector<GLint> locations;            // per reflected uniform
        std::vector<int32_t> parameterLocations; // per loose parameter
        uint32_t nextUploadStamp = 1;
        // The built-in matrices this variant has (valid once sent).
        float builtinValues[6][16] = {};
        uint8_t builtinSent = 0;
    };
    void LocateParameters(Variant& variant);
    struct Stage
    {
        std::string text;
        std::vector<size_t> tokenPositions;
    };
    GLuint Link(const std::string& vertexText, const std::string& fragmentText, uint32_t& mask);
    void ReflectUniforms(GLuint program);
    void InitVariant(Variant& variant);

    GlesApi& m_Api;
    std::vector<Variant> m_Variants; // sorted by instancing array size
    size_t m_Current = 0;
    Stage m_Stages[2]; // vertex, fragment
    std::vector<GlslUniformInfo> m_Uniforms;
    int m_BuiltinUniforms[6] = {-1, -1, -1, -1, -1, -1};
    std::vector<std::string> m_UniformBlocks;
    std::vector<int> m_FailedSizes;
    const ProgramParameterSet* m_Parameters = nullptr;
    GlesUniformCache m_UniformCache;
    uint32_t m_Stamp = 1;
    uint32_t m_CompiledVariants = 0;
    bool m_VariantFailed = false;
    uint32_t m_ChannelMask = 0;
    int8_t m_ChannelLocations[kGlesVertexChannelCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::string m_Name;
    bool m_SkipLogged = false;
};
