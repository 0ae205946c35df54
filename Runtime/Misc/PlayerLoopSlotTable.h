#pragma once
// The player loop's table of phase slots: function pointers that the loop calls in order, skipping null
// ones. The table lives in static storage and is null at load time, before the core phases and the
// modules fill it (from their own static initialisation or later).

typedef void (*PlayerLoopSlotFunction)();

inline constexpr int kPlayerLoopSlotCount = 129;

struct PlayerLoopSlotTable
{
    PlayerLoopSlotFunction slots[kPlayerLoopSlotCount];
};

PlayerLoopSlotTable& GetPlayerLoopSlotTable();
