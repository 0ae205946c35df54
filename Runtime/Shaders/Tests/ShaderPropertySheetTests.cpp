// Property sheets: positions and offsets, colour conversion, arrays and their caps, texture dimension
// checks, the flat form and the stored form with their checks, and the look-ups for program values.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/Transfer/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Testing/CommandOutput.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class ShaderPropertySheetTest : public shader_test::PropertyNameTest
{
  protected:
    void TearDown() override
    {
        SetActiveColorSpaceSource(nullptr);
        shader_test::PropertyNameTest::TearDown();
    }
    static void UseLinearColorSpace(bool linear)
    {
        SetActiveColorSpaceSource(linear ? +[] { return 1; } : +[] { return 0; });
    }
    ShaderPropertySheet sheet{kMemShader};
};

float FloatAt(const ShaderPropertySheet& sheet, const char* name)
{
    return sheet.GetFloat(FastPropertyName(name));
}

TEST_F(ShaderPropertySheetTest, KindsStayGroupedAndValueOffsetsNeverMove)
{
    const float v1[4] = {1, 2, 3, 4}, v2[4] = {5, 6, 7, 8};
    sheet.SetVector(Name("_V1"), v1);
    sheet.SetVector(Name("_V2"), v2);
    sheet.SetBuffer(Name("_Buf"), 77);
    sheet.SetFloat(Name("_F"), 0.25f); // goes in front of the vectors
    EXPECT_EQ(4, sheet.GetPropertyCount());
    EXPECT_EQ(0, sheet.FindProperty(Name("_F"), kShaderPropFloat));
    EXPECT_EQ(1, sheet.FindProperty(Name("_V1"), kShaderPropVector));
    EXPECT_EQ(-1, sheet.FindProperty(Name("_V1"), kShaderPropFloat));
    EXPECT_EQ(3, sheet.FindProperty(Name("_Buf"), kShaderPropBuffer));
    EXPECT_EQ(32u, ShaderPropertySheet::DescriptorOffset(sheet.GetDescriptor(3)));
    EXPECT_EQ(36u, ShaderPropertySheet::DescriptorOffset(sheet.GetDescriptor(0)));
    float out[4];
    sheet.GetVector(Name("_V2"), out);
    EXPECT_EQ(std::vector<float>(v2, v2 + 4), std::vector<float>(out, out + 4));
    EXPECT_FLOAT_EQ(0.25f, FloatAt(sheet, "_F"));
    EXPECT_EQ(32, sheet.FindBufferValueOffset(Name("_Buf")));
    EXPECT_TRUE(sheet.HasProperty(Name("_Buf")));
    // Missing values read as defaults.
    float m[16];
    sheet.GetMatrix(Name("_Missing"), m);
    EXPECT_EQ(1.0f, m[0]);
    EXPECT_EQ(0.0f, m[1]);
    EXPECT_EQ(1.0f, m[15]);
    EXPECT_EQ(0.0f, FloatAt(sheet, "_Missing"));
}

