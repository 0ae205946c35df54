#pragma once
// The graphics settings manager (global manager slot 6): the transparency sort rules new cameras take, the
// rendering path of cameras that ask for the default, and the per-tier shader defines (one 32-bit word of
// define bits per tier, three tiers).
//
// Stored form after the manager part: "m_TransparencySortMode" (int), "m_TransparencySortAxis" (Vector3f),
// "m_DefaultRenderingPath" (int), "m_TierShaderDefines0" to "m_TierShaderDefines2" (unsigned words).
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Vector3.h"

class GraphicsSettings : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(GraphicsSettings, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    static constexpr int kTierCount = 3;
    static constexpr int kDefineCount = 32;
    // Transparency sort modes: by distance for perspective and by depth for orthographic cameras (0), by
    // distance (1), by depth along the view axis (2), along a custom axis (3).
    enum TransparencySortMode
    {
        kSortDefault = 0,
        kSortPerspective = 1,
        kSortOrthographic = 2,
        kSortCustomAxis = 3,
    };

    GraphicsSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    void Reset() override;
    void CheckConsistency() override;

    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    void SetTransparencySortAxis(const Vector3f& axis) { m_TransparencySortAxis = axis; }
    // 0 vertex lit, 1 forward, 2 legacy deferred, 3 deferred.
    int GetDefaultRenderingPath() const { return m_DefaultRenderingPath; }
    void SetDefaultRenderingPath(int path) { m_DefaultRenderingPath = path; }

    // Whether a tier (0..2) has a define (0..31); false for anything out of range.
    bool HasShaderDefine(int tier, int define) const;
    void SetShaderDefine(int tier, int define, bool value);

  private:
    int32_t m_TransparencySortMode = kSortDefault;
    Vector3f m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    int32_t m_DefaultRenderingPath = 1;
    uint32_t m_TierShaderDefines[kTierCount] = {};
};

// The graphics settings in slot 6, or null.
GraphicsSettings* GetGraphicsSettingsIfExists();
