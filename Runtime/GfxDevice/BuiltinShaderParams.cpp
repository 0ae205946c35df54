#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
const char* const kBuiltinInstanceMatrixTableNames[6] = {
    "velmo_ObjectToWorld", "velmo_WorldToObject",       "velmo_MatrixV",
    "velmo_MatrixInvV",    "glstate_matrix_projection", "velmo_MatrixVP"};

const char* const kBuiltinVectorTableNames[kBuiltinVectorCount] = {"velmo_LightColor0",
                                                                   "velmo_LightColor1",
                                                                   "velmo_LightColor2",
                                                                   "velmo_LightColor3",
                                                                   "velmo_LightColor4",
                                                                   "velmo_LightColor5",
                                                                   "velmo_LightColor6",
                                                                   "velmo_LightColor7",
                                                                   "velmo_LightPosition0",
                                                                   "velmo_LightPosition1",
                                                                   "velmo_LightPosition2",
                                                                   "velmo_LightPosition3",
                                                                   "velmo_LightPosition4",
                                                                   "velmo_LightPosition5",
                                                                   "velmo_LightPosition6",
                                                                   "velmo_LightPosition7",
                                                                   "velmo_SpotDirection0",
                                                                   "velmo_SpotDirection1",
                                                                   "velmo_SpotDirection2",
                                                                   "velmo_SpotDirection3",
                                                                   "velmo_SpotDirection4",
                                                                   "velmo_SpotDirection5",
                                                                   "velmo_SpotDirection6",
                                                                   "velmo_SpotDirection7",
                                                                   "velmo_LightAtten0",
                                                                   "velmo_LightAtten1",
                                                                   "velmo_LightAtten2",
                                                                   "velmo_LightAtten3",
                                                                   "velmo_LightAtten4",
                                                                   "velmo_LightAtten5",
                                                                   "velmo_LightAtten6",
                                                                   "velmo_LightAtten7",
                                                                   "velmo_VertexLightParams",
                                                                   "glstate_lightmodel_ambient",
                                                                   "_WorldSpaceLightPos0",
                                                                   "_LightColor0",
                                                                   "_WorldSpaceCameraPos",
                                                                   "velmo_WorldTransformParams",
                                                                   "_ProjectionParams",
                                                                   "_ScreenParams",
                                                                   "_ZBufferParams",
                                                                   "velmo_OrthoParams",
                                                                   "_LightPositionRange",
                                                                   "_LightProjectionParams",
                                                                   "velmo_Ambient",
                                                                   "velmo_LightmapFade",
                                                                   "velmo_OcclusionMaskSelector",
                                                                   "velmo_ProbesOcclusion",
                                                                   "_ShadowOffsets0",
                                                                   "_ShadowOffsets1",
                                                                   "_ShadowOffsets2",
                                                                   "_ShadowOffsets3",
                                                                   "_LightShadowData",
                                                                   "velmo_LightShadowBias",
                                                                   "_LightSplitsNear",
                                                                   "_LightSplitsFar",
                                                                   "velmo_ShadowSplitSpheres0",
                                                                   "velmo_ShadowSplitSpheres1",
                                                                   "velmo_ShadowSplitSpheres2",
                                                                   "velmo_ShadowSplitSpheres3",
                                                                   "velmo_ShadowSplitSqRadii",
                                                                   "velmo_ShadowCascadeScales",
                                                                   "velmo_ShadowFadeCenterAndType",
                                                                   "velmo_ShadowColor",
                                                                   "velmo_LODFade",
                                                                   "velmo_LightmapST",
                                                                   "velmo_DynamicLightmapST",
                                                                   "velmo_SHAr",
                                                                   "velmo_SHAg",
                                                                   "velmo_SHAb",
                                                                   "velmo_SHBr",
                                                                   "velmo_SHBg",
                                                                   "velmo_SHBb",
                                                                   "velmo_SHC",
                                                                   "_Time",
                                                                   "_SinTime",
                                                                   "_CosTime",
                                                                   "_PiTime",
                                                                   "velmo_DeltaTime",
                                                                   "velmo_4LightPosX0",
                                                                   "velmo_4LightPosY0",
                                                                   "velmo_4LightPosZ0",
                                                                   "velmo_4LightAtten0",
                                                                   "velmo_FogStart",
                                                                   "velmo_FogEnd",
                                                                   "velmo_FogDensity",
                                                                   "velmo_FogColor",
                                                                   "velmo_FogParams",
                                                                   "velmo_CameraWorldClipPlanes0",
                                                                   "velmo_CameraWorldClipPlanes1",
                                                                   "velmo_CameraWorldClipPlanes2",
                                                                   "velmo_CameraWorldClipPlanes3",
                                                                   "velmo_CameraWorldClipPlanes4",
                                                                   "velmo_CameraWorldClipPlanes5",
                                                                   "velmo_AmbientSky",
                                                                   "velmo_AmbientEquator",
                                                                   "velmo_AmbientGround",
                                                                   "velmo_IndirectSpecColor",
                                                                   "velmo_SpecCube0_HDR",
                                                                   "velmo_SpecCube0_BoxMax",
                                                                   "velmo_SpecCube0_BoxMin",
                                                                   "velmo_SpecCube0_ProbePosition",
                                                                   "velmo_SpecCube1_HDR",
                                                                   "velmo_SpecCube1_BoxMax",
                                                                   "velmo_SpecCube1_BoxMin",
                                                                   "velmo_SpecCube1_ProbePosition",
                                                                   "velmo_BillboardNormal",
                                                                   "velmo_BillboardTangent",
                                                                   "velmo_BillboardCameraParams",
                                                                   "velmo_ProbeVolumeMin",
                                                                   "velmo_ProbeVolumeSizeInv",
                                                                   "velmo_ProbeVolumeParams",
                                                                   "velmo_StereoEyeIndex",
                                                                   "velmo_LightIndicesOffsetAndCount",
                                                                   "velmo_4LightIndices0",
                                                                   "velmo_4LightIndices1",
                                                                   "velmo_MotionVectorsParams"};

