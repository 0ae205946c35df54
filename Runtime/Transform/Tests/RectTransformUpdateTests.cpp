#include <gtest/gtest.h>
#include <ostream>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/Tests/NamedTestCase.h"
#include "Runtime/Misc/PlayerLoopSlotTable.h"
#include "Runtime/Transform/RectTransformPropertyBinding.h"
#include "Runtime/Transform/Tests/RectTransformTestSupport.h"

namespace
{
typedef std::vector<std::string> Strings;

// Services that record the driven-property requests and serve a configurable sprite renderer.
struct RectServicesRecord
{
    std::vector<std::string> reapplied;
    bool hasSpriteRenderer = false;
    UI::SpriteRendererSizing sizing;

    std::vector<std::string> TakeReapplied()
    {
        std::vector<std::string> taken;
        taken.swap(reapplied);
        return taken;
    }
};

RectServicesRecord* gRectServicesRecord = nullptr;

void RecordReapply(UI::RectTransform& rect)
{
    gRectServicesRecord->reapplied.push_back(rect.GetName());
}

bool ServeSpriteSizing(GameObject&, UI::SpriteRendererSizing& sizing)
{
    sizing = gRectServicesRecord->sizing;
    return gRectServicesRecord->hasSpriteRenderer;
}

UI::RectTransformServices MakeRecordingServices()
{
    UI::RectTransformServices services;
    services.sendReapplyDrivenProperties = RecordReapply;
    services.getSpriteRendererSizing = ServeSpriteSizing;
    return services;
}

const UI::RectTransformServices kRecordingServices = MakeRecordingServices();

class ScopedRectServices : public RectServicesRecord
{
  public:
    ScopedRectServices() : m_Previous(UI::RectTransform::SetServices(&kRecordingServices))
    {
        gRectServicesRecord = this;
    }
    ~ScopedRectServices()
    {
        UI::RectTransform::SetServices(m_Previous);
        gRectServicesRecord = nullptr;
    }
    ScopedRectServices(const ScopedRectServices&) = delete;
    ScopedRectServices& operator=(const ScopedRectServices&) = delete;

  private:
    const UI::RectTransformServices* m_Previous;
};

// P: a root rect transform with the rectangle (-100, -50, 200, 100); R under it, anchored at P's
// bottom-left corner, so that R's anchored position is its local position minus (-100, -50).
class RectTransformUpdateTest : public RectTransformTest
{
  protected:
    void SetUp() override
    {
        RectTransformTest::SetUp();
        GameManagerTable::SetManager(kManagerSlotMonoManager,
                                     NewTestObject<TestSlotManager<kManagerSlotMonoManager>>());
        m_P = NewRect("P");
        m_P->SetSizeDelta(Vector2f(200.0f, 100.0f));
        m_R = NewRect("R", m_P);
        m_R->SetAnchorMin(Vector2f(0.0f, 0.0f));
        m_R->SetAnchorMax(Vector2f(0.0f, 0.0f));
        m_R->SetAnchoredPosition(Vector2f(10.0f, 20.0f));
        UI::RectTransform::UpdateAllRectTransforms();
        m_RectDispatch.collections.clear();
        TakeJournal();
        m_Services.TakeReapplied();
    }