TEST_F(ShaderPropertySheetTest, ColourFlaggedValuesAreStoredLinearInLinearSpace)
{
    UseLinearColorSpace(true);
    sheet.SetFloat(Name("_Half"), 0.5f, kShaderPropFlagColor);
    sheet.SetFloat(Name("_Two"), 2.0f, kShaderPropFlagColor);
    sheet.SetFloat(Name("_Small"), 0.04f, kShaderPropFlagColor);
    sheet.SetFloat(Name("_Plain"), 0.5f);
    EXPECT_FLOAT_EQ(std::pow((0.5f + 0.055f) / 1.055f, 2.4f), FloatAt(sheet, "_Half"));
    EXPECT_FLOAT_EQ(std::pow(2.0f, 2.2f), FloatAt(sheet, "_Two"));
    EXPECT_FLOAT_EQ(0.04f / 12.92f, FloatAt(sheet, "_Small"));
    EXPECT_FLOAT_EQ(0.5f, FloatAt(sheet, "_Plain"));
    sheet.SetFloat(Name("_Half"), 0.5f); // the colour flag sticks
    EXPECT_FLOAT_EQ(std::pow((0.5f + 0.055f) / 1.055f, 2.4f), FloatAt(sheet, "_Half"));
    const float colour[4] = {0.5f, 1.0f, 0.0f, 0.5f};
    sheet.SetVector(Name("_Col"), colour, kShaderPropFlagColor);
    float out[4];
    sheet.GetVector(Name("_Col"), out);
    EXPECT_FLOAT_EQ(std::pow((0.5f + 0.055f) / 1.055f, 2.4f), out[0]);
    EXPECT_FLOAT_EQ(1.0f, out[1]);
    EXPECT_FLOAT_EQ(0.5f, out[3]); // alpha is never converted

    UseLinearColorSpace(false);
    ShaderPropertySheet gamma(kMemShader);
    gamma.SetFloat(Name("_Half"), 0.5f, kShaderPropFlagColor);
    gamma.SetFloat(Name("_Two"), 2.0f, kShaderPropFlagColor);
    EXPECT_FLOAT_EQ(0.5f, FloatAt(gamma, "_Half"));
    EXPECT_FLOAT_EQ(2.0f, FloatAt(gamma, "_Two"));
}

TEST_F(ShaderPropertySheetTest, ArraysAreCappedWithWarnings)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    std::vector<float> values(2000, 1.5f);
    const int position = sheet.SetArrayProperty(Name("_Big"), kShaderPropFloat, values.data(), 2000);
    EXPECT_EQ(1023, sheet.GetElementCount(position));
    EXPECT_TRUE(capture.Has("Property (_Big) exceeds maximum allowed array size (2000). Cap to (1023).",
                            kLogModeWarning));

    std::vector<float> ten(40, 2.0f);
    const int small = sheet.SetArrayProperty(Name("_Small"), kShaderPropVector, ten.data(), 10);
    std::vector<float> more(4 * 1023, 3.0f);
    sheet.SetArrayProperty(Name("_Small"), kShaderPropVector, more.data(), 1023);
    EXPECT_TRUE(
        capture.Has("Property (_Small) exceeds previous array size (1023 vs 10). Cap to previous size.",
                    kLogModeWarning));
    EXPECT_EQ(10, sheet.GetElementCount(small));
    const float* stored = reinterpret_cast<const float*>(sheet.GetValueData(small));
    EXPECT_EQ(3.0f, stored[39]);
    EXPECT_EQ(-1, sheet.SetArrayProperty(Name("_None"), kShaderPropFloat, values.data(), 0));
    EXPECT_FALSE(sheet.HasProperty(Name("_None")));
    sheet.SetArrayProperty(Name("_Zeros"), kShaderPropMatrix, nullptr, 2);
    float m[16];
    sheet.GetMatrix(Name("_Zeros"), m);
    EXPECT_EQ(0.0f, m[0]);
}

TEST_F(ShaderPropertySheetTest, ValuesBeyondWhatADescriptorAddressesAreRefused)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    // 16 arrays of 1023 matrices are 1,047,552 bytes: the 17th does not fit into 1 MiB.
    char name[32];
    for (int i = 0; i < 17; ++i)
    {
        std::snprintf(name, sizeof(name), "_M%d", i);
        sheet.SetArrayProperty(Name(name), kShaderPropMatrix, nullptr, 1023);
    }
    EXPECT_EQ(16, sheet.GetPropertyCount());
    EXPECT_EQ(1, capture.Count("does not fit into the property sheet"));
    sheet.SetFloat(Name("_StillFits"), 1.0f);
    EXPECT_FLOAT_EQ(1.0f, FloatAt(sheet, "_StillFits"));
}

