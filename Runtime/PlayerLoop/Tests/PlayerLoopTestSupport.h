#pragma once
// Helpers of the player-loop and time tests: a clock whose time the test sets (also backwards), and a
// time manager made the way loading makes one, optionally standing in global manager slot 7.
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstdint>
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopSlotTable.h"
#include "Runtime/Utilities/Clock.h"

// Ticks are nanoseconds; the time is whatever the test last set. Any thread.
class SettableClock final : public Clock
{
  public:
    uint64_t GetTicks() override { return m_Ticks.load(); }
    ClockTimebase GetTimebase() const override { return ClockTimebase{1, 1}; }

    void SetSeconds(double seconds) { m_Ticks.store(static_cast<uint64_t>(std::llround(seconds * 1e9))); }
    void AdvanceTicks(uint64_t ticks) { m_Ticks.fetch_add(ticks); }

  private:
    std::atomic<uint64_t> m_Ticks{0};
};

// A reset, awoken time manager (it is then the delayed calls' time source). Delete with
// Object::DeleteObject.
TimeManager* NewTimeManager();

// A new time manager in slot 7 for the object's life; the slot's previous manager is put back after.
class ScopedSlotTimeManager
{
  public:
    ScopedSlotTimeManager();
    ~ScopedSlotTimeManager();
    ScopedSlotTimeManager(const ScopedSlotTimeManager&) = delete;
    ScopedSlotTimeManager& operator=(const ScopedSlotTimeManager&) = delete;

    TimeManager& operator*() const { return *m_Manager; }
    TimeManager* operator->() const { return m_Manager; }

  private:
    TimeManager* m_Manager;
    GameManager* m_Previous;
};

// One frame of time as the loop runs it: Update, the owed fixed steps, EndFixedSteps. The steps run (-1 past
// a million).
int RunTimeFrame(TimeManager& time);

// The loop tests' fixture: every slot empty (the process's table is put back afterwards), the loop
// enabled, rendering on, a settable clock at 0 and a new time manager in slot 7.
class PlayerLoopTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    SettableClock clock;

  private:
    ScopedClock m_ScopedClock{clock};

  protected:
    ScopedSlotTimeManager time;

  private:
    PlayerLoopSlotTable m_SavedSlots{};
};
