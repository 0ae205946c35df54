#pragma once
// The built-in shaders as the data writer puts them into player data: the default resources' shader rows
// ("Internal-ErrorShader.shader", "Internal-Clear.shader", "Internal-Colored.shader") and the extra built-in
// resources file ("Resources/velmo_builtin_extra": "Unlit/Color", "Unlit/Texture", "Legacy Shaders/Diffuse",
// "UI/Default"), each compiled from its source in Data/BuiltinShaders. The compiled blobs a shader object
// writes are kept by this unit for the life of the process.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Shader;

struct BuiltinShaderSource
{
    // The default resources row name, or the shader name for the extra resources.
    const char* resourceName;
    const char* descriptionFile; // relative to Data/BuiltinShaders
    int64_t extraLocalFileID;    // 0: a default resources row
};
extern const BuiltinShaderSource kBuiltinShaderSources[7];

// The folder of the built-in shader sources.
const char* GetBuiltinShaderSourceFolder();

// Gives a shader object the compiled source of the built-in resource of that name (its parsed form and the
// blob it writes); false when there is no source of that name, or it does not compile (logged).
bool FillBuiltinShaderResource(Shader& shader, const char* resourceName);

// New shader objects of the extra built-in resources with their local file ids (the caller owns them).
std::vector<std::pair<int64_t, Shader*>> MakeBuiltinExtraShaders();
