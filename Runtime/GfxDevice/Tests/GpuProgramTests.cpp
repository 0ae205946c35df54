// GPU programs: the factory by program type, the skip rule, parameter builders and their built-in
// matrix slots, the sort and size estimate, both value writers with their patches, and the GLSL text
// routines.
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
using shader_test::PropertyNameTest;

int gGLSLCreated = 0;
GpuProgram* CreateTestGLSL(const void*, uint32_t, ProgramCreationOutput&)
{
    ++gGLSLCreated;
    return VELMO_NEW(GpuProgram, kMemGfxDevice)();
}
GpuProgram* CreateTestMetal(int type, const void*, uint32_t)
{
    GpuProgram* program = VELMO_NEW(GpuProgram, kMemGfxDevice)();
    program->m_Kind = type == kGpuProgramMetalVS ? 1 : 2;
    program->m_Tag = 2;
    return program;
}
const GpuProgramBackends kTestBackends = {CreateTestGLSL, CreateTestMetal};

class GpuProgramTest : public PropertyNameTest
{
  protected:
    void SetUp() override
    {
        PropertyNameTest::SetUp();
        m_Previous = SetGpuProgramBackends(&kTestBackends);
        gGLSLCreated = 0;
    }
    void TearDown() override
    {
        SetGpuProgramBackends(m_Previous);
        PropertyNameTest::TearDown();
    }
    const GpuProgramBackends* m_Previous = nullptr;
};

const int32_t kES3Types[] = {4};        // GL level 2
const int32_t kES31Types[] = {4, 3, 2}; // GL level 4

TEST_F(GpuProgramTest, FactoryCreatesByTypeAndRenderer)
{
    struct Case
    {
        int renderer;
        const int32_t* types;
        int typeCount;
        int type;
        bool created;
        bool warned;
    } cases[] = {
        {11, kES3Types, 1, 4, true, false},   {11, kES3Types, 1, 5, false, false},
        {11, kES3Types, 1, 24, false, false}, {11, kES31Types, 3, 2, true, false},
        {16, nullptr, 0, 4, false, false},    {16, nullptr, 0, 23, true, false},
        {16, nullptr, 0, 24, true, false},    {16, nullptr, 0, 9, false, false},
        {16, nullptr, 0, 25, false, false},   {16, nullptr, 0, 1, false, false},
        {16, nullptr, 0, 0, false, true},     {16, nullptr, 0, 26, false, true},
        {16, nullptr, 0, 27, false, true},    {11, kES3Types, 1, -3, false, true},
    };
    for (const Case& c : cases)
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        ProgramCreationOutput output;
        output.channelBindings[0] = 3;
        GpuProgram* program = CreateGpuProgram({c.renderer, c.types, c.typeCount}, c.type, "", 0, output);
        EXPECT_EQ(c.created, program != nullptr) << "type " << c.type << " on renderer " << c.renderer;
        EXPECT_EQ(c.warned, capture.Has(kGpuProgramUnrecognisedType, kLogModeWarning)) << "type " << c.type;
        if (program != nullptr && c.renderer == 16)
        {
            EXPECT_EQ(3, program->m_ChannelBindings[0]); // the caller's table
            EXPECT_EQ(0xFF, program->m_ChannelBindings[1]);
            EXPECT_EQ(c.type == 23 ? 1 : 2, program->m_Kind);
        }
        if (program != nullptr)
        {
            EXPECT_TRUE(program->IsSupported());
        }
        VELMO_DELETE(program, kMemGfxDevice);
    }
    EXPECT_EQ(2, gGLSLCreated);
}

TEST_F(GpuProgramTest, ContextFromTheCapabilityRecord)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES saved = caps.gles;
    caps.gles.supportedShaderTypes[0] = 4;
    caps.gles.supportedShaderTypes[1] = 3;
    caps.gles.supportedShaderTypeCount = 2;
    const GpuProgramFactoryContext context = MakeGpuProgramFactoryContext(11);
    EXPECT_EQ(0, IsGpuProgramTypeSkipped(context, 3));
    EXPECT_EQ(1, IsGpuProgramTypeSkipped(context, 2));
    caps.gles.supportedShaderTypeCount = 99; // never read past the table
    EXPECT_EQ(10, MakeGpuProgramFactoryContext(11).supportedGLSLTypeCount);
    caps.gles = saved;
}

