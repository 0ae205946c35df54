#include "Runtime/Graphics/Mesh/Mesh.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/ConvertVertexChannels.h"
#include "Runtime/Graphics/Mesh/MeshIDPool.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Utilities/StringFormat.h"

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_BoneNameHashes(label), m_CachedBonesAABB(label)
{
    m_SharedData = VELMO_NEW_ALIGNED(SharedMeshData, label, 16)(label);
    m_SharedData->m_SubMeshes.resize_initialized(1);
    m_GPUData = VELMO_NEW_ALIGNED(MeshGPUData, label, 16)(label);
    m_ObjectUsers.prev = m_ObjectUsers.next = &m_ObjectUsers;
}

Mesh::~Mesh()
{
    ReleaseCollisionMeshes();
    ReleaseSkinBuffers();
    // The cleanup released the block; a mesh destroyed without it (never registered) releases it here.
    if (m_SharedData)
        m_SharedData->Release();
    if (m_GPUData)
    {
        m_GPUData->ReleaseAll();
        m_GPUData->Release();
    }
}

void Mesh::CleanupBeforeDelete()
{
    NotifyObjectUsers(kOnDidModifyMeshDelete);
    while (m_ObjectUsers.next != &m_ObjectUsers)
        RemoveObjectUser(*m_ObjectUsers.next);
    for (MeshIntermediateUser* user = m_IntermediateUsers; user;)
    {
        MeshIntermediateUser* next = user->next;
        user->OnMeshDeleted(*this);
        user = next;
    }
    while (m_IntermediateUsers)
        RemoveIntermediateUser(*m_IntermediateUsers);
    ReleaseCollisionMeshes();
    UnloadGPUBuffers();
    if (m_SharedData)
    {
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
    if (m_GPUData)
    {
        m_GPUData->Release();
        m_GPUData = nullptr;
    }
    if (m_MeshID != 0)
    {
        ReleaseMeshID(m_MeshID);
        m_MeshID = 0;
    }
}

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UploadMeshData(!m_IsReadable);
    if (m_MeshID == 0)
        m_MeshID = AllocateMeshID();
}

// ---- shared geometry ----

void Mesh::UnshareMeshData()
{
    if (m_SharedData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = m_SharedData->Clone(GetMemoryLabel());
    m_SharedData->Release();
    m_SharedData = copy;
}

SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    m_SharedData->AddRef();
    return m_SharedData;
}

// ---- users and notifications ----

void Mesh::AddObjectUser(MeshUserNode& node)
{
    if (node.IsLinked())
        RemoveObjectUser(node);
    node.prev = m_ObjectUsers.prev;
    node.next = &m_ObjectUsers;
    m_ObjectUsers.prev->next = &node;
    m_ObjectUsers.prev = &node;
}

void Mesh::RemoveObjectUser(MeshUserNode& node)
{
    if (!node.IsLinked())
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.prev = node.next = nullptr;
}

void Mesh::AddIntermediateUser(MeshIntermediateUser& user)
{
    user.prev = nullptr;
    user.next = m_IntermediateUsers;
    if (m_IntermediateUsers)
        m_IntermediateUsers->prev = &user;
    m_IntermediateUsers = &user;
}

void Mesh::RemoveIntermediateUser(MeshIntermediateUser& user)
{
    if (user.prev)
        user.prev->next = user.next;
    else if (m_IntermediateUsers == &user)
        m_IntermediateUsers = user.next;
    else
        return;
    if (user.next)
        user.next->prev = user.prev;
    user.prev = user.next = nullptr;
}

void Mesh::NotifyObjectUsers(const MessageDescriptor& message)
{
    for (MeshUserNode* node = m_ObjectUsers.next; node != &m_ObjectUsers;)
    {
        MeshUserNode* next = node->next; // the delivery may unlink the node
        if (node->deliver)
            node->deliver(*node, message, *this);
        else if (Component* component = ObjectDynamicCast<Component>(node->user))
        {
            MessageData data;
            data.SetPointer(this, Mesh::GetTypeStatic());
            GetMessageHandler().SendMessageToComponent(component, message, data);
        }
        node = next;
    }
}

