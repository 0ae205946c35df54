// Writes the seeds of the compute shader fuzz entry: a writer-made compute shader in a serialized file,
// with type trees and without. Run by hand (--gtest_also_run_disabled_tests) after the stored form changes.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/Shaders/ComputeShaderWriter.h"

namespace
{
TEST(ComputeFuzzCorpus, DISABLED_Write)
{
    const std::string corpus = std::string(VELMO_COMPUTE_CORPUS_DIR);
    const char source[] = "#pragma kernel Fill 16 1 1\n#pragma kernel Scale 8 8 1\n"
                          "layout(std430, binding = 0) buffer Data { highp uint values[]; };\n"
                          "void main() {}\n";
    for (const bool typeTrees : {true, false})
    {
        ComputeShader* shader = static_cast<ComputeShader*>(Object::CreateObjectOfType(
            TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
        shader->SetName("Seed");
        ASSERT_TRUE(BuildComputeVariants(source, shader->GetVariants(), nullptr));
        ComputeShaderCB cb;
        cb.name = 7;
        cb.byteSize = 32;
        cb.params.push_back({8, 0, 16, 2, 1, 4});
        shader->GetVariants()[0].constantBuffers.push_back(cb);
        shader->GetVariants()[0].kernels[0].cbs.push_back({});
        const std::string path = corpus + "/" + (typeTrees ? "typetrees" : "streamed");
        SerializedWriteSession session;
        SerializedFileWriteOptions options;
        options.typeTrees = typeTrees;
        SerializedFileWriter writer(session, path.c_str(), options);
        writer.AddObject(*shader, 1);
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        Object::DeleteObject(shader);
    }
}
} // namespace