TEST_F(GpuProgramTest, SkipRule)
{
    const GpuProgramFactoryContext nullDevice{4, nullptr, 0};
    const GpuProgramFactoryContext es3{11, kES3Types, 1};
    const GpuProgramFactoryContext metal{16, nullptr, 0};
    for (int type = -2; type <= 30; ++type)
        EXPECT_EQ(0, IsGpuProgramTypeSkipped(nullDevice, type)) << type;
    const struct
    {
        int type;
        int es3;
        int metal;
    } cases[] = {{0, 0, 0},  {1, 1, 1},  {2, 1, 1},  {4, 0, 1},  {5, 1, 1},  {8, 1, 1}, {9, 1, 1},
                 {22, 1, 1}, {23, 1, 0}, {24, 1, 0}, {25, 1, 1}, {26, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.es3, IsGpuProgramTypeSkipped(es3, c.type)) << c.type;
        EXPECT_EQ(c.metal, IsGpuProgramTypeSkipped(metal, c.type)) << c.type;
    }
}

TEST_F(GpuProgramTest, InstanceMatricesFillTheirSlots)
{
    ProgramParameterSet set;
    dynamic_array<int32_t> used;
    set.AddMatrixParam("_Object2World", 64, 0, 0, 4, 4, -1, -1, 0, &used);
    set.AddMatrixParam("velmo_MatrixV", 128, 0, 0, 4, 4, -1, -1, kProgramParamColumnVectors, &used);
    set.AddMatrixParam("_MyMatrix", 192, 0, 0, 4, 4, -1, -1, 0, &used);
    EXPECT_EQ(64, set.builtinMatrices[kBuiltinInstanceMatrixObjectToWorld].index);
    EXPECT_EQ(128, set.builtinMatrices[kBuiltinInstanceMatrixV].index);
    EXPECT_EQ(1, set.builtinMatrices[kBuiltinInstanceMatrixV].vectorized);
    EXPECT_EQ(-1, set.builtinMatrices[kBuiltinInstanceMatrixVP].index);
    ASSERT_EQ(2u, set.values.size()); // velmo_MatrixV and _MyMatrix; not _Object2World
    EXPECT_EQ(FastPropertyName("velmo_MatrixV").index, set.values[0].name);
    EXPECT_EQ(kProgramParamMatrix | kProgramParamColumnVectors, set.values[0].flags);
    // Built-in names (velmo_MatrixV is a built-in matrix) are not used names.
    EXPECT_EQ(
        (std::vector<int32_t>{FastPropertyName("_Object2World").index, FastPropertyName("_MyMatrix").index}),
        std::vector<int32_t>(used.begin(), used.end()));

    ProgramConstantBuffer cb;
    cb.name = FastPropertyName("PerDraw").index;
    cb.size = 128;
    set.constantBuffers.push_back(cb);
    set.AddMatrixParam("velmo_WorldToObject", 64, 0, 0, 4, 4, 0, -1, 0, nullptr);
    EXPECT_EQ((uint64_t(128) << 32) | static_cast<uint32_t>(cb.name),
              set.builtinMatrices[kBuiltinInstanceMatrixWorldToObject].constantBuffer);
    EXPECT_TRUE(set.constantBuffers[0].values.empty());
}

TEST_F(GpuProgramTest, BuildersRejectBuffersAndStructuresTheProgramLacks)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    ProgramParameterSet set;
    set.AddVectorParam("_V", 0, 0, 0, 4, 2, -1, nullptr);
    set.constantBuffers.resize(1);
    set.AddVectorParam("_S", 0, 0, 0, 4, 0, 3, nullptr);
    set.AddMatrixParam("_M", 0, 0, 0, 4, 4, 5, -1, 0, nullptr);
    EXPECT_EQ(3u, capture.Size());
    EXPECT_TRUE(set.values.empty() && set.constantBuffers[0].values.empty());
    set.constantBuffers[0].structs.resize(1);
    set.AddVectorParam("_Member", 12, 7, 0, 3, 0, 0, nullptr);
    ASSERT_EQ(1u, set.constantBuffers[0].structs[0].members.size());
    EXPECT_EQ(12, set.constantBuffers[0].structs[0].members[0].offset);
}