    ScopedRectServices m_Services;
    UI::RectTransform* m_P = nullptr;
    UI::RectTransform* m_R = nullptr;
};

TEST_F(RectTransformUpdateTest, TheSystemsAreRegisteredForTheRectTransformType)
{
    const int change = UI::RectTransform::GetChangeSystemHandle();
    const int hierarchy = UI::RectTransform::GetHierarchySystemHandle();
    ASSERT_GE(change, 0);
    ASSERT_GE(hierarchy, 0);
    EXPECT_EQ("gRectTransformGlobalTChangeSystem", m_RectDispatch.changeSystems[change].name);
    EXPECT_EQ(uint32_t(kTransformChangePosition), m_RectDispatch.changeSystems[change].kinds);
    EXPECT_EQ(TypeOf<UI::RectTransform>(), m_RectDispatch.changeSystems[change].type);
    EXPECT_EQ("gRectTransformParentHierarchyChangeSystem", m_RectDispatch.hierarchySystems[hierarchy].name);
    EXPECT_EQ(uint32_t(kHierarchyChangeParent), m_RectDispatch.hierarchySystems[hierarchy].types);
    EXPECT_EQ(uint64_t(1) << change, UI::RectTransform::GetChangeSystemMask());
}

TEST_F(RectTransformUpdateTest, AForeignMoveBecomesTheAnchoredPositionWhenRead)
{
    EXPECT_EQ(Vector3f(-90, -30, 0), m_R->GetLocalPosition());
    m_R->SetLocalPosition(Vector3f(-70.0f, -10.0f, 4.0f));
    EXPECT_EQ(Vector2f(30.0f, 40.0f), m_R->GetAnchoredPosition());

    // Through the world position under a moved and scaled father.
    m_P->SetLocalPositionRotationScale(Vector3f(1000.0f, 0.0f, 0.0f), Quaternionf::identity(),
                                       Vector3f(2.0f, 2.0f, 2.0f));
    m_R->SetPosition(Vector3f(1000.0f + 2.0f * 50.0f, 2.0f * 60.0f, 8.0f));
    EXPECT_EQ(Vector2f(150.0f, 110.0f), m_R->GetAnchoredPosition());
    EXPECT_EQ(Vector3f(50, 60, 4), m_R->GetLocalPosition());
}

TEST_F(RectTransformUpdateTest, ASetterSettlesAPendingMoveFirst)
{
    m_R->SetLocalPosition(Vector3f(-70.0f, -10.0f, 0.0f));
    // Without the settling the size change would put R back at its old anchored position.
    ASSERT_TRUE(m_R->SetSizeDelta(Vector2f(10.0f, 10.0f)));
    EXPECT_EQ(Vector3f(-70, -10, 0), m_R->GetLocalPosition());
    EXPECT_EQ(Vector2f(30.0f, 40.0f), m_R->GetAnchoredPosition());
}

TEST_F(RectTransformUpdateTest, TheFrameUpdateRecomputesOnlyTheMovedRectTransforms)
{
    UI::RectTransform* other = NewRect("other", m_P);
    UI::RectTransform::UpdateAllRectTransforms();
    m_RectDispatch.collections.clear();
    // A recomputation of other would replace this stale field by the value its local position implies.
    other->SetAnchoredPositionField(Vector2f(1000.0f, 1000.0f));
    UI::RectTransform* child = NewRect("child", m_R);
    UI::RectTransform::UpdateAllRectTransforms();
    m_RectDispatch.collections.clear();

    m_R->SetLocalPosition(Vector3f(-70.0f, -10.0f, 0.0f));
    UI::RectTransform::UpdateAllRectTransforms();
    // R moved, and with it its child's world position; other did not move.
    EXPECT_EQ((std::vector<Strings>{{"R", "child"}}), m_RectDispatch.collections);
    EXPECT_EQ(Vector2f(1000.0f, 1000.0f), other->GetAnchoredPosition());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), child->GetAnchoredPosition());
    EXPECT_EQ(Vector2f(30.0f, 40.0f), m_R->GetAnchoredPosition());

    // Nothing is pending any more.
    UI::RectTransform::UpdateAllRectTransforms();
    EXPECT_EQ((Strings{}), m_RectDispatch.collections.back());
}

TEST_F(RectTransformUpdateTest, ThePlayerLoopSlotRunsTheFrameUpdate)
{
    const PlayerLoopSlotFunction slot = GetPlayerLoopSlot(PlayerLoopSlot::RectTransformUpdate);
    ASSERT_NE(nullptr, slot);
    m_R->SetLocalPosition(Vector3f(-70.0f, -10.0f, 0.0f));
    slot();
    EXPECT_EQ((std::vector<Strings>{{"R"}}), m_RectDispatch.collections);
}

TEST_F(RectTransformUpdateTest, TheUpdateMovesNothingThatTheLayoutPlaced)
{
    ASSERT_TRUE(m_R->SetAnchoredPosition(Vector2f(-5.0f, 7.0f)));
    ASSERT_TRUE(m_P->SetSizeDelta(Vector2f(300.0f, 100.0f)));
    UI::RectTransform::UpdateAllRectTransforms();
    EXPECT_EQ((std::vector<Strings>{{}}), m_RectDispatch.collections);
    // P's new left edge is at -150: R followed its anchor.
    EXPECT_EQ(Vector3f(-155, -43, 0), m_R->GetLocalPosition());
}

