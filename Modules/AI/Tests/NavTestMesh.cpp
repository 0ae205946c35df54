#include "Modules/AI/Tests/NavTestMesh.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include <map>

namespace Nav
{

NavMeshTileCreateParams TestPolyMesh::Params() const
{
    NavMeshTileCreateParams p;
    p.verts = verts.data();
    p.vertCount = (int32_t)verts.size() / 3;
    p.polys = polys.data();
    p.polyFlags = flags.data();
    p.polyAreas = areas.data();
    p.polyCount = PolyCount();
    p.maxVertsPerPoly = nvp;
    if (!detailMeshes.empty())
    {
        p.detailMeshes = detailMeshes.data();
        p.detailVerts = detailVerts.data();
        p.detailVertCount = (int32_t)detailVerts.size() / 3;
        p.detailTris = detailTris.data();
        p.detailTriCount = (int32_t)detailTris.size() / 4;
    }
    p.agentTypeID = agentTypeID;
    p.tileX = tileX;
    p.tileY = tileY;
    std::memcpy(p.bmin, bmin, sizeof(bmin));
    std::memcpy(p.bmax, bmax, sizeof(bmax));
    p.walkableHeight = 2.0f;
    p.walkableRadius = 0.5f;
    p.walkableClimb = 0.4f;
    p.cs = cs;
    p.ch = ch;
    p.buildBvTree = bvTree;
    return p;
}

TestPolyMesh MakeGridMesh(const std::vector<std::string>& rows, int cellsPerQuad, float cs, int tileX,
                          int tileY, float height)
{
    TestPolyMesh m;
    const int nz = (int)rows.size();
    const int nx = (int)rows[0].size();
    m.cs = cs;
    m.tileX = tileX;
    m.tileY = tileY;
    const float tileWorld = nx * cellsPerQuad * cs;
    m.bmin[0] = tileX * tileWorld;
    m.bmin[1] = height;
    m.bmin[2] = tileY * (nz * cellsPerQuad * cs);
    m.bmax[0] = m.bmin[0] + tileWorld;
    m.bmax[1] = height + 1.0f;
    m.bmax[2] = m.bmin[2] + nz * cellsPerQuad * cs;
    std::map<std::pair<int, int>, uint16_t> vertIndex;
    auto vert = [&](int x, int z)
    {
        auto key = std::make_pair(x, z);
        auto it = vertIndex.find(key);
        if (it != vertIndex.end())
            return it->second;
        const uint16_t index = (uint16_t)(m.verts.size() / 3);
        m.verts.insert(m.verts.end(), {(uint16_t)(x * cellsPerQuad), 0, (uint16_t)(z * cellsPerQuad)});
        vertIndex[key] = index;
        return index;
    };
    std::map<std::pair<int, int>, int> polyIndex;
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x)
            if (rows[z][x] == '.')
            {
                const int index = (int)polyIndex.size();
                polyIndex[{x, z}] = index;
            }
    auto walkable = [&](int x, int z) { return x >= 0 && z >= 0 && x < nx && z < nz && rows[z][x] == '.'; };
    m.polys.assign(polyIndex.size() * 2 * m.nvp, kPolyMeshNoIndex);
    for (const auto& [cell, index] : polyIndex)
    {
        const int x = cell.first, z = cell.second;
        uint16_t* p = &m.polys[(size_t)index * 2 * m.nvp];
        // Outline order (x0,z0) (x0,z1) (x1,z1) (x1,z0): edges face -x, +z, +x, -z.
        p[0] = vert(x, z);
        p[1] = vert(x, z + 1);
        p[2] = vert(x + 1, z + 1);
        p[3] = vert(x + 1, z);
        const int dx[4] = {-1, 0, 1, 0}, dz[4] = {0, 1, 0, -1};
        const uint16_t borderDir[4] = {0, 1, 2, 3};
        for (int e = 0; e < 4; ++e)
        {
            const int ox = x + dx[e], oz = z + dz[e];
            if (walkable(ox, oz))
                p[m.nvp + e] = (uint16_t)polyIndex[{ox, oz}];
            else if (ox < 0 || oz < 0 || ox >= nx || oz >= nz)
                p[m.nvp + e] = (uint16_t)(kPolyMeshBorderEdge | borderDir[e]);
        }
        m.flags.push_back(1);
        m.areas.push_back(0);
    }
    return m;
}

