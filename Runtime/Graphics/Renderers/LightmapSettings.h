#pragma once
// A scene's baked lighting (level manager slot 26): its lightmaps, the lightmaps mode, the realtime global
// illumination scene mapping, the light probes asset, the GI settings and the shadowmask flag. Scenes loaded
// additively append their lightmaps and realtime data to the active scene's settings and the new renderers'
// lightmap indices are shifted past the existing ones; unloading a scene cuts its lightmaps out again and
// shifts the later indices back; a new active scene takes the data over.
//
// A renderer's lightmap index word: the low 16 bits index the static lightmaps, the high 16 bits the realtime
// system atlases; 0xFFFF means none, and 0xFFFF and 0xFFFE are never shifted. At most 65,533 lightmaps.
//
// Stored form (version 11) after the manager part: "m_EnlightenSceneMapping", "m_LightProbes", "m_Lightmaps"
// (LightmapData version 2: "m_Lightmap", "m_DirLightmap", "m_ShadowMask"), "m_LightmapsMode",
// "m_GISettings" (version 2), "m_UseShadowmask". Older data is upgraded as it is read (see Transfer).
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Utilities/Hash128.h"

class Renderer;
class Texture2D;

inline constexpr uint32_t kMaxLightmaps = 65533;
inline constexpr uint16_t kNoLightmap = 0xFFFF;
inline constexpr uint16_t kLightmapIndexReserved = 0xFFFE;

struct LightmapData
{
    VELMO_DECLARE_SERIALIZE(LightmapData)
    static constexpr size_t kMinByteSize = 36;
    PPtr<Texture2D> lightmap;
    PPtr<Texture2D> directionalLightmap;
    PPtr<Texture2D> shadowMask;
};

struct GISettings
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(GISettings)
    float bounceScale = 1.0f;
    float indirectOutputScale = 1.0f;
    float albedoBoost = 1.0f;
    float temporalCoherenceThreshold = 1.0f;
    uint32_t environmentLightingMode = 0;
    bool enableBakedLightmaps = true;
    bool enableRealtimeLightmaps = true;
};

// Which lightmaps (first pair) and which realtime systems and probe sets (second pair) a scene contributed.
struct LightmapSceneRange
{
    int32_t scene = 0;
    int32_t first = 0;
    int32_t count = 0;
    int32_t secondFirst = 0;
    int32_t secondCount = 0;
};

// The realtime GI systems of the loaded scenes, as stored.
struct EnlightenRendererInformation
{
    VELMO_DECLARE_SERIALIZE(EnlightenRendererInformation)
    static constexpr size_t kMinByteSize = 48;
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    int32_t systemId = 0;
    Hash128 instanceHash;
};

struct EnlightenSystemInformation
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(EnlightenSystemInformation)
    static constexpr size_t kMinByteSize = 52;
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
};

struct EnlightenSystemAtlasInformation
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(EnlightenSystemAtlasInformation)
    static constexpr size_t kMinByteSize = 24;
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;
};

struct EnlightenTerrainChunksInformation
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(EnlightenTerrainChunksInformation)
    static constexpr size_t kMinByteSize = 12;
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;
};

struct EnlightenSceneMapping
{
    VELMO_DECLARE_SERIALIZE(EnlightenSceneMapping)
    dynamic_array<EnlightenRendererInformation> renderers;
    dynamic_array<EnlightenSystemInformation> systems;
    dynamic_array<Hash128> probesets;
    dynamic_array<EnlightenSystemAtlasInformation> systemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> terrainChunks;
    // Per scene: systems (first pair) and probe sets (second pair); not stored.
    std::vector<LightmapSceneRange> sceneRanges;

    bool IsEmpty() const { return systems.empty() && probesets.empty(); }
    // Appends another scene's mapping, its indices offset past the entries already here.
    void Append(const EnlightenSceneMapping& other, int32_t scene);
    // Cuts a scene's systems and probe sets out; returns the realtime shift for later atlas indices (0 when
    // the scene had no range).
    void RemoveScene(int32_t scene, int32_t& firstAtlasAfter, int32_t& atlasShift);
};

// Scene load modes the merge distinguishes.
enum LightmapSceneLoadMode
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadSingleAsync = 2,
    kSceneLoadAdditiveAsync = 5,
};

class LightmapSettings : public LevelGameManager
{
    VELMO_DECLARE_OBJECT(LightmapSettings, LevelGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    LightmapSettings(MemLabelId label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    void Reset() override;

    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const LightmapData* lightmaps, size_t count);
    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    bool GetUseShadowmask() const { return m_UseShadowmask; }
    void SetUseShadowmask(bool use) { m_UseShadowmask = use; }
    GISettings& GetGISettings() { return m_GISettings; }
    const EnlightenSceneMapping& GetSceneMapping() const { return m_SceneMapping; }
    EnlightenSceneMapping& GetSceneMapping() { return m_SceneMapping; }
    const std::vector<LightmapSceneRange>& GetSceneRanges() const { return m_SceneRanges; }
    int32_t GetLightProbesID() const { return m_LightProbes.GetInstanceID(); }

    // Appends a scene's lightmaps with the limit check (an error and nothing appended past 65,533).
    bool AppendLightmaps(int32_t scene, const LightmapData* lightmaps, size_t count);
    // Cuts a scene's lightmaps out. firstAfter: the index after the cut ones; shift: what later indices get
    // added (0 when the scene had no range or was the last).
    void RemoveSceneLightmaps(int32_t scene, int32_t& firstAfter, int32_t& shift);

    // The scene-load hook on the active settings: a single load resets the scene ranges to the loaded
    // scene's; an additive load merges `loaded` (the loaded scene's settings, null when it has none) and
    // shifts the loaded renderers' index words.
    void OnSceneLoaded(int32_t scene, LightmapSettings* loaded, int loadMode,
                       const std::vector<uint32_t*>& loadedLightmapIndices);
    // The scene-unload hook: cuts the scene out and shifts the remaining renderers' index words.
    void OnSceneUnloaded(int32_t scene, const std::vector<uint32_t*>& remainingLightmapIndices);
    // The active-scene hook: this (the new active scene's settings) takes over the old one's data.
    void TakeOverFrom(const LightmapSettings& previous);

  private:
    PPtr<Object> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    std::vector<LightmapSceneRange> m_SceneRanges;
    EnlightenSceneMapping m_SceneMapping;
    int32_t m_LightmapsMode = 1;
    GISettings m_GISettings;
    bool m_UseShadowmask = true;
};

LightmapSettings* GetLightmapSettings();

// A renderer's index word after an additive load: each half below 0xFFFE raised by its offset.
uint32_t OffsetLightmapIndexWord(uint32_t word, int32_t staticOffset, int32_t realtimeOffset);
// A remaining renderer's index word after a scene was cut out: each half at or past its first-after index
// (and below 0xFFFE) moved by its shift.
uint32_t ShiftLightmapIndexWord(uint32_t word, int32_t staticFirstAfter, int32_t staticShift,
                                int32_t realtimeFirstAfter, int32_t realtimeShift);
