#pragma once
// Level-of-detail selection for every registered LOD group, per camera. Each group has a compact entry
// (world reference point, world size, switch distances, fade kinds, forced mask); a camera's computation
// gives one byte mask of active LODs and one fade value per group. Bit i of a mask = LOD i is drawn; two
// adjacent bits {k, k+1} = a cross-fade whose fade value is the weight of LOD k; with an animated fade of
// the last LOD, bit lodCount stands for the culled state; mask 0 = culled. Entry 0 is reserved (group index
// 0 means "no LOD group"), entries and camera arrays are removed by swapping in the last one, so group
// indices stay dense. Main thread.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>
#include "Runtime/Math/Vector3.h"

inline constexpr int kMaximumLODLevels = 8;
// Group indices are stored in 28 bits of a renderer's scene node.
inline constexpr uint32_t kMaximumLODGroups = 1u << 28;

// Fade kinds of an entry's LOD, as 32-bit patterns: 0 = none; a positive float = the width of the band
// before the switch distance over which the LOD cross-fades into the next; the markers below otherwise.
inline constexpr uint32_t kLODFadePercentage = 0x80000000u;
inline constexpr uint32_t kLODFadeAnimatedFromCoarser = 0x80000001u;
inline constexpr uint32_t kLODFadeAnimatedBothWays = 0x80000003u;

enum LODFadeMode
{
    kLODFadeNone = 0,
    kLODFadeCrossFade = 1,
    kLODFadeSpeedTree = 2, // percentage fade inside the mesh LODs, cross-fade into a billboard LOD
};

// What an entry is computed from: the group's LODs and fade settings.
struct LODDescription
{
    float screenRelativeHeight = 0.0f;
    float fadeTransitionWidth = 0.0f;
    int rendererCount = 0;
};

struct LODGroupDescription
{
    int fadeMode = kLODFadeNone;
    bool animateCrossFading = false;
    // The last LOD holds exactly one billboard renderer (the percentage fade ends before it).
    bool lastLODIsBillboard = false;
    std::vector<LODDescription> lods;
    int instanceID = 0; // named in warnings
};

// The owner of an entry learns when the entry moves to another index (another group was removed).
class LODGroupEntryOwner
{
  public:
    virtual ~LODGroupEntryOwner() = default;
    virtual void SetLODGroupIndex(uint32_t index) = 0;
};

struct LODGroupEntry
{
    Vector3f worldReferencePoint = Vector3f::zero;
    float worldSize = 0.0f;
    float maxDistance = 0.0f;
    uint32_t lodCount = 0;
    float switchDistance[kMaximumLODLevels] = {};
    uint32_t fadeInfo[kMaximumLODLevels] = {};
    LODGroupEntryOwner* owner = nullptr;
    uint8_t forcedMask = 0;
};

// What a camera supplies for its selection.
struct LODParameters
{
    bool isOrthographic = false;
    Vector3f cameraPosition = Vector3f::zero;
    float fieldOfView = 60.0f; // degrees
    float orthoSize = 5.0f;

    bool operator==(const LODParameters& other) const
    {
        return isOrthographic == other.isOrthographic && cameraPosition == other.cameraPosition &&
               fieldOfView == other.fieldOfView && orthoSize == other.orthoSize;
    }
};

struct CameraLODResult
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    size_t count = 0;
};

class LODGroupManager
{
  public:
    LODGroupManager();

    // The new group index, or 0 (warning) when the manager is full. The entry starts unforced and every
    // camera's mask and fade for it at 0.
    uint32_t AddLODGroup(LODGroupEntryOwner* owner, const LODGroupDescription& description,
                         const Vector3f& worldReferencePoint, float worldSize);
    // Moves the last entry into the index (its owner learns the new index) and shrinks every array.
    void RemoveLODGroup(uint32_t index);
    void UpdateLODGroupParameters(uint32_t index, const LODGroupDescription& description,
                                  const Vector3f& worldReferencePoint, float worldSize);
    void SetWorldReferencePoint(uint32_t index, const Vector3f& point)
    {
        m_Entries[index].worldReferencePoint = point;
    }
    // index >= 0 forces that LOD for every camera; a negative index removes forcing.
    void ForceLOD(uint32_t index, int lod);