TEST_F(ShaderPropertySheetTest, TextureDimensionMismatchIsReportedAndKept)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    ShaderTextureValue declaredCube;
    declaredCube.declaredDimension = kTexDimCube;
    sheet.SetTextureValue(Name("_Cube"), declaredCube);
    sheet.SetTextureWithDimension(Name("_Cube"), 42, kTexDim2D);
    EXPECT_TRUE(
        capture.Has("Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match",
                    kLogModeError));
    EXPECT_EQ(42, sheet.GetTextureValue(Name("_Cube"))->textureId);
    sheet.SetTextureWithDimension(Name("_Any"), 43, kTexDim3D);
    sheet.SetTextureWithDimension(Name("_Cube"), 0, kTexDimNone);
    EXPECT_EQ(1u, capture.Size());
    const ShaderTextureValue* any = sheet.GetTextureValue(Name("_Any"));
    EXPECT_EQ(kTexDimAny, any->declaredDimension);
    EXPECT_EQ(-1, any->defaultName);
    sheet.ClearTextureReferences(43);
    EXPECT_EQ(0, sheet.GetTextureValue(Name("_Any"))->textureId);
}

TEST_F(ShaderPropertySheetTest, FlatFormRoundTripsAndRejectsMalformedBlocks)
{
    EXPECT_EQ(32u, sheet.GetFlatSize());
    const float v[4] = {1, 2, 3, 4};
    sheet.SetVector(Name("_V"), v);
    sheet.SetFloat(Name("_F"), 9.0f);
    sheet.SetTextureWithDimension(Name("_T"), 5, kTexDim2D);
    std::vector<uint8_t> block(sheet.GetFlatSize());
    ASSERT_EQ(4u + 16 + 36 + 8 * 3 + 32, block.size());
    sheet.WriteFlat(block.data());

    ShaderPropertySheet copy(kMemShader);
    ASSERT_TRUE(copy.ReadFlat(block.data(), static_cast<uint32_t>(block.size())));
    EXPECT_FLOAT_EQ(9.0f, FloatAt(copy, "_F"));
    EXPECT_EQ(5, copy.GetTextureValue(Name("_T"))->textureId);
    EXPECT_EQ(0, std::memcmp(sheet.GetValues().data(), copy.GetValues().data(), sheet.GetValues().size()));
    EXPECT_EQ(block.data() + block.size() - 8 - sheet.GetValues().size(),
              copy.GetValues().data()); // read in place
    // Growing the sheet gives it memory of its own; the block is left as it was.
    const std::vector<uint8_t> before = block;
    copy.SetFloat(Name("_Grown"), 3.0f);
    EXPECT_EQ(before, block);
    EXPECT_FLOAT_EQ(9.0f, FloatAt(copy, "_F"));
    EXPECT_FLOAT_EQ(3.0f, FloatAt(copy, "_Grown"));
    // A block at an odd address is copied.
    std::vector<uint8_t> shifted(block.size() + 1);
    std::memcpy(shifted.data() + 1, block.data(), block.size());
    ShaderPropertySheet fromShifted(kMemShader);
    ASSERT_TRUE(fromShifted.ReadFlat(shifted.data() + 1, static_cast<uint32_t>(block.size())));
    EXPECT_EQ(5, fromShifted.GetTextureValue(Name("_T"))->textureId);

    struct Corruption
    {
        const char* what;
        size_t at;
        uint32_t value;
    } corruptions[] = {
        {"first boundary not 0", 0, 1},
        {"boundaries fall", 4, 3},
        {"more names than the block holds", 20, 1000},
        {"negative count", 20, 0xFFFFFFFFu},
        {"value past the end", 24 + 12 + 4, 0xFFFFF},
        {"zero elements", 24 + 12, 0},
    };
    for (const Corruption& c : corruptions)
    {
        std::vector<uint8_t> bad = block;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        EXPECT_FALSE(copy.ReadFlat(bad.data(), static_cast<uint32_t>(bad.size()))) << c.what;
        EXPECT_TRUE(copy.IsEmpty()) << c.what;
    }
    EXPECT_FALSE(copy.ReadFlat(block.data(), 31));
    EXPECT_FALSE(copy.ReadFlat(block.data(), static_cast<uint32_t>(block.size() - 4)));
}

