// The composite collider: members' geometry merged into outlines or convex polygons, manual generation,
// members getting their fixtures back; the integer conversion's clamps.
#include <box2d/box2d.h>
#include <cmath>
#include <limits>
#include "Modules/Physics2D/Colliders/ClipperPaths2D.h"
#include "Modules/Physics2D/Colliders/CompositeCollider2D.h"
#include "Modules/Physics2D/Colliders/PolygonCollider2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
float PolygonArea(const b2PolygonShape& polygon)
{
    float area = 0.0f;
    for (int i = 0; i < polygon.m_count; ++i)
        area += 0.5f * b2Cross(polygon.m_vertices[i], polygon.m_vertices[(i + 1) % polygon.m_count]);
    return area;
}

float PathArea(const std::vector<Vector2f>& path)
{
    float area = 0.0f;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        const Vector2f& b = path[(i + 1) % path.size()];
        area += 0.5f * (a.x * b.y - a.y * b.x);
    }
    return area;
}

class Composite2DTests : public Physics2DSceneTest
{
  protected:
    // A rigid body with a composite, two overlapping unit boxes (one on a child) and an L-shaped polygon
    // beside them, all used by the composite.
    void MakeComposite(int32_t geometry)
    {
        root = NewGameObject("Root", Vector3f(0, 0, 0));
        Add<Rigidbody2D>(*root)->SetBodyType(kRigidbodyStatic2D);
        box = Add<BoxCollider2D>(*root);
        box->SetUsedByComposite(true);
        GameObject* child = NewGameObject("Child", Vector3f(0.5f, 0.5f, 0));
        TransformOf(*child).SetParent(&TransformOf(*root));
        childBox = Add<BoxCollider2D>(*child);
        childBox->SetUsedByComposite(true);
        composite = Add<CompositeCollider2D>(*root);
        composite->SetGeometryType(geometry);
    }
    float FixtureArea() const
    {
        float area = 0.0f;
        for (b2Fixture* fixture : composite->GetFixtures())
            area += PolygonArea(*static_cast<const b2PolygonShape*>(fixture->GetShape()));
        return area;
    }

    GameObject* root = nullptr;
    BoxCollider2D* box = nullptr;
    BoxCollider2D* childBox = nullptr;
    CompositeCollider2D* composite = nullptr;
};

TEST_F(Composite2DTests, MembersMergeIntoOneOutlineOrIntoConvexPolygons)
{
    MakeComposite(kCompositeOutlines2D);
    EXPECT_TRUE(box->GetFixtures().empty()) << "members have no fixtures of their own";
    EXPECT_TRUE(childBox->GetFixtures().empty());
    EXPECT_EQ(2u, composite->GetMembers().size());
    ASSERT_EQ(1u, composite->GetCompositePaths().m_Paths.size()) << "the union of the overlapping boxes";
    EXPECT_NEAR(1.75f, std::fabs(PathArea(composite->GetCompositePaths().m_Paths[0])), 1e-4f);
    ASSERT_EQ(1u, composite->GetFixtures().size());
    EXPECT_EQ(b2Shape::e_chain, composite->GetFixtures()[0]->GetType());
    EXPECT_EQ(8, static_cast<const b2ChainShape*>(composite->GetFixtures()[0]->GetShape())->m_count - 1)
        << "a closed loop of 8 corners";

    composite->SetGeometryType(kCompositePolygons2D);
    EXPECT_GE(composite->GetFixtures().size(), 2u);
    EXPECT_NEAR(1.75f, FixtureArea(), 1e-3f);

    // A member that changes updates the composite at once.
    childBox->SetSize(Vector2f(1.0f, 3.0f));
    EXPECT_NEAR(1.0f + 3.0f - 0.5f, FixtureArea(), 1e-3f)
        << "the child box (1 × 3) overlaps the root box by 0.5";
}

