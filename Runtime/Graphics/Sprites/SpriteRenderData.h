#pragma once
// The drawable part of a sprite: the texture it samples, where its image lies in that texture, and its mesh
// (positions and one texture coordinate, 16-bit indices, one submesh) with the device copies of it.
//
// The mesh lives in a reference-counted SharedMeshData block and the device buffers in a reference-counted
// MeshGPUData record; render nodes and copies hold references while the owner moves on. Every writer makes
// its block exclusive first, so a block another holder references is never changed under it.
//
// Stored form ("SpriteRenderData", version 2): "texture", "alphaTexture", "m_SubMeshes", "m_IndexBuffer",
// "m_VertexData" (each array aligned after it), "textureRect", "textureRectOffset", "atlasRectOffset",
// "settingsRaw", "uvTransform", "downscaleMultiplier". Version 1 stored "vertices" (SpriteVertex: "pos" and,
// in SpriteVertex version 1, "uv") and "indices" instead of the three mesh fields. Geometry read from a file
// is checked before use: anything that does not hold together is logged and loads empty.
#include <cstdint>
#include <vector>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;
class MeshGPUData;
class SharedMeshData;
class Texture2D;
struct MeshBuffers;

// Bits of settingsRaw.
inline constexpr uint32_t kSpritePackedBit = 1u << 0;
inline constexpr uint32_t kSpritePackingModeRectangleBit = 1u << 1;
inline constexpr uint32_t kSpritePackingRotationShift = 2;
inline constexpr uint32_t kSpritePackingRotationMask = 0xFu << kSpritePackingRotationShift;
inline constexpr uint32_t kSpriteMeshTightBit = 1u << 6;

class SpriteRenderData
{
  public:
    static const char* GetTypeString() { return "SpriteRenderData"; }
    static constexpr bool kMightContainPPtr = true;
    static constexpr size_t kMinByteSize = 8;

    explicit SpriteRenderData(MemLabelId label = kMemSprites);
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The mesh block with one more reference (the caller releases it).
    SharedMeshData* AcquireReadOnlyData() const;
    // The same after making the block exclusive to this record.
    SharedMeshData* AcquireWritableData();
    // Copies the block when another holder references it.
    void UnshareData();
    const SharedMeshData& GetMeshData() const { return *m_Mesh; }
    uint32_t GetVertexCount() const;
    uint32_t GetIndexCount() const;
    // Exactly one submesh, and both vertices and indices.
    bool HasCompleteGeometry() const;

    Texture2D* GetTexture() const;

    // The full-rectangle quad: four vertices about the pivot (pivotOffset: the pivot's offset from the
    // rectangle's centre in pixels), indices 0, 1, 2, 2, 1, 3.
    void GenerateQuadMesh(const Rectf& rect, const Vector2f& pivotOffset, float pixelsPerUnit);
    // The tight mesh traced from the texture's pixels (or from customOutline, centre-space pixels); the
    // quad when no triangles result. tightRect receives the traced bounds in the rectangle's pixel block.
    void GenerateMesh(const Rectf& rect, const Vector2f& pivotOffset, uint32_t extrude, Rectf& tightRect,
                      bool isPolygon, const std::vector<std::vector<Vector2f>>* customOutline,
                      float pixelsPerUnit, float detail);
    // Replaces the geometry: points in pixels from the rectangle's lower-left corner, mapped about the
    // pivot (normalised) into world units.
    void SetVertices(const Vector2f* points, uint32_t count, const Rectf& rect, const Vector2f& pivot,
                     float pixelsPerUnit);
    void SetIndices(const uint16_t* indices, uint32_t count);

    // Texture coordinates of every vertex from its position, when dirty (or forced) and the texture
    // resolves; false when the texture does not resolve.
    bool UpdateUVs(bool force, const Vector2f& pivot, const Rectf& rect);
    // Uploads the mesh to new device buffers when the upload flag is set.
    void UpdateGPUBuffers();
    // Drops the device buffers (render nodes keep the ones they hold) and marks everything dirty.
    void InvalidateGPUBuffers();
    // The buffers and declaration for a draw of the given channels; false when nothing is uploaded.
    bool GetMeshBuffers(GfxDevice& device, uint32_t channels, MeshBuffers& out) const;
    // The device record with one more reference (null when none).
    MeshGPUData* AcquireGPUData() const;
    bool HasGPUBuffers() const;

    void SetDirty()
    {
        m_UVDirty = 1;
        m_UploadDirty = 1;
    }
    bool IsUVDirty() const { return m_UVDirty != 0; }
    bool IsUploadDirty() const { return m_UploadDirty != 0; }
    // Texture fields of another record (an atlas's entry); the mesh stays this record's own.
    void CopyTextureFields(const SpriteRenderData& other);
    uint32_t GetPackingRotation() const
    {
        return (settingsRaw & kSpritePackingRotationMask) >> kSpritePackingRotationShift;
    }

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f textureRectOffset{0.0f, 0.0f};
    Vector2f atlasRectOffset{-1.0f, -1.0f};
    // texel x = position x * [0] + [1], texel y = position y * [2] + [3].
    Vector4f uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;

  private:
    void UnshareGPUBuffers();
    // The geometry read from a file does not hold together: logged, then emptied.
    void CheckStoredGeometry();
    template <class TransferFunction> void ReadLegacyGeometry(TransferFunction& transfer);

    MemLabelId m_Label;
    SharedMeshData* m_Mesh;
    MeshGPUData* m_GPU;
    uint8_t m_UVDirty = 1;
    uint8_t m_UploadDirty = 1;
};

// Texture coordinates of sprite positions as the UV pass computes them (positions in world units about the
// pivot); the same math the render data's UV pass runs, for callers that need corner coordinates.
void ComputeSpriteRenderDataUVs(const SpriteRenderData& data, const Texture2D& texture, const Vector2f& pivot,
                                const Rectf& rect, const float* positions, size_t positionStride,
                                size_t count, float* output, size_t outputStride);