TEST_F(ShaderPropertySheetTest, StoredFormRoundTripsNamesAsText)
{
    const float v[4] = {1, 2, 3, 4};
    sheet.SetVector(Name("_Stored"), v);
    sheet.SetFloat(Name("velmo_LightColor0"), 2.0f);
    sheet.SetBuffer(Name("_B"), 12);
    const std::vector<uint8_t> bytes = transfer_test::WriteStream(sheet);

    // A fresh table gives the names other ids; the stored texts find them again.
    FastPropertyName::StaticCleanup();
    FastPropertyName::StaticInitialize();
    Name("_Shift");
    ShaderPropertySheet read(kMemShader);
    ASSERT_TRUE(transfer_test::ReadStream(bytes, read));
    EXPECT_EQ(3, read.GetPropertyCount());
    float out[4];
    read.GetVector(Name("_Stored"), out);
    EXPECT_EQ(4.0f, out[3]);
    EXPECT_FLOAT_EQ(2.0f, FloatAt(read, "velmo_LightColor0"));
    EXPECT_EQ(0, read.FindProperty(Name("velmo_LightColor0"), kShaderPropFloat));
    EXPECT_EQ(20, read.FindBufferValueOffset(Name("_B")));

    // A stored form whose descriptor points past its values is read as empty.
    LogCapture capture(LogCapture::kCaptureConsole);
    ShaderPropertySheet tampered(kMemShader);
    tampered.SetFloat(Name("_F"), 1.0f);
    tampered.SetVector(Name("_V"), v);
    std::vector<uint8_t> tamperedBytes = transfer_test::WriteStream(tampered);
    // The value array is last: cut it to 4 bytes (its count is the 4 bytes before the values).
    const size_t valueCountAt = tamperedBytes.size() - 20 - 4;
    const uint32_t shortCount = 4;
    std::memcpy(tamperedBytes.data() + valueCountAt, &shortCount, 4);
    tamperedBytes.resize(valueCountAt + 4 + 4);
    ShaderPropertySheet readBad(kMemShader);
    transfer_test::ReadStream(tamperedBytes, readBad);
    EXPECT_TRUE(readBad.IsEmpty());
    EXPECT_EQ(1, capture.Count("shader property sheet is malformed"));
}

TEST_F(ShaderPropertySheetTest, CopiesAndReferenceCounts)
{
    ShaderPropertySheet* shared = VELMO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    shared->SetFloat(Name("_F"), 3.0f);
    ShaderPropertySheet copy(kMemTempAlloc, *shared);
    EXPECT_FLOAT_EQ(3.0f, FloatAt(copy, "_F"));
    EXPECT_EQ(1, shared->GetFlagByte());
    shared->Retain();
    EXPECT_EQ(2, shared->GetRefCount());
    shared->Release();
    shared->Release(); // frees it
    copy.Clear(true);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(0u, copy.GetFullHash());
}

