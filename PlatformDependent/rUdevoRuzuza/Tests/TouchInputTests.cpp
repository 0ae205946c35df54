#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "PlatformDependent/rUdevoRuzuza/ScreenManagerIPhone.h"
#include "PlatformDependent/rUdevoRuzuza/TouchInput.h"
#include "PlatformDependent/rUdevoRuzuza/Tests/PlatformTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace TouchInputTestsLocal
{
typedef ScopedHooks<TouchInputHooks, SetTouchInputHooks, GetTouchInputHooks> ScopedTouchHooks;
typedef ScopedHooks<InputManagerHooks, SetInputManagerHooks, GetInputManagerHooks> ScopedInputHooks;

// The screen is 750 x 1334 pixels; the views are 375 x 667 points (two pixels per point).
constexpr int kScreenWidth = 750;
constexpr int kScreenHeight = 1334;

PlatformTouchView* gMainView = nullptr;
PlatformTouchView* MainView()
{
    return gMainView;
}

template <class T> struct Releaser
{
    void operator()(T* object) const { object->Release(); }
};
template <class T> using Ref = std::unique_ptr<T, Releaser<T>>;

class TouchPoolTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetMainRenderingSize(kScreenWidth, kScreenHeight);
        ResetTouchCapabilityCache();
        m_Pool->Reset();
    }
    void TearDown() override { ResetTouchCapabilityCache(); }

    // A new finger on a view, with one reference held by the test.
    PlatformTouch* NewTouch(PlatformTouchView* onView = nullptr)
    {
        m_Touches.emplace_back(new PlatformTouch(onView != nullptr ? onView : m_View.get()));
        return m_Touches.back().get();
    }

    // One event of one touch at a location in window points and a timestamp; the previous location is
    // the one before this event.
    void Event(PlatformTouch* touch, int phase, float x, float y, double time)
    {
        touch->previousLocation = phase == kTouchPhaseBegan ? Vector2f(x, y) : touch->location;
        touch->location = Vector2f(x, y);
        touch->phase = phase;
        touch->timestamp = time;
        std::vector<PlatformTouch*> all;
        for (auto& t : m_Touches)
        {
            if (t->phase != kTouchPhaseEnded && t->phase != kTouchPhaseCanceled)
                all.push_back(t.get());
        }
        m_Pool->Update(std::span<PlatformTouch* const>(&touch, 1), all);
    }

    // The touch step, then the records it published.
    std::vector<TouchRecord> Frame()
    {
        m_Pool->Process();
        std::vector<TouchRecord> records(m_Pool->GetActiveTouchCount());
        for (int i = 0; i < static_cast<int>(records.size()); ++i)
            EXPECT_TRUE(m_Pool->GetTouchRecord(i, &records[i]));
        return records;
    }

    std::unique_ptr<TouchPool> m_Pool = std::make_unique<TouchPool>();
    Ref<PlatformTouchView> m_View{new PlatformTouchView(Vector2f(0, 0), Vector2f(375, 667))};
    std::vector<Ref<PlatformTouch>> m_Touches;
};

struct ExpectedRecord
{
    int fingerId;
    int phase;
    float deltaX, deltaY;
    float timeDelta;
};

void ExpectRecords(const std::vector<ExpectedRecord>& expected, const std::vector<TouchRecord>& actual,
                   const char* frame)
{
    SCOPED_TRACE(frame);
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].fingerId, actual[i].fingerId) << i;
        EXPECT_EQ(expected[i].phase, actual[i].phase) << i;
        EXPECT_FLOAT_EQ(expected[i].deltaX, actual[i].positionDelta.x) << i;
        EXPECT_FLOAT_EQ(expected[i].deltaY, actual[i].positionDelta.y) << i;
        EXPECT_NEAR(expected[i].timeDelta, actual[i].timeDelta, 1e-5) << i;
    }
}

TEST_F(TouchPoolTest, TapWithinOneFrameIsBeganThenEndedThenGone)
{
    PlatformTouch* t = NewTouch();
    Event(t, kTouchPhaseBegan, 100, 100, 1.0);
    Event(t, kTouchPhaseEnded, 100, 100, 1.05);
    ExpectRecords({{0, kTouchPhaseBegan, 0, 0, 0.05f}}, Frame(), "frame 1");
    ExpectRecords({{0, kTouchPhaseEnded, 0, 0, 0.05f}}, Frame(), "frame 2");
    ExpectRecords({}, Frame(), "frame 3");
    EXPECT_EQ(0, m_Pool->GetPoolCount());
    // The slot let go of the touch; the old frame entry holds it until a new record overwrites it.
    EXPECT_EQ(2, t->GetRefCount());
    Event(NewTouch(), kTouchPhaseBegan, 0, 0, 2.0);
    ExpectRecords({{0, kTouchPhaseBegan, 0, 0, 0}}, Frame(), "a new finger takes id 0");
    EXPECT_EQ(1, t->GetRefCount());
}