const char* const kBuiltinMatrixTableNames[kBuiltinMatrixCount] = {"glstate_matrix_projection",
                                                                   "velmo_MatrixV",
                                                                   "velmo_MatrixInvV",
                                                                   "velmo_MatrixVP",
                                                                   "velmo_WorldToCamera",
                                                                   "velmo_CameraToWorld",
                                                                   "velmo_WorldToShadow0",
                                                                   "velmo_WorldToShadow1",
                                                                   "velmo_WorldToShadow2",
                                                                   "velmo_WorldToShadow3",
                                                                   "velmo_LightmapMatrix",
                                                                   "velmo_Projector",
                                                                   "velmo_ProjectorDistance",
                                                                   "velmo_ProjectorClip",
                                                                   "velmo_GUIClipTextureMatrix",
                                                                   "velmo_WorldToLight",
                                                                   "velmo_CameraProjection",
                                                                   "velmo_CameraInvProjection",
                                                                   "velmo_ProbeVolumeWorldToObject",
                                                                   "velmo_MatrixPreviousM",
                                                                   "velmo_MatrixPreviousVP",
                                                                   "velmo_MatrixNonJitteredVP"};

const char* const kBuiltinTextureTableNames[kBuiltinTextureCount] = {"white",
                                                                     "black",
                                                                     "red",
                                                                     "gray",
                                                                     "grey",
                                                                     "grayscaleRamp",
                                                                     "greyscaleRamp",
                                                                     "bump",
                                                                     "blackCube",
                                                                     "lightmap",
                                                                     "velmo_Lightmap",
                                                                     "velmo_LightmapInd",
                                                                     "velmo_ShadowMask",
                                                                     "velmo_DynamicLightmap",
                                                                     "velmo_DynamicDirectionality",
                                                                     "velmo_DynamicNormal",
                                                                     "_DitherMaskLOD",
                                                                     "_DitherMaskLOD2D",
                                                                     "velmo_RandomRotation16",
                                                                     "velmo_NHxRoughness",
                                                                     "velmo_SpecCube0",
                                                                     "velmo_SpecCube1",
                                                                     "velmo_ProbeVolumeSH"};

struct BuiltinNamedIndex
{
    const char* name;
    int index;
};
// Aliases, and array names with their first index and element count.
struct BuiltinArrayName
{
    const char* name;
    int first;
    int count;
};

