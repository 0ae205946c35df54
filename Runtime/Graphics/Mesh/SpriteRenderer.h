#pragma once
// Draws a sprite with a tint, mirrored on either axis, masked by the stencil that sprite masks write, in one
// of three modes: simple (the sprite's own mesh), sliced or tiled (a rectangle of the renderer's size built
// from the sprite's border cells, kept in the renderer's own render data).
//
// Each draw writes the mesh into the device's dynamic vertex buffer in local space, the tint as a vertex
// colour and the flips as a scale of -1 on their axis; the renderer's texture reaches the shader through its
// own property sheet ("_MainTex", "_MainTex_TexelSize", "_MaskInteractionEnabled").
//
// Stored form after the renderer's: "m_Sprite", "m_Color" (aligned), "m_FlipX", "m_FlipY" (aligned),
// "m_DrawMode", "m_Size", "m_AdaptiveModeThreshold", "m_SpriteTileMode", "m_WasSpriteAssigned" (aligned),
// "m_MaskInteraction".
#include <cstdint>
#include "Runtime/2D/SpriteTiling.h"
#include "Runtime/2D/SpriteTilingProperty.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Sprites/Sprite.h"
#include "Runtime/Math/ColorRGBAf.h"

class ShaderPropertySheet;

inline constexpr int kRendererSprite = 3;

enum SpriteMaskInteraction : int32_t
{
    kMaskInteractionNone = 0,
    kMaskInteractionVisibleInsideMask = 1,
    kMaskInteractionVisibleOutsideMask = 2,
};

class SpriteRenderer final : public Renderer, public SpriteUser
{
    VELMO_DECLARE_OBJECT(SpriteRenderer, Renderer)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    SpriteRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // A component added by the editor or a script: the default sprite material, simple mode, the sprite's
    // size.
    void ResetAsNewComponent();

    bool Draw(GfxDevice& device, int materialIndex, uint32_t channels) override;
    bool SetsPerDrawProperties() const override { return true; }
    AABB ComputeLocalBounds() const override;
    AABB ComputeLocalAABB(int32_t drawMode) const;

    Sprite* GetSprite() const;
    void SetSprite(Sprite* sprite);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipX(bool flip) { m_FlipX = flip; }
    void SetFlipY(bool flip) { m_FlipY = flip; }
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    void SetMaskInteraction(int32_t interaction);
    int32_t GetDrawMode() const { return m_DrawMode; }
    void SetDrawMode(int32_t mode);
    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    int32_t GetSpriteTileMode() const { return m_SpriteTileMode; }
    void SetSpriteTileMode(int32_t mode);
    float GetAdaptiveModeThreshold() const { return m_AdaptiveModeThreshold; }
    void SetAdaptiveModeThreshold(float threshold);
    bool GetWasSpriteAssigned() const { return m_WasSpriteAssigned; }

    // The tiling the colliders of the game object fit to (the sprite's fields only with a sprite), and the
    // bounds of what is drawn (the sprite's, or the sliced or tiled rectangle).
    SpriteTilingProperty GetTilingProperty() const;
    AABB GetSpriteBounds() const { return ComputeLocalBounds(); }

    // The geometry a draw uses: the private sliced or tiled copy when complete, else the sprite's own; null
    // without a sprite.
    const SpriteRenderData* GetRenderDataToDraw() const;
    // Brings that geometry up to date on the main thread; false when the sprite's texture does not resolve.
    bool PrepareRenderDataForDraw();
    const ShaderPropertySheet& GetPropertySheet() const { return *m_Properties; }

    // Every renderer's private render data drops its device buffers (the device is going away).
    static void ReleaseSlicedRenderDataBuffers();
    static size_t GetSlicedRenderDataCount();

  private:
    void OnSpriteDeleted() override;
    void OnSpriteAtlasChanged() override;
    void RefreshCachedSprite();
    void UpdatePropertySheet();
    void UpdateRenderData();
    void KeepVisualSize(int32_t previousMode);
    // Tells the game object's components ("OnSpriteTilingPropertyChange").
    void SendTilingPropertyChange();
    void ReplaceSlicedRenderData();

    Sprite* m_CachedSprite = nullptr;
    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_FlipX = false;
    bool m_FlipY = false;
    int32_t m_MaskInteraction = kMaskInteractionNone;
    SpriteRenderData* m_SlicedRenderData = nullptr;
    Vector2f m_Size{1.0f, 1.0f};
    int32_t m_DrawMode = kSpriteDrawModeSimple;
    float m_AdaptiveModeThreshold = 0.5f;
    int32_t m_SpriteTileMode = kSpriteTileModeContinuous;
    int32_t m_PreviousDrawMode = kSpriteDrawModeSimple;
    bool m_WasSpriteAssigned = false;
    bool m_GeometryPending = false;
    SpriteTilingLayout m_TilingLayout;
    ShaderPropertySheet* m_Properties = nullptr;
};
