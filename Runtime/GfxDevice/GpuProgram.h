#pragma once
// GPU programs and the description of their parameters. A shader variant reaches the device as programs
// of a program type (the serialized "m_GpuProgramType"); CreateGpuProgram picks the back end's class.
// ProgramParameterSet describes what a program reads (values, textures, buffers, random-write targets,
// samplers, constant buffers and structures in them) and writes the current values into the program
// value buffer, the byte format the back ends walk:
//   1. the global value list: per value an entry header (element count << 16 | parameter index) and the
//      elements (4 bytes a scalar, 16 a vector, 64 a matrix), ended by 0xFFFF;
//   2. one such list per constant buffer, in order (a skipped buffer writes only the end marker);
//   3. the texture section: a count and that many 16-byte GfxTextureBinding;
//   4. the buffer section: {parameter index, value} pairs ended by 0xFFFFFFFF;
//   5. the sampler section: a count and that many 64-bit sampler entries.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// The serialized program types the factory knows.
enum GpuProgramType : int32_t
{
    kGpuProgramUnknown = 0,
    kGpuProgramGLES31AEP = 2,
    kGpuProgramGLES31 = 3,
    kGpuProgramGLES3 = 4,
    kGpuProgramGLES = 5,
    kGpuProgramGLCore32 = 6,
    kGpuProgramGLCore41 = 7,
    kGpuProgramGLCore43 = 8,
    kGpuProgramMetalVS = 23,
    kGpuProgramMetalFS = 24,
    kGpuProgramTypeCount = 26, // this value and above are unknown
};

inline constexpr const char kGpuProgramUnrecognisedType[] =
    "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader "
    "asset from an old Velmo version.";

// The base of every device program.
class GpuProgram
{
  public:
    GpuProgram();
    virtual ~GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;
    virtual bool IsSupported() const { return m_NotSupported == 0; }

    int32_t m_Kind;         // -1 unset; 1 Metal vertex; 2 Metal fragment; 6 linked GLSL program
    uint8_t m_NotSupported; // set while a back end builds the program, cleared when usable
    int32_t m_Tag;
    uint8_t m_ChannelBindings[32]; // vertex channel -> binding, 0xFF = unbound
};

struct ProgramValueParam
{
    int32_t name;
    int32_t index;     // location, or byte offset inside its constant buffer
    int32_t arraySize; // 0 = not an array
    int32_t type;      // serialized "m_Type"
    uint8_t rowCount;
    uint8_t columnCount;
    uint8_t flags; // kProgramParamMatrix, kProgramParamColumnVectors
};
enum ProgramParamFlags : uint8_t
{
    kProgramParamMatrix = 1,
    kProgramParamColumnVectors = 2, // matrix stored as an array of column vectors
};

struct ProgramTextureParam
{
    int32_t name;
    int32_t index; // texture unit
    int32_t samplerIndex;
    uint8_t multiSampled;
    int32_t dimension;
};

struct ProgramUAVParam
{
    int32_t name;
    int32_t index;
    int32_t originalIndex;
};

struct ProgramBufferParam
{
    int32_t name;
    int32_t index;
    int32_t counterBinding;
    int32_t counterOffset;
};

struct ProgramStructMember
{
    int32_t name;
    int32_t offset;
    int32_t type;
    uint8_t rowCount;
    uint8_t columnCount;
};

struct ProgramStructParam
{
    int32_t name;
    int32_t index; // byte offset of the array in the buffer
    int32_t structSize;
    int32_t arraySize;
    dynamic_array<ProgramStructMember> members;
};

enum ProgramConstantBufferKind : int32_t
{
    kConstantBufferOrdinary = 0,
    kConstantBufferInstancing = 1, // name begins with "VelmoInstancing"
    kConstantBufferEngine = 2,     // a buffer the engine fills itself
};

