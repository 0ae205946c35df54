#pragma once
// Messages of the player loop and of game time.

// A call of the player loop from inside itself; nothing runs.
inline constexpr const char kPlayerLoopRecursiveCall[] = "PlayerLoop: refusing a recursive call of the player loop";

// A time scale outside [0, 100] given to the setter or read from stored data.
inline constexpr const char kTimeScaleOutOfRange[] = "Time.timeScale is out of range. Needs to be between 0 and 100.";
