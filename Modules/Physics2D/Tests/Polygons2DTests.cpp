// The polygon collider's decomposition: convex pieces of at most 8 vertices covering the odd-winding
// area of the paths, checked against areas worked out by hand.
#include <box2d/box2d.h>
#include <cmath>
#include "Modules/Physics2D/Colliders/PolygonCollider2D.h"
#include "Modules/Physics2D/Colliders/PolygonDecomposition2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
float Area(const std::vector<b2Vec2>& polygon)
{
    float area = 0.0f;
    for (size_t i = 0; i < polygon.size(); ++i)
        area += 0.5f * b2Cross(polygon[i], polygon[(i + 1) % polygon.size()]);
    return area;
}

std::vector<b2Vec2> Rectangle(float x0, float y0, float x1, float y1)
{
    return {b2Vec2(x0, y0), b2Vec2(x1, y0), b2Vec2(x1, y1), b2Vec2(x0, y1)};
}

TEST(PolygonDecomposition2D, PiecesAreConvexSmallAndCoverTheOddWindingArea)
{
    const std::vector<b2Vec2> ell = {b2Vec2(0, 0), b2Vec2(2, 0), b2Vec2(2, 1),
                                     b2Vec2(1, 1), b2Vec2(1, 2), b2Vec2(0, 2)};
    std::vector<b2Vec2> star;
    for (int i = 0; i < 10; ++i)
    {
        const float r = i % 2 == 0 ? 2.0f : 0.8f;
        const float a = i * b2_pi / 5.0f;
        star.push_back(b2Vec2(r * std::cos(a), r * std::sin(a)));
    }
    // The star's area: ten triangles between the centre and consecutive points.
    const float starArea = 10.0f * 0.5f * 2.0f * 0.8f * std::sin(b2_pi / 5.0f);
    struct Row
    {
        const char* name;
        std::vector<std::vector<b2Vec2>> paths;
        float area;
        size_t minPieces;
    } const rows[] = {
        {"square", {Rectangle(0, 0, 1, 1)}, 1.0f, 1},
        {"L shape", {ell}, 3.0f, 2},
        {"square with a hole", {Rectangle(0, 0, 4, 4), Rectangle(1, 1, 3, 3)}, 12.0f, 2},
        {"overlapping squares: the overlap is a hole",
         {Rectangle(0, 0, 2, 2), Rectangle(1, 1, 3, 3)},
         6.0f,
         2},
        {"clockwise square", {{b2Vec2(0, 0), b2Vec2(0, 1), b2Vec2(1, 1), b2Vec2(1, 0)}}, 1.0f, 1},
        {"star (five reflex corners need at least four pieces)", {star}, starArea, 4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::vector<std::vector<b2Vec2>> pieces = DecomposePaths2D(row.paths);
        ASSERT_GE(pieces.size(), row.minPieces);
        float area = 0.0f;
        for (const std::vector<b2Vec2>& piece : pieces)
        {
            EXPECT_GE(piece.size(), 3u);
            EXPECT_LE(piece.size(), static_cast<size_t>(b2_maxPolygonVertices));
            for (size_t i = 0; i < piece.size(); ++i)
                EXPECT_GE(b2Cross(piece[(i + 1) % piece.size()] - piece[i],
                                  piece[(i + 2) % piece.size()] - piece[i]),
                          -1e-6f)
                    << "convex";
            area += Area(piece);
        }
        EXPECT_NEAR(row.area, area, 1e-4f);
    }
}

TEST(PolygonDecomposition2D, PathsAreCleanedAndFarPointsRejectThem)
{
    const Matrix4x4f identity = Matrix4x4f::identity;
    const std::vector<Vector2f> close = {Vector2f(0, 0), Vector2f(0.001f, 0), Vector2f(1, 0),
                                         Vector2f(1, 1e-7f), Vector2f(0, 1)};
    const std::vector<b2Vec2> cleaned = TransformPath2D(close, identity, Vector2f(0, 0), 6.25e-6f);
    ASSERT_EQ(3u, cleaned.size());
    EXPECT_EQ(0.0f, cleaned[1].y) << "snapped";
    EXPECT_TRUE(TransformPath2D({Vector2f(0, 0), Vector2f(1e6f + 1.0f, 0), Vector2f(0, 1)}, identity,
                                Vector2f(0, 0), 0.0f)
                    .empty());
    EXPECT_TRUE(
        TransformPath2D({Vector2f(0, 0), Vector2f(NAN, 0), Vector2f(0, 1)}, identity, Vector2f(0, 0), 0.0f)
            .empty());
    EXPECT_EQ(
        3u, TransformPath2D({Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)}, identity, Vector2f(5, 5), 0.0f)
                .size());
}

using PolygonCollider2DTests = Physics2DSceneTest;

TEST_F(PolygonCollider2DTests, TheColliderBuildsItsPiecesAndReportsItsErrors)
{
    GameObject* object = NewGameObject("Polygon", Vector3f(0, 0, 0));
    PolygonCollider2D* polygon = Add<PolygonCollider2D>(*object);
    EXPECT_TRUE(polygon->GetFixtures().empty());
    EXPECT_EQ(kPolygonNoShapes2D, polygon->GetShapeError());

    polygon->ResetToDefaultShape();
    ASSERT_EQ(1u, polygon->GetPoints().m_Paths.size());
    EXPECT_NEAR(0.0f, polygon->GetPoints().m_Paths[0][0].x, 1e-6f);
    EXPECT_NEAR(1.0f, polygon->GetPoints().m_Paths[0][0].y, 1e-6f);
    EXPECT_EQ(1u, polygon->GetFixtures().size()) << "a pentagon is one convex piece";

    Polygon2D ell;
    ell.m_Paths = {
        {Vector2f(0, 0), Vector2f(2, 0), Vector2f(2, 1), Vector2f(1, 1), Vector2f(1, 2), Vector2f(0, 2)}};
    polygon->SetPoints(ell);
    EXPECT_GE(polygon->GetFixtures().size(), 2u);
    EXPECT_EQ(kPolygonShapesOK2D, polygon->GetShapeError());
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(0.5f, 1.5f)));
    EXPECT_FALSE(polygon->OverlapPoint(Vector2f(1.5f, 1.5f)));

    // A sliver beside a good square: the sliver is dropped, the square stays.
    Polygon2D sliver;
    sliver.m_Paths = {{Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)},
                      {Vector2f(5, 0), Vector2f(6, 0), Vector2f(7, 0.0000001f)}};
    polygon->SetPoints(sliver);
    EXPECT_EQ(1u, polygon->GetFixtures().size());

    LogCapture log;
    Polygon2D empty;
    EXPECT_FALSE(empty.SetPath(1, {}));
    EXPECT_EQ(1, log.Count("Failed setting path. Index is out of bounds."));
}
} // namespace
