// What of a built shader the device runs and which subshader serves each render path, on hand-made parsed
// forms without a device.
#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
struct PassSpec
{
    const char* lightMode = nullptr; // null: no "LIGHTMODE" tag
    bool supported = true;           // false: a vertex stage whose variants are not for this device
    int type = kSerializedPassNormal;
    std::initializer_list<std::pair<const char*, const char*>> tags = {};
};

SerializedPass MakePass(const PassSpec& spec)
{
    SerializedPass pass;
    pass.type = spec.type;
    pass.state.name = spec.lightMode != nullptr ? spec.lightMode : "UNTAGGED";
    pass.name = pass.state.name;
    if (spec.lightMode != nullptr)
        pass.state.tags.tags[kTagLightMode] = ShaderTagMap::GetTagID(spec.lightMode);
    for (const auto& [name, value] : spec.tags)
        pass.state.tags.tags[ShaderTagMap::GetTagID(name)] = ShaderTagMap::GetTagID(value);
    if (spec.type == kSerializedPassNormal)
    {
        shader_test::GiveVertexAndFragmentStages(pass);
        if (!spec.supported)
            pass.programs[1].subPrograms.clear();
    }
    pass.tags = pass.state.tags;
    return pass;
}

SerializedSubShader MakeSubShader(std::initializer_list<PassSpec> passes, int lod = 0,
                                  std::initializer_list<std::pair<const char*, const char*>> tags = {})
{
    SerializedSubShader subShader;
    for (const PassSpec& pass : passes)
        subShader.passes.push_back(MakePass(pass));
    for (const auto& [name, value] : tags)
        subShader.tags.tags[ShaderTagMap::GetTagID(name)] = ShaderTagMap::GetTagID(value);
    subShader.lod = lod;
    return subShader;
}

struct ShaderDeleter
{
    void operator()(ShaderLabShader* shader) const { DestroyShaderLabShader(shader); }
};
using ShaderPtr = std::unique_ptr<ShaderLabShader, ShaderDeleter>;

// The runtime shader of the subshaders, nothing removed yet.
ShaderPtr Build(std::initializer_list<SerializedSubShader> subShaders)
{
    SerializedShader record;
    record.name = "Tests/Support";
    record.subShaders = subShaders;
    ShaderBuildSource source;
    source.name = record.name;
    return ShaderPtr(ShaderLabShader::CreateFromSerialized(record, source));
}

std::vector<int> LightModes(const ShaderLabSubShader& subShader)
{
    std::vector<int> modes;
    for (const auto& pass : subShader.passes)
        modes.push_back(pass->lightMode);
    return modes;
}

class ShaderSupportTest : public ::testing::Test
{
  protected:
    void SetUp() override { m_Caps = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = m_Caps; }
    GraphicsCaps m_Caps;
};

TEST_F(ShaderSupportTest, LightModesAndPassFlagsComeFromTagsInAnyLetterCase)
{
    struct Case
    {
        PassSpec spec;
        int lightMode;
        uint32_t flags;
    } cases[] = {
        {{}, kPassAlways, 0},
        {{"ForwardBase"}, kPassForwardBase, 0},
        {{"forwardadd"}, kPassForwardAdd, 0},
        {{"SHADOWCASTER"}, kPassShadowCaster, 0},
        {{"MotionVectors"}, kPassMotionVectors, 0},
        {{"SRPDefaultUnlit"}, kPassSRPDefaultUnlit, 0},
        {{"NoSuchMode"}, kPassNeverExecuted, 0},
        {{"ForwardBase", true, 0, {{"PassFlags", "OnlyDirectional"}}}, kPassForwardBase, 2},
        {{"Vertex", true, 0, {{"RequireOptions", "xx softvegetation yy"}}}, kPassVertex, 1},
        {{"Vertex", true, 0, {{"RequireOptions", "SoftVegetation"}, {"PassFlags", "onlydirectional"}}},
         kPassVertex,
         3},
    };
    for (const Case& c : cases)
    {
        ShaderPtr shader = Build({MakeSubShader({c.spec})});
        ShaderLabPass& pass = *shader->subShaders[0]->passes[0];
        pass.ResolveLightModeAndFlags();
        EXPECT_EQ(c.lightMode, pass.lightMode) << (c.spec.lightMode ? c.spec.lightMode : "none");
        EXPECT_EQ(c.flags, pass.passFlags) << (c.spec.lightMode ? c.spec.lightMode : "none");
    }
    // The render path of each light mode, as the path bits count them.
    const int paths[kShaderPassTypeCount] = {-1, 0, 1, 1, 2, 2, 3, 3, -1, -1, 4, -1, 5, -1, -1};
    for (int mode = 0; mode < kShaderPassTypeCount; ++mode)
        EXPECT_EQ(paths[mode], GetLightModeRenderPath(mode)) << mode;
    EXPECT_EQ(-1, GetLightModeRenderPath(kShaderPassTypeCount));
}