TEST_F(TouchPoolTest, MovesInOneFrameAddUpAndStationaryKeepsTheTimeDelta)
{
    PlatformTouch* t = NewTouch();
    Event(t, kTouchPhaseBegan, 100, 100, 0.0);
    Event(t, kTouchPhaseMoved, 100, 100, 0.01); // began and moved in one frame stay began
    ExpectRecords({{0, kTouchPhaseBegan, 0, 0, 0.01f}}, Frame(), "began");
    Event(t, kTouchPhaseMoved, 110, 100, 0.1);
    Event(t, kTouchPhaseMoved, 120, 90, 0.2);
    // 20 points right and 10 up: 40 pixels right, 20 pixels up (y grows upward on the screen).
    ExpectRecords({{0, kTouchPhaseMoved, 40, 20, 0.19f}}, Frame(), "moved twice");
    ExpectRecords({{0, kTouchPhaseStationary, 0, 0, 0.19f}}, Frame(), "no event");
    Event(t, kTouchPhaseEnded, 120, 90, 0.5);
    ExpectRecords({{0, kTouchPhaseEnded, 0, 0, 0.3f}}, Frame(), "ended");
    ExpectRecords({}, Frame(), "after");
}

TEST_F(TouchPoolTest, EndAfterMoveInOneFrameEndsInThatFrame)
{
    PlatformTouch* t = NewTouch();
    Event(t, kTouchPhaseBegan, 0, 0, 0.0);
    Frame();
    Event(t, kTouchPhaseMoved, 10, 0, 0.1);
    Event(t, kTouchPhaseCanceled, 10, 0, 0.2);
    ExpectRecords({{0, kTouchPhaseCanceled, 20, 0, 0.2f}}, Frame(), "cancelled");
    ExpectRecords({}, Frame(), "gone");
}

TEST_F(TouchPoolTest, FingerIdsAreSlotsAndTheLowestFreeSlotIsReused)
{
    PlatformTouch* a = NewTouch();
    PlatformTouch* b = NewTouch();
    Event(a, kTouchPhaseBegan, 10, 10, 0.0);
    Event(b, kTouchPhaseBegan, 20, 20, 0.0);
    ExpectRecords({{0, kTouchPhaseBegan, 0, 0, 0}, {1, kTouchPhaseBegan, 0, 0, 0}}, Frame(), "two down");
    Event(a, kTouchPhaseEnded, 10, 10, 0.1);
    ExpectRecords({{0, kTouchPhaseEnded, 0, 0, 0.1f}, {1, kTouchPhaseStationary, 0, 0, 0}}, Frame(), "a up");
    PlatformTouch* c = NewTouch();
    Event(c, kTouchPhaseBegan, 30, 30, 0.2);
    ExpectRecords({{0, kTouchPhaseBegan, 0, 0, 0}, {1, kTouchPhaseStationary, 0, 0, 0}}, Frame(), "c takes 0");
    Event(b, kTouchPhaseEnded, 20, 20, 0.3);
    Event(c, kTouchPhaseEnded, 30, 30, 0.3);
    Frame();
    EXPECT_EQ(0, m_Pool->GetPoolCount());
}

TEST_F(TouchPoolTest, ATouchThatLeavesTheScreenWithoutAnEndIsCancelledAtTheNextEvent)
{
    PlatformTouch* a = NewTouch();
    PlatformTouch* b = NewTouch();
    Event(a, kTouchPhaseBegan, 10, 10, 0.0);
    Event(b, kTouchPhaseBegan, 20, 20, 0.0);
    Frame();
    // b's end never arrives: it is absent from the set of all touches of a's next event.
    b->phase = kTouchPhaseEnded;
    Event(a, kTouchPhaseMoved, 15, 10, 0.1);
    ExpectRecords({{0, kTouchPhaseMoved, 10, 0, 0.1f}, {1, kTouchPhaseCanceled, 0, 0, 0}}, Frame(), "b lost");
    ExpectRecords({{0, kTouchPhaseStationary, 0, 0, 0.1f}}, Frame(), "a alone");
}