struct ProgramConstantBuffer
{
    int32_t name = -1;
    dynamic_array<ProgramValueParam> values;
    dynamic_array<ProgramStructParam> structs;
    int32_t size = 0; // rounded up to a multiple of 16
    int32_t bindIndex = -1;
    int32_t kind = kConstantBufferOrdinary;
    uint32_t scalarCount = 0;
    uint32_t vectorCount = 0;
    uint32_t matrixCount = 0;
};

struct BuiltinMatrixSlot
{
    int32_t index = -1; // -1: the program does not use this matrix
    int16_t rowCount = 0;
    int16_t columnCount = 0;
    uint64_t constantBuffer = 0; // name id (low 32 bits) and size (high 32 bits) of the enclosing buffer
    uint8_t vectorized = 0;
};

// The six per-draw matrices a program may read by name.
enum BuiltinInstanceMatrix : int32_t
{
    kBuiltinInstanceMatrixObjectToWorld = 0,
    kBuiltinInstanceMatrixWorldToObject = 1,
    kBuiltinInstanceMatrixV = 2,
    kBuiltinInstanceMatrixInvV = 3,
    kBuiltinInstanceMatrixP = 4,
    kBuiltinInstanceMatrixVP = 5,
    kBuiltinInstanceMatrixCount = 6,
};
// The slot of a built-in instance matrix name ("_Object2World" and "_World2Object" are aliases), or -1.
int FindBuiltinInstanceMatrixSlot(const char* name);

// A refresh point of a recorded value buffer (32 bytes).
struct ValuePatch
{
    uint64_t bufferOffset;
    int32_t name;        // or the key of a texture
    int32_t sourceIndex; // global-sheet byte offset, built-in index, or -1 for a default
    uint32_t unit;       // texture unit (textures), else 0
    uint16_t samplerIndex;
    uint16_t availableCount;
    uint16_t elementCount;
    uint16_t padding = 0;
};
static_assert(sizeof(ValuePatch) == 32);

struct ValuePatchList
{
    dynamic_array<ValuePatch> patches[5]; // scalars, vectors, matrices, textures, buffers
    uint64_t patchedElements[3] = {};     // per value kind
    uint32_t textureCount = 0;
    uint32_t bufferCount = 0;
    void Clear();
};

// Fills elements [copied, count) of a value the way every writer leaves missing elements: scalars and
// vectors zero, matrices identity.
void FillMissingValueElements(uint8_t* destination, ShaderPropertyKind kind, int copied, int count);
// The bytes of one patch point in a value buffer: its elements (values), one binding (textures) or one
// 32-bit value (buffers).
uint32_t ValuePatchByteSize(const ValuePatch& patch, ShaderPropertyKind kind);
// The current value of a recorded patch point, written to destination (ValuePatchByteSize bytes): a
// built-in name from the built-in values, a negative source index by name from the sheet, otherwise the
// sheet's value data at the source offset; elements the source lacks are filled as the writers fill them.
void FetchValuePatch(const ValuePatch& patch, ShaderPropertyKind kind, const ShaderPropertySheet* sheet,
                     const BuiltinShaderParamValues* builtins, uint8_t* destination);

class ProgramParameterSet
{
  public:
    ProgramParameterSet();

    // Builders: each registers the name and appends it to usedNames (when given) unless it is built-in.
    void AddVectorParam(const char* name, int index, int arraySize, int type, int dimension, int cbIndex,
                        int structIndex, dynamic_array<int32_t>* usedNames);
    // formFlags may add kProgramParamColumnVectors.
    void AddMatrixParam(const char* name, int index, int arraySize, int type, int rowCount, int columnCount,
                        int cbIndex, int structIndex, uint8_t formFlags, dynamic_array<int32_t>* usedNames);
    void AddTextureParam(const char* name, int index, int samplerIndex, bool multiSampled, int dimension,
                         dynamic_array<int32_t>* usedNames);
    void AddUAVParam(const char* name, int index, int originalIndex, dynamic_array<int32_t>* usedNames);
    void AddBufferParam(const char* name, int index, dynamic_array<int32_t>* usedNames,
                        int counterBinding = -1, int counterOffset = -1);