TEST_F(RectTransformUpdateTest, PendingMovesAreSettledBeforeAnyReparenting)
{
    Transform* loose = NewTransform("loose");
    m_R->SetLocalPosition(Vector3f(-70.0f, -10.0f, 0.0f));
    ASSERT_TRUE(m_P->SetParent(loose, 0));
    ASSERT_FALSE(m_RectDispatch.collections.empty());
    EXPECT_EQ((Strings{"R"}), m_RectDispatch.collections.front());
    EXPECT_EQ(Vector2f(30.0f, 40.0f), m_R->GetAnchoredPosition());
}

TEST_F(RectTransformUpdateTest, ReparentingWithTheWorldPoseKeepsTheWorldPositionAndTheSize)
{
    // R stretched over P with a 10 unit inset: size (180, 80), world position (5, 5, 0).
    m_R->SetAnchorMin(Vector2f(0.0f, 0.0f));
    m_R->SetAnchorMax(Vector2f(1.0f, 1.0f));
    m_R->SetSizeDelta(Vector2f(-20.0f, -20.0f));
    m_R->SetAnchoredPosition(Vector2f(5.0f, 5.0f));
    ASSERT_EQ(Rectf(-90, -40, 180, 80), m_R->GetRect());
    ASSERT_TRUE(VectorNear(m_R->GetPosition(), Vector3f(5, 5, 0), 1e-6f));

    // Q: 400 x 300 at (500, 0, 0), scaled by 2.
    UI::RectTransform* q = NewRect("Q");
    q->SetSizeDelta(Vector2f(400.0f, 300.0f));
    q->SetLocalPositionRotationScale(Vector3f(500.0f, 0.0f, 0.0f), Quaternionf::identity(),
                                     Vector3f(2.0f, 2.0f, 2.0f));
    TakeJournal();
    ASSERT_TRUE(m_R->SetParent(q, Transform::kWorldPositionStays));

    EXPECT_TRUE(VectorNear(m_R->GetPosition(), Vector3f(5, 5, 0), 1e-5f));
    EXPECT_EQ(Rectf(-90, -40, 180, 80), m_R->GetRect());
    // Under Q the same size needs (180 - 400, 80 - 300); the local position (-247.5, 2.5) is Q's centre
    // plus the anchored position.
    EXPECT_EQ(Vector2f(-220.0f, -220.0f), m_R->GetSizeDelta());
    EXPECT_TRUE(VectorNear(m_R->GetLocalPosition(), Vector3f(-247.5f, 2.5f, 0.0f), 1e-5f));
    const Vector2f anchored = m_R->GetAnchoredPosition();
    EXPECT_TRUE(VectorNear(Vector3f(anchored.x, anchored.y, 0.0f), Vector3f(-247.5f, 2.5f, 0.0f), 1e-5f));
    EXPECT_EQ("", CheckHierarchyAgainstTree(*q));

    // Keeping the local values restores nothing: the layout values stay and place R in P's rectangle.
    ASSERT_TRUE(m_R->IsRectTransform());
    ASSERT_FALSE(NewTransform("plain")->IsRectTransform());
    ASSERT_TRUE(m_R->SetParent(m_P, Transform::kLocalPositionStays));
    EXPECT_EQ(Vector2f(-220.0f, -220.0f), m_R->GetSizeDelta());
    EXPECT_EQ(Vector2f(200.0f - 220.0f, 100.0f - 220.0f), m_R->GetRect().GetSize());
    EXPECT_TRUE(VectorNear(m_R->GetLocalPosition(), Vector3f(-247.5f, 2.5f, 0.0f), 1e-5f));
}

TEST_F(RectTransformUpdateTest, ANewFatherLaysTheRectTransformOutInItsRectangle)
{
    UI::RectTransform* loose = NewRect("loose");
    loose->SetAnchorMin(Vector2f(0.0f, 0.0f));
    loose->SetAnchorMax(Vector2f(1.0f, 1.0f));
    loose->SetSizeDelta(Vector2f(0.0f, 0.0f));
    ASSERT_EQ(Rectf(0, 0, 0, 0), loose->GetRect());
    TakeJournal();

    ASSERT_TRUE(loose->SetParent(m_P, 0));
    EXPECT_EQ(Rectf(-100, -50, 200, 100), loose->GetCachedRect());
    EXPECT_EQ(Vector3f(0, 0, 0), loose->GetLocalPosition());
    Strings rectMessages;
    for (const std::string& entry : TakeJournal())
        if (entry.find("OnRect") == 0)
            rectMessages.push_back(entry);
    EXPECT_EQ((Strings{"OnRectTransformDimensionsChange(loose)"}), rectMessages);
}

