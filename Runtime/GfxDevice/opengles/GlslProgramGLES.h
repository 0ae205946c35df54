#pragma once
// A GLSL program of the OpenGL ES back end. Its source is one text holding every stage in "#ifdef VERTEX"
// and "#ifdef FRAGMENT" blocks around a shared part; each stage is the shared part followed by its block,
// and fragment stages on OpenGL ES get a float precision when they state none. Vertex attributes are bound before linking by the names of the
// vertex attribute table; locations are dense in table order and the channel mask records which vertex
// channels the program reads.
#include <cstdint>
#include <string>
#include <utility>
#include "Runtime/GfxDevice/opengles/GlesApi.h"

// Vertex channels: 0 position, 1 normal, 2 colour, 3 to 6 texture coordinates 0 to 3, 7 tangent.
inline constexpr int kGlesVertexChannelCount = 8;
inline constexpr int kGlesVertexAttributeNameCount = 18;
struct GlesVertexAttributeName
{
    const char* name;
    int channel;
};
extern const GlesVertexAttributeName kGlesVertexAttributeNames[kGlesVertexAttributeNameCount];

class GlslProgramGLES
{
  public:
    explicit GlslProgramGLES(GlesApi& api) : m_Api(api) {}
    ~GlslProgramGLES();
    GlslProgramGLES(const GlslProgramGLES&) = delete;
    GlslProgramGLES& operator=(const GlslProgramGLES&) = delete;

    // Compiles and links; false (with the driver's log logged) when either fails. The program is then
    // not supported and draws with it are skipped.
    bool Create(const char* source, const char* name);
    bool IsSupported() const { return m_Program != 0; }
    GLuint GetGLProgram() const { return m_Program; }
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
    GlesApi& m_Api;
    GLuint m_Program = 0;
    uint32_t m_ChannelMask = 0;
    int8_t m_ChannelLocations[kGlesVertexChannelCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::string m_Name;
    bool m_SkipLogged = false;
};
