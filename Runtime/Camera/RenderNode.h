#pragma once
// The render loop's record of one thing to draw, and the queue that holds a frame's records. A renderer
// adds its node (from any thread) and says how the node is drawn through three callbacks: one node, a batch
// of nodes sharing a pass, and the clean-up once the frame's nodes were drawn.
#include <cstdint>
#include <deque>
#include <vector>
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/Mutex.h"

class GfxDevice;
class InstancingLayout;
class RenderableMesh;
class RenderNodeQueue;
class ShaderPropertySheet;
struct RenderNode;

// One item of a batch: a node and the sub-mesh it draws.
struct BatchItem
{
    uint32_t node;
    int32_t subMesh;
};
static_assert(sizeof(BatchItem) == 8);

// What a batch callback gets: its items and the pass's instancing layout (null without instancing).
struct BatchDrawRecord
{
    const BatchItem* items = nullptr;
    uint32_t count = 0;
    const InstancingLayout* instancing = nullptr;
};

typedef void (*RenderNodeDrawOne)(RenderNodeQueue& queue, uint32_t node, uint32_t channels, int32_t subMesh);
typedef void (*RenderNodeDrawBatch)(RenderNodeQueue& queue, const BatchDrawRecord& batch, uint32_t channels);
typedef void (*RenderNodeCleanup)(RenderNode& node);

enum RenderNodeKind : uint8_t
{
    kRenderNodeDefault = 0,
    kRenderNodeInstanced = 2,
    kRenderNodeIndirect = 4,
};
// Flag bit of a node that dynamic batching leaves alone.
inline constexpr uint8_t kRenderNodeNoDynamicBatching = 4;

// The mesh a node draws and what its renderer keeps with it: an instanced renderer's per-instance sheet (a
// reference of the node's own), or an indirect renderer's argument buffer and offset.
struct RenderNodeDrawData
{
    RenderableMesh* mesh = nullptr;
    ShaderPropertySheet* instanceSheet = nullptr;
    int32_t argumentBuffer = 0;
    int32_t argumentOffset = 0;
};

struct RenderNode
{
    Matrix4x4f worldMatrix;
    float lodFade = 0.0f;
    int32_t instanceID = 0;
    uint64_t propertyBlockKey = 0;
    const ShaderPropertySheet* propertySheet = nullptr; // the renderer's own properties, or null
    float spriteColor[4] = {1, 1, 1, 1};
    uint8_t spriteFlip[2] = {0, 0};
    uint64_t meshKey = 0;
    int32_t subMesh = 0;
    RenderNodeDrawData drawData;
    uint8_t kind = kRenderNodeDefault;
    uint32_t transformType = 0; // bit 2 (kGfxTransformMirrored): mirrored
    bool staticBatch = false;
    uint32_t staticBatchID = 0;
    uint8_t flags = 0;
    RenderNodeDrawOne drawOne = nullptr;
    RenderNodeDrawBatch drawBatch = nullptr;
    RenderNodeCleanup cleanup = nullptr;
};

class RenderNodeQueue
{
  public:
    explicit RenderNodeQueue(GfxDevice& device) : m_Device(device) {}
    // Releases what is left.
    ~RenderNodeQueue() { Release(); }
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Any thread; the node's index. Nodes keep their address while the queue lives.
    uint32_t Add(const RenderNode& node);
    RenderNode& Get(uint32_t index) { return m_Nodes[index]; }
    const RenderNode& Get(uint32_t index) const { return m_Nodes[index]; }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Nodes.size()); }
    // The device the nodes are drawn with.
    GfxDevice& GetDevice() const { return m_Device; }
    // A job that reads the nodes: Release waits for it first.
    void AddFence(const JobFence& fence);
    // Waits for the registered jobs, runs every node's clean-up and empties the queue.
    void Release();

  private:
    GfxDevice& m_Device;
    Mutex m_Mutex;
    std::deque<RenderNode> m_Nodes;
    std::vector<JobFence> m_Fences;
};
