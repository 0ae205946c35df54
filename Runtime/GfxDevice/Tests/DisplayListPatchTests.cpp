// Display lists refresh the program values they recorded: every call writes the current values of the
// sheet and the built-in values into the recorded value buffers, filling what the sheet lacks exactly as
// the first write filled it, so a replay binds what a direct call with the same sheet binds.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/GfxTestMatrices.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
using shader_test::PropertyNameTest;

class DisplayListPatchTest : public PropertyNameTest
{
  protected:
    void SetUp() override
    {
        PropertyNameTest::SetUp();
        m_Set.AddMatrixParam("_M", 0, 0, 0, 4, 4, -1, -1, 0, nullptr);
        m_Set.AddVectorParam("_V", 0, 0, 0, 4, -1, -1, nullptr);
        m_Set.AddVectorParam("_F", 0, 8, 0, 1, -1, -1, nullptr);
        m_Set.AddVectorParam("_G", 0, 0, 0, 4, -1, -1, nullptr);
        m_Set.AddMatrixParam("velmo_MatrixV", 0, 0, 0, 4, 4, -1, -1, 0, nullptr);
        m_Set.Finalize();
        m_Stages.programs[0] = &m_Program;
        m_Stages.parameters[0] = &m_Set;
        // Two sheets of the same layout for the shared properties; only the second holds _M.
        const float g1[4] = {1, 2, 3, 4}, g2[4] = {5, 6, 7, 8};
        const float f[4] = {0.5f, 1.5f, 2.5f, 3.5f};
        m_WithoutMatrix.SetVector(Name("_G"), g1);
        m_WithoutMatrix.SetArrayProperty(Name("_F"), kShaderPropFloat, f, 4);
        m_WithMatrix.SetVector(Name("_G"), g2);
        m_WithMatrix.SetArrayProperty(Name("_F"), kShaderPropFloat, f, 4);
        float m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = static_cast<float>(i + 10);
        m_WithMatrix.SetMatrix(Name("_M"), m);
    }

    // What a direct write of the client's current values from the sheet gives.
    std::vector<uint8_t> Expected(const GfxDevice& client, const ShaderPropertySheet& sheet) const
    {
        BuiltinShaderParamValues builtins;
        client.GetBuiltinParamValues(builtins);
        dynamic_array<uint8_t> out;
        m_Set.WriteValues(nullptr, &sheet, &builtins, out, 0, nullptr, nullptr);
        return std::vector<uint8_t>(out.begin(), out.end());
    }

    GpuProgram m_Program;
    ProgramParameterSet m_Set;
    GfxShaderStages m_Stages;
    ShaderPropertySheet m_WithoutMatrix{kMemShader}, m_WithMatrix{kMemShader};
};

