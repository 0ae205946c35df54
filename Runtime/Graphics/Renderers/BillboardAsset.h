#pragma once
// An impostor: a small 2D cut-out mesh, one atlas rectangle per view angle, the billboard's size in object
// units and the material that draws it. The geometry lives in a shared, reference-counted record that render
// nodes keep while they draw; changing an asset whose record is shared copies the record first.
//
// The geometry must index a vertex array of 1 to 65,535 vertices (16-bit indices into one draw chunk); an
// asset whose stored geometry does not (no vertex, too many, an index at or past the vertex count, a partial
// triangle) is refused at load with an error and keeps no geometry, so its renderers draw nothing.
//
// Stored form (version 2) after the named-object part: "width", "bottom", "height" (floats),
// "imageTexCoords" (Vector4f array: x, y, width, height; a negative width and height mark a rotated image),
// "vertices" (Vector2f array), "indices" (UInt16 array), each aligned, then "material". Version 1 also held a
// "rotated" byte per image after the rectangles, which now negates that rectangle's width and height.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class Material;

struct BillboardData
{
    std::atomic<int> referenceCount{1};
    float width = 0.0f;
    float height = 0.0f;
    float bottom = 0.0f;
    dynamic_array<Vector4f> imageTexCoords;
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;

    // Vertex count within 1..65535, whole triangles, every index inside the vertex array.
    bool IsDrawable() const;
    void Retain() { referenceCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the record with the last reference.
    void Release();
};

// Told about the asset it uses (billboard renderers).
class BillboardAssetUser
{
  public:
    virtual ~BillboardAssetUser() = default;
    virtual void OnBillboardAssetDeleted() = 0;
    virtual void OnBillboardAssetChanged() = 0;
};

class BillboardAsset : public NamedObject
{
    VELMO_DECLARE_OBJECT(BillboardAsset, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    static constexpr int kMaxVertices = 65535;

    BillboardAsset(MemLabelId label, ObjectCreationMode mode);
    ~BillboardAsset() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void CleanupBeforeDelete() override;

    float GetWidth() const { return m_Data->width; }
    float GetHeight() const { return m_Data->height; }
    float GetBottom() const { return m_Data->bottom; }
    // Equal values change nothing; others are stored and every user is told.
    void SetWidth(float width);
    void SetHeight(float height);
    void SetBottom(float bottom);

    int GetImageCount() const { return static_cast<int>(m_Data->imageTexCoords.size()); }
    int GetVertexCount() const { return static_cast<int>(m_Data->vertices.size()); }
    int GetIndexCount() const { return static_cast<int>(m_Data->indices.size()); }
    const dynamic_array<Vector4f>& GetImageTexCoords() const { return m_Data->imageTexCoords; }
    const dynamic_array<Vector2f>& GetVertices() const { return m_Data->vertices; }
    const dynamic_array<uint16_t>& GetIndices() const { return m_Data->indices; }
    void SetImageTexCoords(const Vector4f* coords, size_t count);
    void SetVertices(const Vector2f* vertices, size_t count);
    void SetIndices(const uint16_t* indices, size_t count);

    Material* GetMaterial() const;
    int32_t GetMaterialID() const { return m_Material.GetInstanceID(); }
    void SetMaterial(Material* material);

    // Centre (0, bottom + height / 2, 0), extents (width / 2, height / 2, width / 2).
    AABB GetBounds() const;
    // The shared record with one more reference (release it with BillboardData::Release).
    BillboardData* AcquireData() const;

    void AddUser(BillboardAssetUser* user);
    void RemoveUser(BillboardAssetUser* user);

  private:
    // A record of our own before a change (copied when shared).
    BillboardData& UniqueData();
    void NotifyChanged();
    // Refuses stored geometry that would index outside its chunk (see the header comment).
    void ValidateGeometry();

    BillboardData* m_Data;
    PPtr<Material> m_Material;
    std::vector<BillboardAssetUser*> m_Users;
};
