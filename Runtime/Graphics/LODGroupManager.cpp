#include "Runtime/Graphics/LODGroupManager.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Repeated culling of one camera within this many seconds reuses its last result.
constexpr double kReuseWindowSeconds = 0.001;

bool IsAnimatedMarker(uint32_t fade)
{
    return fade == kLODFadeAnimatedFromCoarser || fade == kLODFadeAnimatedBothWays;
}

// A fade word holding a positive band width.
bool IsBand(uint32_t fade)
{
    return (fade & 0x80000000u) == 0 && std::bit_cast<float>(fade) > 0.0f;
}

// The animated cross-fade towards target bit t from the previous mask and fade; false when it does not
// apply (the caller then switches at once).
bool AnimatedStep(uint8_t t, uint32_t marker, float delta, uint8_t& mask, float& fade)
{
    if (delta <= 0.0f)
        return false;
    if (marker == kLODFadeAnimatedBothWays)
    {
        const uint8_t coarser = uint8_t(t >> 1);
        if (mask == coarser)
        {
            mask = uint8_t(t | coarser);
            fade = 1.0f;
            return true;
        }
        if (mask == uint8_t(t | coarser))
        {
            fade -= delta;
            if (fade <= 0.0f)
            {
                mask = t;
                fade = 0.0f;
            }
            return true;
        }
    }
    if (t == 0x80)
        return false;
    const uint8_t finer = uint8_t(t << 1);
    if (mask == finer)
    {
        mask = uint8_t(t | finer);
        fade = 0.0f;
        return true;
    }
    if (mask == uint8_t(t | finer))
    {
        fade += delta;
        if (fade >= 1.0f)
        {
            mask = t;
            fade = 0.0f;
        }
        return true;
    }
    return false;
}

void SelectEntry(const LODGroupEntry& e, float relativeDistance, uint32_t startLevel, uint8_t startBit,
                 float fadeDelta, uint8_t& mask, float& fade)
{
    if (e.forcedMask != 0)
    {
        mask = e.forcedMask;
        fade = 0.0f;
        return;
    }
    if (e.lodCount > startLevel && e.maxDistance > relativeDistance)
    {
        uint8_t bit = startBit;
        for (uint32_t i = startLevel; i < e.lodCount; ++i, bit = uint8_t(bit << 1))
        {
            if (!(e.switchDistance[i] > relativeDistance))
                continue;
            const uint32_t f = e.fadeInfo[i];
            if (IsAnimatedMarker(f) && AnimatedStep(bit, f, fadeDelta, mask, fade))
                return;
            mask = bit;
            fade = 0.0f;
            if (IsBand(f))
            {
                const float band = std::bit_cast<float>(f);
                const float left = e.switchDistance[i] - relativeDistance;
                if (left < band)
                {
                    mask = uint8_t(bit | (bit << 1));
                    fade = left / band;
                }
            }
            else if (f == kLODFadePercentage)
            {
                const float start = i > 0 ? e.switchDistance[i - 1] : e.worldSize;
                fade = (relativeDistance - start) / (e.switchDistance[i] - start);
            }
            return;
        }
        mask = 0;
        fade = 0.0f;
        return;
    }
    // Beyond the last LOD: culled, or an animated fade of the last LOD out to the culled bit.
    if (e.lodCount == 0 || e.lodCount > 7 || !IsAnimatedMarker(e.fadeInfo[e.lodCount - 1]))
    {
        mask = 0;
        fade = 0.0f;
        return;
    }
    const uint8_t culled = uint8_t(1u << e.lodCount);
    const uint8_t last = uint8_t(culled >> 1);
    if (fadeDelta <= 0.0f)
    {
        mask = culled;
        fade = 0.0f;
    }
    else if (mask == last)
    {
        mask = uint8_t(last | culled);
        fade = 1.0f;
    }
    else if (mask == uint8_t(last | culled))
    {
        fade -= fadeDelta;
        if (!(fade > 0.0f))
        {
            mask = culled;
            fade = 0.0f;
        }
    }
    else
    {
        mask = culled;
        fade = 0.0f;
    }
}
} // namespace

