#include "Runtime/Graphics/Renderers/BillboardAsset.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/StringFormat.h"

bool BillboardData::IsDrawable() const
{
    const size_t vertexCount = vertices.size();
    if (vertexCount == 0 || vertexCount > size_t(BillboardAsset::kMaxVertices) || indices.empty() ||
        indices.size() % 3 != 0)
        return false;
    return std::all_of(indices.begin(), indices.end(), [vertexCount](uint16_t i) { return i < vertexCount; });
}

void BillboardData::Release()
{
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        VELMO_DELETE(this, kMemRenderer);
}

BillboardAsset::BillboardAsset(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Data(VELMO_NEW(BillboardData, kMemRenderer)())
{
}

BillboardAsset::~BillboardAsset()
{
    if (m_Data != nullptr)
        m_Data->Release();
}

BillboardData& BillboardAsset::UniqueData()
{
    if (m_Data->referenceCount.load(std::memory_order_acquire) != 1)
    {
        BillboardData* copy = VELMO_NEW(BillboardData, kMemRenderer)();
        copy->width = m_Data->width;
        copy->height = m_Data->height;
        copy->bottom = m_Data->bottom;
        copy->imageTexCoords = m_Data->imageTexCoords;
        copy->vertices = m_Data->vertices;
        copy->indices = m_Data->indices;
        m_Data->Release();
        m_Data = copy;
    }
    return *m_Data;
}

void BillboardAsset::Reset()
{
    Super::Reset();
    BillboardData& data = UniqueData();
    data.width = data.height = data.bottom = 0.0f;
    data.imageTexCoords.clear();
    data.vertices.clear();
    data.indices.clear();
    m_Material = PPtr<Material>();
}

void BillboardAsset::ValidateGeometry()
{
    const BillboardData& data = *m_Data;
    if (data.vertices.empty() && data.indices.empty())
        return; // an asset without geometry draws nothing and needs no refusal
    const char* problem = nullptr;
    if (data.vertices.empty())
        problem = "it has no vertices";
    else if (data.vertices.size() > size_t(kMaxVertices))
        problem = "it has more than 65535 vertices";
    else if (data.indices.size() % 3 != 0)
        problem = "its index count is not a multiple of 3";
    else if (std::any_of(data.indices.begin(), data.indices.end(),
                         [&data](uint16_t i) { return i >= data.vertices.size(); }))
        problem = "an index is at or past its vertex count";
    if (problem == nullptr)
        return;
    ErrorStringObject(
        FormatString("BillboardAsset '%s' has invalid geometry (%s, %zu vertices, %zu indices); it "
                     "will not be drawn.",
                     GetName(), problem, data.vertices.size(), data.indices.size())
            .c_str(),
        GetInstanceID());
    BillboardData& unique = UniqueData();
    unique.vertices.clear_dealloc();
    unique.indices.clear_dealloc();
}

void BillboardAsset::CheckConsistency()
{
    Super::CheckConsistency();
    ValidateGeometry();
}

void BillboardAsset::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ValidateGeometry();
    NotifyChanged();
}

void BillboardAsset::CleanupBeforeDelete()
{
    std::vector<BillboardAssetUser*> users;
    users.swap(m_Users);
    for (BillboardAssetUser* user : users)
        user->OnBillboardAssetDeleted();
    Super::CleanupBeforeDelete();
}

void BillboardAsset::NotifyChanged()
{
    // A user may leave the list while it is told.
    const std::vector<BillboardAssetUser*> users = m_Users;
    for (BillboardAssetUser* user : users)
        user->OnBillboardAssetChanged();
}

void BillboardAsset::SetWidth(float width)
{
    if (m_Data->width == width)
        return;
    UniqueData().width = width;
    NotifyChanged();
}

void BillboardAsset::SetHeight(float height)
{
    if (m_Data->height == height)
        return;
    UniqueData().height = height;
    NotifyChanged();
}

void BillboardAsset::SetBottom(float bottom)
{
    if (m_Data->bottom == bottom)
        return;
    UniqueData().bottom = bottom;
    NotifyChanged();
}

void BillboardAsset::SetImageTexCoords(const Vector4f* coords, size_t count)
{
    UniqueData().imageTexCoords.assign(coords, coords + count);
}

void BillboardAsset::SetVertices(const Vector2f* vertices, size_t count)
{
    UniqueData().vertices.assign(vertices, vertices + count);
}

void BillboardAsset::SetIndices(const uint16_t* indices, size_t count)
{
    UniqueData().indices.assign(indices, indices + count);
}

Material* BillboardAsset::GetMaterial() const
{
    return m_Material;
}

void BillboardAsset::SetMaterial(Material* material)
{
    m_Material = material;
}

AABB BillboardAsset::GetBounds() const
{
    const BillboardData& d = *m_Data;
    return AABB(Vector3f(0.0f, d.bottom + d.height * 0.5f, 0.0f),
                Vector3f(d.width * 0.5f, d.height * 0.5f, d.width * 0.5f));
}

BillboardData* BillboardAsset::AcquireData() const
{
    m_Data->Retain();
    return m_Data;
}

void BillboardAsset::AddUser(BillboardAssetUser* user)
{
    if (std::find(m_Users.begin(), m_Users.end(), user) == m_Users.end())
        m_Users.push_back(user);
}

void BillboardAsset::RemoveUser(BillboardAssetUser* user)
{
    const auto it = std::find(m_Users.begin(), m_Users.end(), user);
    if (it != m_Users.end())
        m_Users.erase(it);
}

template <class TransferFunction> void BillboardAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    BillboardData& data = TransferFunction::IsReading() ? UniqueData() : *m_Data;
    transfer.Transfer(data.width, "width");
    transfer.Transfer(data.bottom, "bottom");
    transfer.Transfer(data.height, "height");
    transfer.Transfer(data.imageTexCoords, "imageTexCoords");
    transfer.Align();
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        if (transfer.IsVersionAtMost(1))
        {
            // Old data marks rotated images with a byte each; now their width and height are negative.
            dynamic_array<uint8_t> rotated(kMemTempAlloc);
            transfer.Transfer(rotated, "rotated");
            transfer.Align();
            const size_t n = std::min(rotated.size(), data.imageTexCoords.size());
            for (size_t i = 0; i < n; ++i)
                if (rotated[i] != 0)
                {
                    data.imageTexCoords[i].z = -data.imageTexCoords[i].z;
                    data.imageTexCoords[i].w = -data.imageTexCoords[i].w;
                }
        }
    }
    transfer.Transfer(data.vertices, "vertices");
    transfer.Align();
    transfer.Transfer(data.indices, "indices");
    transfer.Align();
    transfer.Transfer(m_Material, "material");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(BillboardAsset)
