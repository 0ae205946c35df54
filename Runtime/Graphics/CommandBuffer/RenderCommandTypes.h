#pragma once
// The command stream of a command buffer: the command ids, the argument record of each command (plain
// values, list indices and, in the 8-byte aligned records, pointers), render target identifiers and the
// side records a buffer keeps beside the stream.
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture/RenderTexture.h"
#include "Runtime/Graphics/CommandBuffer/RenderEvents.h"

class ComputeBuffer;

enum RenderCommandType : int32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandDrawMeshInstanced = 4,
    kRenderCommandDrawMeshInstancedIndirect = 5,
    kRenderCommandSetComputeValueParam = 6,
    kRenderCommandSetComputeTextureParam = 7,
    kRenderCommandSetComputeBufferParam = 8,
    kRenderCommandDispatchCompute = 9,
    kRenderCommandCopyCounterValue = 10,
    kRenderCommandSetRenderTargetSingle = 11,
    kRenderCommandSetRenderTargetMultiple = 12,
    kRenderCommandSetRandomWriteTargetTexture = 13,
    kRenderCommandSetRandomWriteTargetBuffer = 14,
    kRenderCommandClearRandomWriteTargets = 15,
    kRenderCommandSetViewport = 16,
    kRenderCommandCopyTexture = 17,
    kRenderCommandBlit = 18,
    kRenderCommandClearRenderTarget = 19,
    kRenderCommandGetTemporaryRT = 20,
    kRenderCommandReleaseTemporaryRT = 21,
    kRenderCommandSetGlobalFloat = 22,
    kRenderCommandSetGlobalVector = 23,
    kRenderCommandSetGlobalMatrix = 24,
    kRenderCommandSetGlobalTexture = 25,
    kRenderCommandSetGlobalBuffer = 26,
    kRenderCommandSetGlobalFloatArray = 27,
    kRenderCommandSetGlobalVectorArray = 28,
    kRenderCommandSetGlobalMatrixArray = 29,
    kRenderCommandSetShaderKeyword = 30,
    kRenderCommandSetViewProjectionMatrices = 31,
    kRenderCommandSetGlobalDepthBias = 32,
    kRenderCommandSetShadowSamplingMode = 33,
    kRenderCommandIssuePluginEvent = 34,
    kRenderCommandReserved35 = 35,
    kRenderCommandReserved36 = 36,
    kRenderCommandCreateGPUFence = 37,
    kRenderCommandWaitOnGPUFence = 38,
    kRenderCommandGenerateMips = 39,
    kRenderCommandIssuePluginEventAndData = 40,
    kRenderCommandIssuePluginCustomBlit = 41,
    kRenderCommandIssuePluginCustomTextureUpdate = 42,
    kRenderCommandCount = 43,
};

// Built-in render texture types (identifier types 1 to 19).
enum BuiltinRenderTextureType : int32_t
{
    kBuiltinRTNone = 0,
    kBuiltinRTCurrentActive = 1,
    kBuiltinRTCameraTarget = 2,
    kBuiltinRTDepth = 3,
    kBuiltinRTDepthNormals = 4,
    kBuiltinRTCount = 20,
    kBuiltinRTBindableTexture = 20, // an identifier made from a texture object
};

// An identifier as scripts give it: type, property name id, instance id.
struct RenderTargetIdentifier
{
    int32_t type = kBuiltinRTNone;
    int32_t nameID = -1;
    int32_t instanceID = 0;

    static RenderTargetIdentifier Builtin(int32_t type) { return {type, -1, 0}; }
    static RenderTargetIdentifier Temporary(int32_t nameID) { return {kBuiltinRTNone, nameID, 0}; }
    static RenderTargetIdentifier Object(int32_t instanceID) { return {kBuiltinRTNone, -1, instanceID}; }
};

// An identifier in a record: the list entry that received its instance id, its type and name id.
struct RecordedIdentifier
{
    uint32_t listIndex;
    int32_t type;
    int32_t nameID;
};
static_assert(sizeof(RecordedIdentifier) == 12);

struct CommandDrawEntry
{
    int32_t rendererInstanceID;
    int32_t meshInstanceID;
    uint32_t materialIndex;
    uint32_t flags; // bit 0: instanced
};
static_assert(sizeof(CommandDrawEntry) == 16);

struct TempRTPair
{
    int32_t nameID;
    RenderTexture* texture;
};