TEST_F(RectTransformUpdateTest, CaptureAndRestoreGiveBackTheWorldPositionAndSize)
{
    Vector3f world;
    float width = 0.0f;
    float height = 0.0f;
    m_R->CaptureWorldPositionAndSize(world, width, height);
    EXPECT_EQ(Vector3f(-90, -30, 0), world);
    EXPECT_EQ(100.0f, width);
    EXPECT_EQ(100.0f, height);

    m_R->SetSizeDelta(Vector2f(40.0f, 60.0f));
    m_R->SetAnchoredPosition(Vector2f(0.0f, 0.0f));
    TakeJournal();
    m_R->RestoreWorldPositionAndSize(world, width, height, 0);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(Vector2f(100.0f, 100.0f), m_R->GetSizeDelta());
    EXPECT_EQ(Vector2f(10.0f, 20.0f), m_R->GetAnchoredPosition());
    EXPECT_EQ(world, m_R->GetPosition());

    // A root maps the world-space difference as it is; message flag 1 announces.
    ASSERT_TRUE(m_P->SetSizeDelta(Vector2f(50.0f, 50.0f)));
    TakeJournal();
    m_P->RestoreWorldPositionAndSize(Vector3f(3.0f, 4.0f, 0.0f), 200.0f, 100.0f,
                                     UI::RectTransform::kSendDimensionsChange);
    EXPECT_EQ(Vector2f(3.0f, 4.0f), m_P->GetAnchoredPosition());
    EXPECT_EQ(Rectf(-100, -50, 200, 100), m_P->GetRect());
    EXPECT_EQ((Strings{"OnRectTransformDimensionsChange(P)"}), TakeJournal());
}

TEST_F(RectTransformUpdateTest, ReplacingATransformKeepsItsPlacement)
{
    Transform* plain = NewTransform("plain", m_P);
    plain->SetLocalPositionRotationScale(Vector3f(10.0f, 20.0f, 3.0f), Quaternionf(0.0f, 0.0f, 0.6f, 0.8f),
                                         Vector3f(1.0f, 2.0f, 1.0f));
    const Vector3f world = plain->GetPosition();
    UI::RectTransform* rect = NewTestObject<UI::RectTransform>();
    rect->Reset();
    plain->GetGameObject().ReplaceTransform(rect);

    EXPECT_EQ(Vector2f(10.0f, 20.0f), rect->GetAnchoredPosition());
    EXPECT_EQ(Vector3f(10, 20, 3), rect->GetLocalPosition());
    EXPECT_EQ(world, rect->GetPosition());
    EXPECT_EQ(Vector3f(1, 2, 1), rect->GetLocalScale());
    EXPECT_EQ(Rectf(-50, -50, 100, 100), rect->GetRect());
    EXPECT_EQ(m_P, rect->GetParent());
}

// Awake modes: which announce the size and which ask for driven properties to be reapplied.
struct AwakeCase
{
    int mode;
    bool announces;
    bool reapplies;
};

void PrintTo(const AwakeCase& value, std::ostream* os)
{
    *os << "mode " << value.mode;
}

const AwakeCase kAwakeCases[] = {
    {kDefaultAwakeFromLoad, true, true},
    {kDidLoadFromDisk, false, false},
    {kInstantiateOrCreateFromCodeAwakeFromLoad, false, false},
    {kActivateAwakeFromLoad, false, true},
    {16, true, true},
};

class RectTransformAwakeTest : public RectTransformUpdateTest, public ::testing::WithParamInterface<AwakeCase>
{
};

TEST_P(RectTransformAwakeTest, AnnouncesAndAsksForReapplicationAsTheModeSays)
{
    const AwakeCase& c = GetParam();
    UI::RectTransform* fresh = NewUnawakenedRect("fresh");
    fresh->AwakeFromLoad(static_cast<AwakeFromLoadMode>(c.mode));
    EXPECT_EQ(c.announces ? Strings{"OnRectTransformDimensionsChange(fresh)"} : Strings{}, TakeJournal());
    EXPECT_EQ(c.reapplies ? Strings{"fresh"} : Strings{}, m_Services.TakeReapplied());
    EXPECT_EQ(Rectf(-50, -50, 100, 100), fresh->GetCachedRect());
    EXPECT_FALSE(fresh->IsRectDirty());
}

INSTANTIATE_TEST_SUITE_P(Modes, RectTransformAwakeTest, ::testing::ValuesIn(kAwakeCases),
                         [](const ::testing::TestParamInfo<AwakeCase>& info)
                         { return "Mode" + std::to_string(info.param.mode); });

