#pragma once
// Shader objects from the repository's sources (Data/BuiltinShaders): a description per shader (name,
// properties, subshaders, passes with tags, render state and keyword variants) and one GLSL ES 3.00 text
// per pass, in the back end's naming conventions. The compiler derives the OpenGL ES 2.0 and desktop texts
// from it, and makes the parsed form with one variant record per stage, both stages naming the same program
// data block, and the LZ4 blob over the three GL platforms (5 ES 2.0, 9 ES 3, 15 desktop).
//
// Description lines ('#' starts a comment; a value is a number or a property name):
//   shader "<name>"            fallback "<name>"
//   property <name> color|vector|float|range <4 numbers>     property <name> texture <default> <dimension>
//   subshader                  lod <n>        tag <name> <value>     (tags before a pass: the subshader's)
//   pass                       name <text>    program <file>         variant [keyword...]
//   programtype <type>         (every variant's program type instead of the platform's own)
//   grabpass [<texture name>]  (a pass that copies what was drawn so far; "_GrabTexture" without a name)
//   blend <src> <dst>          blendop <op>   colmask <value>        zwrite <value>   ztest <value>
//   cull <value>               offset <factor> <units>
//   stencil ref|readmask|writemask|comp|pass|fail|zfail <value> ... (generic operation)
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderProgramData.h"

// Shader compiler platforms of the OpenGL devices and the program types their texts have.
inline constexpr uint32_t kShaderPlatformGLES20 = 5;
inline constexpr uint32_t kShaderPlatformGLES3 = 9;
inline constexpr uint32_t kShaderPlatformGLCore = 15;
int GetGlslProgramTypeOfPlatform(uint32_t platform);

// The text for a platform from a GLSL ES 3.00 text (returned as it is for platform 9).
std::string DeriveGlslText(const std::string& es3Text, uint32_t platform);

struct CompiledShaderSource
{
    SerializedShader parsed;
    ShaderBlob blob;
    // Every emitted program text, for the reference compiler: (platform, text).
    std::vector<std::pair<uint32_t, std::string>> texts;
};

// Reads the description file and its program files (relative to the description's folder). False with the
// file, the line and the reason in *error for a description it cannot read.
bool CompileShaderSource(const std::string& descriptionPath, CompiledShaderSource& out, std::string* error);
// The same from texts in memory: the description and a function that gives a program file's text (false:
// the file is missing).
bool CompileShaderSourceText(const std::string& description,
                             bool (*readProgram)(const std::string& file, std::string& text, void* context),
                             void* context, CompiledShaderSource& out, std::string* error);