namespace RenderCommandRecords
{
struct DrawRenderer
{
    uint32_t materialIndex;
    int16_t subMeshIndex;
    int16_t shaderPass;
    uint32_t entryIndex;
};
struct DrawMesh
{
    float matrix[16];
    uint32_t materialIndex;
    int16_t subMeshIndex;
    int16_t shaderPass;
    int32_t sheetIndex;
    uint32_t entryIndex;
};
struct DrawProcedural
{
    float matrix[16];
    uint32_t materialIndex;
    int32_t shaderPass;
    int32_t topology;
    int32_t vertexCount;
    int32_t instanceCount;
    int32_t sheetIndex;
};
struct DrawProceduralIndirect
{
    float matrix[16];
    uint32_t materialIndex;
    int32_t shaderPass;
    int32_t topology;
    uint32_t argumentsHandle;
    int32_t argumentsOffset;
    int32_t sheetIndex;
};
struct DrawMeshInstanced
{
    uint32_t materialIndex;
    int16_t subMeshIndex;
    int16_t shaderPass;
    int32_t sheetIndex;
    uint32_t entryIndex;
};
struct DrawMeshInstancedIndirect
{
    uint32_t materialIndex;
    int16_t subMeshIndex;
    int16_t shaderPass;
    uint32_t argumentsHandle;
    int32_t argumentsOffset;
    int32_t sheetIndex;
    uint32_t entryIndex;
};
struct SetComputeValueParam
{
    int32_t computeShaderID;
    int32_t nameID;
    uint32_t byteCount; // the bytes follow the record without alignment
};
struct SetComputeTextureParam
{
    int32_t computeShaderID;
    int32_t kernelIndex;
    int32_t nameID;
    int32_t textureInstanceID;
    int32_t identifierType;
    int32_t identifierNameID;
};
struct SetComputeBufferParam
{
    int32_t computeShaderID;
    int32_t kernelIndex;
    int32_t nameID;
    uint32_t handle;
};
struct DispatchCompute
{
    int32_t computeShaderID;
    int32_t kernelIndex;
    uint32_t groupsX, groupsY, groupsZ;
    uint32_t argumentsHandle;
    uint32_t argumentsOffset;
};
struct CopyCounterValue
{
    ComputeBuffer* source;
    ComputeBuffer* destination;
    uint32_t destinationOffset;
    uint32_t padding = 0;
};
struct SetRenderTargetSingle
{
    RecordedIdentifier target;
    int32_t mipLevel;
    int32_t cubemapFace;
    int32_t depthSlice;
};
struct SetRenderTargetMultiple
{
    int32_t colorCount;
    uint32_t colorIndices[8];
    int32_t colorTypes[8];
    int32_t colorNameIDs[8];
    RecordedIdentifier depth;
    int32_t mipLevel;
    int32_t cubemapFace;
    int32_t depthSlice;
};
struct SetRandomWriteTargetTexture
{
    int32_t slot;
    RecordedIdentifier target;
};
struct SetRandomWriteTargetBuffer
{
    uint32_t slot;
    uint8_t preserveCounterValue;
    uint8_t padding[3] = {};
    ComputeBuffer* buffer;
};
struct SetViewport
{
    int32_t x, y, width, height;
};
struct CopyTexture
{
    RecordedIdentifier source;
    int32_t sourceElement, sourceMip;
    int32_t sourceX, sourceY, sourceWidth, sourceHeight;
    RecordedIdentifier destination;
    int32_t destinationElement, destinationMip;
    int32_t destinationX, destinationY;
    int32_t mode;
};
struct Blit
{
    RecordedIdentifier source;
    RecordedIdentifier destination;
    uint32_t materialIndex;
    int16_t shaderPass;
    int16_t padding = 0;
    float scale[2];
    float offset[2];
};
struct ClearRenderTarget
{
    float color[4];
    int32_t clearFlags;
    float depth;
    uint32_t stencil;
};
struct GetTemporaryRT
{
    int32_t nameID;
    RenderTextureDescriptor desc;
    int32_t filterMode;
    uint8_t fromArguments;
    uint8_t padding[3] = {};
};
struct ReleaseTemporaryRT
{
    int32_t nameID;
};
struct SetGlobalFloat
{
    int32_t nameID;
    float value;
};
struct SetGlobalVector
{
    int32_t nameID;
    float value[4];
};
struct SetGlobalMatrix
{
    int32_t nameID;
    float value[16];
};
struct SetGlobalTexture
{
    int32_t nameID;
    RecordedIdentifier texture;
};
struct SetGlobalBuffer
{
    int32_t nameID;
    uint32_t handle;
};
struct SetGlobalArray
{
    int32_t nameID;
    int32_t count; // the values follow at 4-byte alignment
};
struct SetShaderKeyword
{
    int32_t keywordIndex;
    uint8_t enable;
    uint8_t padding[3] = {};
};
struct SetViewProjectionMatrices
{
    float projection[16];
    float view[16];
    uint8_t hasProjection;
    uint8_t hasView;
    uint8_t padding[2] = {};
};
struct SetGlobalDepthBias
{
    float bias;
    float slopeBias;
};
struct SetShadowSamplingMode
{
    RecordedIdentifier shadowMap;
    int32_t mode;
};
struct IssuePluginEvent
{
    GfxPluginEventCallback callback;
    int32_t eventID;
    int32_t padding = 0;
};
struct Reserved
{
    uint64_t value;
};
struct GPUFenceCommand
{
    GPUFence* fence;
    int32_t stage;
    int32_t padding = 0;
};
struct GenerateMips
{
    int32_t renderTextureID;
};
struct IssuePluginEventAndData
{
    GfxPluginEventCallback callback;
    int32_t eventID;
    int32_t padding = 0;
    void* data;
};
struct IssuePluginCustomBlit
{
    GfxPluginEventCallback callback;
    uint32_t command;
    RenderTargetIdentifier source;
    RenderTargetIdentifier destination;
    uint32_t commandParameter;
    uint32_t commandFlags;
    uint32_t padding = 0;
};
struct IssuePluginCustomTextureUpdate
{
    GfxPluginEventCallback callback;
    uint32_t textureID;
    uint32_t userData;
};
} // namespace RenderCommandRecords