TEST_F(ShaderSupportTest, UnsupportedPassesTakeTheirRenderPathOrTheWholeSubShader)
{
    struct Case
    {
        const char* what;
        SerializedSubShader subShader;
        bool usable;
        std::vector<int> leftModes;
        const char* console; // a line the console must show (null: "All passes removed" must not show)
    } cases[] = {
        {"forward add unsupported: the forward path goes, the rest stays",
         MakeSubShader({{"ForwardBase"}, {"ForwardAdd", false}, {"ShadowCaster"}, {"Always"}}),
         true,
         {kPassShadowCaster, kPassAlways},
         "Unsupported: 'Tests/Support' - Pass 'ForwardAdd' has no vertex shader\n"},
        {"an unsupported pass without a light mode: unusable without a removal message",
         MakeSubShader({{"ForwardBase"}, {nullptr, false}}),
         false,
         {},
         nullptr},
        {"an unsupported vertex-lit pass: unusable",
         MakeSubShader({{"Always"}, {"VertexLM", false}}),
         false,
         {},
         nullptr},
        {"a lone grab pass left is removed too",
         MakeSubShader({{"GrabPass", true, kSerializedPassGrab}, {"ForwardBase", false}}),
         false,
         {},
         "Unsupported: 'Tests/Support' - All passes removed\n"},
        {"two unsupported modes of one path and another mode's passes",
         MakeSubShader({{"PrePassBase", false}, {"PrePassFinal"}, {"Meta", false}, {"Meta"}, {"Always"}}),
         true,
         {kPassAlways},
         nullptr},
        {"an empty subshader",
         MakeSubShader({}),
         false,
         {},
         "Unsupported: 'Tests/Support' - All passes removed\n"},
    };
    GetGraphicsCaps().npotSupport = 1;
    for (Case& c : cases)
    {
        ShaderPtr shader = Build({c.subShader});
        LogCapture capture(LogCapture::kCaptureConsole);
        ShaderLabSubShader& subShader = *shader->subShaders[0];
        EXPECT_EQ(c.usable, subShader.RemoveUnsupportedPasses(shader->name.c_str(), &shader->defaults))
            << c.what;
        if (c.usable)
        {
            EXPECT_EQ(c.leftModes, LightModes(subShader)) << c.what;
        }
        if (c.console != nullptr)
        {
            EXPECT_NE(std::string::npos, capture.ConsoleText().find(c.console))
                << c.what << capture.ConsoleText();
        }
        else
        {
            EXPECT_EQ(std::string::npos, capture.ConsoleText().find("All passes removed")) << c.what;
        }
    }
    // Without textures of any size grab passes are not run.
    GetGraphicsCaps().npotSupport = 0;
    ShaderPtr grab =
        Build({MakeSubShader({{"GrabPass", true, kSerializedPassGrab}, {"Always"}, {"Always"}})});
    EXPECT_TRUE(grab->subShaders[0]->RemoveUnsupportedPasses("g", &grab->defaults));
    EXPECT_EQ(2u, grab->subShaders[0]->passes.size());
}