TEST_F(DisplayListPatchTest, ReplaysBindWhatDirectCallsWithTheSameSheetBind)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "rendering thread" : "direct");
        GfxDeviceRecording recording;
        GfxDeviceClient client(kMemGfxDevice, 0, threaded, 4096);
        client.InitFromRealDevice(&recording);
        client.SetViewMatrix(gfx_test::Translation(1, 2, 3));

        client.SetShadersMainThread(m_Stages, nullptr, &m_WithoutMatrix);
        client.FinishRendering();
        const std::vector<uint8_t> first = recording.GetStageValues(0);
        ASSERT_EQ(Expected(client, m_WithoutMatrix), first);
        // The missing matrix is written as the identity.
        const uint8_t* identity = reinterpret_cast<const uint8_t*>(kShaderPropIdentityMatrix);
        EXPECT_NE(first.end(), std::search(first.begin(), first.end(), identity, identity + 64));

        client.BeginRecording();
        client.SetShadersMainThread(m_Stages, nullptr, &m_WithoutMatrix);
        ThreadedDisplayList* list = client.EndRecording();
        ASSERT_NE(nullptr, list);
        // _M, _V and velmo_MatrixV come from elsewhere than a local sheet, _F and _G from the global one.
        EXPECT_EQ(2u, list->GetPatches().patches[kShaderPropMatrix].size());
        EXPECT_EQ(3u, list->GetPatches().patches[kShaderPropVector].size() +
                          list->GetPatches().patches[kShaderPropFloat].size());

        // A sheet that has the matrix puts it in place; the next call without it restores the identity.
        client.CallDisplayList(list, &m_WithMatrix);
        client.FinishRendering();
        EXPECT_EQ(Expected(client, m_WithMatrix), recording.GetStageValues(0));
        client.CallDisplayList(list, &m_WithoutMatrix);
        client.FinishRendering();
        EXPECT_EQ(first, recording.GetStageValues(0));

        // Built-in values are taken at call time.
        client.SetViewMatrix(gfx_test::Translation(-4, 0, 9));
        client.CallDisplayList(list, &m_WithoutMatrix);
        client.FinishRendering();
        EXPECT_EQ(Expected(client, m_WithoutMatrix), recording.GetStageValues(0));
        EXPECT_NE(first, recording.GetStageValues(0));

        // The log line of a replay is the line of the direct call.
        client.SetViewMatrix(gfx_test::Translation(1, 2, 3));
        client.CallDisplayList(list, &m_WithoutMatrix);
        client.SetShadersMainThread(m_Stages, nullptr, &m_WithoutMatrix);
        client.FinishRendering();
        const std::vector<std::string>& lines = recording.GetLines();
        std::vector<std::string> shaderLines;
        for (const std::string& line : lines)
            if (line.rfind("10037 ", 0) == 0)
                shaderLines.push_back(line);
        ASSERT_GE(shaderLines.size(), 2u);
        EXPECT_EQ(shaderLines[shaderLines.size() - 1], shaderLines[shaderLines.size() - 2]);
        list->Release();
    }
}

TEST_F(DisplayListPatchTest, PatchPointsOutsideTheRecordedBytesAreDropped)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    const uint8_t bytes[64] = {};
    ValuePatchList patches;
    ValuePatch inside{};
    inside.bufferOffset = 0;
    inside.elementCount = 1;
    inside.name = -1;
    inside.sourceIndex = -1;
    ValuePatch outside = inside;
    outside.bufferOffset = 8; // 64 bytes of matrix from 8 pass the end
    patches.patches[kShaderPropMatrix].push_back(inside);
    patches.patches[kShaderPropMatrix].push_back(outside);
    ThreadedDisplayList* list = VELMO_NEW(ThreadedDisplayList, kMemGfxThread)(bytes, sizeof(bytes), &patches);
    EXPECT_EQ(1u, list->GetPatches().patches[kShaderPropMatrix].size());
    EXPECT_EQ(1u, capture.Size());
    list->PatchInPlace(nullptr, nullptr);
    list->Release();
}
} // namespace

namespace
{
// A property sheet reaches the back end as the same sheet, also when its flat form is larger than one
// piece of the ring; an empty sheet sends nothing.
TEST_F(DisplayListPatchTest, ShaderPropertiesArriveAsTheSameSheet)
{
    ShaderPropertySheet large(kMemShader);
    std::vector<float> many(4 * 300);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<float>(i) * 0.25f;
    large.SetArrayProperty(Name("_Many"), kShaderPropVector, many.data(), 300);
    large.SetFloat(Name("_One"), 1.0f);
    large.ComputeHash();
    ASSERT_GT(large.GetFlatSize(), 2048u); // more than half of the 4096-byte ring
    m_WithMatrix.ComputeHash();

    GfxDeviceRecording direct;
    direct.SetShaderProperties(m_WithMatrix);
    direct.SetShaderProperties(large);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "rendering thread" : "direct");
        GfxDeviceRecording recording;
        GfxDeviceClient client(kMemGfxDevice, 0, threaded, 4096);
        client.InitFromRealDevice(&recording);
        client.SetShaderProperties(ShaderPropertySheet(kMemShader));
        client.SetShaderProperties(m_WithMatrix);
        client.SetShaderProperties(large);
        client.FinishRendering();
        std::vector<std::string> lines;
        for (const std::string& line : recording.GetLines())
            if (line.rfind("10035 ", 0) == 0)
                lines.push_back(line);
        EXPECT_EQ(direct.GetLines(), lines);
    }
}
} // namespace
