#include "Tools/DataWriter/Shaders/BuiltinShaderResources.h"
#include <cstring>
#include <deque>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Tools/DataWriter/Shaders/ShaderSourceCompiler.h"

const BuiltinShaderSource kBuiltinShaderSources[7] = {
    {"Internal-ErrorShader.shader", "Internal-ErrorShader.shader", 0},
    {"Internal-Clear.shader", "Internal-Clear.shader", 0},
    {"Internal-Colored.shader", "Internal-Colored.shader", 0},
    {"Unlit/Color", "Unlit-Color.shader", 10750},
    {"Unlit/Texture", "Unlit-Texture.shader", 10751},
    {"Legacy Shaders/Diffuse", "Legacy/Diffuse.shader", 10752},
    {"UI/Default", "UI-Default.shader", 10753},
};

namespace
{
// Every blob handed to a shader object for writing; a deque never moves its elements.
std::deque<ShaderBlob>& KeptBlobs()
{
    static std::deque<ShaderBlob> blobs;
    return blobs;
}
} // namespace

const char* GetBuiltinShaderSourceFolder()
{
    return VELMO_BUILTIN_SHADER_SOURCES;
}

bool FillBuiltinShaderResource(Shader& shader, const char* resourceName)
{
    for (const BuiltinShaderSource& row : kBuiltinShaderSources)
    {
        if (std::strcmp(row.resourceName, resourceName) != 0)
            continue;
        CompiledShaderSource compiled;
        std::string error;
        const std::string path = std::string(GetBuiltinShaderSourceFolder()) + "/" + row.descriptionFile;
        if (!CompileShaderSource(path, compiled, &error))
        {
            ErrorString(FormatString("Built-in shader '%s' does not compile: %s", resourceName, error.c_str())
                            .c_str());
            return false;
        }
        if (shader.GetParsedForm() == nullptr)
            return false;
        *shader.GetParsedForm() = compiled.parsed;
        KeptBlobs().push_back(std::move(compiled.blob));
        shader.SetBlobForWriting(&KeptBlobs().back());
        return true;
    }
    return false;
}

std::vector<std::pair<int64_t, Shader*>> MakeBuiltinExtraShaders()
{
    std::vector<std::pair<int64_t, Shader*>> shaders;
    for (const BuiltinShaderSource& row : kBuiltinShaderSources)
    {
        if (row.extraLocalFileID == 0)
            continue;
        Shader* shader = static_cast<Shader*>(Object::CreateObjectOfType(
            TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        shader->Reset();
        shader->SetName(row.resourceName);
        if (!FillBuiltinShaderResource(*shader, row.resourceName))
        {
            Object::DeleteObject(shader);
            continue;
        }
        shaders.emplace_back(row.extraLocalFileID, shader);
    }
    return shaders;
}