std::vector<std::string> MakeMazeRows(int cellsX, int cellsZ, uint32_t seed)
{
    std::vector<std::string> rows((size_t)(2 * cellsZ + 1), std::string((size_t)(2 * cellsX + 1), '#'));
    std::vector<bool> seen((size_t)(cellsX * cellsZ), false);
    std::vector<std::pair<int, int>> stack{{0, 0}};
    seen[0] = true;
    rows[1][1] = '.';
    uint32_t state = seed ? seed : 1;
    auto next = [&]()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    while (!stack.empty())
    {
        const auto [x, z] = stack.back();
        const int dx[4] = {1, -1, 0, 0}, dz[4] = {0, 0, 1, -1};
        int options[4], n = 0;
        for (int d = 0; d < 4; ++d)
        {
            const int nx = x + dx[d], nz = z + dz[d];
            if (nx >= 0 && nz >= 0 && nx < cellsX && nz < cellsZ && !seen[(size_t)(nz * cellsX + nx)])
                options[n++] = d;
        }
        if (n == 0)
        {
            stack.pop_back();
            continue;
        }
        const int d = options[next() % (uint32_t)n];
        const int nx = x + dx[d], nz = z + dz[d];
        seen[(size_t)(nz * cellsX + nx)] = true;
        rows[(size_t)(2 * z + 1 + dz[d])][(size_t)(2 * x + 1 + dx[d])] = '.';
        rows[(size_t)(2 * nz + 1)][(size_t)(2 * nx + 1)] = '.';
        stack.push_back({nx, nz});
    }
    return rows;
}

void NavMeshDataDeleter::operator()(NavMeshData* data) const
{
    Object::DeleteObject(data);
}

NavMeshDataPtr NewTestNavMeshData()
{
    return NavMeshDataPtr(static_cast<NavMeshData*>(Object::CreateObjectOfType(
        TypeOf<NavMeshData>(), TypeOf<NavMeshData>(), 0, kMemBaseObject, kCreateObjectDefault)));
}

TestTileBlob WriteTestTile(const TestPolyMesh& mesh)
{
    TestTileBlob blob;
    EXPECT_TRUE(CreateNavMeshTileData(mesh.Params(), blob.bytes));
    return blob;
}

dtNavMesh* MakeDetourMesh(const std::vector<const TestPolyMesh*>& tiles, float tileWorldSize)
{
    dtNavMesh* nav = dtAllocNavMesh();
    dtNavMeshParams params{};
    params.tileWidth = tileWorldSize;
    params.tileHeight = tileWorldSize;
    int maxPolys = 1;
    for (const TestPolyMesh* mesh : tiles)
        maxPolys = std::max(maxPolys, mesh->PolyCount());
    params.maxTiles = 16;
    params.maxPolys = maxPolys;
    nav->init(&params);
    for (const TestPolyMesh* mesh : tiles)
    {
        std::vector<uint16_t> flags(mesh->flags.begin(), mesh->flags.end());
        std::vector<uint8_t> tris(mesh->detailTris.begin(), mesh->detailTris.end());
        dtNavMeshCreateParams p{};
        p.verts = mesh->verts.data();
        p.vertCount = (int)mesh->verts.size() / 3;
        p.polys = mesh->polys.data();
        p.polyFlags = flags.data();
        p.polyAreas = mesh->areas.data();
        p.polyCount = mesh->PolyCount();
        p.nvp = mesh->nvp;
        if (!mesh->detailMeshes.empty())
        {
            p.detailMeshes = mesh->detailMeshes.data();
            p.detailVerts = mesh->detailVerts.data();
            p.detailVertsCount = (int)mesh->detailVerts.size() / 3;
            p.detailTris = tris.data();
            p.detailTriCount = (int)tris.size() / 4;
        }
        p.tileX = mesh->tileX;
        p.tileY = mesh->tileY;
        std::memcpy(p.bmin, mesh->bmin, sizeof(p.bmin));
        std::memcpy(p.bmax, mesh->bmax, sizeof(p.bmax));
        p.walkableHeight = 2.0f;
        p.walkableRadius = 0.5f;
        p.walkableClimb = 0.4f;
        p.cs = mesh->cs;
        p.ch = mesh->ch;
        p.buildBvTree = mesh->bvTree;
        unsigned char* data = nullptr;
        int size = 0;
        EXPECT_TRUE(dtCreateNavMeshData(&p, &data, &size));
        EXPECT_TRUE(dtStatusSucceed(nav->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr)));
    }
    return nav;
}

} // namespace Nav
