#pragma once
// The engine's geometry asset: vertices in up to eight channels, an index buffer divided into submeshes,
// bounds and the skinning data. The geometry lives in a SharedMeshData block that jobs hold by reference;
// every change first makes the block the mesh's own (copy-on-write), then edits it, sets dirty bits and
// tells the objects that use the mesh ("OnDidModifyMesh", "OnDidModifyMeshBounds",
// "OnDidModifyMeshDelete"). Meshes are main-thread objects.
#include <cstdint>
#include <cstring>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/MeshGPUData.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Vector3.h"

struct GraphicsCaps;
class MessageDescriptor;
class Mesh;

// A node of a mesh's object users list (renderers, filters, colliders own theirs and link them).
struct MeshUserNode
{
    MeshUserNode* prev = nullptr;
    MeshUserNode* next = nullptr;
    Object* user = nullptr;
    // Users that are not components receive the messages here; components get them through the
    // message handler.
    void (*deliver)(MeshUserNode& node, const MessageDescriptor& message, Mesh& mesh) = nullptr;
    bool IsLinked() const { return prev != nullptr; }
};

// A listener that is not an object (billboards and the like): told of deletion and of changed bounds.
class MeshIntermediateUser
{
  public:
    virtual ~MeshIntermediateUser() = default;
    virtual void OnMeshDeleted(Mesh& mesh) = 0;
    virtual void OnMeshBoundsChanged(Mesh& mesh) = 0;
    MeshIntermediateUser* prev = nullptr;
    MeshIntermediateUser* next = nullptr;
};

// A strided view of one channel: the channel's element in vertex 0, the stream stride and the count.
template <class T> struct StrideView
{
    T* data = nullptr;
    uint32_t stride = 0;
    uint32_t count = 0;
    // Elements are copied in and out: a record of an odd stride leaves them unaligned.
    T Get(uint32_t i) const
    {
        T value;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(data) + size_t(i) * stride, sizeof(T));
        return value;
    }
    void Set(uint32_t i, const T& value) const
    {
        std::memcpy(reinterpret_cast<uint8_t*>(data) + size_t(i) * stride, &value, sizeof(T));
    }
    explicit operator bool() const { return data != nullptr; }
};