TEST_F(TouchPoolTest, PositionsArePixelsFromTheBottomLeftAndRawPositionsArePoints)
{
    PlatformTouch* t = NewTouch();
    Event(t, kTouchPhaseBegan, 0, 0, 0.0); // the top left corner of the view
    std::vector<TouchRecord> records = Frame();
    ASSERT_EQ(1u, records.size());
    EXPECT_FLOAT_EQ(0.0f, records[0].position.x);
    EXPECT_FLOAT_EQ(static_cast<float>(kScreenHeight), records[0].position.y);
    Event(t, kTouchPhaseMoved, 375.0f / 2, 667, 0.1);
    records = Frame();
    EXPECT_FLOAT_EQ(kScreenWidth / 2.0f, records[0].position.x);
    EXPECT_FLOAT_EQ(0.0f, records[0].position.y);
    EXPECT_FLOAT_EQ(375.0f / 2, records[0].rawPosition.x);
    EXPECT_FLOAT_EQ(667.0f, records[0].rawPosition.y);
}

TEST_F(TouchPoolTest, The129thTouchFindsNoSlot)
{
    LogCapture capture;
    for (int i = 0; i < kMaxTouchCount + 1; ++i)
        Event(NewTouch(), kTouchPhaseBegan, static_cast<float>(i), 0, 0.0);
    EXPECT_EQ(1, capture.Count("Out of free touches!"));
    EXPECT_TRUE(capture.Has("Out of free touches!", kLogModeError));
    std::vector<TouchRecord> records = Frame();
    ASSERT_EQ(static_cast<size_t>(kMaxTouchCount), records.size());
    EXPECT_EQ(kMaxTouchCount - 1, records.back().fingerId);
    // While the others stay down, the last finger still gets nothing.
    Event(m_Touches.back().get(), kTouchPhaseMoved, 1, 1, 0.1);
    EXPECT_EQ(2, capture.Count("Out of free touches!"));
}

TEST_F(TouchPoolTest, IgnoredViewsAreDroppedAndEngineCoordinateViewsMeasureInTheMainView)
{
    Ref<PlatformTouchView> toolbar(new PlatformTouchView(Vector2f(0, 600), Vector2f(375, 67)));
    Ref<PlatformTouchView> overlay(new PlatformTouchView(Vector2f(0, 0), Vector2f(100, 100)));
    gMainView = m_View.get();
    TouchInputHooks hooks;
    hooks.getMainView = MainView;
    ScopedTouchHooks scoped(hooks);
    m_Pool->SetViewTouchProcessing(toolbar.get(), 0);
    m_Pool->SetViewTouchProcessing(overlay.get(), 1);

    Event(NewTouch(toolbar.get()), kTouchPhaseBegan, 10, 620, 0.0);
    Event(NewTouch(overlay.get()), kTouchPhaseBegan, 375, 0, 0.0);
    std::vector<TouchRecord> records = Frame();
    ASSERT_EQ(1u, records.size());
    // Measured in the main view's 375 x 667 points, not the overlay's 100 x 100.
    EXPECT_FLOAT_EQ(static_cast<float>(kScreenWidth), records[0].position.x);

    // Another mode takes the view out of both sets: its touches count, in its own coordinates.
    m_Pool->SetViewTouchProcessing(toolbar.get(), 2);
    Event(NewTouch(toolbar.get()), kTouchPhaseBegan, 0, 600, 0.0);
    EXPECT_EQ(2, static_cast<int>(Frame().size()));
    EXPECT_EQ(3, toolbar->GetRefCount()) << "the test's and its two touches' references only";
    gMainView = nullptr;
}

bool Yes()
{
    return true;
}

TEST_F(TouchPoolTest, PressureIsOneWithoutForceTouchAndTheForceWithIt)
{
    PlatformTouch* t = NewTouch();
    t->force = 0.5f;
    t->maximumPossibleForce = 6.0f;
    Event(t, kTouchPhaseBegan, 0, 0, 0.0);
    std::vector<TouchRecord> records = Frame();
    EXPECT_FLOAT_EQ(1.0f, records[0].pressure);
    EXPECT_FLOAT_EQ(1.0f, records[0].maximumPressure);
    EXPECT_FALSE(IsTouchPressureSupported());

    TouchInputHooks hooks;
    hooks.forceTouchAvailable = Yes;
    ScopedTouchHooks scoped(hooks);
    ResetTouchCapabilityCache();
    Event(t, kTouchPhaseMoved, 1, 0, 0.1);
    records = Frame();
    EXPECT_FLOAT_EQ(0.5f, records[0].pressure);
    EXPECT_FLOAT_EQ(6.0f, records[0].maximumPressure);
    EXPECT_TRUE(IsTouchPressureSupported());
}

