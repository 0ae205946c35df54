#pragma once
// The renderer of one billboard asset at its game object: the cut-out faces the camera around the vertical
// axis, scaled by the transform's world scale (x and y) and turned by its yaw. Without an asset, or when the
// asset is deleted, it draws nothing. Its bounds are the asset's, scaled by x and y (z by the x scale).
//
// Stored form after the renderer part: "m_Billboard" (PPtr<BillboardAsset>).
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Renderers/BillboardAsset.h"
#include "Runtime/Graphics/Renderers/BillboardGeometry.h"

inline constexpr int kRendererBillboard = 9;

class BillboardRenderer : public Renderer, public BillboardAssetUser
{
    VELMO_DECLARE_OBJECT(BillboardRenderer, Renderer)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    BillboardRenderer(MemLabelId label, ObjectCreationMode mode);
    ~BillboardRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDelete() override;

    BillboardAsset* GetBillboard() const { return m_CurrentAsset; }
    void SetBillboard(BillboardAsset* asset);
    // The instance this renderer draws: world position, world scale x and y, yaw in [0, 2 pi).
    BillboardInstance GetInstance() const;

    bool Draw(GfxDevice& device, int materialIndex, uint32_t channels) override;
    AABB ComputeLocalBounds() const override;

    void OnBillboardAssetDeleted() override;
    void OnBillboardAssetChanged() override;

  private:
    void RefreshBillboard();

    PPtr<BillboardAsset> m_Billboard;
    BillboardAsset* m_CurrentAsset = nullptr;
};