class Mesh : public NamedObject
{
    VELMO_DECLARE_OBJECT(Mesh, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    enum StateFlags : uint8_t
    {
        kVerticesDirty = 1 << 0,
        kIndicesDirty = 1 << 1,
        kDynamic = 1 << 2,
        kSecondaryBufferUsage = 1 << 3,
    };
    // SetIndices flags.
    enum IndexFlags : uint32_t
    {
        kIndices16Bit = 1 << 0,
        kIndicesNoData = 1 << 3,
        kIndicesWholeMesh = 1 << 4,
        kIndicesDontRecalculateBounds = 1 << 5,
        kIndicesDontCheckRange = 1 << 6,
    };

    Mesh(MemLabelId label, ObjectCreationMode mode);
    ~Mesh() override;

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // On the loading thread after a read: builds the physics meshes the usage flags ask for.
    void AfterDataRead() override;
    // Meshes hold no references worth following when unused assets are looked for.
    bool ExcludedFromReferenceScan() const override { return true; }

    // Shared geometry.
    void UnshareMeshData();
    SharedMeshData* AcquireSharedMeshData() const;
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedData; }
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }

    // Vertex channels. A null array or a count of 0 removes the channel (not for positions).
    void SetVertices(const Vector3f* positions, uint32_t count);
    void SetNormals(const Vector3f* normals, uint32_t count);
    void SetTangents(const float* tangents, uint32_t count); // 4 floats each
    void SetColors32(const ColorRGBA32* colors, uint32_t count);
    void SetColors(const ColorRGBAf* colors, uint32_t count);
    void SetUVs(uint32_t uvIndex, const float* values, int dimension, uint32_t count);
    // The channel converted to the wanted element: channel 2 as 4 bytes (Color) or 4 floats; any
    // channel as 2, 3 or 4 floats. Returns false (nothing written) for another request or no data.
    bool GetChannel(int channel, VertexChannelFormat format, int dimension, void* out) const;
    void ExtractPositions(Vector3f* out) const;
    void ExtractColors32(ColorRGBA32* out) const;
    template <class T>
    StrideView<T> GetChannelView(int channel, VertexChannelFormat format, int minDimension);

    void ResizeVertices(uint32_t count, ShaderChannelMask keepChannels);
    void ResizeVertices(uint32_t count, ShaderChannelMask keepChannels, ShaderChannelMask addChannels,
                        const ChannelFormatPair formats[kShaderChannelCount]);
    void AddChannel(int channel);
    void AddChannel(int channel, VertexChannelFormat format, int dimension);
    void RemoveChannel(int channel);
    void GetStreamsLayout(uint32_t masks[kMaxVertexStreams]) const;
    uint32_t GetVertexCount() const { return m_SharedData->m_VertexData.GetVertexCount(); }
    ShaderChannelMask GetAvailableChannels() const { return m_SharedData->m_VertexData.GetChannelMask(); }

    // Device buffers. PrepareGPUBuffers brings them up to date with the dirty bits (on the given device,
    // or the current one when there is a device); GetMeshBuffers collects them for a draw.
    void PrepareGPUBuffers();
    void PrepareGPUBuffers(GfxDevice& device);
    bool GetMeshBuffers(GfxDevice& device, ShaderChannelMask required, MeshBuffers& out);
    void UnloadGPUBuffers();
    // The device buffer of the bone influences for bonesPerVertex (4, 2, else 1), made on the current
    // device on first request and kept until the vertices change, the skin cache is cleared or the buffers
    // are unloaded; null without bone weights or device buffers.
    GfxBuffer* GetSkinBuffer(int bonesPerVertex);
    GfxBuffer* GetSkinBuffer(GfxDevice& device, int bonesPerVertex);
    void ReleaseSkinBuffers();
    void MakeGPUDataExclusive();
    MeshGPUData* AcquireGPUData() const;
    const MeshGPUData& GetGPUData() const { return *m_GPUData; }

    // Bounds.
    void RecalculateBounds();
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }

    // Indices and submeshes.
    bool SetIndices(const void* indices, uint32_t count, uint32_t submesh, int32_t topology, uint32_t flags,
                    uint32_t baseVertex = 0);
    void GetTriangles(dynamic_array<uint32_t>& out, uint32_t submesh, bool applyBaseVertex) const;
    void GetIndices(dynamic_array<uint32_t>& out, uint32_t submesh, bool applyBaseVertex) const;
    void SetSubMeshCount(uint32_t count, bool recalculateBounds);
    uint32_t GetSubMeshCount() const { return static_cast<uint32_t>(m_SharedData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t i) const { return m_SharedData->m_SubMeshes[i]; }
    void SetIndexFormat(uint32_t format);
    uint32_t GetIndexFormat() const { return m_SharedData->m_IndexFormat; }
    void UpdateSubMeshVertexRange(uint32_t submesh);
    bool AreIndicesInRange(uint32_t vertexCount) const;
    uint32_t GetTotalIndexCount() const;
    const uint8_t* GetSubMeshIndexData(uint32_t submesh) const;
    uint32_t GetPrimitiveCount() const;
    bool GetTriangleVertexIndices(uint32_t face, uint32_t out[3]) const;
    void RecalculateSubMeshBounds(uint32_t submesh);
    // The device draw of a submesh. Quadrilaterals (unless substituteStrips) and strips (when
    // substituteStrips) draw their triangulated copy as triangles.
    GfxDrawRange GetSubMeshDrawRange(uint32_t submesh, bool substituteStrips) const;
    void SwapIndexByteOrder();

    // Skinning data.
    bool SetBoneWeights(const BoneWeights4* weights, uint32_t count);
    // 4: the bone weights; 2: per vertex the first two weights rescaled to sum 1; 1: per vertex the first
    // bone index. Null for other counts or without bone weights. The reduced tables are built on demand.
    const void* GetSkinInfluence(int bonesPerVertex);
    // Whether every bone index is valid for boneCount bones (a negative index never is).
    bool GetMaxBoneIndex(int boneCount);
    // One box per bind pose around the vertices it moves (empty when an index is out of range).
    const dynamic_array<MinMaxAABB>& GetCachedBonesBounds();
    void RecalculateNormals();
    void RecalculateTangents();
    // This mesh becomes a copy of source with positions transformed by the matrix, normals by its inverse
    // transpose and tangents by its 3x3 part (both renormalised); indices, submeshes, bone weights and the
    // other channels are copied.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    // Lays the vertex streams out anew for the current data (split streams once there are bone weights
    // or blend shapes) and, given the device's capabilities, turns channels it cannot read into floats.
    void ConvertUnsupportedChannelFormats(const GraphicsCaps* caps);
    void SetBindposes(const Matrix4x4f* poses, uint32_t count);
    uint32_t GetBoneWeightCount() const { return static_cast<uint32_t>(m_SharedData->m_Skin.size()); }
    uint32_t GetBindposeCount() const { return static_cast<uint32_t>(m_SharedData->m_BindPose.size()); }
    void ClearSkinCache();

    // State.
    void SetChannelsDirty(ShaderChannelMask channelMask, bool indicesChanged);
    void NotifyObjectUsers(const MessageDescriptor& message);
    void MarkDynamic();
    bool IsDynamic() const { return (m_StateFlags & kDynamic) != 0; }
    uint8_t GetStateFlags() const { return m_StateFlags; }
    void UploadMeshData(bool markNoLongerReadable);
    void Clear(bool keepVertexLayout);
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    uint32_t GetMeshID() const { return m_MeshID; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    void SetBlendShapeData(const BlendShapeData& shapes);
    // Drops every piece of geometry (vertices, indices, submeshes, skinning data, blend shapes, bounds):
    // what a stored mesh that does not hold up loads as.
    void ResetGeometry();

    // Physics: the cached physics mesh (kit object) of this mesh, built through the physics interface on
    // the first request (and again after the positions or indices changed); null without physics.
    void* GetSharedConvexMesh();
    void* GetSharedTriangleMesh();
    // Gives the cached physics meshes back (triangle first, then convex).
    void ReleaseCollisionMeshes();
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    // A physics mesh read from baked bytes; the bytes are dropped without physics.
    void SetCollisionMeshFromBytes(bool convex, const dynamic_array<uint8_t>& bytes);

    // The owner's private copy of mesh (the mesh filter's `mesh` property): mesh itself when it already
    // belongs to the owner; a copy named "<name> Instance" when mesh has vertex bytes; otherwise mesh (or a
    // new mesh) reset and named after the owner. Outside play mode the copy leaks, which is logged.
    static Mesh* GetInstanceForOwner(Mesh* mesh, Object& owner);
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }
    // Whether the world is playing (the player loop installs its answer; without one: playing).
    static void SetWorldPlayingQuery(bool (*query)());

    // Users.
    void AddObjectUser(MeshUserNode& node);
    void RemoveObjectUser(MeshUserNode& node);
    void AddIntermediateUser(MeshIntermediateUser& user);
    void RemoveIntermediateUser(MeshIntermediateUser& user);

  private:
    void NotifyBoundsChanged();
    void MarkPositionsOrIndicesChanged();
    bool SetChannelArray(int channel, ChannelFormatPair format, const void* data, uint32_t count);
    void SetChannelAndNotify(int channel, ChannelFormatPair format, const void* data, uint32_t count);
    struct CollisionMesh;
    void* GetOrBuildCollisionMesh(CollisionMesh& held, bool convex);
    void SetIndexData(uint32_t submesh, uint32_t count, const void* indices, int32_t topology,
                      uint32_t flags);
    friend class CompressedMesh;
    template <class TransferFunction> friend void TransferMeshGeometry(Mesh&, TransferFunction&);

    SharedMeshData* m_SharedData;
    MeshGPUData* m_GPUData;
    // Bone influences for 4, 2 and 1 bones per vertex, and the device that made them.
    GfxBuffer* m_SkinBuffers[3] = {};
    GfxDevice* m_SkinBufferDevice = nullptr;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_StateFlags = kVerticesDirty | kIndicesDirty;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<MinMaxAABB> m_CachedBonesAABB;
    uint32_t m_RootBoneNameHash = 0;
    bool m_CollisionMeshDirty = false;
    // Physics meshes built from this mesh (kit object kind and pointer of the physics interface).
    struct CollisionMesh
    {
        int kind = 0;
        void* object = nullptr;
    };
    CollisionMesh m_ConvexCollisionMesh;
    CollisionMesh m_TriangleCollisionMesh;
    bool m_HasBlendShapeChannels = false;
    int32_t m_MeshUsageFlags = 0;
    int32_t m_MaxBoneIndex = -1;
    uint32_t m_MeshID = 0;
    int m_OwnerInstanceID = 0;
    // Head sentinels of the two user lists (circular; empty when head.next is the head).
    MeshUserNode m_ObjectUsers;
    MeshIntermediateUser* m_IntermediateUsers = nullptr;
};

template <class T>
StrideView<T> Mesh::GetChannelView(int channel, VertexChannelFormat format, int minDimension)
{
    StrideView<T> view;
    VertexData& data = m_SharedData->m_VertexData;
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.format != static_cast<uint8_t>(format) || info.dimension < minDimension || !data.GetDataPtr())
        return view;
    view.data = reinterpret_cast<T*>(data.GetChannelPointer(channel));
    view.stride = data.GetChannelStride(channel);
    view.count = data.GetVertexCount();
    return view;
}
