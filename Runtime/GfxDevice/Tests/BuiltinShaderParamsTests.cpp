// Built-in shader parameter names, their lookups and ids, and the device's built-in state record.
#include <cstring>
#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/GfxTestMatrices.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
enum BuiltinTable
{
    kInstance,
    kVector,
    kMatrix,
    kTexture
};

bool FindInBuiltinTable(BuiltinTable table, const char* name, int* index)
{
    switch (table)
    {
    case kInstance:
        return FindBuiltinInstanceMatrix(name, index);
    case kVector:
        return FindBuiltinVector(name, index);
    case kMatrix:
        return FindBuiltinMatrix(name, index);
    default:
        return FindBuiltinTexture(name, index);
    }
}

class BuiltinParamsTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { BuildBuiltinShaderParamTables(); }
};

TEST_F(BuiltinParamsTest, NamesAliasesAndArrayNamesResolve)
{
    struct Case
    {
        BuiltinTable table;
        const char* name;
        int index; // -1: not built-in
    } const cases[] = {
        {kInstance, "_Object2World", 0},
        {kInstance, "velmo_MatrixVP", 5},
        {kInstance, "velmo_MatrixPreviousM", -1},
        {kMatrix, "velmo_World2Shadow2", 8},
        {kMatrix, "velmo_WorldToShadow", 6},
        {kMatrix, "_LightMatrix0", 15},
        {kMatrix, "velmo_MatrixNonJitteredVP", 21},
        {kVector, "glstate_light2_attenuation", 26},
        {kVector, "velmo_LightColor", 0},
        {kVector, "_ShadowOffsets", 48},
        {kVector, "velmo_CameraWorldClipPlanes", 88},
        {kVector, "velmo_MotionVectorsParams", 116},
        {kVector, "_ProjectionParams", 38},
        {kVector, "_projectionParams", -1},
        {kVector, "_PROJECTIONPARAMS", -1},
        {kVector, "", -1},
        {kTexture, "greyscaleRamp", 6},
        {kTexture, "velmo_ProbeVolumeSH", 22},
        {kTexture, "velmo_MatrixV", -1},
    };
    for (const Case& c : cases)
    {
        int index = -7;
        EXPECT_EQ(c.index >= 0, FindInBuiltinTable(c.table, c.name, &index)) << c.name;
        EXPECT_EQ(c.index >= 0 ? c.index : -7, index) << c.name;
    }
}

TEST_F(BuiltinParamsTest, EveryTableNameFindsItsOwnIndex)
{
    for (int i = 0; i < kBuiltinVectorCount; ++i)
    {
        int found = -1;
        EXPECT_TRUE(FindBuiltinVector(GetBuiltinVectorName(i), &found) && found == i)
            << GetBuiltinVectorName(i);
    }
    for (int i = 0; i < kBuiltinMatrixCount; ++i)
    {
        int found = -1;
        EXPECT_TRUE(FindBuiltinMatrix(GetBuiltinMatrixName(i), &found) && found == i)
            << GetBuiltinMatrixName(i);
    }
    for (int i = 0; i < kBuiltinTextureCount; ++i)
    {
        int found = -1;
        EXPECT_TRUE(FindBuiltinTexture(GetBuiltinTextureName(i), &found) && found == i)
            << GetBuiltinTextureName(i);
    }
}