LODGroupManager::LODGroupManager()
{
    m_Entries.emplace_back();
}

uint32_t LODGroupManager::AddLODGroup(LODGroupEntryOwner* owner, const LODGroupDescription& description,
                                      const Vector3f& worldReferencePoint, float worldSize)
{
    if (m_Entries.size() >= kMaximumLODGroups)
    {
        WarningStringObject("Reaching maximum allowed number of LODGroups. Skipping.",
                            description.instanceID);
        return 0;
    }
    const uint32_t index = static_cast<uint32_t>(m_Entries.size());
    m_Entries.emplace_back();
    m_Entries[index].owner = owner;
    UpdateLODGroupParameters(index, description, worldReferencePoint, worldSize);
    for (CameraLODData& camera : m_Cameras)
    {
        camera.masks.push_back(0);
        camera.baseMasks.push_back(0);
        camera.fades.push_back(0.0f);
        camera.baseFades.push_back(0.0f);
    }
    m_Entries[index].forcedMask = 0;
    return index;
}

void LODGroupManager::RemoveLODGroup(uint32_t index)
{
    if (index == 0 || index >= m_Entries.size())
        return;
    const uint32_t last = static_cast<uint32_t>(m_Entries.size() - 1);
    auto swapRemove = [index, last](auto& array)
    {
        array[index] = array[last];
        array.pop_back();
    };
    if (index != last)
    {
        m_Entries[index] = m_Entries[last];
        if (m_Entries[index].owner != nullptr)
            m_Entries[index].owner->SetLODGroupIndex(index);
    }
    m_Entries.pop_back();
    for (CameraLODData& camera : m_Cameras)
    {
        swapRemove(camera.masks);
        swapRemove(camera.baseMasks);
        swapRemove(camera.fades);
        swapRemove(camera.baseFades);
    }
}

void LODGroupManager::UpdateLODGroupParameters(uint32_t index, const LODGroupDescription& description,
                                               const Vector3f& worldReferencePoint, float worldSize)
{
    LODGroupEntry& e = m_Entries[index];
    const int n = std::min<int>(static_cast<int>(description.lods.size()), kMaximumLODLevels);
    e.worldReferencePoint = worldReferencePoint;
    e.worldSize = worldSize;
    e.lodCount = static_cast<uint32_t>(n);
    e.maxDistance = 0.0f;
    std::fill(std::begin(e.switchDistance), std::end(e.switchDistance), 0.0f);
    std::fill(std::begin(e.fadeInfo), std::end(e.fadeInfo), 0u);

    // The first LOD that fades: with the percentage mode the mesh LODs before a billboard LOD fade by
    // percentage and only the billboard LOD cross-fades; cross-fading starts at LOD 0 otherwise.
    int firstFading = 0;
    if (description.fadeMode == kLODFadeSpeedTree)
        firstFading = description.lastLODIsBillboard ? std::max(n - 2, 0) : n - 1;
    for (int i = 0; i < n; ++i)
    {
        const LODDescription& lod = description.lods[i];
        e.switchDistance[i] = worldSize / lod.screenRelativeHeight;
        e.maxDistance = std::max(e.maxDistance, e.switchDistance[i]);
        if (std::abs(worldSize) <= 1e-6f)
            continue;
        if (i < firstFading || description.fadeMode == kLODFadeNone)
        {
            if (description.fadeMode == kLODFadeSpeedTree && i < firstFading)
                e.fadeInfo[i] = kLODFadePercentage;
            continue;
        }
        if (description.animateCrossFading)
            e.fadeInfo[i] = i > firstFading ? kLODFadeAnimatedBothWays : kLODFadeAnimatedFromCoarser;
        if (i == kMaximumLODLevels - 1)
        {
            // No bit is left for the culled state after the eighth LOD.
            if (!description.animateCrossFading)
                e.fadeInfo[i] = 0;
            if (lod.rendererCount > 0)
                WarningStringObject(FormatString("Cross-fading from LOD%d to Culled is disabled.", i).c_str(),
                                    description.instanceID);
            break;
        }
        if (!description.animateCrossFading && lod.fadeTransitionWidth > 1e-5f)
        {
            const float h = lod.screenRelativeHeight;
            const float previous = i > 0 ? description.lods[i - 1].screenRelativeHeight : 1.0f;
            const float band = std::max(0.0f, e.switchDistance[i] -
                                                  worldSize / (h + lod.fadeTransitionWidth * (previous - h)));
            e.fadeInfo[i] = std::bit_cast<uint32_t>(band);
        }
    }
}