// Record sizes and alignments of the stream format.
namespace RenderCommandRecords
{
static_assert(sizeof(DrawRenderer) == 12 && alignof(DrawRenderer) == 4);
static_assert(sizeof(DrawMesh) == 80 && alignof(DrawMesh) == 4);
static_assert(sizeof(DrawProcedural) == 88 && alignof(DrawProcedural) == 4);
static_assert(sizeof(DrawProceduralIndirect) == 88);
static_assert(sizeof(DrawMeshInstanced) == 16);
static_assert(sizeof(DrawMeshInstancedIndirect) == 24);
static_assert(sizeof(SetComputeValueParam) == 12);
static_assert(sizeof(SetComputeTextureParam) == 24);
static_assert(sizeof(SetComputeBufferParam) == 16);
static_assert(sizeof(DispatchCompute) == 28);
static_assert(sizeof(CopyCounterValue) == 24 && alignof(CopyCounterValue) == 8);
static_assert(sizeof(SetRenderTargetSingle) == 24);
static_assert(sizeof(SetRenderTargetMultiple) == 124);
static_assert(sizeof(SetRandomWriteTargetTexture) == 16);
static_assert(sizeof(SetRandomWriteTargetBuffer) == 16 && alignof(SetRandomWriteTargetBuffer) == 8);
static_assert(sizeof(SetViewport) == 16);
static_assert(sizeof(CopyTexture) == 68);
static_assert(sizeof(Blit) == 48);
static_assert(sizeof(ClearRenderTarget) == 28);
static_assert(sizeof(GetTemporaryRT) == 60);
static_assert(sizeof(ReleaseTemporaryRT) == 4);
static_assert(sizeof(SetGlobalFloat) == 8);
static_assert(sizeof(SetGlobalVector) == 20);
static_assert(sizeof(SetGlobalMatrix) == 68);
static_assert(sizeof(SetGlobalTexture) == 16);
static_assert(sizeof(SetGlobalBuffer) == 8);
static_assert(sizeof(SetGlobalArray) == 8);
static_assert(sizeof(SetShaderKeyword) == 8);
static_assert(sizeof(SetViewProjectionMatrices) == 132);
static_assert(sizeof(SetGlobalDepthBias) == 8);
static_assert(sizeof(SetShadowSamplingMode) == 16);
static_assert(sizeof(IssuePluginEvent) == 16 && alignof(IssuePluginEvent) == 8);
static_assert(sizeof(Reserved) == 8);
static_assert(sizeof(GPUFenceCommand) == 16);
static_assert(sizeof(GenerateMips) == 4);
static_assert(sizeof(IssuePluginEventAndData) == 24);
static_assert(sizeof(IssuePluginCustomBlit) == 48);
static_assert(sizeof(IssuePluginCustomTextureUpdate) == 16);
} // namespace RenderCommandRecords

// Queue types of an execution: 3 is the graphics queue; any other value an asynchronous compute queue.
inline constexpr int32_t kCommandQueueGraphics = 3;