TEST_F(BuiltinParamsTest, ArraySizesAndNamesOutsideTheTables)
{
    const struct
    {
        bool matrix;
        int index, size;
    } sizes[] = {{false, 0, 8},  {false, 1, 1},  {false, 8, 8},  {false, 16, 8}, {false, 24, 8},
                 {false, 48, 4}, {false, 56, 4}, {false, 88, 6}, {false, 89, 1}, {false, 117, 0},
                 {true, 6, 4},   {true, 7, 1},   {true, 0, 1},   {true, 22, 0}};
    for (const auto& s : sizes)
        EXPECT_EQ(s.size, s.matrix ? GetBuiltinMatrixArraySize(s.index) : GetBuiltinVectorArraySize(s.index))
            << s.matrix << " " << s.index;
    EXPECT_STREQ("<noninit>", GetBuiltinMatrixName(22));
    EXPECT_STREQ("<noninit>", GetBuiltinVectorName(117));
    EXPECT_STREQ("<noninit>", GetBuiltinTextureName(23));
    EXPECT_STREQ("<noninit>", GetBuiltinTextureName(-1));
    EXPECT_STREQ("velmo_MatrixNonJitteredVP", GetBuiltinMatrixName(21));
    EXPECT_STREQ("velmo_ProbeVolumeSH", GetBuiltinTextureName(22));
}

// The property-name registry gives built-in names their reserved ids once the tables are installed.
TEST_F(BuiltinParamsTest, PropertyNamesOfBuiltinsCarryTheirReservedIds)
{
    const BuiltinPropertyNameTables* previous = SetBuiltinPropertyNameTables(nullptr);
    FastPropertyName::StaticCleanup();
    InstallBuiltinShaderParamTables();
    FastPropertyName::StaticInitialize();
    EXPECT_EQ(static_cast<int32_t>(0x40000026u), FastPropertyName("_ProjectionParams").index);
    EXPECT_EQ(static_cast<int32_t>(0x40000000u), FastPropertyName("glstate_light0_diffuse").index);
    EXPECT_EQ(static_cast<int32_t>(0x80000008u), FastPropertyName("_World2Shadow2").index);
    EXPECT_EQ(static_cast<int32_t>(0xC0000007u), FastPropertyName("bump").index);
    const FastPropertyName ordinary("_MainTex");
    EXPECT_FALSE(ordinary.IsBuiltin());
    EXPECT_STREQ("velmo_MatrixVP", FastPropertyName::GetName(static_cast<int32_t>(0x80000003u)));
    EXPECT_STREQ("<noninit>", FastPropertyName::GetName(static_cast<int32_t>(0x80000016u)));
    SetBuiltinPropertyNameTables(previous);
    FastPropertyName::StaticCleanup();
    FastPropertyName::StaticInitialize();
}

int gCreationCapsReady = 0;
void CountCreationCapsReady()
{
    ++gCreationCapsReady;
}

// Creating a back end finishes the capabilities and makes the built-in names known to the name registry.
TEST(GfxDeviceCreation, FinishesTheCapabilitiesAndInstallsTheBuiltinNames)
{
    gCreationCapsReady = 0;
    ASSERT_TRUE(GlobalCallbacks::Get().graphicsCapsReady.Register(CountCreationCapsReady));
    const BuiltinPropertyNameTables* previous = SetBuiltinPropertyNameTables(nullptr);
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererMetal);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(1, gCreationCapsReady);
    FastPropertyName::StaticCleanup();
    FastPropertyName::StaticInitialize();
    EXPECT_EQ(static_cast<int32_t>(0x40000026u), FastPropertyName("_ProjectionParams").index);
    VELMO_DELETE(device, device->GetMemoryLabel());
    EXPECT_TRUE(GlobalCallbacks::Get().graphicsCapsReady.Unregister(CountCreationCapsReady));
    SetBuiltinPropertyNameTables(previous);
    FastPropertyName::StaticCleanup();
    FastPropertyName::StaticInitialize();
}

TEST(GfxDeviceStateRecord, InitialContents)
{
    GfxDeviceStateRecord record;
    std::memset(&record, 0x5A, sizeof(record));
    InitDeviceStateRecord(record);
    EXPECT_EQ(0, record.dirty);
    for (int v = 0; v < kBuiltinVectorCount; ++v)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(v >= 8 && v < 16 && c == 0 ? 1.0f : 0.0f, record.vectors[v][c]) << v << "." << c;
    for (const auto& matrix : record.matrices)
        for (float f : matrix)
            EXPECT_EQ(0.0f, f);
    for (const auto& texture : record.textures)
        EXPECT_EQ(0, std::memcmp(texture, (const int32_t[]){0, 0, 1, 0, 0, -1}, sizeof(texture)));
}