TEST_F(Composite2DTests, ManualGenerationWaitsAndDeactivationGivesMembersTheirFixturesBack)
{
    MakeComposite(kCompositePolygons2D);
    composite->SetGenerationType(kCompositeManual2D);
    const float before = FixtureArea();
    childBox->SetSize(Vector2f(2.0f, 2.0f));
    EXPECT_FLOAT_EQ(before, FixtureArea()) << "the fixtures wait";
    composite->GenerateGeometry();
    EXPECT_NEAR(4.0f, FixtureArea(), 1e-3f) << "the child box (2 × 2) covers the root box";

    composite->SetEnabled(false);
    EXPECT_FALSE(composite->GetFixtures().empty()) << "a composite counts as always enabled";
    childBox->SetUsedByComposite(false);
    EXPECT_EQ(1u, childBox->GetFixtures().size()) << "a collider that leaves gets its own fixture back";
    // Without the composite the remaining member builds its own fixture again.
    EXPECT_TRUE(box->GetFixtures().empty());
    DestroyObjectImmediate(composite);
    EXPECT_EQ(1u, box->GetFixtures().size());
}

TEST(ClipperPaths2D, CoordinatesAreScaledClampedAndCleaned)
{
    EXPECT_EQ(10000000, ToClipperCoordinate2D(1.0f));
    EXPECT_EQ(-25000000, ToClipperCoordinate2D(-2.5f));
    EXPECT_EQ(ClipperLib::hiRange, ToClipperCoordinate2D(1e30f));
    EXPECT_EQ(-ClipperLib::hiRange, ToClipperCoordinate2D(-std::numeric_limits<float>::infinity()));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    ClipperLib::Paths converted;
    ToClipperPaths2D({{Vector2f(0, 0), Vector2f(nan, 1), Vector2f(1, 0), Vector2f(1, 1)}}, converted,
                     Matrix4x4f::identity, Vector2f(0, 0));
    ASSERT_EQ(1u, converted.size());
    EXPECT_EQ(3u, converted[0].size()) << "the non-finite point is skipped";

    // Huge coordinates stay inside Clipper's range, so the union works instead of throwing.
    ClipperLib::Paths huge;
    ToClipperPaths2D({{Vector2f(-1e30f, -1e30f), Vector2f(1e30f, -1e30f), Vector2f(1e30f, 1e30f)}}, huge,
                     Matrix4x4f::identity, Vector2f(0, 0));
    ClipperLib::Paths merged;
    EXPECT_TRUE(UnionClipperPaths2D(huge, merged, ClipperLib::pftNonZero, true));
    EXPECT_EQ(1u, merged.size());
    // A coordinate past the range (only reachable by hand) makes Clipper throw: caught, an empty result.
    ClipperLib::Paths outside = {{ClipperLib::IntPoint(0, 0),
                                  ClipperLib::IntPoint(ClipperLib::hiRange + 10, 0),
                                  ClipperLib::IntPoint(0, 5)}};
    EXPECT_FALSE(UnionClipperPaths2D(outside, merged, ClipperLib::pftNonZero, false));
    EXPECT_TRUE(merged.empty());
}
} // namespace

namespace
{
// Boxes that only share an edge merge into one outline.
TEST_F(Composite2DTests, MembersTouchingAtAnEdgeMerge)
{
    root = NewGameObject("Root", Vector3f(0, 0, 0));
    Add<Rigidbody2D>(*root)->SetBodyType(kRigidbodyStatic2D);
    box = Add<BoxCollider2D>(*root);
    box->SetUsedByComposite(true);
    GameObject* neighbour = NewGameObject("Neighbour", Vector3f(1, 0, 0));
    TransformOf(*neighbour).SetParent(&TransformOf(*root));
    BoxCollider2D* next = Add<BoxCollider2D>(*neighbour);
    next->SetUsedByComposite(true);
    composite = Add<CompositeCollider2D>(*root);
    ASSERT_EQ(1u, composite->GetCompositePaths().m_Paths.size());
    EXPECT_NEAR(2.0f, std::fabs(PathArea(composite->GetCompositePaths().m_Paths[0])), 1e-4f);
    EXPECT_EQ(1u, composite->GetFixtures().size());
}
} // namespace
