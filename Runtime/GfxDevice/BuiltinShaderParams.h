#pragma once
// Built-in shader parameters: the engine-supplied values shaders read by well-known names (matrices,
// lights, fog, time, ambient and probe data, default textures). Four name tables number them; a sorted
// lookup per table turns a name (or one of its aliases, or an array name) into its index. The tables are
// built once at engine start-up, read-only afterwards, and installed into the shader property-name
// registry so built-in names get their reserved ids.
//
// GfxDeviceStateRecord holds the current value of every built-in vector, matrix and texture; each device
// keeps one (GfxDevice::GetBuiltinState) and back ends copy from it into their constant buffers.
#include <cstdint>

inline constexpr int kBuiltinVectorCount = 117;
inline constexpr int kBuiltinMatrixCount = 22;
inline constexpr int kBuiltinTextureCount = 23;
inline constexpr int kBuiltinTextureValueCount = 6;

// Indices of the built-in vectors and matrices the device itself writes.
enum BuiltinVectorIndex : int32_t
{
    kBuiltinVectorLightPosition0 = 8,
    kBuiltinVectorProjectionParams = 38,
    kBuiltinVectorStereoEyeIndex = 112,
};
enum BuiltinMatrixIndex : int32_t
{
    kBuiltinMatrixProjection = 0,
    kBuiltinMatrixView = 1,
    kBuiltinMatrixInverseView = 2,
    kBuiltinMatrixViewProjection = 3,
};

void BuildBuiltinShaderParamTables();
void DestroyBuiltinShaderParamTables();
// Builds the tables (once) and installs them into the shader property-name registry. Engine start-up does
// this before the registry starts; device creation makes sure of it.
void InstallBuiltinShaderParamTables();

// Halving searches of the sorted names (case-sensitive); on a match store the index (when index is not
// null) and return true.
bool FindBuiltinInstanceMatrix(const char* name, int* index);
bool FindBuiltinVector(const char* name, int* index);
bool FindBuiltinMatrix(const char* name, int* index);
bool FindBuiltinTexture(const char* name, int* index);

// Element counts of array-valued parameters at their first index (1 for every other index and 0 outside
// the table).
int GetBuiltinVectorArraySize(int index);
int GetBuiltinMatrixArraySize(int index);

// The table name of an index, "<noninit>" outside the table.
const char* GetBuiltinVectorName(int index);
const char* GetBuiltinMatrixName(int index);
const char* GetBuiltinTextureName(int index);

// The current values of every built-in parameter.
struct GfxDeviceStateRecord
{
    int32_t dirty;
    float vectors[kBuiltinVectorCount][4];
    float matrices[kBuiltinMatrixCount][16];
    int32_t textures[kBuiltinTextureCount][kBuiltinTextureValueCount];
};
static_assert(sizeof(GfxDeviceStateRecord) ==
              4 + kBuiltinVectorCount * 16 + kBuiltinMatrixCount * 64 + kBuiltinTextureCount * 24);

// Dirty word 0, every vector and matrix zero except x = 1 of the eight light positions, every texture
// entry 0, 0, 1, 0, 0, -1.
void InitDeviceStateRecord(GfxDeviceStateRecord& record);
