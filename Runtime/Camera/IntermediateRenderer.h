#pragma once
// Renderers that exist for one frame: made by a draw call of a script, drawn by the render loop like any
// other renderer, deleted when the frame's intermediate renderers are cleared.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

class RenderNodeQueue;
class ShaderPropertySheet;
struct RenderNode;

inline constexpr int kRendererIntermediate = 11;

class BaseRenderer
{
  public:
    explicit BaseRenderer(int type) : m_Type(type) {}
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Adds the renderer's node to the queue: its index, or -1 for nothing to draw.
    virtual int AddAsRenderNode(RenderNodeQueue& queue) = 0;
    virtual int GetSubMeshIndex() const { return 0; }

    int GetRendererType() const { return m_Type; }
    const Matrix4x4f& GetTransform() const { return m_Transform; }
    const AABB& GetLocalBounds() const { return m_LocalBounds; }
    AABB GetWorldBounds() const;
    const void* GetMaterial() const { return m_Material; }
    int32_t GetLayer() const { return m_Layer; }
    uint64_t GetSceneMask() const { return m_SceneMask; }
    int32_t GetShadowCasting() const { return m_ShadowCasting; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    // The renderer's own properties (it holds a reference) and their hash.
    void SetPropertySheet(ShaderPropertySheet* sheet, uint64_t hash);
    const ShaderPropertySheet* GetPropertySheet() const { return m_PropertySheet; }

  protected:
    // The node's common part: world matrix, transform type (mirrored when the matrix flips handedness),
    // own properties and their key.
    void FillRenderNode(RenderNode& node) const;

    int m_Type;
    Matrix4x4f m_Transform = Matrix4x4f::identity;
    AABB m_LocalBounds;
    const void* m_Material = nullptr;
    int32_t m_Layer = 0;
    uint64_t m_SceneMask = 0;
    int32_t m_ShadowCasting = 0;
    bool m_ReceiveShadows = false;
    ShaderPropertySheet* m_PropertySheet = nullptr;
    uint64_t m_PropertyHash = 0;
};

class IntermediateRenderer : public BaseRenderer
{
  public:
    IntermediateRenderer() : BaseRenderer(kRendererIntermediate) {}
    void Initialize(const Matrix4x4f& transform, const AABB& localBounds, const void* material, int32_t layer,
                    uint64_t sceneMask, int32_t shadowCasting, bool receiveShadows);
};

// The frame's intermediate renderers: one list drawn by every camera and one per camera instance id.
class IntermediateRendererList
{
  public:
    IntermediateRendererList() = default;
    ~IntermediateRendererList() { Clear(); }
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    // Takes ownership; camera 0 means every camera.
    void Add(IntermediateRenderer* renderer, int32_t cameraInstanceID);
    // The renderers a camera draws: those for every camera, then its own.
    std::vector<IntermediateRenderer*> GetForCamera(int32_t cameraInstanceID) const;
    size_t GetCount() const;
    // Deletes every renderer (end of frame).
    void Clear();

  private:
    std::vector<IntermediateRenderer*> m_AllCameras;
    std::map<int32_t, std::vector<IntermediateRenderer*>> m_PerCamera;
};

// The process's list the script draw calls fill.
IntermediateRendererList& GetIntermediateRendererList();