    // Sorts and counts every value list and sets the value buffer size estimate. Once, after the builders.
    void Finalize();

    // The full writer (recorded values): every parameter, defaults and zero fill for missing ones.
    void WriteValues(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                     const BuiltinShaderParamValues* builtins, dynamic_array<uint8_t>& out,
                     uint64_t patchBase, ValuePatchList* patches, bool* usedDefaultTexture) const;
    // The writer of one sheet's values: only what the sheet holds.
    void WriteSheetValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& out) const;

    uint32_t scalarCount = 0;
    uint32_t vectorCount = 0;
    uint32_t matrixCount = 0;
    int32_t valueBufferSize = 0;
    dynamic_array<ProgramValueParam> values;
    dynamic_array<ProgramTextureParam> textures;
    dynamic_array<ProgramUAVParam> uavs;
    dynamic_array<ProgramBufferParam> buffers;
    dynamic_array<uint64_t> samplers; // sampler state << 32 | bind point
    dynamic_array<ProgramConstantBuffer> constantBuffers;
    dynamic_array<uint64_t> images; // {name id, binding}
    dynamic_array<int32_t> counterBindings;
    BuiltinMatrixSlot builtinMatrices[kBuiltinInstanceMatrixCount];
};

// Filled by the caller and the back end while a program is created.
struct ProgramCreationOutput
{
    ProgramCreationOutput();
    ~ProgramCreationOutput();
    ProgramCreationOutput(const ProgramCreationOutput&) = delete;
    ProgramCreationOutput& operator=(const ProgramCreationOutput&) = delete;
    // A new empty set owned by this output (for back ends that reflect their own parameters).
    ProgramParameterSet* CreateParameterSet();

    ProgramParameterSet* parameterSet = nullptr;
    int32_t channelMask = -1;
    dynamic_array<int32_t>* usedNames = nullptr;
    const core::string* shaderName = nullptr;
    uint8_t channelBindings[32];
    ProgramParameterSet parameters;
    uint8_t keywords[32] = {};
    uint8_t flag = 0;
};

// What the factory needs of the device: its renderer kind and the GLSL types its context runs.
struct GpuProgramFactoryContext
{
    int renderer = 0;
    const int32_t* supportedGLSLTypes = nullptr;
    int supportedGLSLTypeCount = 0;
};
// The context of a device of this renderer kind, with the GLSL types of the capability record.
GpuProgramFactoryContext MakeGpuProgramFactoryContext(int renderer);
// The program classes of the back ends, installed by each back end (null: that back end is absent).
struct GpuProgramBackends
{
    GpuProgram* (*createGLSL)(const void* source, uint32_t size, ProgramCreationOutput& output) = nullptr;
    GpuProgram* (*createMetal)(int type, const void* source, uint32_t size) = nullptr;
};
const GpuProgramBackends* SetGpuProgramBackends(const GpuProgramBackends* backends);

GpuProgram* CreateGpuProgram(const GpuProgramFactoryContext& context, int type, const void* source,
                             uint32_t size, ProgramCreationOutput& output);
// 1 when the program is not for this device and is skipped quietly, else 0.
int IsGpuProgramTypeSkipped(const GpuProgramFactoryContext& context, int type);

class GfxDevice;
// Section readers of the program value buffer for the back ends: each returns the position after its
// section. The texture section goes to GfxDevice::SetTextures (when not empty); the sampler section is
// stepped over (no device takes sampler entries).
const uint8_t* ApplyTextureSection(const uint8_t* section, GfxDevice& device, int stage);
const uint8_t* ApplySamplerSection(const uint8_t* section, GfxDevice& device, int stage);

// GLSL text routines.
core::string ExtractStageBlock(const char* stage, const char* source, core::string* remainder);
bool ParseStructMemberName(const char* name, core::string& structName, core::string& memberName,
                           int& elementIndex, core::string& error);
bool IsArrayUniformName(const char* name, int length, int reportedArraySize, bool* endsInZero);