void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    for (MeshIntermediateUser* user = m_IntermediateUsers; user;)
    {
        MeshIntermediateUser* next = user->next;
        user->OnMeshBoundsChanged(*this);
        user = next;
    }
}

void Mesh::MarkPositionsOrIndicesChanged()
{
    // The collision cache is only dirty when there is something cached.
    m_CollisionMeshDirty =
        m_CollisionMeshDirty || m_ConvexCollisionMesh.object || m_TriangleCollisionMesh.object;
    m_CachedBonesAABB.clear_dealloc();
}

void Mesh::SetChannelsDirty(ShaderChannelMask channelMask, bool indicesChanged)
{
    if (channelMask != 0)
        m_StateFlags |= kVerticesDirty;
    if (indicesChanged)
        m_StateFlags |= kIndicesDirty;
    if (indicesChanged || (channelMask & ChannelBit(ShaderChannel::Vertex)))
        MarkPositionsOrIndicesChanged();
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::MarkDynamic()
{
    if (m_StateFlags & kDynamic)
        return;
    m_StateFlags |= kDynamic;
    SetChannelsDirty(GetAvailableChannels(), true);
}

// ---- vertex layout ----

void Mesh::GetStreamsLayout(uint32_t masks[kMaxVertexStreams]) const
{
    if (!m_SharedData->m_Skin.empty() || m_HasBlendShapeChannels)
    {
        std::memcpy(masks, kSplitStreamMasks, sizeof(kSplitStreamMasks));
        return;
    }
    m_SharedData->m_VertexData.GetStreamMasks(masks);
    masks[0] = kAllShaderChannelsMask & ~(masks[1] | masks[2] | masks[3]);
}

void Mesh::ResizeVertices(uint32_t count, ShaderChannelMask keepChannels, ShaderChannelMask addChannels,
                          const ChannelFormatPair formats[kShaderChannelCount])
{
    const ShaderChannelMask current = GetAvailableChannels();
    const ShaderChannelMask toAdd = (keepChannels & ~current) | addChannels;
    const ShaderChannelMask toRemove = current & ~keepChannels;
    if (count == GetVertexCount() && toAdd == 0 && toRemove == 0)
        return;
    UnshareMeshData();
    uint32_t masks[kMaxVertexStreams];
    GetStreamsLayout(masks);
    m_SharedData->m_VertexData.Resize(count, toAdd, toRemove, masks, formats);
    if (!m_SharedData->m_Skin.empty())
        m_SharedData->m_Skin.resize_initialized(count);
    m_StateFlags |= kVerticesDirty;
}

void Mesh::ResizeVertices(uint32_t count, ShaderChannelMask keepChannels)
{
    ResizeVertices(count, keepChannels, 0, kDefaultChannelFormats);
}

void Mesh::AddChannel(int channel)
{
    AddChannel(channel, static_cast<VertexChannelFormat>(PairFormat(kDefaultChannelFormats[channel])),
               PairDimension(kDefaultChannelFormats[channel]));
}

void Mesh::AddChannel(int channel, VertexChannelFormat format, int dimension)
{
    ChannelFormatPair formats[kShaderChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    formats[channel] = MakeChannelFormatPair(format, dimension);
    const ChannelInfo& info = GetVertexData().GetChannel(channel);
    if (info.format == static_cast<uint8_t>(format) && info.dimension == dimension)
        return; // already there in that format
    ResizeVertices(GetVertexCount(), GetAvailableChannels() | ChannelBit(channel), ChannelBit(channel),
                   formats);
}

void Mesh::RemoveChannel(int channel)
{
    ResizeVertices(GetVertexCount(), GetAvailableChannels() & ~ChannelBit(channel));
}

// ---- vertex channels ----

void Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    const uint32_t old = GetVertexCount();
    if (positions == nullptr)
        count = 0;
    if (count < old && !AreIndicesInRange(count))
    {
        ErrorStringObject(kMsgVerticesTooSmall, GetInstanceID());
        return;
    }
    UnshareMeshData();
    if (count != old)
    {
        ResizeVertices(count, GetAvailableChannels() | ChannelBit(ShaderChannel::Vertex));
        const ShaderChannelMask others = GetAvailableChannels() & ~ChannelBit(ShaderChannel::Vertex);
        if (old != 0 && count > old && others != 0)
            InitializeChannelDefaults(old, count - old, others, m_SharedData->m_VertexData);
    }
    AddChannel(static_cast<int>(ShaderChannel::Vertex));
    const uint32_t copied = std::min(GetVertexCount(), count);
    StrideView<Vector3f> view = GetChannelView<Vector3f>(0, VertexChannelFormat::Float, 3);
    for (uint32_t i = 0; view && i < copied; ++i)
        view.Set(i, positions[i]);
    m_StateFlags |= kVerticesDirty;
    MarkPositionsOrIndicesChanged();
    NotifyObjectUsers(kOnDidModifyMesh);
    if (old != copied)
        RecalculateBounds();
}

bool Mesh::SetChannelArray(int channel, ChannelFormatPair format, const void* data, uint32_t count)
{
    UnshareMeshData();
    if (data != nullptr && count != 0)
    {
        if (count != GetVertexCount())
        {
            ErrorString(FormatString(kMsgChannelOutOfBounds, GetShaderChannelArrayName(channel)).c_str());
            return false;
        }
        AddChannel(channel, static_cast<VertexChannelFormat>(PairFormat(format)), PairDimension(format));
        VertexData view;
        view.WrapChannelArray(const_cast<void*>(data), count, channel, format);
        CopyVertexDataChannels(count, ChannelBit(channel), view, m_SharedData->m_VertexData);
    }
    else
        RemoveChannel(channel);
    return true;
}

void Mesh::SetChannelAndNotify(int channel, ChannelFormatPair format, const void* data, uint32_t count)
{
    if (SetChannelArray(channel, format, data, count))
    {
        m_StateFlags |= kVerticesDirty;
        NotifyObjectUsers(kOnDidModifyMesh);
    }
}

void Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    SetChannelAndNotify(1, MakeChannelFormatPair(VertexChannelFormat::Float, 3), normals, count);
}