TEST_F(RectTransformUpdateTest, DrivenPropertiesNeedTheScriptingManager)
{
    GameManagerTable::SetManager(kManagerSlotMonoManager, nullptr);
    NewUnawakenedRect("fresh")->AwakeFromLoad(kDefaultAwakeFromLoad);
    m_R->Deactivate(kNormalDeactivate);
    EXPECT_TRUE(m_Services.TakeReapplied().empty());
}

TEST_F(RectTransformUpdateTest, RemovalIsAnnouncedToTheSubtreeInPreOrder)
{
    Transform* plain = NewTransform("plain", m_R);
    NewRect("deep", plain);
    NewRect("second", m_R);
    TakeJournal();
    m_Services.TakeReapplied();

    m_R->Deactivate(kNormalDeactivate);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ((Strings{"R"}), m_Services.TakeReapplied());

    m_R->Deactivate(kWillDestroySingleComponentDeactivate);
    EXPECT_EQ((Strings{"OnRectTransformRemoved(R)", "OnRectTransformRemoved(deep)",
                       "OnRectTransformRemoved(second)"}),
              TakeJournal());
    EXPECT_EQ((Strings{"R"}), m_Services.TakeReapplied());
}

// Layout defaults from the game object's sprite renderer.
struct ContextCase
{
    const char* name;
    bool hasSpriteRenderer;
    bool hasSprite;
    Vector2f spriteSize;
    Vector2f boundsMin;
    Vector2f expectedSizeDelta;
    Vector2f expectedPivot;
};
VELMO_PRINT_CASE_AS_NAME(ContextCase)

const ContextCase kContextCases[] = {
    {"NoSpriteRenderer", false, false, {}, {}, {100, 100}, {0.5f, 0.5f}},
    {"SpriteRendererWithoutSprite", true, false, {}, {}, {1, 1}, {0.5f, 0.5f}},
    {"Sprite", true, true, {2, 4}, {-0.5f, -1}, {2, 4}, {0.25f, 0.25f}},
    {"SpriteOfZeroWidthKeepsThePivot", true, true, {0, 3}, {0, -1}, {0, 3}, {0.5f, 0.5f}},
};

class RectTransformContextTest : public RectTransformUpdateTest,
                                 public ::testing::WithParamInterface<ContextCase>
{
};

TEST_P(RectTransformContextTest, LayoutDefaultsFollowTheSprite)
{
    const ContextCase& c = GetParam();
    m_Services.hasSpriteRenderer = c.hasSpriteRenderer;
    m_Services.sizing.hasSprite = c.hasSprite;
    m_Services.sizing.size = c.spriteSize;
    m_Services.sizing.boundsMin = c.boundsMin;
    m_R->SetPivot(Vector2f(0.5f, 0.5f));
    m_R->SetSizeDelta(Vector2f(100.0f, 100.0f));

    m_R->ResetToLayoutDefaults();
    EXPECT_EQ(Vector2f(0.5f, 0.5f), m_R->GetAnchorMin());
    EXPECT_EQ(Vector2f(0.5f, 0.5f), m_R->GetAnchorMax());
    EXPECT_EQ(c.expectedSizeDelta, m_R->GetSizeDelta());
    EXPECT_EQ(c.expectedPivot, m_R->GetPivot());
    // The anchored position stays; the layout now places R at P's centre.
    EXPECT_EQ(Vector2f(10.0f, 20.0f), m_R->GetAnchoredPosition());
    const Rectf rect = m_R->GetRect();
    EXPECT_EQ(Vector3f(10, 20, 0), m_R->GetLocalPosition());
    EXPECT_EQ(c.expectedSizeDelta, rect.GetSize());
}

INSTANTIATE_TEST_SUITE_P(Cases, RectTransformContextTest, ::testing::ValuesIn(kContextCases),
                         CaseNameGenerator());

// Animation binding.
class RectTransformBindingTest : public RectTransformUpdateTest
{
  protected:
    void SetUp() override
    {
        RectTransformUpdateTest::SetUp();
        m_Binding = UI::RectTransformPropertyBinding::Create();
    }
    void TearDown() override
    {
        UI::RectTransformPropertyBinding::Destroy(m_Binding);
        RectTransformUpdateTest::TearDown();
    }