TEST_F(ShaderPropertySheetTest, LookupsGoLocalGlobalBuiltinDefault)
{
    ShaderPropertySheet global(kMemShader);
    const float localV[4] = {1, 1, 1, 1}, globalV[4] = {2, 2, 2, 2};
    sheet.SetVector(Name("_Both"), localV);
    global.SetFloat(Name("_Pad"), 0.0f);
    global.SetVector(Name("_Both"), globalV);
    global.SetVector(Name("_GlobalOnly"), globalV);
    float builtinVectors[3 * 4] = {0, 0, 0, 0, 7, 7, 7, 7, 9, 9, 9, 9};
    BuiltinShaderParamValues builtins;
    builtins.vectors = builtinVectors;
    builtins.vectorCount = 3;
    builtins.defaultTextureIds[kTexDim2D] = 900;

    struct Case
    {
        const char* name;
        ShaderPropertySource source;
        float first;
        int sourceIndex;
    } cases[] = {
        {"_Both", kShaderPropSourceLocal, 1, -1},
        {"_GlobalOnly", kShaderPropSourceGlobal, 2, 20}, // after the float and the other vector
        {"velmo_LightColor1", kShaderPropSourceBuiltin, 7, 1},
        {"_Nowhere", kShaderPropSourceDefault, 0, -1},
    };
    for (const Case& c : cases)
    {
        const ShaderPropertyValueLookup found =
            LookupShaderPropertyValue(&sheet, &global, &builtins, Name(c.name), kShaderPropVector);
        EXPECT_EQ(c.source, found.source) << c.name;
        EXPECT_EQ(c.sourceIndex, found.sourceIndex) << c.name;
        EXPECT_EQ(c.first, reinterpret_cast<const float*>(found.data)[0]) << c.name;
    }
    EXPECT_EQ(2, LookupShaderPropertyValue(nullptr, nullptr, &builtins, Name("velmo_LightColor1"),
                                           kShaderPropVector)
                     .availableCount);

    const ShaderPropertyTextureLookup missing =
        LookupShaderPropertyTexture(&sheet, &global, &builtins, Name("_Tex"), kTexDim2D);
    EXPECT_EQ(kShaderPropSourceDefault, missing.source);
    EXPECT_EQ(900, missing.texture.textureId);
    global.SetBuffer(Name("_Buf"), 31);
    const ShaderPropertyBufferLookup buffer = LookupShaderPropertyBuffer(&sheet, &global, Name("_Buf"));
    EXPECT_EQ(31, buffer.value);
    EXPECT_EQ(kShaderPropSourceGlobal, buffer.source);
}

TEST_F(ShaderPropertySheetTest, MultisamplingMismatchBindsWithoutMultisampling)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    ShaderTextureValue multisampled;
    multisampled.textureId = 3;
    multisampled.multiSampled = 1;
    const GfxTextureBinding a = MakeTextureBinding(multisampled, 2, 5, false);
    EXPECT_EQ(0, a.multiSampled);
    EXPECT_EQ(3, a.textureId);
    EXPECT_EQ(2, a.textureUnit);
    EXPECT_EQ(5, a.samplerIndex);
    EXPECT_TRUE(capture.Has("A multisampled texture being bound to a non-multisampled sampler."));
    EXPECT_EQ(1, MakeTextureBinding(multisampled, 0, 0, true).multiSampled);
    MakeTextureBinding(ShaderTextureValue(), 0, 0, true);
    EXPECT_TRUE(capture.Has("A non-multisampled texture being bound to a multisampled sampler."));
    EXPECT_EQ(2u, capture.Size());
}
} // namespace

