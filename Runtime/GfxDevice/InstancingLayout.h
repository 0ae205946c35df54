#pragma once
// GPU instancing: where the per-instance values of one shader pass live in its instancing constant
// buffers (kind 1, names beginning with "VelmoInstancing"), built from the pass's program parameter sets,
// and the fill that writes the values of a run of instances into the buffers' memory blocks.
//
// The device limits come from InitInstancingCaps once the capabilities are final. A layout whose
// maxInstances is all bits set (or 0: a dynamically sized buffer whose last entry leaves no room for one
// instance) is empty: its renderers are drawn one by one.
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

struct GraphicsCaps;
class Matrix4x4f;

enum InstancingFlags : uint32_t
{
    kInstancingAvailable = 1,      // the device has kShaderCapsInstancing
    kInstancingDynamicSize = 2,    // instancing buffers may be sized at draw time
    kInstancingBatchLimited = 4,   // chunk sizes round up to 32 and the instance limit is the device's
    kInstancingExactBufferSize = 8 // constant buffers are created with their exact size
};

struct InstancingCaps
{
    uint32_t flags = 0;
    uint32_t bufferLimit = 0;             // min(65536, maxConstantBufferSize)
    uint32_t instanceLimit = 0xFFFFFFFFu; // instances per chunk
};
// Computes the process's limits from the capability record and the device's renderer kind.
void InitInstancingCaps(const GraphicsCaps& caps, int renderer);
const InstancingCaps& GetInstancingCaps();
bool IsInstancingSupported();
bool IsInstancingBatchLimited();

// Built-in instanced properties; 5 and 6 are combined entries (colour then flip, object-to-world then
// world-to-object), 127 an ordinary property looked up by name.
enum InstancedBuiltin : uint8_t
{
    kInstancedLODFade = 0,
    kInstancedSpriteFlip = 1,
    kInstancedSpriteColor = 2,
    kInstancedObjectToWorld = 3,
    kInstancedWorldToObject = 4,
    kInstancedColorAndFlip = 5,
    kInstancedBothMatrices = 6,
    kInstancedOrdinary = 127,
};
inline constexpr const char* kInstancedBuiltinNames[5] = {
    "velmo_LODFadeArray", "velmo_SpriteFlipArray", "velmo_SpriteRendererColorArray",
    "velmo_ObjectToWorldArray", "velmo_WorldToObjectArray"};

enum InstancedDataType : uint8_t
{
    kInstancedFloat = 0,
    kInstancedHalf = 1,
    kInstancedInt = 2,
};

struct InstancedPropEntry
{
    int32_t name;           // -1 for a combined entry
    uint8_t constantBuffer; // index into the layout's buffer list
    uint8_t elementCount;   // rowCount * columnCount
    uint16_t descriptor;    // bits 0-6 built-in, bit 7 merged, bits 8-11 data type, bits 12-15 kind
    uint16_t offset;        // of instance 0's value in its buffer
    uint16_t stride;

    int Builtin() const { return descriptor & 0x7F; }
    bool IsMerged() const { return (descriptor & 0x80) != 0; }
    int DataType() const { return (descriptor >> 8) & 0xF; }
    int Kind() const { return (descriptor >> 12) & 0xF; }
    uint32_t ValueSize() const { return (DataType() == kInstancedHalf ? 2u : 4u) * elementCount; }
};
static_assert(sizeof(InstancedPropEntry) == 12);

// What a layout needs of the device to size, allocate and upload its constant buffers. Buffer lists hold
// one uint64 per buffer: name id in the low 32 bits, byte size in the high 32 bits.
class InstancingBufferDevice
{
  public:
    virtual ~InstancingBufferDevice() = default;
    virtual void SetConstantBuffers(const uint64_t* previous, const uint64_t* current, int count,
                                    uint32_t instances) = 0;
    virtual void AllocateConstantBufferData(void** data, const uint64_t* buffers, const uint32_t* sizes,
                                            int count) = 0;
};

class GfxDevice;
// The device's own constant-buffer blocks. The device interface has no operation that resizes dynamically
// sized instancing buffers yet, so SetConstantBuffers does nothing here.
class InstancingBuffersOnDevice : public InstancingBufferDevice
{
  public:
    explicit InstancingBuffersOnDevice(GfxDevice& device) : m_Device(device) {}
    void SetConstantBuffers(const uint64_t*, const uint64_t*, int, uint32_t) override {}
    void AllocateConstantBufferData(void** data, const uint64_t* buffers, const uint32_t* sizes,
                                    int count) override;

  private:
    GfxDevice& m_Device;
};

class InstancingLayout
{
  public:
    struct NameKind
    {
        int32_t name;
        int32_t kind; // 0, 1, 2 instanced scalar, vector, matrix; 3 read as an ordinary value
    };