void LODGroupManager::ForceLOD(uint32_t index, int lod)
{
    if (index == 0 || index >= m_Entries.size())
        return;
    m_Entries[index].forcedMask = lod < 0 ? 0 : uint8_t(1u << std::min(lod, kMaximumLODLevels - 1));
}

LODGroupManager::CameraLODData& LODGroupManager::FindOrAddCamera(int cameraInstanceID, bool& created)
{
    created = false;
    for (CameraLODData& camera : m_Cameras)
        if (camera.cameraInstanceID == cameraInstanceID)
            return camera;
    created = true;
    CameraLODData& camera = m_Cameras.emplace_back();
    camera.cameraInstanceID = cameraInstanceID;
    camera.masks.assign(m_Entries.size(), 0);
    camera.baseMasks.assign(m_Entries.size(), 0);
    camera.fades.assign(m_Entries.size(), 0.0f);
    camera.baseFades.assign(m_Entries.size(), 0.0f);
    return camera;
}

void LODGroupManager::SelectAll(CameraLODData& camera, const LODParameters& parameters, float deltaTime) const
{
    const float scale =
        parameters.isOrthographic
            ? 2.0f * parameters.orthoSize / m_LODBias
            : 2.0f * std::tan(parameters.fieldOfView * std::numbers::pi_v<float> / 360.0f) / m_LODBias;
    const uint32_t startLevel = m_MaximumLODLevel;
    const uint8_t startBit = uint8_t(1u << std::min<uint32_t>(m_MaximumLODLevel, 7));
    const float fadeDelta = deltaTime / m_CrossFadeAnimationDuration;
    camera.masks[0] = 0;
    camera.fades[0] = 0.0f;
    for (size_t i = 1; i < m_Entries.size(); ++i)
    {
        const LODGroupEntry& e = m_Entries[i];
        const float relativeDistance =
            parameters.isOrthographic
                ? scale
                : std::sqrt(scale * scale * SqrMagnitude(e.worldReferencePoint - parameters.cameraPosition));
        uint8_t mask = camera.baseMasks[i];
        float fade = camera.baseFades[i];
        SelectEntry(e, relativeDistance, startLevel, startBit, fadeDelta, mask, fade);
        camera.masks[i] = mask;
        camera.fades[i] = fade;
    }
}

CameraLODResult LODGroupManager::ComputeCameraLOD(int cameraInstanceID, const LODParameters& parameters,
                                                  float deltaTime, double now)
{
    bool created = false;
    CameraLODData& camera = FindOrAddCamera(cameraInstanceID, created);
    if (created || now - camera.lastTime > kReuseWindowSeconds)
    {
        // A new window: the last result is the state this computation starts from.
        camera.baseMasks = camera.masks;
        camera.baseFades = camera.fades;
        camera.lastTime = now;
        camera.parameters = parameters;
        SelectAll(camera, parameters, deltaTime);
    }
    else if (!(camera.parameters == parameters))
    {
        // Same window, another view: recompute from the same starting state.
        camera.parameters = parameters;
        SelectAll(camera, parameters, deltaTime);
    }
    return CameraLODResult{camera.masks.data(), camera.fades.data(), camera.masks.size()};
}