TEST_F(ShaderSupportTest, BlendOperationsTheDeviceLacksMakeThePassUnsupported)
{
    struct Case
    {
        float colourOp, alphaOp;
        bool minMax, logic, advanced;
        bool supported;
    } cases[] = {
        {0, 0, false, false, false, true},  {3, 0, true, false, false, true},
        {4, 0, false, false, false, false}, {0, 3, false, false, false, false},
        {5, 0, false, true, false, true},   {20, 0, false, false, false, false},
        {21, 21, false, false, true, true}, {21, 0, false, false, true, false},
        {0, 22, false, false, true, false}, {21, 21, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        ShaderPtr shader = Build({MakeSubShader({{}})});
        ShaderLabPass& pass = *shader->subShaders[0]->passes[0];
        pass.state.blend[0][4].value = c.colourOp;
        pass.state.blend[0][5].value = c.alphaOp;
        GetGraphicsCaps().hasBlendMinMax = c.minMax;
        GetGraphicsCaps().hasBlendLogicOps = c.logic;
        GetGraphicsCaps().hasBlendAdvanced = c.advanced;
        EXPECT_EQ(c.supported, pass.IsSupported("b", &shader->defaults)) << c.colourOp << " " << c.alphaOp;
    }
    // Separate blending per target needs the device's separate blend states.
    ShaderPtr shader = Build({MakeSubShader({{}})});
    ShaderLabPass& pass = *shader->subShaders[0]->passes[0];
    pass.state.separateBlend = true;
    GetGraphicsCaps().hasSeparateMRTBlendStates = false;
    EXPECT_FALSE(pass.IsSupported("b", &shader->defaults));
    GetGraphicsCaps().hasSeparateMRTBlendStates = true;
    EXPECT_TRUE(pass.IsSupported("b", &shader->defaults));
}

TEST_F(ShaderSupportTest, SubShaderFlagsMasksAndShadowFieldsFollowTheirPasses)
{
    SerializedSubShader withShadows = MakeSubShader(
        {{"ForwardBase", true, 0, {{"PassFlags", "OnlyDirectional"}}}, {"ForwardAdd"}, {"ShadowCaster"}}, 0,
        {{"ForceNoShadowCasting", "True"}, {"Queue", "Transparent+5"}});
    // A forward-add variant with SHADOWS_CUBE (keyword 7) supports shadows.
    withShadows.passes[1].programs[1].subPrograms[0].keywords.Enable(7);
    ShaderPtr shader = Build({MakeSubShader({{"Always"}, {"always"}}), withShadows,
                              MakeSubShader({{"ForwardAdd", true, 0, {{"ShadowSupport", "true"}}}, {"Meta"}},
                                            0, {{"Queue", "Opaque"}}),
                              MakeSubShader({{"Meta"}})});
    LogCapture capture;
    shader->ResolveActiveSubShader(1000, "", 7);
    struct Expected
    {
        uint32_t mask;
        bool forwardAdd, onlyDirectional, addShadows, lit, casts;
        int shadowCaster, queue;
    } expected[] = {
        // Only "ALWAYS" passes serve the vertex-lit and forward paths without counting as lit.
        {5, false, false, false, false, true, -1, -1},
        {4, true, true, true, true, false, 2, 3005},
        {4, true, false, true, true, true, -1, -1},
        {0, false, false, false, false, true, -1, -1},
    };
    for (size_t i = 0; i < 4; ++i)
    {
        const ShaderLabSubShader& s = *shader->subShaders[i];
        const Expected& e = expected[i];
        EXPECT_EQ(e.mask, s.renderPathMask) << i;
        EXPECT_EQ(e.forwardAdd, s.hasForwardAdd) << i;
        EXPECT_EQ(e.onlyDirectional, s.forwardBaseOnlyDirectional) << i;
        EXPECT_EQ(e.addShadows, s.forwardAddShadows) << i;
        EXPECT_EQ(e.lit, s.isLit) << i;
        EXPECT_EQ(e.casts, s.castsShadows) << i;
        EXPECT_EQ(e.shadowCaster, s.shadowCasterPass) << i;
        EXPECT_EQ(e.queue, s.queue) << i;
        EXPECT_EQ(e.queue == -1 ? 2000 : e.queue, shader->GetSubShaderQueue(static_cast<int>(i))) << i;
    }
    EXPECT_TRUE(shader->isLit);
    EXPECT_TRUE(capture.Has("Shader Tests/Support uses undefined Queue: 'Opaque'", kLogModeError))
        << capture.Messages();
    EXPECT_EQ(2000, shader->GetSubShaderQueue(99));
}

TEST_F(ShaderSupportTest, RenderPathsTakeTheFirstEligibleSubShaderUnlessAnEarlierPathCameFirst)
{
    struct Case
    {
        const char* what;
        std::vector<SerializedSubShader> subShaders;
        int maximumLOD;
        int active;
        std::array<int, kRenderPathCount> masked;
    } cases[] = {
        {"motion vectors before forward: both served",
         {MakeSubShader({{"MotionVectors"}}), MakeSubShader({{"ForwardBase"}})},
         1000,
         0,
         {-1, -1, 1, -1, -1, 0}},
        {"forward before motion vectors: motion vectors given up",
         {MakeSubShader({{"ForwardBase"}}), MakeSubShader({{"MotionVectors"}})},
         1000,
         0,
         {-1, -1, 0, -1, -1, -1}},
        {"the lightmapped vertex-lit path is never given up",
         {MakeSubShader({{"Vertex"}}), MakeSubShader({{"VertexLM"}})},
         1000,
         0,
         {0, 1, -1, -1, -1, -1}},
        {"a subshader over the level of detail is not eligible",
         {MakeSubShader({{"ForwardBase"}}, 300), MakeSubShader({{"Always"}}, 100)},
         200,
         1,
         {1, -1, 1, -1, -1, -1}},
        {"none eligible: the first is active, no path served",
         {MakeSubShader({{"ForwardBase"}}, 300)},
         200,
         0,
         {-1, -1, -1, -1, -1, -1}},
    };
    for (Case& c : cases)
    {
        SerializedShader record;
        record.name = "Tests/Paths";
        record.subShaders = c.subShaders;
        ShaderBuildSource source;
        ShaderPtr shader(ShaderLabShader::CreateFromSerialized(record, source));
        shader->ResolveActiveSubShader(c.maximumLOD, "", 0);
        EXPECT_EQ(c.active, shader->activeSubShader) << c.what;
        EXPECT_EQ(std::vector<int>(c.masked.begin(), c.masked.end()),
                  std::vector<int>(shader->maskedSubShader, shader->maskedSubShader + kRenderPathCount))
            << c.what;
    }
}

TEST_F(ShaderSupportTest, ActiveSubShaderTagsSetProjectorAndBatchingWords)
{
    struct Case
    {
        const char* ignoreProjector;
        const char* disableBatching;
        bool ignore;
        int batching;
    } cases[] = {
        {"True", "true", true, 1},
        {"false", "LodFading", false, 2},
        {"", "", false, 0},
        {"yes", "no", false, 0},
    };
    for (const Case& c : cases)
    {
        ShaderPtr shader = Build({MakeSubShader(
            {{"Always"}}, 0,
            {{"IgnoreProjector", c.ignoreProjector}, {"DisableBatching", c.disableBatching}})});
        shader->ResolveActiveSubShader(1000, "", 0);
        EXPECT_EQ(c.ignore, shader->ignoreProjector) << c.ignoreProjector;
        EXPECT_EQ(c.batching, shader->batchingMode) << c.disableBatching;
    }
    ShaderPtr shader = Build({MakeSubShader({{"Always"}}, 0, {{"RenderType", "Opaque"}}),
                              MakeSubShader({{"Always"}}, 0, {{"Custom", "Second"}})});
    shader->dependencies.emplace_back("BaseMap", "Tests/BaseMap");
    shader->ResolveActiveSubShader(1000, "", 0);
    const int32_t custom = ShaderTagMap::GetTagID("Custom");
    EXPECT_EQ(0, shader->GetTag(custom, true));
    EXPECT_EQ(ShaderTagMap::GetTagID("Second"), shader->GetTag(custom, false));
    EXPECT_EQ(ShaderTagMap::GetTagID("Opaque"), shader->GetTag(kTagRenderType, true));
    ASSERT_NE(nullptr, shader->GetDependency("BaseMap"));
    EXPECT_EQ("Tests/BaseMap", *shader->GetDependency("BaseMap"));
    EXPECT_EQ(nullptr, shader->GetDependency("Other"));
}

TEST_F(ShaderSupportTest, RemovedSubShadersWaitUntilDestroyedAndTheRestKeepTheirOrder)
{
    ShaderPtr shader = Build({MakeSubShader({{"ForwardBase"}}, 1), MakeSubShader({{nullptr, false}}, 2),
                              MakeSubShader({{"Always"}}, 3), MakeSubShader({}, 4)});
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_EQ(2, shader->RemoveUnsupportedSubShaders());
    ASSERT_EQ(2u, shader->subShaders.size());
    EXPECT_EQ(1, shader->subShaders[0]->lod);
    EXPECT_EQ(3, shader->subShaders[1]->lod);
    ASSERT_EQ(2u, shader->removedSubShaders.size());
    EXPECT_EQ(4, shader->removedSubShaders[0]->lod); // walked from the last
    EXPECT_EQ(2, shader->removedSubShaders[1]->lod);
    shader->DestroyRemovedSubShaders();
    EXPECT_TRUE(shader->removedSubShaders.empty());
    EXPECT_EQ(2u, shader->subShaders.size());
    // The defaults as a sheet of its own.
    shader->defaults.SetFloat(FastPropertyName("_Shininess"), 0.75f);
    ShaderPropertySheet* sheet = shader->CreateDefaultProperties(kMemShader);
    EXPECT_EQ(0.75f, sheet->GetFloat(FastPropertyName("_Shininess")));
    sheet->Release();
}
} // namespace