const BuiltinNamedIndex kBuiltinInstanceAliases[] = {{"_Object2World", 0}, {"_World2Object", 1}};
const BuiltinNamedIndex kBuiltinVectorAliases[] = {
    {"glstate_light0_diffuse", 0},        {"glstate_light1_diffuse", 1},
    {"glstate_light2_diffuse", 2},        {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 8},       {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},      {"glstate_light3_position", 11},
    {"glstate_light0_attenuation", 24},   {"glstate_light1_attenuation", 25},
    {"glstate_light2_attenuation", 26},   {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19}};
const BuiltinNamedIndex kBuiltinMatrixAliases[] = {
    {"_World2Shadow", 6},          {"_World2Shadow0", 6},      {"_World2Shadow1", 7},
    {"_World2Shadow2", 8},         {"_World2Shadow3", 9},      {"velmo_World2Shadow", 6},
    {"velmo_World2Shadow0", 6},    {"velmo_World2Shadow1", 7}, {"velmo_World2Shadow2", 8},
    {"velmo_World2Shadow3", 9},    {"_WorldToCamera", 4},      {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14}, {"_LightMatrix0", 15},      {"_Projector", 11},
    {"_ProjectorDistance", 12},    {"_ProjectorClip", 13}};
const BuiltinArrayName kBuiltinVectorArrays[] = {{"velmo_LightColor", 0, 8},
                                                 {"velmo_LightPosition", 8, 8},
                                                 {"velmo_SpotDirection", 16, 8},
                                                 {"velmo_LightAtten", 24, 8},
                                                 {"_ShadowOffsets", 48, 4},
                                                 {"velmo_ShadowSplitSpheres", 56, 4},
                                                 {"velmo_CameraWorldClipPlanes", 88, 6}};
const BuiltinArrayName kBuiltinMatrixArrays[] = {{"velmo_WorldToShadow", 6, 4}};

struct BuiltinLookupTable
{
    std::vector<BuiltinNamedIndex> sorted;
    std::vector<uint16_t> arraySizes;

    void Build(const char* const* names, size_t count, const BuiltinNamedIndex* aliases, size_t aliasCount,
               const BuiltinArrayName* arrays, size_t arrayCount)
    {
        sorted.clear();
        arraySizes.assign(count, 1);
        for (size_t i = 0; i < count; ++i)
            sorted.push_back({names[i], static_cast<int>(i)});
        sorted.insert(sorted.end(), aliases, aliases + aliasCount);
        for (size_t i = 0; i < arrayCount; ++i)
        {
            sorted.push_back({arrays[i].name, arrays[i].first});
            arraySizes[arrays[i].first] = static_cast<uint16_t>(arrays[i].count);
        }
        std::sort(sorted.begin(), sorted.end(),
                  [](const BuiltinNamedIndex& a, const BuiltinNamedIndex& b)
                  { return std::strcmp(a.name, b.name) < 0; });
    }
    bool Find(const char* name, int* index) const
    {
        if (name == nullptr)
            return false;
        const auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                                         [](const BuiltinNamedIndex& entry, const char* key)
                                         { return std::strcmp(entry.name, key) < 0; });
        if (it == sorted.end() || std::strcmp(it->name, name) != 0)
            return false;
        if (index != nullptr)
            *index = it->index;
        return true;
    }
    int ArraySize(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < arraySizes.size()
                   ? arraySizes[static_cast<size_t>(index)]
                   : 0;
    }
};

struct BuiltinTables
{
    BuiltinLookupTable instanceMatrices, vectors, matrices, textures;
};
BuiltinTables* gBuiltinTables = nullptr;

const char* BuiltinNameOf(const char* const* names, int count, int index)
{
    return index >= 0 && index < count ? names[index] : kFastPropertyNoninitName;
}

// The registry's view of the tables: names by index answer null outside a table.
const char* VectorNameOrNull(int index)
{
    return index >= 0 && index < kBuiltinVectorCount ? kBuiltinVectorTableNames[index] : nullptr;
}
const char* MatrixNameOrNull(int index)
{
    return index >= 0 && index < kBuiltinMatrixCount ? kBuiltinMatrixTableNames[index] : nullptr;
}
const char* TextureNameOrNull(int index)
{
    return index >= 0 && index < kBuiltinTextureCount ? kBuiltinTextureTableNames[index] : nullptr;
}
const BuiltinPropertyNameTables kBuiltinRegistryTables = {FindBuiltinVector,  FindBuiltinMatrix,
                                                          FindBuiltinTexture, VectorNameOrNull,
                                                          MatrixNameOrNull,   TextureNameOrNull};

