#include "Runtime/Graphics/Renderers/LightmapSettings.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
const char* LightmapsModeName(int mode)
{
    return mode == 0 ? "Non-Directional" : mode == 1 ? "Directional" : "Unknown";
}

bool IsShiftable(uint32_t index)
{
    return index < kLightmapIndexReserved;
}

template <class T> void EraseRange(dynamic_array<T>& array, size_t first, size_t count)
{
    first = std::min(first, array.size());
    count = std::min(count, array.size() - first);
    array.erase(array.begin() + first, array.begin() + first + count);
}
} // namespace

uint32_t OffsetLightmapIndexWord(uint32_t word, int32_t staticOffset, int32_t realtimeOffset)
{
    uint32_t low = word & 0xFFFFu, high = word >> 16;
    if (IsShiftable(low))
        low = uint32_t(int32_t(low) + staticOffset) & 0xFFFFu;
    if (IsShiftable(high))
        high = uint32_t(int32_t(high) + realtimeOffset) & 0xFFFFu;
    return high << 16 | low;
}

uint32_t ShiftLightmapIndexWord(uint32_t word, int32_t staticFirstAfter, int32_t staticShift,
                                int32_t realtimeFirstAfter, int32_t realtimeShift)
{
    uint32_t low = word & 0xFFFFu, high = word >> 16;
    if (staticShift != 0 && IsShiftable(low) && int32_t(low) >= staticFirstAfter)
        low = uint32_t(int32_t(low) + staticShift) & 0xFFFFu;
    if (realtimeShift != 0 && IsShiftable(high) && int32_t(high) >= realtimeFirstAfter)
        high = uint32_t(int32_t(high) + realtimeShift) & 0xFFFFu;
    return high << 16 | low;
}

// ---- stored records ----

template <class TransferFunction> void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(lightmap, "m_Lightmap");
    bool read = false;
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        // Version 1 kept the directional map as the "indirect" one.
        if (transfer.IsVersionAtMost(1))
        {
            transfer.Transfer(directionalLightmap, "m_IndirectLightmap");
            read = true;
        }
    }
    if (!read)
        transfer.Transfer(directionalLightmap, "m_DirLightmap");
    transfer.Transfer(shadowMask, "m_ShadowMask");
}

template <class TransferFunction> void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(bounceScale, "m_BounceScale");
    transfer.Transfer(indirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(albedoBoost, "m_AlbedoBoost");
    transfer.Transfer(temporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    transfer.Transfer(environmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(enableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(enableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    transfer.Align();
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        // Version 1 had a dynamic-environment flag: off means the baked environment lighting mode.
        if (transfer.IsVersionAtMost(1))
        {
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            environmentLightingMode = (!transfer.DidReadLastField() || dynamicEnvironment) ? 0u : 1u;
        }
    }
}

template <class TransferFunction> void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template <class TransferFunction> void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
}

template <class TransferFunction> void EnlightenSystemAtlasInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template <class TransferFunction> void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

template <class TransferFunction> void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderers, "m_Renderers");
    transfer.Align();
    transfer.Transfer(systems, "m_Systems");
    transfer.Align();
    transfer.Transfer(probesets, "m_Probesets");
    transfer.Align();
    transfer.Transfer(systemAtlases, "m_SystemAtlases");
    transfer.Align();
    transfer.Transfer(terrainChunks, "m_TerrainChunks");
    transfer.Align();
}

// ---- the realtime mapping ----

void EnlightenSceneMapping::Append(const EnlightenSceneMapping& other, int32_t scene)
{
    const int32_t rendererBase = int32_t(renderers.size()), systemBase = int32_t(systems.size());
    const int32_t atlasBase = int32_t(systemAtlases.size()), probeBase = int32_t(probesets.size());
    for (EnlightenRendererInformation r : other.renderers)
    {
        r.systemId += systemBase;
        renderers.push_back(r);
    }
    for (EnlightenSystemInformation s : other.systems)
    {
        s.rendererIndex += uint32_t(rendererBase);
        s.atlasIndex += atlasBase;
        systems.push_back(s);
    }
    probesets.insert(probesets.end(), other.probesets.begin(), other.probesets.end());
    for (EnlightenSystemAtlasInformation a : other.systemAtlases)
    {
        a.firstSystemId += systemBase;
        systemAtlases.push_back(a);
    }
    for (EnlightenTerrainChunksInformation t : other.terrainChunks)
    {
        t.firstSystemId += systemBase;
        terrainChunks.push_back(t);
    }
    std::vector<LightmapSceneRange> ranges = other.sceneRanges;
    if (ranges.empty())
        ranges.push_back({scene, 0, int32_t(other.systems.size()), 0, int32_t(other.probesets.size())});
    for (LightmapSceneRange range : ranges)
    {
        range.first += systemBase;
        range.secondFirst += probeBase;
        sceneRanges.push_back(range);
    }
}

