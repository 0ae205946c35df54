#pragma once
// The frame timing record: how long the timed phases of one player-loop frame took, in ticks of the
// installed clock (Runtime/Utilities/Clock.h), and how many fixed steps the frame ran. Eight 64-bit
// words; the present copies them into the frame statistics.
#include <cstdint>
#include "Runtime/Misc/PlayerLoopSlotTable.h"

enum PlayerFrameTimingWord : int
{
    kFrameTimingScriptFixedUpdate = 0,
    kFrameTimingPhysics = 1,
    kFrameTimingScriptUpdate = 2,
    kFrameTimingCoroutines = 3,
    kFrameTimingSkinning = 4,
    kFrameTimingAnimation = 5,
    kFrameTimingRenderingTotal = 6,
    // Low 32 bits: the signed number of fixed steps; the upper half is 0.
    kFrameTimingFixedUpdateCount = 7,

    kFrameTimingWordCount = 8,
    // A slot that is not timed.
    kFrameTimingNone = -1,
};

struct PlayerFrameTimings
{
    int64_t words[kFrameTimingWordCount];

    int32_t GetFixedUpdateCount() const { return static_cast<int32_t>(static_cast<uint32_t>(words[7])); }
    void SetFixedUpdateCount(int32_t count) { words[7] = static_cast<int64_t>(static_cast<uint32_t>(count)); }
};
static_assert(sizeof(PlayerFrameTimings) == 8 * sizeof(int64_t), "the record is eight 64-bit words");

// The word a slot's elapsed ticks are added to, or kFrameTimingNone.
constexpr PlayerFrameTimingWord GetPlayerLoopSlotTimingWord(PlayerLoopSlot slot)
{
    switch (slot)
    {
    case PlayerLoopSlot::ScriptsFixedUpdate:
        return kFrameTimingScriptFixedUpdate;
    case PlayerLoopSlot::Physics3DFixedStep:
    case PlayerLoopSlot::Physics2DFixedStep:
    case PlayerLoopSlot::Physics3DInterpolate:
    case PlayerLoopSlot::Physics2DFrame:
        return kFrameTimingPhysics;
    case PlayerLoopSlot::ScriptsUpdate:
    case PlayerLoopSlot::ScriptsLateUpdate:
        return kFrameTimingScriptUpdate;
    case PlayerLoopSlot::DelayedCallsFixed:
    case PlayerLoopSlot::DelayedCallsUpdate:
    case PlayerLoopSlot::DelayedCallsLate:
    case PlayerLoopSlot::DelayedCallsEndOfFrame:
        return kFrameTimingCoroutines;
    case PlayerLoopSlot::Skinning:
        return kFrameTimingSkinning;
    case PlayerLoopSlot::LegacyAnimationFixed:
    case PlayerLoopSlot::LegacyAnimationFrame:
        return kFrameTimingAnimation;
    case PlayerLoopSlot::Render:
        return kFrameTimingRenderingTotal;
    default:
        return kFrameTimingNone;
    }
}

// The record of the last completed player-loop frame (all zero before the first).
PlayerFrameTimings GetPlayerFrameTimings();
// The record of the frame being run, complete up to the slots run so far (the present reads it).
const PlayerFrameTimings& GetCurrentPlayerFrameTimings();

// The loop's side.
PlayerFrameTimings& BeginPlayerFrameTimings();
void CompletePlayerFrameTimings();
