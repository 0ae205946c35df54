#include "Runtime/Graphics/Renderers/CullingGroup.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

// ---- groups ----

CullingGroup::CullingGroup()
{
    SetEnabled(true);
}

CullingGroup::~CullingGroup()
{
    SetEnabled(false);
}

void CullingGroup::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    std::vector<CullingGroup*>& groups = CullingGroupManager::Groups();
    if (enabled)
    {
        m_Index = static_cast<int32_t>(groups.size());
        groups.push_back(this);
        return;
    }
    CullingGroup* last = groups.back();
    groups[size_t(m_Index)] = last;
    last->m_Index = m_Index;
    groups.pop_back();
    m_Index = -1;
}

void CullingGroup::SetEventCallback(CullingGroupEventCallback callback, void* userData)
{
    m_Callback = callback;
    m_CallbackUserData = userData;
}

void CullingGroup::SetBoundingSpheres(BoundingSphere* spheres, int32_t length)
{
    m_Spheres = spheres;
    m_Length = spheres != nullptr ? std::max(length, 0) : 0;
    SetBoundingSphereCount(m_Length);
}

bool CullingGroup::SetBoundingSphereCount(int32_t count)
{
    if (count > m_Length || count < 0)
    {
        WarningString("Bounding sphere count must be less or equal to the bounding sphere array.");
        return false;
    }
    m_States.resize_initialized(size_t(count), 0);
    m_PreviousStates.resize_initialized(size_t(count), 0);
    m_Count = count;
    return true;
}

bool CullingGroup::EraseSwapBack(int32_t index)
{
    if (index < 0 || index >= m_Count)
    {
        ErrorString("CullingGroup index is out of bounds");
        return false;
    }
    const int32_t last = m_Count - 1;
    m_States[size_t(index)] = m_States[size_t(last)];
    m_PreviousStates[size_t(index)] = m_PreviousStates[size_t(last)];
    m_Spheres[index] = m_Spheres[last];
    m_States.resize_initialized(size_t(last));
    m_PreviousStates.resize_initialized(size_t(last));
    m_Count = last;
    return true;
}

bool CullingGroup::SetBoundingDistances(const float* distances, int32_t count)
{
    if (distances == nullptr)
        count = 0;
    if (count > kCullingGroupMaxDistances)
    {
        ErrorString(FormatString("CullingGroup only supports a maximum of %i bounding distances.",
                                 kCullingGroupMaxDistances)
                        .c_str());
        return false;
    }
    for (int32_t i = 1; i < count; ++i)
        if (distances[i] < distances[i - 1])
        {
            ErrorString("CullingGroup bounding distances must be sorted in ascending order.");
            return false;
        }
    m_Distances.clear();
    for (int32_t i = 0; i < count; ++i)
        m_Distances.push_back(Vector4f(distances[i], distances[i], distances[i], distances[i]));
    m_LastDistanceInfinite = count > 0 && distances[count - 1] >= std::numeric_limits<float>::infinity();
    return true;
}

void CullingGroup::SetDistanceReferencePoint(const Vector3f& point)
{
    m_ReferencePoint = point;
    m_ReferenceTransform = 0;
}

int CullingGroup::IsVisible(int32_t index) const
{
    if (index < 0 || index >= m_Count)
        return -1;
    return (m_States[size_t(index)] & kCullingGroupVisible) != 0 ? 1 : 0;
}

int CullingGroup::GetDistance(int32_t index) const
{
    if (index < 0 || index >= m_Count)
        return -1;
    return m_States[size_t(index)] & kCullingGroupDistanceMask;
}

int CullingGroup::QueryIndices(bool visible, int distanceIndex, int options, int32_t* result,
                               int32_t resultLength, int32_t firstIndex) const
{
    if (firstIndex < 0)
        return -1;
    const int64_t end =
        result != nullptr ? std::min<int64_t>(int64_t(firstIndex) + resultLength, m_Count) : m_Count;
    int found = 0;
    for (int64_t i = firstIndex; i < end; ++i)
    {
        const uint8_t state = m_States[size_t(i)];
        const bool visibleMatches = (options & kCullingQueryIgnoreVisibility) != 0 ||
                                    ((state & kCullingGroupVisible) != 0) == visible;
        const bool distanceMatches = (options & kCullingQueryIgnoreDistance) != 0 ||
                                     (state & kCullingGroupDistanceMask) == distanceIndex;
        if (visibleMatches && distanceMatches)
        {
            if (result != nullptr)
                result[found] = int32_t(i);
            ++found;
        }
    }
    return found;
}

// ---- evaluation ----

namespace
{
constexpr int kMinSpheresPerJob = 256;
constexpr int kMaxJobs = 16;

struct EvaluationEntry
{
    const BoundingSphere* spheres;
    uint8_t* states;
    int32_t count;
    int32_t first; // in the flattened index space
    bool useVisibility;
    bool useDistance;
    bool clamp;
    Vector3f reference;
    const Vector4f* distances;
    int32_t distanceCount;
};

struct Evaluation
{
    std::vector<EvaluationEntry> entries;
    const Plane* planes = nullptr;
    int planeCount = 0;
    int32_t total = 0;
    int32_t rangeSize = 0;
};

bool InsideAllPlanes(const BoundingSphere& s, const Plane* planes, int count)
{
    for (int p = 0; p < count; ++p)
        if (Dot(planes[p].normal, s.center) + planes[p].distance < -s.radius)
            return false;
    return true;
}

void EvaluateRange(const Evaluation& evaluation, const EvaluationEntry& e, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; ++i)
    {
        const BoundingSphere& s = e.spheres[i];
        uint8_t state = e.states[i];
        if (e.useDistance)
        {
            const float squared = SqrMagnitude(s.center - e.reference);
            int band = 0;
            for (int d = 0; d < e.distanceCount; ++d)
            {
                const float reach = e.distances[d].x + s.radius;
                band += squared > reach * reach;
            }
            state = uint8_t(band);
        }
        if (e.useVisibility && InsideAllPlanes(s, evaluation.planes, evaluation.planeCount))
            state = uint8_t(state | kCullingGroupVisible);
        else
            state = uint8_t(state & ~kCullingGroupVisible);
        if (e.clamp && (state & kCullingGroupDistanceMask) == e.distanceCount)
            state = uint8_t(state & ~kCullingGroupVisible);
        e.states[i] = state;
    }
}