void EnlightenSceneMapping::RemoveScene(int32_t scene, int32_t& firstAtlasAfter, int32_t& atlasShift)
{
    firstAtlasAfter = 0;
    atlasShift = 0;
    const auto it = std::find_if(sceneRanges.begin(), sceneRanges.end(),
                                 [scene](const LightmapSceneRange& r) { return r.scene == scene; });
    if (it == sceneRanges.end())
        return;
    const LightmapSceneRange range = *it;
    const bool last = it + 1 == sceneRanges.end();
    sceneRanges.erase(it);
    const int32_t systemEnd = range.first + range.count;
    // The scene's atlases are those whose first system is one of its systems.
    int32_t firstAtlas = -1, atlasCount = 0;
    for (size_t a = 0; a < systemAtlases.size(); ++a)
        if (systemAtlases[a].firstSystemId >= range.first && systemAtlases[a].firstSystemId < systemEnd)
        {
            if (firstAtlas < 0)
                firstAtlas = int32_t(a);
            ++atlasCount;
        }
    dynamic_array<EnlightenRendererInformation> keptRenderers;
    for (EnlightenRendererInformation r : renderers)
    {
        if (r.systemId >= range.first && r.systemId < systemEnd)
            continue;
        if (r.systemId >= systemEnd)
            r.systemId -= range.count;
        keptRenderers.push_back(r);
    }
    renderers = keptRenderers;
    EraseRange(systems, size_t(range.first), size_t(range.count));
    EraseRange(probesets, size_t(range.secondFirst), size_t(range.secondCount));
    if (firstAtlas >= 0)
        EraseRange(systemAtlases, size_t(firstAtlas), size_t(atlasCount));
    for (EnlightenSystemAtlasInformation& a : systemAtlases)
        if (a.firstSystemId >= systemEnd)
            a.firstSystemId -= range.count;
    for (EnlightenSystemInformation& s : systems)
        if (firstAtlas >= 0 && s.atlasIndex >= firstAtlas + atlasCount)
            s.atlasIndex -= atlasCount;
    for (LightmapSceneRange& r : sceneRanges)
    {
        if (r.first >= systemEnd)
            r.first -= range.count;
        if (r.secondFirst >= range.secondFirst + range.secondCount)
            r.secondFirst -= range.secondCount;
    }
    if (!last && firstAtlas >= 0 && atlasCount > 0)
    {
        firstAtlasAfter = firstAtlas + atlasCount;
        atlasShift = -atlasCount;
    }
}

// ---- the manager ----

LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

LightmapSettings::~LightmapSettings() = default;

void LightmapSettings::Reset()
{
    Super::Reset();
    m_UseShadowmask = true;
    m_GISettings = GISettings();
}

void LightmapSettings::SetLightmaps(const LightmapData* lightmaps, size_t count)
{
    m_Lightmaps.assign(lightmaps, lightmaps + count);
}

bool LightmapSettings::AppendLightmaps(int32_t scene, const LightmapData* lightmaps, size_t count)
{
    if (count == 0)
        return true;
    if (m_Lightmaps.size() + count >= size_t(kMaxLightmaps) + 1)
    {
        ErrorString(
            FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ",
                         int(count), int(kMaxLightmaps))
                .c_str());
        return false;
    }
    const int32_t first = int32_t(m_Lightmaps.size());
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps, lightmaps + count);
    m_SceneRanges.push_back({scene, first, int32_t(count), 0, 0});
    return true;
}

void LightmapSettings::RemoveSceneLightmaps(int32_t scene, int32_t& firstAfter, int32_t& shift)
{
    firstAfter = 0;
    shift = 0;
    const auto it = std::find_if(m_SceneRanges.begin(), m_SceneRanges.end(),
                                 [scene](const LightmapSceneRange& r) { return r.scene == scene; });
    if (it == m_SceneRanges.end())
        return;
    const LightmapSceneRange range = *it;
    const bool last = it + 1 == m_SceneRanges.end();
    EraseRange(m_Lightmaps, size_t(range.first), size_t(range.count));
    m_SceneRanges.erase(it);
    for (LightmapSceneRange& r : m_SceneRanges)
        if (r.first > range.first)
            r.first -= range.count;
    if (!last)
    {
        firstAfter = range.first + range.count;
        shift = -range.count;
    }
}