    InstancingLayout();
    void Reset();
    void BuildFromPrograms(const ProgramParameterSet* const* sets, int count);
    bool IsEmpty() const { return maxInstances == 0xFFFFFFFFu || maxInstances == 0; }
    // Whether a renderer's own sheet can be drawn in an instanced batch with this layout.
    bool IsSheetCompatible(const ShaderPropertySheet& sheet) const;
    // The kind recorded for a name, or -1.
    int FindKind(int32_t name) const;
    // Sizes the buffers for n instances (resizing dynamically sized ones in buffers, which the caller
    // keeps across chunks) and allocates one memory block per buffer.
    void PrepareConstantBuffers(InstancingBufferDevice& device, void** data, dynamic_array<uint64_t>& buffers,
                                uint32_t* sizes, uint32_t instances) const;

    uint8_t dynamicSize = 0;
    uint32_t maxInstances = 0xFFFFFFFFu;
    uint32_t builtinMask = 0;
    const ShaderPropertySheet* fallbackSheet = nullptr;
    dynamic_array<NameKind> kinds;
    dynamic_array<uint64_t> constantBuffers;
    dynamic_array<uint32_t> lastEntry;
    dynamic_array<InstancedPropEntry> entries;

  private:
    int FindOrAddBuffer(const ProgramConstantBuffer& buffer);
    // The layout's index of the buffer holding an instanced array (lowering maxInstances to its size),
    // or -1 with a warning for a property that is not an array.
    int UseArrayOf(const ProgramConstantBuffer& cb, int32_t name, int arraySize);
    void AddEntry(int buffer, int32_t name, int type, int rowCount, int columnCount, int stride, int offset);
    void TryMerge(int first, int second, uint8_t combined);
};

// The sheet fill: instance k of the run takes matrix first + k of matrices (identity when null) for the
// object-to-world entries (its inverse for world-to-object) and element first + k of each array property of
// source; instances past a property's elements take the fallback sheet's value, or zeros.
void FillInstancesFromSheet(const InstancedPropEntry* entries, int entryCount, void* const* data,
                            uint32_t first, uint32_t count, const ShaderPropertySheet* fallback,
                            const Matrix4x4f* matrices, const ShaderPropertySheet& source);

// For a dynamically sized layout: sizes its buffers for maxInstances, fills instance 0 with identity
// matrices and zeros and uploads the blocks; false (doing nothing) for other layouts and empty ones.
bool FillInstancedDefaults(const InstancingLayout& layout, GfxDevice& device);

// What the render-node fill reads of one drawn renderer (the render loop's nodes give it).
struct InstancedNode
{
    const Matrix4x4f* worldMatrix = nullptr;
    float lodFade = 0.0f;
    float spriteColor[4] = {1, 1, 1, 1};
    uint8_t spriteFlipX = 0;
    uint8_t spriteFlipY = 0;
    bool isSpriteRenderer = false;
    const ShaderPropertySheet* sheet = nullptr; // the renderer's own properties, or null
    uint64_t propertyBlockKey = 0;              // equal keys: equal sheet layouts
    int32_t instanceID = 0;
};
// The render-node fill: node first + k of nodes is instance k of the run. Built-in values come from the
// nodes; ordinary properties from each node's own sheet, else the fallback sheet, else zeros, with one
// look-up per run of nodes sharing a property-block key.
void FillInstancesFromNodes(const InstancedPropEntry* entries, int entryCount, void* const* data,
                            uint32_t first, uint32_t count, const ShaderPropertySheet* fallback,
                            const InstancedNode* nodes);

// Schedules the sheet fill of instances first to first + count - 1 of the layout's buffers as a job:
// the job gets copies of the entries and data pointers and holds a reference on source (the matrices
// and the fallback sheet must live until the fence is done). The fence is the job's.
void ScheduleSheetFill(const InstancingLayout& layout, JobFence& fence, void* const* data, uint32_t first,
                       uint32_t count, const Matrix4x4f* matrices, const ShaderPropertySheet& source);

// The same for the render-node fill: the job copies nodes first to first + count - 1 (the matrices and
// sheets they point at must live until the fence is done).
void ScheduleNodeFill(const InstancingLayout& layout, JobFence& fence, void* const* data, uint32_t first,
                      uint32_t count, const InstancedNode* nodes);

// The instanced draw of a node list in batches: a batch is a run of nodes with the same mesh and
// sub-mesh in one chunk of at most maxInstances instances. A full chunk starts a new one (chunk offset
// 0, no new draw data while the mesh stays); a new mesh continues the chunk at the next instance and
// needs its draw data.
struct InstancedBatchNode
{
    uint64_t meshKey;
    int32_t subMesh;
};
struct InstancedBatch
{
    uint32_t firstNode;
    uint32_t nodeCount;
    uint32_t chunkOffset; // instance index of the batch's first node within its chunk
    uint8_t needsDrawData;
};
void CutInstancedBatches(const InstancedBatchNode* nodes, uint32_t count, uint32_t maxInstances,
                         dynamic_array<InstancedBatch>& batches);
// The "velmo_BaseInstanceID" value of a batch.
inline float InstancedBaseInstanceValue(uint32_t chunkOffset)
{
    return static_cast<float>(chunkOffset) + 0.5f;
}

// A float as the instancing buffers store halves: sign, exponent and the top 10 mantissa bits
// (truncated); values below the half range become signed zero and values above it the largest half.
uint16_t FloatToInstancedHalf(float value);
