// The data writer's shader part checked against independent references: the reference GLSL compiler on every
// text it emits, and Python's struct and LZ4 on its blobs.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include "Runtime/Testing/CommandOutput.h"
#include "Tools/DataWriter/Shaders/ShaderBlobWriter.h"
#include "Tools/DataWriter/Shaders/ShaderSourceCompiler.h"

namespace
{
const char* const kSources[] = {"Unlit-Color.shader",
                                "Unlit-Texture.shader",
                                "Internal-ErrorShader.shader",
                                "Internal-Colored.shader",
                                "Internal-Clear.shader",
                                "UI-Default.shader",
                                "Legacy/Diffuse.shader",
                                "Tests/Test-Variants.shader",
                                "Tests/Test-RenderState.shader",
                                "Tests/Test-ColorFloats.shader",
                                "Tests/Test-Grab.shader",
                                "Tests/Test-GrabNamed.shader"};

std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() /
            ("velmo_shaders_" + std::to_string(getpid()) + "_" + name))
        .string();
}

CompiledShaderSource Compile(const char* file)
{
    CompiledShaderSource source;
    std::string error;
    EXPECT_TRUE(CompileShaderSource(std::string(VELMO_BUILTIN_SHADERS) + "/" + file, source, &error))
        << error;
    return source;
}

std::string Base64(const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        const uint32_t b0 = bytes[i], b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0,
                       b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const uint32_t word = (b0 << 16) | (b1 << 8) | b2;
        out += kDigits[(word >> 18) & 63];
        out += kDigits[(word >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(word >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[word & 63] : '=';
    }
    return out;
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

template <class T> std::string JsonList(const std::vector<T>& values)
{
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + std::to_string(values[i]);
    return out + "]";
}

// Every text the writer emits for every platform is valid GLSL for both of its stages.
TEST(ShaderDataWriter, EmittedTextsPassTheReferenceCompiler)
{
    for (const char* file : kSources)
    {
        const CompiledShaderSource source = Compile(file);
        ASSERT_FALSE(source.texts.empty()) << file;
        int index = 0;
        for (const auto& [platform, text] : source.texts)
        {
            const std::string path = TempPath(std::to_string(index++) + ".glsl");
            std::ofstream(path) << text;
            for (const char* stage : {"vert", "frag"})
            {
                const std::string command = std::string(VELMO_GLSLANG_VALIDATOR) + " -l -S " + stage + " -D" +
                                            (std::string(stage) == "vert" ? "VERTEX" : "FRAGMENT") + " " +
                                            path + " 2>&1";
                bool succeeded = false;
                const std::string output = CommandOutput(command, &succeeded);
                EXPECT_TRUE(succeeded) << file << " platform " << platform << " " << stage << "\n"
                                       << output << "\n"
                                       << text;
            }
            std::remove(path.c_str());
        }
    }
}

TEST(ShaderDataWriter, BlobsDecodeWithPythonsLz4)
{
    for (const char* file : kSources)
    {
        const CompiledShaderSource source = Compile(file);
        const ShaderBlob& blob = source.blob;
        std::ostringstream json;
        json << "{\"platforms\":" << JsonList(blob.platforms) << ",\"offsets\":" << JsonList(blob.offsets)
             << ",\"compressedLengths\":" << JsonList(blob.compressedLengths)
             << ",\"decompressedLengths\":" << JsonList(blob.decompressedLengths) << ",\"compressedBlob\":\""
             << Base64(blob.compressedBlob) << "\",\"expected\":{";
        // The texts are emitted variant by variant, each for the three platforms in blob order.
        for (size_t p = 0; p < blob.platforms.size(); ++p)
        {
            json << (p ? "," : "") << "\"" << blob.platforms[p] << "\":[";
            bool first = true;
            for (size_t i = p; i < source.texts.size(); i += blob.platforms.size())
            {
                json << (first ? "" : ",")
                     << "{\"type\":" << GetGlslProgramTypeOfPlatform(source.texts[i].first)
                     << ",\"code\":" << JsonString(source.texts[i].second) << "}";
                first = false;
            }
            json << "]";
        }
        json << "}}";
        const std::string path = TempPath("blob.json");
        std::ofstream(path) << json.str();
        bool succeeded = false;
        const std::string output =
            CommandOutput(std::string(VELMO_SYSTEM_PYTHON) + " " + VELMO_SHADERS_TEST_DIR +
                              "/check_shader_blob.py " + path + " 2>&1",
                          &succeeded);
        EXPECT_TRUE(succeeded) << file << "\n" << output;
        std::remove(path.c_str());
    }
}

TEST(ShaderDataWriter, DescriptionsThatCannotBeReadAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"subshader\n", "no shader name"},
        {"shader \"A\"\npass\n", "line 2: 'pass' outside a subshader"},
        {"shader \"A\"\nsubshader\nzwrite 1\n", "line 3: 'zwrite' outside a pass"},
        {"shader \"A\"\nproperty _X colour 1\n", "line 2: unknown property type colour"},
        {"shader \"A\"\nsubshader\npass\nblend one\n", "line 4: cannot read"},
        {"shader \"A\"\nsubshader\npass\nstencil ref\n", "line 4: cannot read"},
        {"shader \"A\"\nsubshader\npass\n", "has no program"},
        {"shader \"A\nsubshader\n", "unterminated quote"},
        {"shader \"A\"\nsubshader\npass\nprogram missing.glsl\n", "cannot read missing.glsl"},
    };
    for (const Case& c : cases)
    {
        CompiledShaderSource out;
        std::string error;
        EXPECT_FALSE(CompileShaderSourceText(
            c.text, [](const std::string&, std::string&, void*) { return false; }, nullptr, out, &error))
            << c.text;
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.text << " gave " << error;
    }
}

TEST(ShaderDataWriter, DerivedTextsFollowEachPlatformsConventions)
{
    const std::string es3 =
        "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nout highp vec2 uv;\n#endif\n"
        "#ifdef FRAGMENT\nin highp vec2 uv;\nlayout(location = 0) out mediump vec4 SV_Target0;\n"
        "void main() { SV_Target0 = texture(_MainTex, uv); }\n#endif\n";
    const std::string es2 = DeriveGlslText(es3, kShaderPlatformGLES20);
    EXPECT_EQ(0u, es2.find("#version 100\n"));
    EXPECT_NE(std::string::npos, es2.find("attribute highp vec4 in_POSITION0;"));
    EXPECT_NE(std::string::npos,
              es2.find("#ifdef VERTEX\nattribute highp vec4 in_POSITION0;\nvarying highp vec2 uv;"));
    EXPECT_NE(std::string::npos, es2.find("#ifdef FRAGMENT\nvarying highp vec2 uv;\nvoid main() { "
                                          "gl_FragColor = texture2D(_MainTex, uv); }"));
    EXPECT_EQ(0u, DeriveGlslText(es3, kShaderPlatformGLCore).find("#version 330\n"));
    EXPECT_EQ(es3, DeriveGlslText(es3, kShaderPlatformGLES3));
}
} // namespace