void LightmapSettings::OnSceneLoaded(int32_t scene, LightmapSettings* loaded, int loadMode,
                                     const std::vector<uint32_t*>& loadedLightmapIndices)
{
    if (loadMode == kSceneLoadSingle || loadMode == kSceneLoadSingleAsync)
    {
        m_SceneRanges.clear();
        if (!m_Lightmaps.empty())
            m_SceneRanges.push_back({scene, 0, int32_t(m_Lightmaps.size()), 0, 0});
        m_SceneMapping.sceneRanges.clear();
        if (!m_SceneMapping.IsEmpty())
            m_SceneMapping.sceneRanges.push_back({scene, 0, int32_t(m_SceneMapping.systems.size()), 0,
                                                  int32_t(m_SceneMapping.probesets.size())});
        return;
    }
    if ((loadMode != kSceneLoadAdditive && loadMode != kSceneLoadAdditiveAsync) || loaded == nullptr ||
        loaded == this)
        return;
    if (!loaded->m_Lightmaps.empty() || !loaded->m_SceneMapping.IsEmpty())
    {
        if (loaded->m_LightmapsMode != m_LightmapsMode)
            WarningString(
                FormatString("The loaded level has a different lightmaps mode than the current one. "
                             "Current: %s. Loaded: %s. Will use: %s.",
                             LightmapsModeName(m_LightmapsMode), LightmapsModeName(loaded->m_LightmapsMode),
                             LightmapsModeName(m_LightmapsMode))
                    .c_str());
        const int32_t staticOffset = int32_t(m_Lightmaps.size());
        const int32_t realtimeOffset = int32_t(m_SceneMapping.systemAtlases.size());
        if (staticOffset != 0 || realtimeOffset != 0)
            for (uint32_t* word : loadedLightmapIndices)
                *word = OffsetLightmapIndexWord(*word, staticOffset, realtimeOffset);
        AppendLightmaps(scene, loaded->m_Lightmaps.data(), loaded->m_Lightmaps.size());
        if (!loaded->m_SceneMapping.IsEmpty())
            m_SceneMapping.Append(loaded->m_SceneMapping, scene);
    }
    if (loaded->m_LightProbes.GetInstanceID() != 0)
        m_LightProbes = loaded->m_LightProbes;
}

void LightmapSettings::OnSceneUnloaded(int32_t scene, const std::vector<uint32_t*>& remainingLightmapIndices)
{
    int32_t realtimeFirstAfter = 0, realtimeShift = 0, staticFirstAfter = 0, staticShift = 0;
    m_SceneMapping.RemoveScene(scene, realtimeFirstAfter, realtimeShift);
    RemoveSceneLightmaps(scene, staticFirstAfter, staticShift);
    if (staticShift == 0 && realtimeShift == 0)
        return;
    for (uint32_t* word : remainingLightmapIndices)
        *word =
            ShiftLightmapIndexWord(*word, staticFirstAfter, staticShift, realtimeFirstAfter, realtimeShift);
}

void LightmapSettings::TakeOverFrom(const LightmapSettings& previous)
{
    if (&previous == this)
        return;
    m_LightProbes = previous.m_LightProbes;
    m_Lightmaps = previous.m_Lightmaps;
    m_SceneRanges = previous.m_SceneRanges;
    m_SceneMapping = previous.m_SceneMapping;
}

LightmapSettings* GetLightmapSettings()
{
    return static_cast<LightmapSettings*>(GameManagerTable::GetManagerIfExists(kManagerSlotLightmapSettings));
}

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(11);
    transfer.Transfer(m_SceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Align();
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_UseShadowmask, "m_UseShadowmask");
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        if (transfer.IsVersionAtMost(3))
            m_LightmapsMode = 1;
        if (transfer.IsVersionAtMost(1))
        {
            m_GISettings.enableBakedLightmaps = true;
            m_GISettings.enableRealtimeLightmaps = false;
        }
        if (transfer.IsVersionAtMost(8) && m_LightmapsMode >= 2)
            m_LightmapsMode = 1;
        if (transfer.IsVersionAtMost(9))
        {
            // A shadowmask mode above 0 meant the shadowmask was used.
            int32_t shadowMaskMode = 0;
            transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
            m_UseShadowmask = transfer.DidReadLastField() && shadowMaskMode > 0;
        }
        else if (transfer.IsVersionAtMost(10))
        {
            bool useShadowMask = m_UseShadowmask;
            transfer.Transfer(useShadowMask, "m_UseShadowMask");
            if (transfer.DidReadLastField())
                m_UseShadowmask = useShadowMask;
        }
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)
