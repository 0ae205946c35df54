// Polygon decomposition and composite outlines checked against shapely (Tests/shapes_reference.py): the
// convex pieces tile the even-odd area of the input exactly, and the merged outlines cover the union of the
// members with its holes.
#include <box2d/box2d.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>
#include "Modules/Physics2D/Colliders/CompositeCollider2D.h"
#include "Modules/Physics2D/Colliders/PolygonDecomposition2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Testing/CommandOutput.h"
#include "Runtime/Transform/Transform.h"

namespace
{
typedef std::vector<std::vector<b2Vec2>> Paths;

std::string PathsJson(const Paths& paths)
{
    std::string out = "[";
    for (size_t p = 0; p < paths.size(); ++p)
    {
        out += p == 0 ? "[" : ",[";
        for (size_t i = 0; i < paths[p].size(); ++i)
        {
            char point[80];
            std::snprintf(point, sizeof(point), "%s[%.9g,%.9g]", i == 0 ? "" : ",", paths[p][i].x,
                          paths[p][i].y);
            out += point;
        }
        out += "]";
    }
    return out + "]";
}

// Writes the cases to a file, runs the reference on it and fails with its report unless every case holds.
void ExpectShapelyAgrees(const std::vector<std::string>& cases)
{
    // One file per process and test: test shards run in parallel processes.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = testing::TempDir() + "velmo_shapes_" + std::to_string(getpid()) + "_" +
                             test->test_suite_name() + "_" + test->name() + ".json";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, file);
    std::string json = "[";
    for (size_t i = 0; i < cases.size(); ++i)
        json += (i == 0 ? "" : ",") + cases[i];
    json += "]";
    std::fputs(json.c_str(), file);
    std::fclose(file);
    bool succeeded = false;
    const std::string report = CommandOutput(
        VELMO_SYSTEM_PYTHON " " VELMO_PHYSICS2D_TEST_DIR "/shapes_reference.py " + path + " 2>&1",
        &succeeded);
    EXPECT_TRUE(succeeded) << report;
    std::remove(path.c_str());
}

std::vector<b2Vec2> RectangleOutline(float x0, float y0, float x1, float y1)
{
    return {b2Vec2(x0, y0), b2Vec2(x1, y0), b2Vec2(x1, y1), b2Vec2(x0, y1)};
}

std::vector<b2Vec2> StarOutline(int points, float outer, float inner)
{
    std::vector<b2Vec2> star;
    for (int i = 0; i < 2 * points; ++i)
    {
        const float r = i % 2 == 0 ? outer : inner;
        const float a = i * b2_pi / points;
        star.push_back(b2Vec2(r * std::cos(a), r * std::sin(a)));
    }
    return star;
}

// A comb: a spine along the bottom with teeth pointing up, many reflex corners in a row.
std::vector<b2Vec2> CombOutline(int teeth)
{
    std::vector<b2Vec2> comb = {b2Vec2(0, 0), b2Vec2(2.0f * teeth, 0)};
    for (int i = teeth - 1; i >= 0; --i)
    {
        comb.push_back(b2Vec2(2.0f * i + 1.0f, 1.0f));
        comb.push_back(b2Vec2(2.0f * i + 1.0f, 3.0f));
        comb.push_back(b2Vec2(2.0f * i, 3.0f));
        comb.push_back(b2Vec2(2.0f * i, 1.0f));
    }
    comb.back() = b2Vec2(0, 1.0f);
    return comb;
}

TEST(PolygonDecompositionReference2D, PiecesTileTheEvenOddArea)
{
    struct Row
    {
        const char* name;
        Paths paths;
    } const rows[] = {
        {"L shape", {{b2Vec2(0, 0), b2Vec2(2, 0), b2Vec2(2, 1), b2Vec2(1, 1), b2Vec2(1, 2), b2Vec2(0, 2)}}},
        {"square with a hole", {RectangleOutline(0, 0, 4, 4), RectangleOutline(1, 1, 3, 3)}},
        {"overlapping squares", {RectangleOutline(0, 0, 2, 2), RectangleOutline(1, 1, 3, 3)}},
        {"five-pointed star", {StarOutline(5, 2.0f, 0.8f)}},
        {"twelve-pointed star", {StarOutline(12, 3.0f, 2.2f)}},
        {"comb of six teeth", {CombOutline(6)}},
        {"two separate squares", {RectangleOutline(0, 0, 1, 1), RectangleOutline(3, 3, 4, 5)}},
        {"frame with an off-centre hole and an island",
         {RectangleOutline(0, 0, 6, 4), RectangleOutline(1, 1, 4, 3), RectangleOutline(2, 1.5f, 3, 2.5f)}},
    };
    std::vector<std::string> cases;
    for (const Row& row : rows)
    {
        const Paths pieces = DecomposePaths2D(row.paths);
        cases.push_back(std::string("{\"name\":\"") + row.name + "\",\"paths\":" + PathsJson(row.paths) +
                        ",\"pieces\":" + PathsJson(pieces) + "}");
    }
    ExpectShapelyAgrees(cases);
}

using CompositeReference2DTests = Physics2DSceneTest;

// Eight unit boxes around an empty centre merge into an outline with one hole; as convex polygons they
// tile the same ring.
TEST_F(CompositeReference2DTests, OutlinesAndPolygonsCoverTheMembersUnion)
{
    GameObject* root = NewGameObject("Root", Vector3f(0, 0, 0));
    Add<Rigidbody2D>(*root)->SetBodyType(kRigidbodyStatic2D);
    Paths members;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
        {
            if (x == 0 && y == 0)
                continue;
            GameObject* cell =
                NewGameObject("Cell", Vector3f(static_cast<float>(x), static_cast<float>(y), 0));
            TransformOf(*cell).SetParent(&TransformOf(*root));
            Add<BoxCollider2D>(*cell)->SetUsedByComposite(true);
            members.push_back(RectangleOutline(x - 0.5f, y - 0.5f, x + 0.5f, y + 0.5f));
        }
    CompositeCollider2D* composite = Add<CompositeCollider2D>(*root);
    composite->SetGeometryType(kCompositeOutlines2D);

    Paths outlines;
    for (const std::vector<Vector2f>& path : composite->GetCompositePaths().m_Paths)
    {
        outlines.emplace_back();
        for (const Vector2f& point : path)
            outlines.back().push_back(b2Vec2(point.x, point.y));
    }
    ASSERT_EQ(2u, outlines.size()) << "an outer outline and a hole";

    composite->SetGeometryType(kCompositePolygons2D);
    Paths pieces;
    for (b2Fixture* fixture : composite->GetFixtures())
    {
        ASSERT_EQ(b2Shape::e_polygon, fixture->GetType());
        const b2PolygonShape& polygon = *static_cast<const b2PolygonShape*>(fixture->GetShape());
        pieces.emplace_back(polygon.m_vertices, polygon.m_vertices + polygon.m_count);
    }
    ExpectShapelyAgrees(
        {"{\"name\":\"ring of eight boxes\",\"union\":true,\"holes\":1,\"paths\":" + PathsJson(members) +
         ",\"outlines\":" + PathsJson(outlines) + ",\"pieces\":" + PathsJson(pieces) + "}"});
}
} // namespace