void EvaluateJob(void* userData, unsigned job)
{
    const Evaluation& evaluation = *static_cast<const Evaluation*>(userData);
    const int32_t begin = int32_t(job) * evaluation.rangeSize;
    const int32_t end = std::min(evaluation.total, begin + evaluation.rangeSize);
    for (const EvaluationEntry& e : evaluation.entries)
    {
        const int32_t from = std::max(begin, e.first), to = std::min(end, e.first + e.count);
        if (from < to)
            EvaluateRange(evaluation, e, from - e.first, to - e.first);
    }
}

void SendChanges(CullingGroup& group, const uint8_t* states, uint8_t* previous, int32_t count,
                 bool visibleOnly, CullingGroupEventCallback callback, void* userData)
{
    std::vector<CullingGroupStateChange> changes;
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t current = states[i];
        if (current == previous[i] || (visibleOnly && !(current & kCullingGroupVisible)))
            continue;
        changes.push_back({i, previous[i], current, {0, 0}});
        previous[i] = current;
    }
    if (callback != nullptr)
        callback(userData, group, changes.data(), changes.size());
}
} // namespace

std::vector<CullingGroup*>& CullingGroupManager::Groups()
{
    static std::vector<CullingGroup*> groups;
    return groups;
}

const std::vector<CullingGroup*>& CullingGroupManager::GetGroups()
{
    return Groups();
}

bool CullingGroupManager::EngineCameraExists(int32_t instanceID)
{
    return instanceID != 0 && Object::IDToPointer(instanceID) != nullptr;
}

bool CullingGroupManager::EngineTransformPosition(int32_t instanceID, Vector3f& position)
{
    const Transform* transform = ObjectDynamicCast<Transform>(Object::IDToPointer(instanceID));
    if (transform == nullptr)
        return false;
    position = transform->GetPosition();
    return true;
}

void CullingGroupManager::CullAndSendEvents(const CullingGroupCamera& camera, bool (*cameraExists)(int32_t),
                                            bool (*referencePosition)(int32_t, Vector3f&))
{
    Evaluation evaluation;
    evaluation.planes = camera.planes;
    evaluation.planeCount = camera.planeCount;
    for (CullingGroup* group : Groups())
    {
        const int32_t target = group->m_TargetCamera;
        const bool targetsThis = target != 0 && target == camera.instanceID;
        const bool targetLives = target != 0 && (targetsThis || cameraExists(target));
        if (targetLives && !targetsThis)
            continue; // another camera's group
        if (group->m_Count == 0)
            continue;
        EvaluationEntry e{};
        e.spheres = group->m_Spheres;
        e.states = group->m_States.data();
        e.count = group->m_Count;
        e.first = evaluation.total;
        e.useVisibility = targetsThis;
        e.useDistance = !group->m_Distances.empty();
        if (e.useDistance)
        {
            e.reference = group->m_ReferencePoint;
            Vector3f position;
            if (group->m_ReferenceTransform != 0 && referencePosition(group->m_ReferenceTransform, position))
                e.reference = position;
            e.distances = group->m_Distances.data();
            e.distanceCount = int32_t(group->m_Distances.size());
            e.clamp = !group->m_LastDistanceInfinite;
        }
        evaluation.entries.push_back(e);
        evaluation.total += e.count;
    }
    if (evaluation.total > 0)
    {
        const int workers = GetJobQueueThreadCount();
        int jobs = 1;
        if (workers > 0)
            jobs = std::min(
                {2 * workers + 2, (evaluation.total + kMinSpheresPerJob - 1) / kMinSpheresPerJob, kMaxJobs});
        jobs = std::max(jobs, 1);
        evaluation.rangeSize = (evaluation.total + jobs - 1) / jobs;
        JobFence fence;
        ScheduleJobForEach(fence, EvaluateJob, &evaluation, unsigned(jobs));
        SyncFence(fence);
    }

    // Reports: the list may change under the callbacks, so its size is read again for every group.
    std::vector<CullingGroup*>& groups = Groups();
    for (size_t i = 0; i < groups.size(); ++i)
    {
        CullingGroup* group = groups[i];
        if (group->m_TargetCamera == 0 || group->m_TargetCamera != camera.instanceID)
            continue;
        SendChanges(*group, group->m_States.data(), group->m_PreviousStates.data(), group->m_Count, true,
                    group->m_Callback, group->m_CallbackUserData);
        // The first report's callback may have disabled or changed the group.
        if (i < groups.size() && groups[i] == group)
            SendChanges(*group, group->m_States.data(), group->m_PreviousStates.data(), group->m_Count, false,
                        group->m_Callback, group->m_CallbackUserData);
    }
}