TEST(GfxDeviceState, TransformsPublishTheBuiltinMatrices)
{
    GfxDeviceRecording device;
    device.ClearBuiltinStateDirty();
    device.SetViewMatrix(gfx_test::Translation(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(device.IsBuiltinStateDirty());
    const GfxDeviceStateRecord& record = device.GetBuiltinState();
    EXPECT_EQ(0, std::memcmp(record.matrices[kBuiltinMatrixView], device.GetViewMatrix().GetPtr(), 64));
    // The inverse view against GLM's inverse.
    const glm::mat4 inverse = glm::inverse(glm::make_mat4(device.GetViewMatrix().GetPtr()));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(glm::value_ptr(inverse)[i], record.matrices[kBuiltinMatrixInverseView][i], 1e-6f);
    Matrix4x4f projection;
    projection.SetIdentity();
    projection[0] = 2.0f;
    device.SetProjectionMatrix(projection);
    device.UpdateViewProjectionMatrix();
    EXPECT_EQ(0, std::memcmp(record.matrices[kBuiltinMatrixProjection],
                             device.GetDeviceProjectionMatrix().GetPtr(), 64));
    EXPECT_EQ(0, std::memcmp(record.matrices[kBuiltinMatrixViewProjection],
                             device.GetViewProjectionMatrix().GetPtr(), 64));
    EXPECT_EQ(device.GetBuiltinMatrices(), record.matrices[0]);
    device.SetInvertProjectionMatrix(1);
    EXPECT_EQ(-1.0f, record.vectors[kBuiltinVectorProjectionParams][0]);
    device.SetStereoEyeIndex(1);
    EXPECT_EQ(1.0f, record.vectors[kBuiltinVectorStereoEyeIndex][0]);
    device.SetStereoEyeIndex(0);
    EXPECT_EQ(0.0f, record.vectors[kBuiltinVectorStereoEyeIndex][0]);
}

TEST(GfxDeviceState, CopyStateFromAndRestoreGiveTheSourcesState)
{
    GfxDeviceRecording source, copy;
    source.SetViewMatrix(gfx_test::Translation(0.0f, 0.0f, -5.0f));
    source.SetWorldMatrix(gfx_test::Translation(4.0f, 0.0f, 0.0f));
    source.SetStereoActiveEye(2);
    source.SetInvertCulling(1);
    source.GetBuiltinState().vectors[74][1] = 7.5f; // _Time.y
    copy.CopyStateFrom(source);
    EXPECT_EQ(0, std::memcmp(source.GetWorldViewMatrix().GetPtr(), copy.GetWorldViewMatrix().GetPtr(), 64));
    EXPECT_EQ(0, std::memcmp(source.GetViewMatrix().GetPtr(), copy.GetViewMatrix().GetPtr(), 64));
    EXPECT_EQ(2, copy.GetStereoActiveEye());
    EXPECT_EQ(7.5f, copy.GetBuiltinState().vectors[74][1]);

    // Saved, changed, restored: the saved state is back.
    GfxDeviceSavedState saved;
    copy.SaveState(saved);
    copy.SetViewMatrix(gfx_test::Translation(9.0f, 9.0f, 9.0f));
    copy.SetStereoActiveEye(1);
    copy.RestoreState(saved);
    EXPECT_EQ(0, std::memcmp(source.GetViewMatrix().GetPtr(), copy.GetViewMatrix().GetPtr(), 64));
    EXPECT_EQ(0, std::memcmp(source.GetWorldViewMatrix().GetPtr(), copy.GetWorldViewMatrix().GetPtr(), 64));
    EXPECT_EQ(0, std::memcmp(source.GetViewProjectionMatrix().GetPtr(),
                             copy.GetViewProjectionMatrix().GetPtr(), 64));
    EXPECT_EQ(2, copy.GetStereoActiveEye());
}
} // namespace