TEST_F(TouchPoolTest, StylusDetailsUsePreciseLocationsAndAngles)
{
    TouchInputHooks hooks;
    hooks.deviceSupportsStylus = Yes;
    ScopedTouchHooks scoped(hooks);
    ResetTouchCapabilityCache();
    SetStylusDetailsEnabled(true);
    PlatformTouch* pen = NewTouch();
    pen->type = kTouchTypeStylus;
    pen->preciseLocation = Vector2f(10.25f, 20.5f);
    pen->precisePreviousLocation = Vector2f(10.25f, 20.5f);
    pen->altitudeAngle = 0.75f;
    pen->azimuthAngle = 1.5f;
    pen->force = 0.25f;
    pen->maximumPossibleForce = 4.0f;
    Event(pen, kTouchPhaseBegan, 10, 20, 0.0);
    std::vector<TouchRecord> records = Frame();
    SetStylusDetailsEnabled(false);
    ASSERT_EQ(1u, records.size());
    EXPECT_FLOAT_EQ(10.25f, records[0].rawPosition.x);
    EXPECT_FLOAT_EQ(20.5f, records[0].rawPosition.y);
    EXPECT_FLOAT_EQ(0.75f, records[0].altitudeAngle);
    EXPECT_FLOAT_EQ(1.5f, records[0].azimuthAngle);
    EXPECT_FLOAT_EQ(0.25f, records[0].pressure) << "a stylus always reports its force";
    EXPECT_TRUE(IsTouchPressureSupported());
}

TEST(ViewToScreenPositionTest, ScalesToTheScreenAndFlipsY)
{
    const Vector2f screen(750, 1334);
    const Vector2f view(375, 667);
    EXPECT_EQ(Vector2f(0, 1334), ViewToScreenPosition(Vector2f(0, 0), view, screen));
    EXPECT_EQ(Vector2f(750, 0), ViewToScreenPosition(Vector2f(375, 667), view, screen));
    EXPECT_EQ(Vector2f(375, 667), ViewToScreenPosition(Vector2f(187.5f, 333.5f), view, screen));
    // A view that has no size yet gives finite positions instead of dividing by zero.
    EXPECT_EQ(Vector2f(0, 1334), ViewToScreenPosition(Vector2f(5, 5), Vector2f(0, 0), screen));
}

int gMouseUpdates = 0;
int gDirectTouchesSeen = -1;
void UpdateMouse()
{
    ++gMouseUpdates;
    gDirectTouchesSeen = CountActiveDirectTouches();
}

TEST_F(TouchPoolTest, TheGlobalStepFeedsTheInputManagerWithTheDirectTouches)
{
    InputManagerHooks hooks;
    hooks.updateMouseFromTouches = UpdateMouse;
    ScopedInputHooks scoped(hooks);
    gMouseUpdates = 0;
    VelmoResetTouches();
    Ref<PlatformTouch> direct(new PlatformTouch(m_View.get()));
    Ref<PlatformTouch> indirect(new PlatformTouch(m_View.get()));
    indirect->type = kTouchTypeIndirect;
    PlatformTouch* both[] = {direct.get(), indirect.get()};
    VelmoSendTouchesBegin(both, both);
    VelmoProcessTouches();
    EXPECT_EQ(1, gMouseUpdates);
    EXPECT_EQ(1, gDirectTouchesSeen);
    EXPECT_EQ(2, GetActiveTouchCount());
    EXPECT_EQ(2u, GetTouchFrameCounter());

    TouchRecord record;
    EXPECT_TRUE(GetTouchRecord(1, &record));
    EXPECT_EQ(kTouchTypeIndirect, record.type);
    EXPECT_FALSE(GetTouchRecord(2, &record));
    EXPECT_FALSE(GetTouchRecord(-1, &record));

    direct->phase = kTouchPhaseEnded;
    PlatformTouch* ended[] = {direct.get()};
    PlatformTouch* remaining[] = {indirect.get()};
    VelmoSendTouchesEnded(ended, remaining);
    VelmoProcessTouches();
    EXPECT_EQ(0, gDirectTouchesSeen) << "an ended touch is not active";
    VelmoResetTouches();
    EXPECT_EQ(1u, GetTouchFrameCounter());
}
} // namespace TouchInputTestsLocal