// A reader of the value buffer's first list, independent of the writers: (parameter index, elements,
// first float of each element).
struct ListEntry
{
    uint32_t index;
    uint32_t elements;
    std::vector<float> firstFloats;
};
std::vector<ListEntry> ReadList(const dynamic_array<ProgramValueParam>& params, const uint8_t*& at)
{
    std::vector<ListEntry> entries;
    for (;;)
    {
        uint32_t header;
        std::memcpy(&header, at, 4);
        at += 4;
        if (header == 0xFFFF)
            return entries;
        ListEntry e{header & 0xFFFF, header >> 16, {}};
        const ProgramValueParam& p = params[e.index];
        const size_t size = (p.flags & kProgramParamMatrix) != 0 ? 64 : (p.columnCount == 1 ? 4 : 16);
        for (uint32_t i = 0; i < e.elements; ++i, at += size)
        {
            float f;
            std::memcpy(&f, at, 4);
            e.firstFloats.push_back(f);
        }
        entries.push_back(e);
    }
}

TEST_F(GpuProgramTest, FinalizeSortsAndEstimates)
{
    ProgramParameterSet set;
    set.AddMatrixParam("_M", 0, 2, 0, 4, 4, -1, -1, 0, nullptr);
    set.AddVectorParam("_V", 0, 0, 0, 4, -1, -1, nullptr);
    set.AddVectorParam("_S", 0, 3, 0, 1, -1, -1, nullptr);
    set.AddVectorParam("_V2", 0, 0, 0, 2, -1, -1, nullptr);
    set.AddTextureParam("_T", 0, 0, false, 2, nullptr);
    set.AddBufferParam("_B", 0, nullptr);
    set.samplers.push_back(0);
    set.Finalize();
    EXPECT_EQ(1u, set.scalarCount);
    EXPECT_EQ(2u, set.vectorCount);
    EXPECT_EQ(1u, set.matrixCount);
    EXPECT_EQ(FastPropertyName("_S").index, set.values[0].name);
    EXPECT_EQ(FastPropertyName("_V2").index, set.values[1].name);
    EXPECT_EQ(FastPropertyName("_V").index, set.values[2].name);
    // list: (4 + 12) + 20 + 20 + (4 + 128) + 4; textures 16 + 4; samplers 8 + 4; buffers 20 + 4.
    EXPECT_EQ(192 + 20 + 12 + 24, set.valueBufferSize);
}

