// Writes the seeds of the shader fuzz entry points (run by hand with --gtest_also_run_disabled_tests; the
// corpora are committed): binary program data of each version and cut at its sections, and blob entries of
// the writer's program data with their declared lengths.
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/Shaders/ShaderBlobWriter.h"
#include "Tools/DataWriter/Shaders/ShaderSourceCompiler.h"

namespace
{
void WriteSeed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ShaderFuzzCorpus, DISABLED_Write)
{
    const std::string corpus = std::string(VELMO_SHADERS_TEST_DIR) + "/Corpus";
    CompiledShaderSource source;
    std::string error;
    ASSERT_TRUE(
        CompileShaderSource(std::string(VELMO_BUILTIN_SHADERS) + "/Unlit-Texture.shader", source, &error))
        << error;
    BinaryProgramDataSource data;
    data.gpuProgramType = 4;
    data.keywords = {"FOG_LINEAR", "SEED"};
    data.code = "void main() {}";
    data.channels = {{0, 12}, {3, 14}};
    BinaryProgramDataSource::Block globals;
    globals.values = {{"_Color", 0, 1, 4, 0, 0, 0}, {"_Matrix", 0, 4, 4, 1, 0, 16}};
    BinaryProgramDataSource::Block buffer;
    buffer.name = "PerDraw";
    buffer.size = 64;
    buffer.values = {{"Light.position", 0, 1, 3, 0, 0, 32}};
    buffer.structs = {{"Light", 0, 2, 32, {{"intensity", 0, 1, 1, 0, 0, 12}}}};
    data.blocks = {globals, buffer};
    data.bindings = {
        {"_MainTex", 0, 0, 0xFFFFFF02u, 1}, {"PerDraw", 1, 2, 0, 0}, {"_Out", 3, 1, 7, 0}, {"", 4, 6, 11, 0}};
    for (uint32_t version : {kMinBinaryProgramDataVersion, kBinaryProgramDataStructVersion + 1,
                             kBinaryProgramDataMultisampleVersion + 1})
    {
        data.version = version;
        const std::vector<uint8_t> bytes = WriteBinaryProgramData(data);
        WriteSeed(corpus + "/BinaryProgramData", "version-" + std::to_string(version), bytes);
        WriteSeed(corpus + "/BinaryProgramData", "cut-" + std::to_string(version),
                  std::vector<uint8_t>(bytes.begin(),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)));
    }
    // The blob seeds: the declared length, then one LZ4 entry.
    for (size_t p = 0; p < source.blob.platforms.size(); ++p)
    {
        const ShaderBlob& blob = source.blob;
        std::vector<uint8_t> seed(4);
        std::memcpy(seed.data(), &blob.decompressedLengths[p], 4);
        seed.insert(seed.end(), blob.compressedBlob.begin() + blob.offsets[p],
                    blob.compressedBlob.begin() + blob.offsets[p] + blob.compressedLengths[p]);
        WriteSeed(corpus + "/ShaderBlob", "platform-" + std::to_string(blob.platforms[p]), seed);
    }
    // Shader and material objects: a file with Unlit/Texture and a material of it, with type trees and
    // without.
    for (const bool typeTrees : {true, false})
    {
        Shader* shader = static_cast<Shader*>(Object::CreateObjectOfType(
            TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        *shader->GetParsedForm() = source.parsed;
        shader->SetBlobForWriting(&source.blob);
        Material* material = static_cast<Material*>(Object::CreateObjectOfType(
            TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
        material->SetShader(shader);
        const float scale[2] = {2.0f, 1.0f}, offset[2] = {0.5f, 0.0f};
        material->SetTextureScaleOffset(FastPropertyName("_MainTex"), scale, offset);
        material->EnableKeyword("SEED_KEYWORD");
        const std::string path = corpus + "/ShaderObjects/" + (typeTrees ? "typetrees" : "streamed");
        SerializedWriteSession session;
        SerializedFileWriteOptions options;
        options.typeTrees = typeTrees;
        SerializedFileWriter writer(session, path.c_str(), options);
        writer.AddObject(*shader, 1);
        writer.AddObject(*material, 2);
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        Object::DeleteObject(material);
        Object::DeleteObject(shader);
    }
}
} // namespace