void Mesh::SetTangents(const float* tangents, uint32_t count)
{
    SetChannelAndNotify(7, MakeChannelFormatPair(VertexChannelFormat::Float, 4), tangents, count);
}

void Mesh::SetColors32(const ColorRGBA32* colors, uint32_t count)
{
    SetChannelAndNotify(2, MakeChannelFormatPair(VertexChannelFormat::Color, 4), colors, count);
}

void Mesh::SetColors(const ColorRGBAf* colors, uint32_t count)
{
    SetChannelAndNotify(2, MakeChannelFormatPair(VertexChannelFormat::Float, 4), colors, count);
}

void Mesh::SetUVs(uint32_t uvIndex, const float* values, int dimension, uint32_t count)
{
    if (uvIndex > 3 || dimension < 1 || dimension > 4)
        return;
    const int channel = static_cast<int>(ShaderChannel::TexCoord0) + static_cast<int>(uvIndex);
    if (SetChannelArray(channel, MakeChannelFormatPair(VertexChannelFormat::Float, dimension), values, count))
        SetChannelsDirty(ChannelBit(channel), false);
}

bool Mesh::GetChannel(int channel, VertexChannelFormat format, int dimension, void* out) const
{
    const VertexData& data = GetVertexData();
    const bool colorBytes = channel == static_cast<int>(ShaderChannel::Color) &&
                            format == VertexChannelFormat::Color && dimension == 4;
    const bool floats = format == VertexChannelFormat::Float && dimension >= 2 && dimension <= 4 &&
                        (channel != static_cast<int>(ShaderChannel::Color) || dimension == 4);
    if ((!colorBytes && !floats) || !data.GetDataPtr() || !data.HasChannel(channel) || out == nullptr)
        return false;
    const ChannelFormatPair pair = MakeChannelFormatPair(format, dimension);
    VertexData view;
    view.WrapChannelArray(out, data.GetVertexCount(), channel, pair);
    CopyVertexDataChannels(data.GetVertexCount(), ChannelBit(channel), data, view);
    return true;
}