    // The camera's masks and fades at `now` (seconds of the time-since-start-up clock). Within 1 ms of the
    // last computation with the same parameters the last result is reused; a camera whose LOD parameters
    // changed (moved, zoomed) is recomputed from the state before that computation, so animated fades
    // advance once per computation window, never twice.
    CameraLODResult ComputeCameraLOD(int cameraInstanceID, const LODParameters& parameters, float deltaTime,
                                     double now);
    void RemoveCamera(int cameraInstanceID);
    // Drops every camera record whose last computation is more than crossFadeAnimationDuration old.
    void RemoveStaleCameras(double now);

    size_t GetEntryCount() const { return m_Entries.size(); }
    const LODGroupEntry& GetEntry(uint32_t index) const { return m_Entries[index]; }
    size_t GetCameraCount() const { return m_Cameras.size(); }

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    uint32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(uint32_t level) { m_MaximumLODLevel = level; }
    float GetCrossFadeAnimationDuration() const { return m_CrossFadeAnimationDuration; }
    void SetCrossFadeAnimationDuration(float seconds) { m_CrossFadeAnimationDuration = seconds; }

    // Back to the single reserved entry; every camera array back to one element.
    void Clear();

    // The frame's delta time and the time-since-start-up clock (seconds) that cameras' culling computes
    // their selections with; the player sets them before the frame renders.
    void SetFrameTime(float deltaTime, double now)
    {
        m_FrameDeltaTime = deltaTime;
        m_FrameNow = now;
    }
    float GetFrameDeltaTime() const { return m_FrameDeltaTime; }
    double GetFrameNow() const { return m_FrameNow; }

    // A renderer's group (0 = none) and the LODs it belongs to as bits, by the renderer's instance id (never
    // reused, so a destroyed renderer's record cannot apply to another), kept by its group while registered;
    // culling reads them.
    void SetRendererLOD(int32_t rendererInstanceID, uint32_t groupIndex, uint8_t membershipMask);
    void ClearRendererLOD(int32_t rendererInstanceID);
    // False (group 0, mask 0) for a renderer of no group.
    bool GetRendererLOD(int32_t rendererInstanceID, uint32_t& groupIndex, uint8_t& membershipMask) const;

  private:
    struct CameraLODData
    {
        int cameraInstanceID = 0;
        double lastTime = 0.0;
        LODParameters parameters;
        // The state the last computation started from, and its result.
        std::vector<uint8_t> baseMasks, masks;
        std::vector<float> baseFades, fades;
    };

    CameraLODData& FindOrAddCamera(int cameraInstanceID, bool& created);
    void SelectAll(CameraLODData& camera, const LODParameters& parameters, float deltaTime) const;

    std::vector<LODGroupEntry> m_Entries;
    std::vector<CameraLODData> m_Cameras;
    struct RendererLOD
    {
        uint32_t groupIndex;
        uint8_t membershipMask;
    };
    std::unordered_map<int32_t, RendererLOD> m_RendererLODs;
    float m_LODBias = 1.0f;
    uint32_t m_MaximumLODLevel = 0;
    float m_CrossFadeAnimationDuration = 0.5f;
    float m_FrameDeltaTime = 0.0f;
    double m_FrameNow = 0.0;
};

LODGroupManager& GetLODGroupManager();

// The LOD fade of a renderer for its render node, from its membership mask and its camera's active mask and
// fade for its group: a percentage fade is reported as a value <= 0; the two renderers of a cross-fade get
// complementary values clamped away from 0, 0.5 and 1; everything else 0.
float ComputeLODFade(uint8_t membershipMask, uint8_t activeMask, float fade);

// Whether a renderer of a group (index 0 = no group) is drawn for a camera's result.
bool IsLODVisible(const CameraLODResult& result, uint32_t groupIndex, uint8_t membershipMask);
// The same for a renderer by its registration in the global manager (a renderer of no group is visible), and
// its render-node fade.
bool IsRendererLODVisible(int32_t rendererInstanceID, const CameraLODResult& result);
float GetRendererLODFade(int32_t rendererInstanceID, const CameraLODResult& result);