    // Binds the attribute to R; false when it does not bind.
    bool Bind(const char* attribute, BoundProperty& bound)
    {
        CurveBinding curve;
        if (!m_Binding->ResolveAttribute(core::string(attribute), false, curve))
            return false;
        bound.targetObject = m_R;
        return m_Binding->BindToTarget(m_R, curve, bound) != nullptr;
    }

    UI::RectTransformPropertyBinding* m_Binding = nullptr;
};

TEST_F(RectTransformBindingTest, ElevenPropertiesBindByExactName)
{
    EXPECT_EQ(11u, m_Binding->GetGenericBinding().GetCount());
    BoundProperty bound;
    for (const char* name : {"m_LocalPosition.z", "m_AnchoredPosition.x", "m_AnchoredPosition.y",
                             "m_AnchorMin.x", "m_AnchorMin.y", "m_AnchorMax.x", "m_AnchorMax.y",
                             "m_SizeDelta.x", "m_SizeDelta.y", "m_Pivot.x", "m_Pivot.y"})
        EXPECT_TRUE(Bind(name, bound)) << name;
    EXPECT_FALSE(Bind("m_sizeDelta.x", bound));
    EXPECT_FALSE(Bind("m_Position.x", bound));
    CurveBinding curve;
    EXPECT_FALSE(m_Binding->ResolveAttribute(core::string("m_Pivot.x"), true, curve));
    EXPECT_TRUE(m_Binding->PropertyPathToAttribute(m_R, "m_Pivot.x").empty());
}

TEST_F(RectTransformBindingTest, WritesGoThroughTheSettersAndAskForReapplicationOnChange)
{
    BoundProperty bound;
    ASSERT_TRUE(Bind("m_SizeDelta.y", bound));
    EXPECT_EQ(100.0f, m_Binding->GetFloatValue(bound));
    m_Binding->SetFloatValue(bound, 30.0f);
    EXPECT_EQ(Vector2f(100.0f, 30.0f), m_R->GetSizeDelta());
    EXPECT_EQ(Rectf(-50, -15, 100, 30), m_R->GetRect());
    EXPECT_EQ((Strings{"OnRectTransformDimensionsChange(R)"}), TakeJournal());
    EXPECT_EQ((Strings{"R"}), m_Services.TakeReapplied());
    m_Binding->SetFloatValue(bound, 30.0f);
    EXPECT_TRUE(m_Services.TakeReapplied().empty());

    // The anchored position is read with pending moves settled.
    ASSERT_TRUE(Bind("m_AnchoredPosition.x", bound));
    m_R->SetLocalPosition(Vector3f(-70.0f, -30.0f, 0.0f));
    EXPECT_EQ(30.0f, m_Binding->GetFloatValue(bound));
    m_Binding->SetFloatValue(bound, 12.0f);
    EXPECT_EQ(Vector3f(-88, -30, 0), m_R->GetLocalPosition());
    EXPECT_EQ((Strings{"R"}), m_Services.TakeReapplied());
}

TEST_F(RectTransformBindingTest, TheDepthIsAStoredPositionFollowedByAnAwake)
{
    BoundProperty bound;
    ASSERT_TRUE(Bind("m_LocalPosition.z", bound));
    m_Binding->SetFloatValue(bound, 5.0f);
    EXPECT_EQ(Vector3f(-90, -30, 5), m_R->GetLocalPosition());
    EXPECT_EQ(5.0f, m_Binding->GetFloatValue(bound));
    EXPECT_EQ((Strings{"R"}), m_Services.TakeReapplied());
    m_Binding->SetFloatValue(bound, 5.0f);
    EXPECT_TRUE(m_Services.TakeReapplied().empty());
}

TEST_F(RectTransformTest, WithoutADispatchLayoutStillWorks)
{
    const UI::RectTransformDispatch* previous = UI::RectTransform::SetDispatch(nullptr);
    EXPECT_EQ(-1, UI::RectTransform::GetChangeSystemHandle());
    EXPECT_EQ(0u, UI::RectTransform::GetChangeSystemMask());
    UI::RectTransform* rect = NewRect("alone");
    ASSERT_TRUE(rect->SetAnchoredPosition(Vector2f(2.0f, 3.0f)));
    EXPECT_EQ(Vector3f(2, 3, 0), rect->GetLocalPosition());
    UI::RectTransform::UpdateAllRectTransforms();
    UI::RectTransform::SetDispatch(previous);
    EXPECT_GE(UI::RectTransform::GetChangeSystemHandle(), 0);
}
} // namespace
