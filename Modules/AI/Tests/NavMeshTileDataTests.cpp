#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "Modules/AI/NavMesh/NavMeshTileData.h"
#include "Modules/AI/Tests/NavTestMesh.h"

namespace Nav
{
namespace
{
struct Blob
{
    std::vector<uint8_t> bytes;
    NavMeshDataHeader& Header() { return *reinterpret_cast<NavMeshDataHeader*>(bytes.data()); }
    NavMeshTileLayout Layout()
    {
        NavMeshTileLayout l;
        ComputeNavMeshTileLayout(Header(), l);
        return l;
    }
    template <class T> T* At(size_t offset) { return reinterpret_cast<T*>(bytes.data() + offset); }
};

Blob TwoByTwo()
{
    TestPolyMesh mesh = MakeGridMesh({"..", ".."}, 2, 0.5f);
    Blob b;
    EXPECT_TRUE(CreateNavMeshTileData(mesh.Params(), b.bytes));
    return b;
}

struct RefusalCase
{
    const char* name;
    NavMeshStatus expected;
    std::function<void(Blob&)> damage;
};

TEST(NavMeshTileData, ValidationRefusesDamagedBlobs)
{
    const RefusalCase cases[] = {
        {"sound blob", kNavMeshSuccess, [](Blob&) {}},
        {"swapped magic", kNavMeshFailure | kNavMeshWrongMagic,
         [](Blob& b) { b.Header().magic = kNavMeshSwappedMagic; }},
        {"version 15", kNavMeshFailure | kNavMeshWrongVersion, [](Blob& b) { b.Header().version = 15; }},
        {"one byte longer", kNavMeshFailure, [](Blob& b) { b.bytes.push_back(0); }},
        {"one byte shorter", kNavMeshFailure, [](Blob& b) { b.bytes.pop_back(); }},
        {"negative count", kNavMeshFailure, [](Blob& b) { b.Header().detailVertCount = -1; }},
        {"count overflowing the size", kNavMeshFailure, [](Blob& b) { b.Header().vertCount = 0x7FFFFFFF; }},
        {"vertex index past the vertices", kNavMeshFailure,
         [](Blob& b) { b.At<NavMeshPoly>(b.Layout().polys)[1].verts[2] = (uint16_t)b.Header().vertCount; }},
        {"area 32", kNavMeshFailure, [](Blob& b) { b.At<NavMeshPoly>(b.Layout().polys)[0].area = 32; }},
        {"two vertices", kNavMeshFailure,
         [](Blob& b) { b.At<NavMeshPoly>(b.Layout().polys)[0].vertCount = 2; }},
        {"seven vertices", kNavMeshFailure,
         [](Blob& b) { b.At<NavMeshPoly>(b.Layout().polys)[0].vertCount = 7; }},
        {"neighbour past the polygons", kNavMeshFailure,
         [](Blob& b) { b.At<NavMeshPoly>(b.Layout().polys)[0].neis[1] = 5; }},
        {"portal with stray bits", kNavMeshFailure,
         [](Blob& b) { b.At<NavMeshPoly>(b.Layout().polys)[0].neis[0] = 0x8104; }},
        {"detail triangles past the array", kNavMeshFailure,
         [](Blob& b) { b.At<NavMeshPolyDetail>(b.Layout().detailMeshes)[3].triBase = 7; }},
        {"detail triangle vertex past the sub-mesh", kNavMeshFailure,
         [](Blob& b) { b.At<uint16_t>(b.Layout().detailTris)[2] = 4; }},
        {"fewer detail sub-meshes than polygons", kNavMeshFailure,
         [](Blob& b)
         {
             // Move the bytes so the size stays consistent with the smaller count.
             NavMeshTileLayout l = b.Layout();
             b.bytes.erase(b.bytes.begin() + l.detailMeshes, b.bytes.begin() + l.detailMeshes + 12);
             b.Header().detailMeshCount -= 1;
         }},
        {"tree leaf past the polygons", kNavMeshFailure,
         [](Blob& b)
         {
             NavMeshBVNode* nodes = b.At<NavMeshBVNode>(b.Layout().bvNodes);
             for (int i = 0; i < b.Header().bvNodeCount - 1; ++i)
                 if (nodes[i].i >= 0)
                 {
                     nodes[i].i = 4;
                     break;
                 }
         }},
        {"non-finite vertex", kNavMeshFailure,
         [](Blob& b) { b.At<float>(b.Layout().verts)[4] = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite bounds", kNavMeshFailure,
         [](Blob& b) { b.Header().bmax[1] = std::numeric_limits<float>::infinity(); }},
        {"tree escape past the end", kNavMeshFailure,
         [](Blob& b) { b.At<NavMeshBVNode>(b.Layout().bvNodes)[0].i = -8; }},
    };
    for (const RefusalCase& c : cases)
    {
        Blob b = TwoByTwo();
        c.damage(b);
        EXPECT_EQ(c.expected, ValidateNavMeshTileData(b.bytes.data(), b.bytes.size())) << c.name;
    }
}

TEST(NavMeshTileData, WriterFillsFanTreeAndPortalsAsDetour)
{
    TestPolyMesh mesh = MakeGridMesh({"...", ".#.", "..."}, 2, 0.5f, 1, 2, 3.0f);
    std::vector<uint8_t> ours;
    ASSERT_TRUE(CreateNavMeshTileData(mesh.Params(), ours));
    ASSERT_EQ(kNavMeshSuccess, ValidateNavMeshTileData(ours.data(), ours.size()));
    const NavMeshDataHeader& h = *reinterpret_cast<const NavMeshDataHeader*>(ours.data());
    EXPECT_EQ(8, h.polyCount);
    EXPECT_EQ(16, h.bvNodeCount);
    EXPECT_EQ(16, h.detailTriCount);
    EXPECT_EQ(0, h.detailVertCount);
    EXPECT_FLOAT_EQ(2.0f, h.bvQuantFactor);
    EXPECT_EQ(1, h.x);
    EXPECT_EQ(2, h.y);
    NavMeshTileLayout l;
    ComputeNavMeshTileLayout(h, l);
    const NavMeshPoly* polys = reinterpret_cast<const NavMeshPoly*>(ours.data() + l.polys);
    const float* verts = reinterpret_cast<const float*>(ours.data() + l.verts);
    const uint16_t* tris = reinterpret_cast<const uint16_t*>(ours.data() + l.detailTris);

    // Detour builds the same tile; polygons, vertices, detail triangles and the tree's leaves agree.
    dtNavMesh* nav = MakeDetourMesh({&mesh}, 3.0f);
    const dtMeshTile* dt = nav->getTileAt(1, 2, 0);
    ASSERT_NE(nullptr, dt);
    ASSERT_EQ(h.polyCount, dt->header->polyCount);
    ASSERT_EQ(h.vertCount, dt->header->vertCount);
    for (int i = 0; i < h.vertCount * 3; ++i)
        EXPECT_FLOAT_EQ(dt->verts[i], verts[i]);
    for (int i = 0; i < h.polyCount; ++i)
    {
        ASSERT_EQ(dt->polys[i].vertCount, polys[i].vertCount);
        for (int k = 0; k < polys[i].vertCount; ++k)
        {
            EXPECT_EQ(dt->polys[i].verts[k], polys[i].verts[k]);
            EXPECT_EQ(dt->polys[i].neis[k], polys[i].neis[k]) << "poly " << i << " edge " << k;
        }
        EXPECT_EQ(dt->detailMeshes[i].triBase,
                  reinterpret_cast<const NavMeshPolyDetail*>(ours.data() + l.detailMeshes)[i].triBase);
    }
    for (int i = 0; i < h.detailTriCount * 4; ++i)
        EXPECT_EQ(dt->detailTris[i], tris[i]) << i;
    const NavMeshBVNode* nodes = reinterpret_cast<const NavMeshBVNode*>(ours.data() + l.bvNodes);
    for (int i = 0; i < h.bvNodeCount - 1; ++i)
        if (nodes[i].i >= 0)
            for (int k = 0; k < 3; ++k)
            {
                const dtBVNode* leaf = nullptr;
                for (int j = 0; j < dt->header->bvNodeCount - 1 && !leaf; ++j)
                    if (dt->bvTree[j].i == nodes[i].i)
                        leaf = &dt->bvTree[j];
                ASSERT_NE(nullptr, leaf);
                EXPECT_EQ(leaf->bmin[k], nodes[i].bmin[k]);
                EXPECT_EQ(leaf->bmax[k], nodes[i].bmax[k]);
            }
    EXPECT_EQ(0, nodes[h.bvNodeCount - 1].i); // the node past the tree stays zero
    dtFreeNavMesh(nav);

    // Edges: the -x edge of the corner polygon is a portal toward -x, its +x edge an internal link.
    EXPECT_EQ(0x8004, polys[0].neis[0]);
    EXPECT_EQ(0x8006, polys[0].neis[3]);
    EXPECT_EQ(2, polys[0].neis[2]); // polygon index 1 + 1
}

TEST(NavMeshTileData, WriterRefusesUnusableMeshes)
{
    TestPolyMesh mesh = MakeGridMesh({".."}, 1, 1.0f);
    std::vector<uint8_t> out{1, 2, 3};
    const std::function<void(NavMeshTileCreateParams&)> damages[] = {
        [](NavMeshTileCreateParams& p) { p.maxVertsPerPoly = 7; },
        [](NavMeshTileCreateParams& p) { p.vertCount = 0; },
        [](NavMeshTileCreateParams& p) { p.vertCount = 65535; },
        [](NavMeshTileCreateParams& p) { p.polyCount = 0; },
        [](NavMeshTileCreateParams& p) { p.polyCount = 32768; },
        [](NavMeshTileCreateParams& p) { p.polys = nullptr; },
    };
    for (const auto& damage : damages)
    {
        NavMeshTileCreateParams p = mesh.Params();
        damage(p);
        EXPECT_FALSE(CreateNavMeshTileData(p, out));
        EXPECT_EQ(3u, out.size()); // untouched
    }
    mesh.polys[1] = 40; // vertex index past the vertices
    EXPECT_FALSE(CreateNavMeshTileData(mesh.Params(), out));
}

TEST(NavMeshTileData, DetailMeshKeepsOnlyExtraVertices)
{
    // One square polygon with a centre point raised: four detail triangles around the centre.
    TestPolyMesh mesh = MakeGridMesh({"."}, 2, 1.0f);
    mesh.detailMeshes = {0, 5, 0, 4};
    mesh.detailVerts = {0, 0, 0, 0, 0, 2, 2, 0, 2, 2, 0, 0, 1, 0.5f, 1};
    mesh.detailTris = {0, 1, 4, 1, 1, 2, 4, 1, 2, 3, 4, 1, 3, 0, 4, 1};
    std::vector<uint8_t> data;
    ASSERT_TRUE(CreateNavMeshTileData(mesh.Params(), data));
    ASSERT_EQ(kNavMeshSuccess, ValidateNavMeshTileData(data.data(), data.size()));
    const NavMeshDataHeader& h = *reinterpret_cast<const NavMeshDataHeader*>(data.data());
    NavMeshTileLayout l;
    ComputeNavMeshTileLayout(h, l);
    EXPECT_EQ(1, h.detailVertCount);
    const NavMeshPolyDetail& d = *reinterpret_cast<const NavMeshPolyDetail*>(data.data() + l.detailMeshes);
    EXPECT_EQ(0u, d.vertBase);
    EXPECT_EQ(1, d.vertCount);
    EXPECT_EQ(4, d.triCount);
    const float* dv = reinterpret_cast<const float*>(data.data() + l.detailVerts);
    EXPECT_FLOAT_EQ(0.5f, dv[1]);
    // The raised point lifts the leaf's y maximum: ceil(0.5 - 0) / cs = 1.
    const NavMeshBVNode& leaf = *reinterpret_cast<const NavMeshBVNode*>(data.data() + l.bvNodes);
    EXPECT_EQ(1, leaf.bmax[1]);
    EXPECT_EQ(2, h.bvNodeCount);
}

TEST(NavMeshTileData, SwapsRoundTripAndRefuseWrongOrder)
{
    Blob b = TwoByTwo();
    const std::vector<uint8_t> original = b.bytes;
    // Data swap needs the native header; header swap alone touches nothing else.
    ASSERT_TRUE(NavMeshDataSwapEndian(b.bytes.data(), b.bytes.size()));
    ASSERT_TRUE(NavMeshHeaderSwapEndian(b.bytes.data(), b.bytes.size()));
    EXPECT_EQ(0x44, b.bytes[0]); // the magic's high byte first: foreign order on this machine
    EXPECT_EQ(kNavMeshFailure | kNavMeshWrongMagic, ValidateNavMeshTileData(b.bytes.data(), b.bytes.size()));
    const std::vector<uint8_t> foreign = b.bytes;
    EXPECT_FALSE(NavMeshDataSwapEndian(b.bytes.data(), b.bytes.size())); // header not native yet
    EXPECT_EQ(foreign, b.bytes);
    ASSERT_TRUE(NavMeshHeaderSwapEndian(b.bytes.data(), b.bytes.size()));
    ASSERT_TRUE(NavMeshDataSwapEndian(b.bytes.data(), b.bytes.size()));
    EXPECT_EQ(original, b.bytes);

    // Every vertex float of the foreign blob is the native one byte-reversed.
    const NavMeshTileLayout l = b.Layout();
    for (size_t i = l.verts; i < l.polys; ++i)
        EXPECT_EQ(original[i], foreign[l.verts + ((i - l.verts) ^ 3)]);

    Blob wrong = TwoByTwo();
    wrong.Header().version = 17;
    const std::vector<uint8_t> before = wrong.bytes;
    EXPECT_FALSE(NavMeshHeaderSwapEndian(wrong.bytes.data(), wrong.bytes.size()));
    wrong.bytes.push_back(0);
    wrong.Header().version = kNavMeshVersion;
    EXPECT_FALSE(
        NavMeshDataSwapEndian(wrong.bytes.data(), wrong.bytes.size())); // size differs from the total
}

} // namespace
} // namespace Nav
