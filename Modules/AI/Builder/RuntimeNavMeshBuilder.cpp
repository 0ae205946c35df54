#include "Modules/AI/Builder/RuntimeNavMeshBuilder.h"

#include "Modules/AI/Builder/BuildContext.h"
#include "Modules/AI/Builder/NavMeshTileBuildJob.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AABBUtility.h"
#include "Runtime/Utilities/SpookyHash.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace Nav
{

namespace
{
void* BuildAlloc(size_t size, rcAllocHint)
{
    return VELMO_MALLOC(kMemAI, size);
}

void BuildFree(void* ptr)
{
    VELMO_FREE(kMemAI, ptr);
}

void LogBuildError(const char* format, long long value)
{
    char text[256];
    std::snprintf(text, sizeof(text), format, value);
    ErrorString(text);
}

bool Overlaps(const Vector3f& amin, const Vector3f& amax, const Vector3f& bmin, const Vector3f& bmax)
{
    return amin.x <= bmax.x && amax.x >= bmin.x && amin.y <= bmax.y && amax.y >= bmin.y && amin.z <= bmax.z &&
           amax.z >= bmin.z;
}
} // namespace

void ComputeTileBuildConfig(TileBuildConfig& c, const NavMeshBuildSettings& s, const MinMaxAABB& bounds)
{
    c = TileBuildConfig();
    c.cs = std::max(s.cellSize, 0.01f);
    c.ch = c.cs * 0.5f;
    if (std::ceil((s.agentHeight + s.agentClimb) / c.ch) >= 256.0f)
        c.ch = (s.agentHeight + s.agentClimb) / 255.0f;
    const float boundsHeight = bounds.GetMax().y - bounds.GetMin().y;
    if (std::ceil(boundsHeight / c.ch) >= 65535.0f)
        c.ch = boundsHeight / 65535.0f;
    c.walkableSlopeAngle = s.agentSlope < 0.1f ? 0.1f : std::min(s.agentSlope, 90.0f);
    c.walkableHeight = static_cast<int32_t>(std::floor(s.agentHeight / c.ch));
    c.walkableClimb = static_cast<int32_t>(std::ceil(s.agentClimb / c.ch));
    if (c.walkableClimb >= c.walkableHeight)
        c.walkableClimb = std::max(c.walkableHeight - 1, 0);
    c.walkableRadius = std::max(0, static_cast<int32_t>(std::ceil(s.agentRadius / c.cs - 0.01f * c.cs)));
    c.maxEdgeLen = 0;
    c.maxSimplificationError = 1.3f;
    c.minRegionArea = static_cast<int32_t>(s.minRegionArea / (c.cs * c.cs));
    c.mergeRegionArea = 400;
    c.maxVertsPerPoly = 6;
    c.detailSampleDist = 6.0f * c.cs;
    c.detailSampleMaxError = c.ch;
    c.tileSize = s.tileSize;
    c.borderSize = c.walkableRadius + 3;
    c.width = c.height = c.tileSize + 2 * c.borderSize;
    const Vector3f bmin = bounds.GetMin(), bmax = bounds.GetMax();
    std::memcpy(c.bmin, &bmin.x, sizeof(c.bmin));
    std::memcpy(c.bmax, &bmax.x, sizeof(c.bmax));
}

bool CalcTileConfig(TileBuildConfig& out, int32_t tx, int32_t tz, const TileBuildConfig& config)
{
    const double q = 1.0 / config.cs;
    const int64_t bx0 = static_cast<int64_t>(std::floor(config.bmin[0] * q));
    const int64_t bz0 = static_cast<int64_t>(std::floor(config.bmin[2] * q));
    const int64_t bx1 = static_cast<int64_t>(std::ceil(config.bmax[0] * q));
    const int64_t bz1 = static_cast<int64_t>(std::ceil(config.bmax[2] * q));
    const int64_t ts = config.tileSize;
    const int64_t x0 = std::max<int64_t>(tx * ts, bx0), x1 = std::min<int64_t>(tx * ts + ts, bx1);
    const int64_t z0 = std::max<int64_t>(tz * ts, bz0), z1 = std::min<int64_t>(tz * ts + ts, bz1);
    if (x0 >= x1 || z0 >= z1)
        return false;
    out = config;
    const int64_t b = config.borderSize;
    out.bmin[0] = config.cs * static_cast<float>(x0 - b);
    out.bmin[2] = config.cs * static_cast<float>(z0 - b);
    out.bmax[0] = config.cs * static_cast<float>(x1 + b);
    out.bmax[2] = config.cs * static_cast<float>(z1 + b);
    out.width = static_cast<int32_t>(x1 - x0 + 2 * b);
    out.height = static_cast<int32_t>(z1 - z0 + 2 * b);
    return true;
}

bool ComputeTileGrid(std::vector<std::pair<int32_t, int32_t>>& tiles, const TileBuildConfig& config)
{
    tiles.clear();
    const double tw = static_cast<double>(config.tileSize) * config.cs;
    if (!(tw > 0.0) || !std::isfinite(tw))
    {
        LogBuildError("RuntimeNavMeshBuilder: Tile size %lld gives no usable tile width.", config.tileSize);
        return false;
    }
    const double fx0 = std::floor(config.bmin[0] / tw), fx1 = std::floor(config.bmax[0] / tw);
    const double fz0 = std::floor(config.bmin[2] / tw), fz1 = std::floor(config.bmax[2] / tw);
    const double limit = 2147483647.0;
    if (!(std::fabs(fx0) < limit && std::fabs(fx1) < limit && std::fabs(fz0) < limit &&
          std::fabs(fz1) < limit))
    {
        LogBuildError("RuntimeNavMeshBuilder: Build grid is too large (max %lld tiles).", kMaxBuildTiles);
        return false;
    }
    const int64_t x0 = static_cast<int64_t>(fx0), x1 = static_cast<int64_t>(fx1);
    const int64_t z0 = static_cast<int64_t>(fz0), z1 = static_cast<int64_t>(fz1);
    const int64_t count = (x1 - x0 + 1) * (z1 - z0 + 1);
    if (count > kMaxBuildTiles)
    {
        LogBuildError("RuntimeNavMeshBuilder: Build grid of %lld tiles is too large.", count);
        return false;
    }
    tiles.reserve(static_cast<size_t>(count));
    for (int64_t z = z0; z <= z1; ++z)
        for (int64_t x = x0; x <= x1; ++x)
            tiles.emplace_back(static_cast<int32_t>(x), static_cast<int32_t>(z));
    return true;
}

namespace
{
std::atomic<NavMeshTileBuildFunction> gTileBuildFunction{nullptr};
} // namespace

void SetNavMeshTileBuildFunction(NavMeshTileBuildFunction function)
{
    gTileBuildFunction.store(function);
}

RuntimeNavMeshBuilder::~RuntimeNavMeshBuilder()
{
    Wait();
    ReleaseSources();
}

void RuntimeNavMeshBuilder::Wait()
{
    if (m_fence.HasGroup())
        SyncFence(m_fence);
}

bool RuntimeNavMeshBuilder::TileJobsDone() const
{
    return !m_fence.HasGroup() || IsFenceDone(m_fence);
}

bool RuntimeNavMeshBuilder::ScheduleBuild(const NavMeshBuildSettings& settings, const MinMaxAABB& localBounds,
                                          const std::vector<Hash128>& existingTileHashes)
{
    const bool prepared = Prepare(settings, localBounds, existingTileHashes);
    m_finished.store(0);
    m_built.assign(m_tiles.size(), NavMeshBuiltTile());
    if (!prepared || m_tiles.empty())
    {
        ReleaseSources();
        m_fence.Clear();
        return prepared;
    }
    ScheduleJobForEach(m_fence, BuildTileJob, this, static_cast<unsigned>(m_tiles.size()), ReleaseSourcesJob);
    return true;
}

void RuntimeNavMeshBuilder::BuildTileJob(void* userData, unsigned index)
{
    RuntimeNavMeshBuilder& self = *static_cast<RuntimeNavMeshBuilder*>(userData);
    if (self.m_cancel.load())
        return;
    NavMeshBuiltTile& tile = self.m_built[index];
    NavMeshTileBuildFunction build = gTileBuildFunction.load();
    if (!build)
        build = BuildNavMeshTile;
    build(tile.data, self.m_tiles[index].first, self.m_tiles[index].second, self.m_config, self.m_settings,
          self.m_sources);
    tile.hash = self.m_hashes[index];
    self.m_finished.fetch_add(1);
}

void RuntimeNavMeshBuilder::ReleaseSourcesJob(void* userData)
{
    static_cast<RuntimeNavMeshBuilder*>(userData)->ReleaseSources();
}

void RuntimeNavMeshBuilder::Apply(NavMeshBuildTarget& target, const MinMaxAABB& localBounds)
{
    Wait();
    if (m_removed.empty() && m_built.empty())
        return;
    target.ApplyBuild(m_removed, m_built, localBounds, m_settings);
}

bool UpdateNavMeshData(NavMeshBuildTarget& target, const NavMeshBuildSettings& settings,
                       const NavMeshBuildSource* sources, int count, const MinMaxAABB& localBounds,
                       NavMeshSourceGeometry* geometry)
{
    NavMeshBuildSettings validated;
    ValidateBuildSettings(validated, nullptr, settings, AABB(localBounds));
    RuntimeNavMeshBuilder builder;
    builder.Initialize(sources, count, target.GetPosition(), target.GetRotation(), geometry, localBounds);
    std::vector<Hash128> existing;
    target.GetTileHashes(existing);
    builder.ScheduleBuild(validated, localBounds, existing);
    builder.Apply(target, localBounds);
    return true;
}

void RuntimeNavMeshBuilder::ReleaseSources()
{
    for (RuntimeBuildSource& source : m_sources)
        if (source.mesh)
            source.mesh->Release();
    m_sources.clear();
}

void RuntimeNavMeshBuilder::Initialize(const NavMeshBuildSource* sources, int count, const Vector3f& position,
                                       const Quaternionf& rotation, NavMeshSourceGeometry* geometry,
                                       const MinMaxAABB& localBounds)
{
    // Installed once: records of builds in flight keep the hooks they were allocated with.
    static std::once_flag hooksInstalled;
    std::call_once(hooksInstalled, [] { rcSetAllocHooks(BuildAlloc, BuildFree); });
    m_sources.reserve(static_cast<size_t>(std::max(count, 0)));
    m_position = position;
    m_rotation = rotation;
    for (int i = 0; i < count; ++i)
    {
        const NavMeshBuildSource& src = sources[i];
        RuntimeBuildSource record;
        record.transform = src.transform;
        record.shape = static_cast<uint8_t>(src.shape);
        record.area = static_cast<uint8_t>(src.area);
        record.size = src.size;
        if (src.shape == kBuildSourceMesh)
        {
            bool readable = true;
            std::string name;
            NavMeshSourceMeshData* mesh =
                geometry ? geometry->AcquireMesh(src.instanceID, readable, name) : nullptr;
            if (!mesh)
            {
                LogBuildError("RuntimeNavMeshBuilder. Source Mesh missing at index: %lld", i);
                continue;
            }
            if (!readable)
            {
                char text[512];
                std::snprintf(
                    text, sizeof(text),
                    "RuntimeNavMeshBuilder: Source mesh %s is skipped because it does not allow read access",
                    name.c_str());
                ErrorString(text);
                mesh->Release();
                continue;
            }
            record.meshBounds = mesh->localBounds;
            record.mesh = mesh;
            m_sources.push_back(record);
        }
        else if (src.shape == kBuildSourceTerrain)
        {
            if (!geometry)
                continue;
            Matrix4x4f toWorld;
            toWorld.SetTR(position, rotation);
            const MinMaxAABB world = TransformMinMaxAABB(localBounds, toWorld);
            const Vector3f terrainPosition = src.transform.GetPosition();
            std::vector<NavMeshSourceMeshData*> patches;
            geometry->AcquireTerrainPatches(src.instanceID, terrainPosition, world, patches);
            for (NavMeshSourceMeshData* patch : patches)
            {
                RuntimeBuildSource piece = record;
                piece.shape = kBuildSourceMesh;
                piece.meshBounds =
                    AABB(patch->localBounds.GetCenter() - terrainPosition, patch->localBounds.GetExtent());
                piece.mesh = patch;
                m_sources.push_back(piece);
            }
        }
        else
        {
            m_sources.push_back(record);
        }
    }
}

bool RuntimeNavMeshBuilder::Prepare(const NavMeshBuildSettings& settings, const MinMaxAABB& localBounds,
                                    const std::vector<Hash128>& existingTileHashes)
{
    m_settings = settings;
    m_tiles.clear();
    m_hashes.clear();
    m_removed.clear();

    // Sources in the data's local space, with their bounds.
    Matrix4x4f toLocal;
    toLocal.SetTRInverse(m_position, m_rotation);
    for (RuntimeBuildSource& s : m_sources)
    {
        s.transform = toLocal * s.transform;
        if (s.shape == kBuildSourceMesh)
        {
            MinMaxAABB box;
            const Vector3f c = s.meshBounds.GetCenter(), e = s.meshBounds.GetExtent();
            for (int k = 0; k < 8; ++k)
                box.Encapsulate(s.transform.MultiplyPoint3(Vector3f(c.x + ((k & 1) ? e.x : -e.x),
                                                                    c.y + ((k & 2) ? e.y : -e.y),
                                                                    c.z + ((k & 4) ? e.z : -e.z))));
            s.boundsMin = box.GetMin();
            s.boundsMax = box.GetMax();
        }
        else if (s.shape >= kBuildSourceBox && s.shape <= kBuildSourceModifierBox)
        {
            const Vector3f half = s.size * 0.5f;
            Vector3f ext;
            for (int axis = 0; axis < 3; ++axis)
            {
                float sum = 0.0f;
                const float h[3] = {half.x, half.y, half.z};
                for (int col = 0; col < 3; ++col)
                    sum += std::fabs(s.transform.Get(axis, col) * h[col]);
                (&ext.x)[axis] = sum;
            }
            s.boundsMin = s.transform.GetPosition() - ext;
            s.boundsMax = s.transform.GetPosition() + ext;
        }
        else
        {
            LogBuildError("RuntimeNavMeshBuilder. Unknown source type: %lld\n", s.shape);
        }
    }

    // Cull against the requested bounds; the build bounds are what the kept sources cover of them.
    const Vector3f rmin = localBounds.GetMin(), rmax = localBounds.GetMax();
    MinMaxAABB covered;
    for (size_t i = 0; i < m_sources.size();)
    {
        RuntimeBuildSource& s = m_sources[i];
        if (!Overlaps(s.boundsMin, s.boundsMax, rmin, rmax))
        {
            if (s.mesh)
                s.mesh->Release();
            s = m_sources.back();
            m_sources.pop_back();
            continue;
        }
        covered.Encapsulate(s.boundsMin);
        covered.Encapsulate(s.boundsMax);
        ++i;
    }
    Vector3f bmin = Max(covered.GetMin(), rmin), bmax = Min(covered.GetMax(), rmax);
    if (m_sources.empty() || bmin.x > bmax.x || bmin.y > bmax.y || bmin.z > bmax.z)
    {
        for (size_t i = 0; i < existingTileHashes.size(); ++i)
            m_removed.push_back(static_cast<int32_t>(i));
        m_progressStep = 0.0f;
        return true;
    }
    bmax.y = bmax.y + settings.agentHeight + 0.1f;
    ComputeTileBuildConfig(m_config, settings, MinMaxAABB(bmin, bmax));

    if (!ComputeTileGrid(m_tiles, m_config))
        return false;
    m_hashes.assign(m_tiles.size(), Hash128());
    m_progressStep = m_tiles.empty() ? 0.0f : 1.0f / static_cast<float>(m_tiles.size());
    JobFence fence;
    ScheduleJobForEach(fence, HashTileJob, this, static_cast<unsigned>(m_tiles.size()));
    SyncFence(fence);

    // Existing tiles without an equal new hash go; new tiles without an equal existing hash are built.
    for (size_t i = 0; i < existingTileHashes.size(); ++i)
        if (std::find(m_hashes.begin(), m_hashes.end(), existingTileHashes[i]) == m_hashes.end())
            m_removed.push_back(static_cast<int32_t>(i));
    size_t kept = 0;
    for (size_t i = 0; i < m_tiles.size(); ++i)
    {
        if (!m_hashes[i].IsValid())
            continue;
        if (std::find(existingTileHashes.begin(), existingTileHashes.end(), m_hashes[i]) !=
            existingTileHashes.end())
            continue;
        m_tiles[kept] = m_tiles[i];
        m_hashes[kept] = m_hashes[i];
        ++kept;
    }
    m_tiles.resize(kept);
    m_hashes.resize(kept);
    return true;
}

void RuntimeNavMeshBuilder::HashTileJob(void* userData, unsigned index)
{
    static_cast<RuntimeNavMeshBuilder*>(userData)->HashTile(index);
}

void RuntimeNavMeshBuilder::HashTile(size_t index)
{
    Hash128& hash = m_hashes[index];
    hash.Reset();
    if (m_cancel.load())
        return;
    TileBuildConfig tile;
    if (!CalcTileConfig(tile, m_tiles[index].first, m_tiles[index].second, m_config))
        return;
    uint64_t h1 = 0, h2 = 0;
    auto piece = [&h1, &h2](const void* bytes, size_t length)
    { SpookyHash::Hash128(bytes, length, &h1, &h2); };
    uint8_t settingsBytes[56];
    std::memcpy(settingsBytes, &m_settings, sizeof(settingsBytes));
    std::memset(settingsBytes + 53, 0, 3);
    piece(settingsBytes, sizeof(settingsBytes));
    piece(&m_tiles[index].first, 4);
    piece(&m_tiles[index].second, 4);
    piece(tile.bmin, 12);
    piece(tile.bmax, 12);
    const Vector3f tmin(tile.bmin), tmax(tile.bmax);
    bool any = false;
    for (const RuntimeBuildSource& s : m_sources)
    {
        if (!Overlaps(s.boundsMin, s.boundsMax, tmin, tmax))
            continue;
        any = true;
        piece(s.transform.GetPtr(), 64);
        piece(&s.area, 1);
        piece(&s.shape, 1);
        if (s.shape != kBuildSourceMesh || !s.mesh)
        {
            piece(&s.size, 12);
            continue;
        }
        piece(s.mesh->positions.data(), s.mesh->positions.size() * sizeof(Vector3f));
        piece(s.mesh->indexBytes.data(), s.mesh->indexBytes.size());
    }
    if (any)
        hash = Hash128(h1, h2);
}

} // namespace Nav