void LODGroupManager::RemoveCamera(int cameraInstanceID)
{
    for (size_t i = 0; i < m_Cameras.size(); ++i)
        if (m_Cameras[i].cameraInstanceID == cameraInstanceID)
        {
            m_Cameras[i] = std::move(m_Cameras.back());
            m_Cameras.pop_back();
            return;
        }
}

void LODGroupManager::RemoveStaleCameras(double now)
{
    for (size_t i = 0; i < m_Cameras.size();)
    {
        if (now - m_Cameras[i].lastTime > double(m_CrossFadeAnimationDuration))
        {
            m_Cameras[i] = std::move(m_Cameras.back());
            m_Cameras.pop_back();
        }
        else
            ++i;
    }
}

void LODGroupManager::Clear()
{
    m_Entries.resize(1);
    for (CameraLODData& camera : m_Cameras)
    {
        camera.masks.assign(1, 0);
        camera.baseMasks.assign(1, 0);
        camera.fades.assign(1, 0.0f);
        camera.baseFades.assign(1, 0.0f);
    }
}

void LODGroupManager::SetRendererLOD(int32_t rendererInstanceID, uint32_t groupIndex, uint8_t membershipMask)
{
    m_RendererLODs[rendererInstanceID] = RendererLOD{groupIndex, membershipMask};
}

void LODGroupManager::ClearRendererLOD(int32_t rendererInstanceID)
{
    m_RendererLODs.erase(rendererInstanceID);
}

bool LODGroupManager::GetRendererLOD(int32_t rendererInstanceID, uint32_t& groupIndex,
                                     uint8_t& membershipMask) const
{
    const auto it = m_RendererLODs.find(rendererInstanceID);
    if (it == m_RendererLODs.end())
    {
        groupIndex = 0;
        membershipMask = 0;
        return false;
    }
    groupIndex = it->second.groupIndex;
    membershipMask = it->second.membershipMask;
    return true;
}

LODGroupManager& GetLODGroupManager()
{
    static LODGroupManager manager;
    return manager;
}

float ComputeLODFade(uint8_t membershipMask, uint8_t activeMask, float fade)
{
    if (std::has_single_bit(activeMask))
        return fade >= 0.0f ? -fade : 0.0f;
    if ((membershipMask & activeMask) == activeMask)
        return 0.0f;
    if (std::popcount(activeMask) > 2)
        return 0.0f;
    const float clamped = fade <= 0.5f ? std::clamp(fade, 0.001f, 0.499f) : std::clamp(fade, 0.501f, 0.999f);
    if ((activeMask & (membershipMask >> 1)) != 0)
        return 1.0f - clamped;
    return clamped;
}

bool IsLODVisible(const CameraLODResult& result, uint32_t groupIndex, uint8_t membershipMask)
{
    if (groupIndex == 0)
        return true;
    if (groupIndex >= result.count)
        return false;
    return (result.masks[groupIndex] & membershipMask) != 0;
}

bool IsRendererLODVisible(int32_t rendererInstanceID, const CameraLODResult& result)
{
    uint32_t group = 0;
    uint8_t membership = 0;
    GetLODGroupManager().GetRendererLOD(rendererInstanceID, group, membership);
    return IsLODVisible(result, group, membership);
}

float GetRendererLODFade(int32_t rendererInstanceID, const CameraLODResult& result)
{
    uint32_t group = 0;
    uint8_t membership = 0;
    if (!GetLODGroupManager().GetRendererLOD(rendererInstanceID, group, membership) || group == 0 ||
        group >= result.count)
        return 0.0f;
    return ComputeLODFade(membership, result.masks[group], result.fades[group]);
}
