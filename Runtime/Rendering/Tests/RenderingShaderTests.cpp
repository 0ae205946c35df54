// The test shaders of the render loops (unlit, blended, Lambert) as the data writer compiles them: every
// text it emits for every GL platform passes the reference GLSL compiler for both stages.
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include "Runtime/Testing/CommandOutput.h"
#include "Tools/DataWriter/Shaders/ShaderSourceCompiler.h"

namespace
{
TEST(RenderingShaders, EmittedTextsPassTheReferenceCompiler)
{
    for (const char* file :
         {"Tests/Test-Unlit.shader", "Tests/Test-Transparent.shader", "Tests/Test-Lambert.shader"})
    {
        CompiledShaderSource source;
        std::string error;
        ASSERT_TRUE(CompileShaderSource(std::string(VELMO_BUILTIN_SHADERS) + "/" + file, source, &error))
            << error;
        ASSERT_FALSE(source.texts.empty()) << file;
        int index = 0;
        for (const auto& [platform, text] : source.texts)
        {
            const std::string path = ::testing::TempDir() + "rendering-shader-" + std::to_string(getpid()) +
                                     "-" + std::to_string(index++) + ".glsl";
            std::ofstream(path) << text;
            for (const char* stage : {"vert", "frag"})
            {
                const std::string command = std::string(VELMO_GLSLANG_VALIDATOR) + " -l -S " + stage + " -D" +
                                            (std::string(stage) == "vert" ? "VERTEX" : "FRAGMENT") + " " +
                                            path + " 2>&1";
                bool succeeded = false;
                const std::string output = CommandOutput(command, &succeeded);
                EXPECT_TRUE(succeeded) << file << " platform " << platform << " " << stage << "\n" << output;
            }
            std::remove(path.c_str());
        }
    }
}
} // namespace