void Mesh::ExtractPositions(Vector3f* out) const
{
    if (!GetChannel(0, VertexChannelFormat::Float, 3, out))
        std::memset(static_cast<void*>(out), 0, sizeof(Vector3f) * GetVertexCount());
}

void Mesh::ExtractColors32(ColorRGBA32* out) const
{
    GetChannel(2, VertexChannelFormat::Color, 4, out);
}

// ---- bounds ----

void Mesh::RecalculateBounds()
{
    UnshareMeshData();
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f mn(inf, inf, inf), mx(-inf, -inf, -inf);
    const auto widen = [&](const Vector3f& p)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (p[i] < mn[i])
                mn[i] = p[i];
            if (p[i] > mx[i])
                mx[i] = p[i];
        }
    };
    const uint32_t count = GetVertexCount();
    StrideView<Vector3f> positions = GetChannelView<Vector3f>(0, VertexChannelFormat::Float, 3);
    if (count >= 1 && positions)
        for (uint32_t i = 0; i < count; ++i)
            widen(positions.Get(i));
    if (count == 0)
        m_LocalAABB = AABB();
    else
        m_LocalAABB.FromMinMax(mn, mx);
    for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
        RecalculateSubMeshBounds(s);
    NotifyBoundsChanged();
}

void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

// ---- state ----

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    data.m_SubMeshes.resize_initialized(1);
    data.m_SubMeshes[0] = SubMesh();
    data.m_IndexBuffer.clear_dealloc();
    const ShaderChannelMask before = GetAvailableChannels();
    if (GetVertexCount() > 0)
    {
        if (keepVertexLayout)
            ResizeVertices(0, before);
        else
        {
            VertexData empty;
            data.m_VertexData.Swap(empty);
            m_StateFlags |= kVerticesDirty;
        }
    }
    if (!data.m_Skin.empty())
        data.m_Skin.clear_dealloc();
    ClearSkinCache();
    SetChannelsDirty(before, true);
}

void Mesh::ClearSkinCache()
{
    m_SharedData->m_Skin2.clear_dealloc();
    m_SharedData->m_Skin1.clear_dealloc();
    m_CachedBonesAABB.clear_dealloc();
    m_MaxBoneIndex = -1;
    ReleaseSkinBuffers();
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCache();
    ConvertUnsupportedChannelFormats(IsGfxDevice() ? &GetGraphicsCaps() : nullptr);
    if (m_StateFlags & (kVerticesDirty | kIndicesDirty))
        PrepareGPUBuffers();
    if (m_IsReadable || !m_SharedData->m_Skin.empty())
        return;
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedData->m_VertexData.FreeData();
    if (!m_KeepIndices)
        m_SharedData->m_IndexBuffer.clear_dealloc();
}

// ---- skinning data ----

void Mesh::SetBindposes(const Matrix4x4f* poses, uint32_t count)
{
    UnshareMeshData();
    if (poses == nullptr)
        count = 0;
    m_SharedData->m_BindPose.assign(poses, poses + count);
    m_CachedBonesAABB.clear_dealloc();
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::SetBlendShapeData(const BlendShapeData& shapes)
{
    m_Shapes = shapes;
    m_HasBlendShapeChannels = !m_Shapes.channels.empty();
}