// Built before the property-name registry starts (order 1), so built-in names get their reserved ids.
void BuiltinTablesInitialize(void*)
{
    InstallBuiltinShaderParamTables();
}
void BuiltinTablesCleanup(void*)
{
    // Another installer's tables stay in place.
    const BuiltinPropertyNameTables* previous = SetBuiltinPropertyNameTables(nullptr);
    if (previous != &kBuiltinRegistryTables)
        SetBuiltinPropertyNameTables(previous);
    DestroyBuiltinShaderParamTables();
}
RegisterRuntimeInitializeAndCleanup sBuiltinTablesRegistration(BuiltinTablesInitialize, BuiltinTablesCleanup,
                                                               0);
} // namespace

void BuildBuiltinShaderParamTables()
{
    if (gBuiltinTables != nullptr)
        return;
    gBuiltinTables = VELMO_NEW(BuiltinTables, kMemShader)();
    gBuiltinTables->instanceMatrices.Build(
        kBuiltinInstanceMatrixTableNames, std::size(kBuiltinInstanceMatrixTableNames),
        kBuiltinInstanceAliases, std::size(kBuiltinInstanceAliases), nullptr, 0);
    gBuiltinTables->vectors.Build(kBuiltinVectorTableNames, kBuiltinVectorCount, kBuiltinVectorAliases,
                                  std::size(kBuiltinVectorAliases), kBuiltinVectorArrays,
                                  std::size(kBuiltinVectorArrays));
    gBuiltinTables->matrices.Build(kBuiltinMatrixTableNames, kBuiltinMatrixCount, kBuiltinMatrixAliases,
                                   std::size(kBuiltinMatrixAliases), kBuiltinMatrixArrays,
                                   std::size(kBuiltinMatrixArrays));
    gBuiltinTables->textures.Build(kBuiltinTextureTableNames, kBuiltinTextureCount, nullptr, 0, nullptr, 0);
}

void InstallBuiltinShaderParamTables()
{
    BuildBuiltinShaderParamTables();
    SetBuiltinPropertyNameTables(&kBuiltinRegistryTables);
}

void DestroyBuiltinShaderParamTables()
{
    if (gBuiltinTables == nullptr)
        return;
    VELMO_DELETE(gBuiltinTables, kMemShader);
    gBuiltinTables = nullptr;
}

bool FindBuiltinInstanceMatrix(const char* name, int* index)
{
    return gBuiltinTables != nullptr && gBuiltinTables->instanceMatrices.Find(name, index);
}
bool FindBuiltinVector(const char* name, int* index)
{
    return gBuiltinTables != nullptr && gBuiltinTables->vectors.Find(name, index);
}
bool FindBuiltinMatrix(const char* name, int* index)
{
    return gBuiltinTables != nullptr && gBuiltinTables->matrices.Find(name, index);
}
bool FindBuiltinTexture(const char* name, int* index)
{
    return gBuiltinTables != nullptr && gBuiltinTables->textures.Find(name, index);
}

int GetBuiltinVectorArraySize(int index)
{
    return gBuiltinTables != nullptr ? gBuiltinTables->vectors.ArraySize(index) : 0;
}
int GetBuiltinMatrixArraySize(int index)
{
    return gBuiltinTables != nullptr ? gBuiltinTables->matrices.ArraySize(index) : 0;
}

const char* GetBuiltinVectorName(int index)
{
    return BuiltinNameOf(kBuiltinVectorTableNames, kBuiltinVectorCount, index);
}
const char* GetBuiltinMatrixName(int index)
{
    return BuiltinNameOf(kBuiltinMatrixTableNames, kBuiltinMatrixCount, index);
}
const char* GetBuiltinTextureName(int index)
{
    return BuiltinNameOf(kBuiltinTextureTableNames, kBuiltinTextureCount, index);
}

void InitDeviceStateRecord(GfxDeviceStateRecord& record)
{
    std::memset(&record, 0, sizeof(record));
    for (int i = 0; i < 8; ++i)
        record.vectors[kBuiltinVectorLightPosition0 + i][0] = 1.0f;
    for (auto& texture : record.textures)
    {
        const int32_t initial[kBuiltinTextureValueCount] = {0, 0, 1, 0, 0, -1};
        std::memcpy(texture, initial, sizeof(initial));
    }
}
