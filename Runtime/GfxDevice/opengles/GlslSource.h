#pragma once
// Text preparation of GLSL stages before they are compiled: the preamble split (leading directives,
// comments and white space), lines inserted after it, the precision statement a fragment stage needs on
// OpenGL ES, the in-place instancing-size patch, the clip-distance mask, and the reader of a program
// binary cache file. Pure text work: no GL.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kGlslInstancingToken[] = "VELMO_RUNTIME_INSTANCING_ARRAY_SIZE";
inline constexpr size_t kGlslInstancingTokenLength = sizeof(kGlslInstancingToken) - 1;
static_assert(kGlslInstancingTokenLength == 35);

// Splits `text` into its preamble and body (the preamble ends at the first character that starts neither
// white space, a "#" or "//" line, nor a "/* */" comment).
void SplitGlslPreamble(const std::string& text, std::string& preamble, std::string& body);
std::string InsertAfterPreamble(const std::string& text, const char* line);

// The fragment text with "precision highp float;" (or mediump) after its preamble on OpenGL ES, unless it
// already states a float precision; desktop texts are returned unchanged.
std::string AddFragmentPrecision(const std::string& text, bool openGLES, bool highPrecision);

// Byte offsets of the instancing token in `text` from its third occurrence on (the first two stay).
std::vector<size_t> FindInstancingTokenPositions(const std::string& text);
// Overwrites the token at each offset with `size` padded with spaces to the token's length; offsets that
// do not hold the token are left alone. The text keeps its length.
void PatchInstancingTokens(std::string& text, const std::vector<size_t>& positions, int size);

// The clip distances a vertex text writes: bit n for every "HLSLcc_ClipDistances_<n>" (n below 32).
uint32_t GetGlslClipDistanceMask(const std::string& vertexText);

// A program binary cache file: the 4-byte binary format, then the binary. False for a file shorter than
// the format word.
struct ProgramBinaryFile
{
    uint32_t format = 0;
    const uint8_t* binary = nullptr;
    size_t binarySize = 0;
};
bool ParseProgramBinaryFile(const uint8_t* data, size_t size, ProgramBinaryFile& file);