namespace
{
TEST_F(ShaderPropertySheetTest, HashesFollowLayoutAndValues)
{
    sheet.ComputeHash();
    EXPECT_EQ(0u, sheet.GetFullHash());
    EXPECT_EQ(0u, sheet.GetLayoutHash());
    sheet.SetFloat(Name("_A"), 1.0f);
    sheet.SetFloat(Name("_B"), 2.0f);
    sheet.ComputeHash();
    ShaderPropertySheet same(kMemShader);
    same.SetFloat(Name("_A"), 5.0f);
    same.SetFloat(Name("_B"), 2.0f);
    same.ComputeHash();
    EXPECT_EQ(sheet.GetLayoutHash(), same.GetLayoutHash()); // same names and descriptors
    EXPECT_NE(sheet.GetFullHash(), same.GetFullHash());
    same.SetFloat(Name("_A"), 1.0f);
    same.ComputeHash();
    EXPECT_EQ(sheet.GetFullHash(), same.GetFullHash());
    ShaderPropertySheet swapped(kMemShader);
    swapped.SetFloat(Name("_B"), 2.0f);
    swapped.SetFloat(Name("_A"), 1.0f);
    swapped.ComputeHash();
    EXPECT_NE(sheet.GetLayoutHash(), swapped.GetLayoutHash());
    // The flat form carries the hashes.
    std::vector<uint8_t> block(sheet.GetFlatSize());
    sheet.WriteFlat(block.data());
    ShaderPropertySheet read(kMemShader);
    ASSERT_TRUE(read.ReadFlat(block.data(), static_cast<uint32_t>(block.size())));
    EXPECT_EQ(sheet.GetFullHash(), read.GetFullHash());
    EXPECT_EQ(sheet.GetLayoutHash(), read.GetLayoutHash());
}
// The three hashes chained over the names, the descriptors and the value bytes, each XXH32 with the previous
// as seed (the first 0x8f37154b), as Python's xxhash computes them from the sheet's arrays.
TEST_F(ShaderPropertySheetTest, HashesAreXxh32ChainsAsPythonComputesThem)
{
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const float matrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    sheet.SetFloat(Name("_Gloss"), 0.5f);
    sheet.SetVector(Name("_Tint"), color);
    sheet.SetMatrix(Name("_Basis"), matrix);
    sheet.SetFloat(Name("_Cutoff"), 0.125f);
    sheet.ComputeHash();
    auto hex = [](const void* data, size_t size)
    {
        std::string text;
        char digits[3];
        for (size_t i = 0; i < size; ++i)
        {
            std::snprintf(digits, sizeof(digits), "%02x", static_cast<const uint8_t*>(data)[i]);
            text += digits;
        }
        return text;
    };
    std::vector<int32_t> names;
    std::vector<uint32_t> descriptors;
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
    {
        names.push_back(sheet.GetName(i).index);
        descriptors.push_back(sheet.GetDescriptor(i));
    }
    const std::string script =
        "import sys, xxhash\n"
        "n, d, v = (bytes.fromhex(a) for a in sys.argv[1:4])\n"
        "layout = xxhash.xxh32(d, seed=xxhash.xxh32(n, seed=0x8f37154b).intdigest()).intdigest()\n"
        "print(layout, xxhash.xxh32(v, seed=layout).intdigest())\n";
    bool succeeded = false;
    const std::string output = CommandOutput(
        std::string(VELMO_SYSTEM_PYTHON) + " -c '" + script + "' " + hex(names.data(), 4 * names.size()) +
            " " + hex(descriptors.data(), 4 * descriptors.size()) + " " +
            hex(sheet.GetValues().data(), sheet.GetValues().size()) + " 2>&1",
        &succeeded);
    ASSERT_TRUE(succeeded) << output;
    EXPECT_EQ(std::to_string(sheet.GetLayoutHash()) + " " + std::to_string(sheet.GetFullHash()) + "\n",
              output);
}
} // namespace