TEST_F(GpuProgramTest, WritersFillArraysTheirOwnWay)
{
    ProgramParameterSet set;
    set.AddVectorParam("_Arr", 0, 8, 0, 4, -1, -1, nullptr);
    set.AddMatrixParam("_Missing", 0, 2, 0, 4, 4, -1, -1, 0, nullptr);
    set.Finalize();
    ShaderPropertySheet sheet(kMemShader);
    const float three[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    sheet.SetArrayProperty(Name("_Arr"), kShaderPropVector, three, 3);

    dynamic_array<uint8_t> full;
    set.WriteValues(&sheet, nullptr, nullptr, full, 0, nullptr, nullptr);
    const uint8_t* at = full.data();
    std::vector<ListEntry> entries = ReadList(set.values, at);
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ((std::vector<float>{1, 2, 3, 0, 0, 0, 0, 0}), entries[0].firstFloats);
    // A matrix found nowhere is the identity, the same as a replayed display list fills it.
    EXPECT_EQ((std::vector<float>{1, 1}), entries[1].firstFloats);
    EXPECT_EQ(0, std::memcmp(full.data() + 4 + 8 * 16 + 4, kShaderPropIdentityMatrix, 64));
    uint32_t textureCount, bufferEnd, samplerCount;
    std::memcpy(&textureCount, at, 4);
    std::memcpy(&bufferEnd, at + 4, 4);
    std::memcpy(&samplerCount, at + 8, 4);
    EXPECT_EQ(0u, textureCount);
    EXPECT_EQ(0xFFFFFFFFu, bufferEnd);
    EXPECT_EQ(0u, samplerCount);
    EXPECT_EQ(full.size(), static_cast<size_t>(at + 12 - full.data()));
    EXPECT_LE(full.size(), static_cast<size_t>(set.valueBufferSize));

    dynamic_array<uint8_t> fromSheet;
    set.WriteSheetValues(sheet, fromSheet);
    at = fromSheet.data();
    entries = ReadList(set.values, at);
    ASSERT_EQ(1u, entries.size()); // the missing matrix is left out
    EXPECT_EQ((std::vector<float>{1, 2, 3}), entries[0].firstFloats);
}

TEST_F(GpuProgramTest, FullWriterRecordsPatchesForWhatMayChange)
{
    ProgramParameterSet set;
    set.AddVectorParam("_Local", 0, 0, 0, 4, -1, -1, nullptr);
    set.AddVectorParam("_Global", 0, 0, 0, 4, -1, -1, nullptr);
    set.AddVectorParam("velmo_LightColor1", 0, 0, 0, 4, -1, -1, nullptr);
    set.AddVectorParam("_Default", 0, 2, 0, 4, -1, -1, nullptr);
    set.AddTextureParam("_LocalTex", 0, 0, false, kTexDim2D, nullptr);
    set.AddTextureParam("_NoTex", 1, 1, false, kTexDim2D, nullptr);
    set.AddTextureParam("white", 2, 2, false, kTexDim2D, nullptr);
    set.AddBufferParam("_GlobalBuf", 0, nullptr);
    set.Finalize();
    ShaderPropertySheet local(kMemShader), global(kMemShader);
    const float v[4] = {5, 5, 5, 5};
    local.SetVector(Name("_Local"), v);
    local.SetTextureWithDimension(Name("_LocalTex"), 11, kTexDim2D);
    global.SetFloat(Name("_Pad"), 1.0f);
    global.SetVector(Name("_Global"), v);
    global.SetBuffer(Name("_GlobalBuf"), 77);
    float builtinVectors[8] = {0, 0, 0, 0, 9, 9, 9, 9};
    ShaderTextureValue builtinTextures[1];
    builtinTextures[0].textureId = 500;
    builtinTextures[0].dimension = kTexDim2D;
    BuiltinShaderParamValues builtins;
    builtins.vectors = builtinVectors;
    builtins.vectorCount = 2;
    builtins.textures = builtinTextures;
    builtins.textureCount = 1;
    builtins.defaultTextureIds[kTexDim2D] = 600;

    dynamic_array<uint8_t> out;
    ValuePatchList patches;
    bool usedDefault = false;
    set.WriteValues(&local, &global, &builtins, out, 1000, &patches, &usedDefault);
    ASSERT_EQ(3u, patches.patches[kShaderPropVector].size()); // global, built-in, default
    const ValuePatch& g = patches.patches[kShaderPropVector][0];
    EXPECT_EQ(FastPropertyName("_Global").index, g.name);
    EXPECT_EQ(4, g.sourceIndex);               // after the float in the global sheet
    EXPECT_EQ(1000u + 20 + 4, g.bufferOffset); // after _Local (header and value) and its own header
    EXPECT_EQ(1, patches.patches[kShaderPropVector][1].sourceIndex);
    EXPECT_EQ(-1, patches.patches[kShaderPropVector][2].sourceIndex);
    EXPECT_EQ(2, patches.patches[kShaderPropVector][2].elementCount);
    EXPECT_EQ(4u, patches.patchedElements[kShaderPropVector]);
    // The built-in texture gets a patch keyed by its built-in id; the default texture sets the flag.
    ASSERT_EQ(1u, patches.patches[kShaderPropTexture].size());
    EXPECT_EQ(static_cast<int32_t>(0xC0000000u), patches.patches[kShaderPropTexture][0].name);
    EXPECT_EQ(2u, patches.patches[kShaderPropTexture][0].unit);
    EXPECT_TRUE(usedDefault);
    ASSERT_EQ(1u, patches.patches[kShaderPropBuffer].size());
    EXPECT_EQ(1u, patches.bufferCount);

    // The texture section binds local, default and built-in textures.
    const uint8_t* at = out.data();
    ReadList(set.values, at);
    uint32_t count;
    std::memcpy(&count, at, 4);
    ASSERT_EQ(3u, count);
    GfxTextureBinding bindings[3];
    std::memcpy(bindings, at + 4, sizeof(bindings));
    EXPECT_EQ(11, bindings[0].textureId);
    EXPECT_EQ(600, bindings[1].textureId);
    EXPECT_EQ(500, bindings[2].textureId);
    uint32_t buffer[3];
    std::memcpy(buffer, at + 4 + sizeof(bindings), sizeof(buffer));
    EXPECT_EQ(0u, buffer[0]);
    EXPECT_EQ(77u, buffer[1]);
    EXPECT_EQ(0xFFFFFFFFu, buffer[2]);
}

TEST(GpuProgramText, ExtractStageBlock)
{
    const char* source =
        "shared\n#ifdef VERTEXCOLOR\nvc\n#endif\n#ifdef VERTEX\nv1\n#if X\nnested\n#endif\n#endif\nmid\n"
        "#ifdef FRAGMENT\nf\n#endif\n#ifdef VERTEX\nv2\n#endif\ntail";
    core::string remainder;
    const core::string vertex = ExtractStageBlock("VERTEX", source, &remainder);
    EXPECT_STREQ("\nv1\n#if X\nnested\n#endif\n\nv2\n", vertex.c_str());
    EXPECT_STREQ("shared\n#ifdef VERTEXCOLOR\nvc\n#endif\nmid\n#ifdef FRAGMENT\nf\n#endif\ntail",
                 remainder.c_str());
    core::string rest;
    EXPECT_STREQ("\nf\n", ExtractStageBlock("FRAGMENT", remainder.c_str(), &rest).c_str());
    EXPECT_STREQ("shared\n#ifdef VERTEXCOLOR\nvc\n#endif\nmid\ntail", rest.c_str());
    core::string none;
    EXPECT_STREQ("", ExtractStageBlock("GEOMETRY", "a\n#ifdef GEOMETRY\nunbalanced", &none).c_str());
    EXPECT_STREQ("a\n#ifdef GEOMETRY\nunbalanced", none.c_str());
}

TEST(GpuProgramText, StructMemberNames)
{
    struct Case
    {
        const char* name;
        bool answer;
        const char* structName;
        const char* member;
        int index;
        const char* error;
    } cases[] = {
        {"a[0].b", true, "a", "b", 0, ""},
        {"lights[3].color", true, "lights", "color", 3, ""},
        {"a[x].b", true, "", "", 0, "array index of struct parameter 'a[x].b' cannot be recognized"},
        {"a[1].b[2].c", true, "", "", -1, "struct parameter 'a[1].b[2].c' has nested arrays"},
        {"plain", false, "", "", -1, ""},
        {"arr[2]", false, "", "", -1, ""},
    };
    for (const Case& c : cases)
    {
        core::string s, m, error;
        int index = -1;
        EXPECT_EQ(c.answer, ParseStructMemberName(c.name, s, m, index, error)) << c.name;
        EXPECT_STREQ(c.structName, s.c_str()) << c.name;
        EXPECT_STREQ(c.member, m.c_str()) << c.name;
        EXPECT_EQ(c.index, index) << c.name;
        EXPECT_STREQ(c.error, error.c_str()) << c.name;
    }
    bool zero = false;
    EXPECT_TRUE(IsArrayUniformName("arr[0]", 6, 1, &zero));
    EXPECT_TRUE(zero);
    EXPECT_TRUE(IsArrayUniformName("arr", 3, 4, &zero));
    EXPECT_FALSE(zero);
    EXPECT_FALSE(IsArrayUniformName("[0]", 3, 1, &zero)); // too short to end in [0]
    EXPECT_FALSE(zero);
}
} // namespace

