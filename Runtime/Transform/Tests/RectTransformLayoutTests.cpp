#include <gtest/gtest.h>
#include <cmath>
#include <ostream>
#include "Runtime/BaseClasses/Tests/NamedTestCase.h"
#include "Runtime/Transform/Tests/RectTransformTestSupport.h"

namespace
{
typedef std::vector<std::string> Strings;

std::string Describe(const Rectf& rect)
{
    return "(" + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " + std::to_string(rect.width) + ", " +
           std::to_string(rect.height) + ")";
}

enum class FatherKind
{
    None,
    Plain,
    // A root rect transform of size (200, 100) with pivot fatherPivot.
    Rect,
};

// The expected values are worked out by hand from the layout rules:
//   m = father.min + father.size * anchorMin, M = father.min + father.size * anchorMax,
//   size = sizeDelta + (M - m), local = m + anchoredPosition + (M - m) * pivot,
//   rect = (-size * pivot, size).
struct LayoutCase
{
    const char* name;
    FatherKind father;
    Vector2f fatherPivot;
    Vector2f anchorMin;
    Vector2f anchorMax;
    Vector2f pivot;
    Vector2f anchoredPosition;
    Vector2f sizeDelta;
    Rectf expectedRect;
    Vector2f expectedLocal;
};
VELMO_PRINT_CASE_AS_NAME(LayoutCase)

const Vector2f kCentre(0.5f, 0.5f);

const LayoutCase kLayoutCases[] = {
    // Father rectangle (-100, -50, 200, 100).
    {"Defaults", FatherKind::Rect, kCentre, kCentre, kCentre, kCentre, {0, 0}, {100, 100}, {-50, -50, 100, 100}, {0, 0}},
    {"PointAnchorWithCornerPivot", FatherKind::Rect, kCentre, kCentre, kCentre, {0, 1}, {10, -20}, {40, 30},
     {0, -30, 40, 30}, {10, -20}},
    {"StretchedOverTheFather", FatherKind::Rect, kCentre, {0, 0}, {1, 1}, kCentre, {0, 0}, {0, 0},
     {-100, -50, 200, 100}, {0, 0}},
    {"StretchedWithAnInset", FatherKind::Rect, kCentre, {0, 0}, {1, 1}, {0, 0}, {10, 5}, {-20, -10},
     {0, 0, 180, 90}, {-90, -45}},
    {"StretchedHorizontallyAtTheBottom", FatherKind::Rect, kCentre, {0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {-40, 30},
     {-80, 0, 160, 30}, {0, -42}},
    {"TopRightCorner", FatherKind::Rect, kCentre, {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 20}, {-50, -20, 50, 20},
     {95, 45}},
    {"PartOfTheFather", FatherKind::Rect, kCentre, {0.25f, 0.25f}, {0.75f, 0.5f}, {0.25f, 0.75f}, {3, 4}, {10, -10},
     {-27.5f, -11.25f, 110, 15}, {-22, -2.25f}},
    {"InvertedAnchorsGiveANegativeSize", FatherKind::Rect, kCentre, {1, 1}, {0, 0}, kCentre, {0, 0}, {0, 0},
     {100, 50, -200, -100}, {0, 0}},
    // Father rectangle (0, 0, 200, 100).
    {"FatherWithCornerPivotStretched", FatherKind::Rect, {0, 0}, {0, 0}, {1, 1}, kCentre, {0, 0}, {0, 0},
     {-100, -50, 200, 100}, {100, 50}},
    {"FatherWithCornerPivotPointAnchor", FatherKind::Rect, {0, 0}, kCentre, kCentre, {0, 0}, {1, 2}, {10, 10},
     {0, 0, 10, 10}, {101, 52}},
    // Without a rect transform father the father's rectangle is all zero: anchors do not matter.
    {"PlainFatherGivesAZeroRectangle", FatherKind::Plain, kCentre, {0, 0}, {1, 1}, kCentre, {7, 8}, {30, 40},
     {-15, -20, 30, 40}, {7, 8}},
    {"RootIgnoresItsAnchors", FatherKind::None, kCentre, {0.2f, 0.7f}, {0.9f, 0.1f}, {0.25f, 0.5f}, {-3, 6},
     {40, 20}, {-10, -10, 40, 20}, {-3, 6}},
};

class RectTransformLayoutTest : public RectTransformTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(RectTransformLayoutTest, RectangleAndLocalPositionMatchTheHandComputedValues)
{
    const LayoutCase& c = GetParam();
    Transform* father = nullptr;
    if (c.father == FatherKind::Plain)
    {
        father = NewTransform("father");
        father->SetLocalPosition(Vector3f(3.0f, 4.0f, 5.0f));
    }
    else if (c.father == FatherKind::Rect)
    {
        UI::RectTransform* rectFather = NewRect("father");
        rectFather->SetSizeDelta(Vector2f(200.0f, 100.0f));
        rectFather->SetPivot(c.fatherPivot);
        const Rectf expectedFather(-200.0f * c.fatherPivot.x, -100.0f * c.fatherPivot.y, 200.0f, 100.0f);
        ASSERT_EQ(expectedFather, rectFather->GetRect()) << Describe(rectFather->GetRect());
        father = rectFather;
    }
    UI::RectTransform* rect = NewRect("rect", father);
    rect->SetLocalPosition(Vector3f(0.0f, 0.0f, 7.0f));
    rect->SetAnchorMin(c.anchorMin);
    rect->SetAnchorMax(c.anchorMax);
    rect->SetPivot(c.pivot);
    rect->SetSizeDelta(c.sizeDelta);
    rect->SetAnchoredPosition(c.anchoredPosition);

    EXPECT_EQ(c.expectedRect, rect->GetRect()) << Describe(rect->GetRect());
    EXPECT_EQ(Vector3f(c.expectedLocal.x, c.expectedLocal.y, 7.0f), rect->GetLocalPosition());
    EXPECT_EQ(c.anchoredPosition, rect->GetAnchoredPosition());
    EXPECT_FALSE(rect->IsRectDirty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RectTransformLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         CaseNameGenerator());

// Nested rect transforms: G (root, 400 x 200, centred pivot) -> P (left half, 20 shorter, pivot at its
// corner, 10 up) -> C (P inset by 5 on every side); and G -> plain T -> R.
class RectTransformNestingTest : public RectTransformTest
{
  protected:
    void SetUp() override
    {
        RectTransformTest::SetUp();
        m_G = NewRect("G");
        m_G->SetSizeDelta(Vector2f(400.0f, 200.0f));
        m_P = NewRect("P", m_G);
        m_P->SetAnchorMin(Vector2f(0.0f, 0.0f));
        m_P->SetAnchorMax(Vector2f(0.5f, 1.0f));
        m_P->SetPivot(Vector2f(0.0f, 0.0f));
        m_P->SetSizeDelta(Vector2f(0.0f, -20.0f));
        m_P->SetAnchoredPosition(Vector2f(0.0f, 10.0f));
        m_C = NewRect("C", m_P);
        m_C->SetAnchorMin(Vector2f(0.0f, 0.0f));
        m_C->SetAnchorMax(Vector2f(1.0f, 1.0f));
        m_C->SetSizeDelta(Vector2f(-10.0f, -10.0f));
        m_T = NewTransform("T", m_G);
        m_R = NewRect("R", m_T);
        m_R->SetAnchorMin(Vector2f(0.0f, 0.0f));
        m_R->SetAnchorMax(Vector2f(1.0f, 1.0f));
        m_R->SetSizeDelta(Vector2f(20.0f, 20.0f));
        TakeJournal();
    }

    UI::RectTransform* m_G = nullptr;
    UI::RectTransform* m_P = nullptr;
    UI::RectTransform* m_C = nullptr;
    Transform* m_T = nullptr;
    UI::RectTransform* m_R = nullptr;
};

TEST_F(RectTransformNestingTest, ChildrenAreLaidOutInTheirFathersRectangle)
{
    // G: (-200, -100, 400, 200). P: m = (-200, -100), M = (0, 100), size (200, 180), local (-200, -90).
    EXPECT_EQ(Rectf(-200, -100, 400, 200), m_G->GetRect());
    EXPECT_EQ(Rectf(0, 0, 200, 180), m_P->GetRect());
    EXPECT_EQ(Vector3f(-200, -90, 0), m_P->GetLocalPosition());
    // C: m = (0, 0), M = (200, 180), size (190, 170), local (100, 90).
    EXPECT_EQ(Rectf(-95, -85, 190, 170), m_C->GetRect());
    EXPECT_EQ(Vector3f(100, 90, 0), m_C->GetLocalPosition());
    // R's father is the plain T: a zero rectangle, whatever G's size.
    EXPECT_EQ(Rectf(-10, -10, 20, 20), m_R->GetRect());
    EXPECT_EQ(Vector3f(0, 0, 0), m_R->GetLocalPosition());
    // World: G at the origin, so C's world position is P's local plus C's local.
    EXPECT_EQ(Vector3f(-100, 0, 0), m_C->GetPosition());
}

TEST_F(RectTransformNestingTest, ASizeChangeFlowsDownAndIsAnnouncedChildrenFirst)
{
    ASSERT_TRUE(m_G->SetSizeDelta(Vector2f(600.0f, 200.0f)));
    EXPECT_EQ((Strings{"OnRectTransformDimensionsChange(C)", "OnRectTransformDimensionsChange(P)",
                       "OnRectTransformDimensionsChange(G)"}),
              TakeJournal());
    // P: m = (-300, -100), M = (0, 100): size (300, 180), local (-300, -90). C: size (290, 170), local (150, 90).
    EXPECT_EQ(Rectf(0, 0, 300, 180), m_P->GetCachedRect());
    EXPECT_EQ(Vector3f(-300, -90, 0), m_P->GetLocalPosition());
    EXPECT_EQ(Rectf(-145, -85, 290, 170), m_C->GetCachedRect());
    EXPECT_EQ(Vector3f(150, 90, 0), m_C->GetLocalPosition());
    EXPECT_EQ(Rectf(-10, -10, 20, 20), m_R->GetCachedRect());

    // Only the height changes: P's anchors span the full height, so P and C change; C's announcement
    // comes first again.
    ASSERT_TRUE(m_G->SetSizeDelta(Vector2f(600.0f, 100.0f)));
    EXPECT_EQ((Strings{"OnRectTransformDimensionsChange(C)", "OnRectTransformDimensionsChange(P)",
                       "OnRectTransformDimensionsChange(G)"}),
              TakeJournal());
    EXPECT_EQ(Rectf(0, 0, 300, 80), m_P->GetCachedRect());
    EXPECT_EQ(Vector3f(-300, -40, 0), m_P->GetLocalPosition());
}

TEST_F(RectTransformNestingTest, RecomputationStopsAtTheFirstUnchangedRectangle)
{
    // P anchored to G's left edge at full height: its size no longer follows G's width.
    ASSERT_TRUE(m_P->SetAnchorMax(Vector2f(0.0f, 1.0f)));
    ASSERT_TRUE(m_P->SetSizeDelta(Vector2f(200.0f, -20.0f)));
    EXPECT_EQ(Rectf(0, 0, 200, 180), m_P->GetRect());
    // C's anchored field no longer matches its local position: any recomputation of C would show.
    m_C->SetAnchoredPositionField(Vector2f(1000.0f, 1000.0f));
    TakeJournal();

    // Moving P changes no size: nothing below it is recomputed and nothing is announced.
    ASSERT_TRUE(m_P->SetAnchoredPosition(Vector2f(5.0f, 10.0f)));
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(Vector3f(-195, -90, 0), m_P->GetLocalPosition());
    EXPECT_EQ(Vector3f(100, 90, 0), m_C->GetLocalPosition());

    // G's new width moves P's anchors but leaves P's size: only G announces, C stays as it was.
    ASSERT_TRUE(m_G->SetSizeDelta(Vector2f(500.0f, 200.0f)));
    EXPECT_EQ((Strings{"OnRectTransformDimensionsChange(G)"}), TakeJournal());
    // P: m = M = (-250, -100) + (0, 0 or 200).
    EXPECT_EQ(Vector3f(-245, -90, 0), m_P->GetLocalPosition());
    EXPECT_EQ(Vector3f(100, 90, 0), m_C->GetLocalPosition());
}

TEST_F(RectTransformNestingTest, AHandlerThatDestroysASiblingDoesNotDerailTheUpdate)
{
    UI::RectTransform* second = NewRect("C2", m_P);
    second->SetAnchorMin(Vector2f(0.0f, 0.0f));
    second->SetAnchorMax(Vector2f(1.0f, 1.0f));
    RecorderOf(*m_C)->onMessage = [second](RectMessageRecorder&) { DestroyHierarchy(second); };
    TakeJournal();
    ASSERT_TRUE(m_G->SetSizeDelta(Vector2f(600.0f, 200.0f)));
    EXPECT_EQ((Strings{"OnRectTransformDimensionsChange(C)", "OnTransformChildrenChanged(P)",
                       "OnRectTransformDimensionsChange(P)", "OnRectTransformDimensionsChange(G)"}),
              TakeJournal());
    EXPECT_EQ(1, m_P->GetChildCount());
    EXPECT_EQ("", CheckHierarchyAgainstTree(*m_G));
}

// Setters compare with a tolerance of 10 units in the last place.
float UlpsAbove(float value, int ulps)
{
    for (int i = 0; i < ulps; ++i)
        value = std::nextafter(value, INFINITY);
    return value;
}

struct SetterCase
{
    const char* name;
    Vector2f initial;
    Vector2f next;
    bool changes;
};
VELMO_PRINT_CASE_AS_NAME(SetterCase)

const SetterCase kSetterCases[] = {
    {"SameValue", {1, 2}, {1, 2}, false},
    {"FiveUlps", {1, 2}, {UlpsAbove(1, 5), 2}, false},
    {"TenUlpsOnBothAxes", {1, 2}, {UlpsAbove(1, 10), UlpsAbove(2, 10)}, false},
    {"ElevenUlps", {1, 2}, {1, UlpsAbove(2, 11)}, true},
    {"NegativeZero", {0, 0}, {-0.0f, 0}, false},
    {"TinyValuesOfOppositeSign", {1e-45f, 0}, {-1e-45f, 0}, true},
    {"OtherValue", {1, 2}, {1, 3}, true},
};

class RectTransformSetterTest : public RectTransformTest, public ::testing::WithParamInterface<SetterCase>
{
};

TEST_P(RectTransformSetterTest, AnUnchangedValueDoesNothing)
{
    const SetterCase& c = GetParam();
    UI::RectTransform* rect = NewRect("r");
    rect->SetAnchoredPosition(c.initial);
    rect->SetSizeDelta(c.initial);
    const Vector3f local = rect->GetLocalPosition();
    TakeJournal();

    EXPECT_EQ(c.changes, rect->SetAnchoredPosition(c.next));
    EXPECT_EQ(c.changes ? c.next : c.initial, rect->GetAnchoredPosition());
    if (!c.changes)
        EXPECT_EQ(local, rect->GetLocalPosition());
    else
        EXPECT_EQ(Vector3f(c.next.x, c.next.y, 0.0f), rect->GetLocalPosition());
    // A move changes no size: no announcement either way.
    EXPECT_TRUE(TakeJournal().empty());

    EXPECT_EQ(c.changes, rect->SetSizeDelta(c.next));
    EXPECT_EQ(c.changes ? Strings{"OnRectTransformDimensionsChange(r)"} : Strings{}, TakeJournal());
}

INSTANTIATE_TEST_SUITE_P(Cases, RectTransformSetterTest, ::testing::ValuesIn(kSetterCases),
                         CaseNameGenerator());

TEST_F(RectTransformTest, APivotChangeMovesTheRectangleAroundTheLocalPosition)
{
    UI::RectTransform* rect = NewRect("r");
    rect->SetAnchoredPosition(Vector2f(4.0f, 6.0f));
    ASSERT_TRUE(rect->SetPivot(Vector2f(0.0f, 1.0f)));
    EXPECT_EQ(Rectf(0, -100, 100, 100), rect->GetRect());
    EXPECT_EQ(Vector3f(4, 6, 0), rect->GetLocalPosition());
}
} // namespace