namespace
{
void ExpectVector(const ShaderPropertySheet& sheet, const char* name, std::vector<float> expected)
{
    float out[4];
    sheet.GetVector(FastPropertyName(name), out);
    EXPECT_EQ(expected, std::vector<float>(out, out + 4)) << name;
}

TEST_F(ShaderPropertySheetTest, TexturesCarryTheirAuxiliaryVectors)
{
    TexturePropertyName mainTex(Name("_MainTex"));
    sheet.SetFloat(Name("_Before"), 1.0f);
    const float texel[4] = {0.5f, 0.25f, 2, 4};
    sheet.SetTextureById(mainTex, 0, texel);
    ExpectVector(sheet, "_MainTex_ST", {1, 1, 0, 0});
    ExpectVector(sheet, "_MainTex_TexelSize", {1, 1, 1, 1});
    ExpectVector(sheet, "_MainTex_HDR", {1, 1, 0, 0});
    for (const char* aux : {"_MainTex_ST", "_MainTex_TexelSize", "_MainTex_HDR"})
        EXPECT_NE(0u, sheet.GetDescriptor(sheet.FindProperty(Name(aux), kShaderPropVector)) &
                          kShaderPropAuxiliaryFlag);

    sheet.SetTextureById(mainTex, 7, texel);
    EXPECT_EQ(7, sheet.GetTextureValue(Name("_MainTex"))->textureId);
    EXPECT_EQ(kTexDim2D, sheet.GetTextureValue(Name("_MainTex"))->dimension);
    ExpectVector(sheet, "_MainTex_TexelSize", {0.5f, 0.25f, 2, 4});
    // A float added before the vectors moves their positions, not the texture's references to them.
    sheet.SetFloat(Name("_Later"), 2.0f);
    const float scale[2] = {1.0000005f, 1}, offset[2] = {0.0000005f, 0};
    sheet.SetTextureScaleOffset(mainTex, scale, offset);
    ExpectVector(sheet, "_MainTex_ST", {1, 1, 0, 0});
    const float scale2[2] = {1.0000005f, 2}, offset2[2] = {0.5f, 0};
    sheet.SetTextureScaleOffset(mainTex, scale2, offset2);
    ExpectVector(sheet, "_MainTex_ST", {1.0000005f, 2, 0.5f, 0});
    sheet.SetTextureScaleOffsetComponent(mainTex, 3, 0.25f);
    ExpectVector(sheet, "_MainTex_ST", {1.0000005f, 2, 0.5f, 0.25f});
    ExpectVector(sheet, "_MainTex_TexelSize", {0.5f, 0.25f, 2, 4});
    EXPECT_EQ(3, sheet.GetKindCount(kShaderPropVector));

    ShaderPropertySheet copy(kMemShader);
    const float v[4] = {9, 9, 9, 9};
    copy.SetVector(Name("_Other"), v);
    TexturePropertyName copied(Name("_MainTex"));
    copy.CopyTextureProperty(copied, sheet);
    EXPECT_EQ(7, copy.GetTextureValue(Name("_MainTex"))->textureId);
    EXPECT_EQ(1, copy.GetTextureValue(Name("_MainTex"))->scaleOffsetIndex); // after _Other
    ExpectVector(copy, "_MainTex_ST", {1.0000005f, 2, 0.5f, 0.25f});
    ExpectVector(copy, "_MainTex_TexelSize", {0.5f, 0.25f, 2, 4});
}

TEST_F(ShaderPropertySheetTest, ComponentsBlendsAndValuesAsGiven)
{
    UseLinearColorSpace(true);
    const float defaults[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    sheet.SetVectorComponent(Name("_Tint"), 0, defaults, kShaderPropFlagColor, 1.0f);
    float out[4];
    const int tint = sheet.FindProperty(Name("_Tint"), kShaderPropVector);
    sheet.GetVectorAsGiven(tint, out);
    EXPECT_FLOAT_EQ(1.0f, out[0]);
    EXPECT_NEAR(0.5f, out[1], 1e-6f);
    EXPECT_FLOAT_EQ(0.5f, out[3]);
    sheet.GetVector(Name("_Tint"), out);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), out[1]); // stored linear
    EXPECT_FLOAT_EQ(0.5f, out[3]);

    ShaderPropertySheet a(kMemShader), b(kMemShader), blended(kMemShader);
    a.SetFloat(Name("_F"), 0.0f);
    b.SetFloat(Name("_F"), 1.0f);
    a.SetFloat(Name("_C"), 0.0f, kShaderPropFlagColor);
    b.SetFloat(Name("_C"), 1.0f, kShaderPropFlagColor);
    const float va[4] = {2, 2, 2, 2};
    a.SetVector(Name("_OnlyFirst"), va);
    blended.Lerp(a, b, 0.25f);
    EXPECT_FLOAT_EQ(0.25f, FloatAt(blended, "_F"));
    // The colour blends in linear space and is stored linear again: 0.25 linear.
    EXPECT_NEAR(0.25f, FloatAt(blended, "_C"), 1e-6f);
    EXPECT_NEAR(LinearToGammaSpace(0.25f),
                blended.GetFloatAsGiven(blended.FindProperty(Name("_C"), kShaderPropFloat)), 1e-6f);
    ExpectVector(blended, "_OnlyFirst", {1.5f, 1.5f, 1.5f, 1.5f}); // the second sheet's missing vector is 0
}
} // namespace