namespace
{
class TextureRecordingDevice : public GfxDevice
{
  public:
    TextureRecordingDevice() : GfxDevice(kMemGfxDevice) {}
    void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings) override
    {
        ++calls;
        lastStage = stage;
        received.assign(bindings, bindings + count);
    }
    int calls = 0;
    int lastStage = -1;
    std::vector<GfxTextureBinding> received;
};

TEST_F(GpuProgramTest, SectionReadersStepOverTheirSections)
{
    ProgramParameterSet set;
    set.AddTextureParam("_A", 3, 1, false, kTexDim2D, nullptr);
    set.AddTextureParam("_B", 4, 2, false, kTexDim2D, nullptr);
    set.samplers.push_back((uint64_t(7) << 32) | 2);
    set.Finalize();
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetTextureWithDimension(Name("_A"), 21, kTexDim2D);
    sheet.SetTextureWithDimension(Name("_B"), 22, kTexDim2D);
    dynamic_array<uint8_t> out;
    set.WriteValues(&sheet, nullptr, nullptr, out, 0, nullptr, nullptr);
    const uint8_t* at = out.data() + 4; // the empty global list
    TextureRecordingDevice device;
    at = ApplyTextureSection(at, device, 1);
    ASSERT_EQ(1, device.calls);
    EXPECT_EQ(1, device.lastStage);
    ASSERT_EQ(2u, device.received.size());
    EXPECT_EQ(22, device.received[1].textureId);
    EXPECT_EQ(4, device.received[1].textureUnit);
    at += 4; // the buffer section holds only its end marker
    at = ApplySamplerSection(at, device, 1);
    EXPECT_EQ(out.data() + out.size(), at);

    // An empty texture section makes no device call.
    const uint32_t empty = 0;
    ApplyTextureSection(reinterpret_cast<const uint8_t*>(&empty), device, 0);
    EXPECT_EQ(1, device.calls);
}
} // namespace
