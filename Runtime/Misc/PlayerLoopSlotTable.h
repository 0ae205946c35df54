#pragma once
// The player loop's table of phase slots: function pointers that the loop calls in order, skipping null
// ones. The table lives in static storage and is null at load time, before the core phases and the
// modules fill it (from their own static initialisation or later).

typedef void (*PlayerLoopSlotFunction)();

inline constexpr int kPlayerLoopSlotCount = 129;

// Slots that engine classes fill themselves at class initialisation (and empty at cleanup). The loop
// calls the table in index order, so an index places its function among the frame's phases: the rect
// transform update runs after the late-update phase, before rendering.
enum PlayerLoopSlotIndex : int
{
    kPlayerLoopSlotUpdateRectTransforms = 96,
};
static_assert(kPlayerLoopSlotUpdateRectTransforms < kPlayerLoopSlotCount, "slot index inside the table");

struct PlayerLoopSlotTable
{
    PlayerLoopSlotFunction slots[kPlayerLoopSlotCount];
};

PlayerLoopSlotTable& GetPlayerLoopSlotTable();
