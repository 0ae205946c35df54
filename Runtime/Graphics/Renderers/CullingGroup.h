#pragma once
// Culling groups: scripts' own bounding spheres that cameras evaluate while they cull, without renderers.
// Each sphere has a state byte: bit 7 = visible to the group's target camera, bits 0-6 = distance band (how
// many of the group's sorted bounding distances the sphere lies entirely beyond). Each culling camera
// evaluates every enabled group in parallel jobs; groups that target it then report the spheres whose state
// changed through their delivery callback: first the spheres that became visible, then every other change.
//
// Groups are main-thread objects; the evaluation jobs write only state bytes of their own sphere ranges and
// finish before events are sent.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct BoundingSphere
{
    Vector3f center;
    float radius;
};
static_assert(sizeof(BoundingSphere) == 16, "spheres are four floats, as scripts store them");

struct CullingGroupStateChange
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingGroupStateChange) == 8, "state change records are 8 bytes");

inline constexpr uint8_t kCullingGroupVisible = 0x80;
inline constexpr uint8_t kCullingGroupDistanceMask = 0x7F;
inline constexpr int kCullingGroupMaxDistances = 127;

enum CullingQueryOptions
{
    kCullingQueryNormal = 0,
    kCullingQueryIgnoreVisibility = 1,
    kCullingQueryIgnoreDistance = 2,
};

class CullingGroup;
// Receives one call per report (possibly with no records).
using CullingGroupEventCallback = void (*)(void* userData, CullingGroup& group,
                                           const CullingGroupStateChange* changes, size_t count);

class CullingGroup
{
  public:
    // Enabled at creation.
    CullingGroup();
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    bool GetEnabled() const { return m_Index != -1; }
    void SetEnabled(bool enabled);
    int32_t GetTargetCamera() const { return m_TargetCamera; }
    void SetTargetCamera(int32_t cameraInstanceID) { m_TargetCamera = cameraInstanceID; }
    void SetEventCallback(CullingGroupEventCallback callback, void* userData);

    // The caller's array (kept by the caller while the group uses it); the count follows its length.
    void SetBoundingSpheres(BoundingSphere* spheres, int32_t length);
    // A count above the array length is refused with a warning; new spheres start at state 0.
    bool SetBoundingSphereCount(int32_t count);
    int32_t GetBoundingSphereCount() const { return m_Count; }
    // Moves the last sphere (and its states) into the index; an index out of range is an error.
    bool EraseSwapBack(int32_t index);

    // Sorted ascending, at most 127; refused with an error otherwise (the previous distances stay).
    bool SetBoundingDistances(const float* distances, int32_t count);
    void SetDistanceReferencePoint(const Vector3f& point);
    // A transform's world position is the reference while the transform exists.
    void SetDistanceReferenceTransform(int32_t transformInstanceID)
    {
        m_ReferenceTransform = transformInstanceID;
    }

    // -1 (out of range) for an index not in [0, count).
    int IsVisible(int32_t index) const;
    int GetDistance(int32_t index) const;
    uint8_t GetState(int32_t index) const { return m_States[index]; }
    // Matching sphere indices from firstIndex (to min(firstIndex + resultLength, count) with a result array,
    // to the count without one), ascending; -1 for a negative first index.
    int QueryIndices(bool visible, int distanceIndex, int options, int32_t* result, int32_t resultLength,
                     int32_t firstIndex) const;

  private:
    friend class CullingGroupManager;

    int32_t m_Index = -1;
    int32_t m_TargetCamera = 0;
    BoundingSphere* m_Spheres = nullptr;
    int32_t m_Length = 0;
    int32_t m_Count = 0;
    dynamic_array<uint8_t> m_States;
    dynamic_array<uint8_t> m_PreviousStates;
    Vector3f m_ReferencePoint = Vector3f::zero;
    int32_t m_ReferenceTransform = 0;
    dynamic_array<Vector4f> m_Distances; // each distance four times
    bool m_LastDistanceInfinite = false;
    CullingGroupEventCallback m_Callback = nullptr;
    void* m_CallbackUserData = nullptr;
};

// What a culling camera gives the evaluation.
struct CullingGroupCamera
{
    int32_t instanceID = 0;
    const Plane* planes = nullptr;
    int planeCount = 0;
};

class CullingGroupManager
{
  public:
    // Evaluates every enabled group for the camera (jobs over all spheres, waited for), then reports the
    // changes of the groups that target it. cameraExists(id) says whether a target camera still exists;
    // referencePosition(transformID, out) gives a reference transform's world position (false when gone).
    static void CullAndSendEvents(const CullingGroupCamera& camera, bool (*cameraExists)(int32_t),
                                  bool (*referencePosition)(int32_t, Vector3f&));
    static const std::vector<CullingGroup*>& GetGroups();

    // Engine lookups: a camera and a transform by instance id.
    static bool EngineCameraExists(int32_t instanceID);
    static bool EngineTransformPosition(int32_t instanceID, Vector3f& position);

  private:
    friend class CullingGroup;
    static std::vector<CullingGroup*>& Groups();
};
