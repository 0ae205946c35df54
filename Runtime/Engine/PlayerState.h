#pragma once
// The player's process-wide state: pause level, application focus, run state, the engine-initialised
// flag, the target frame rate and the low-memory notification. Main thread only: the state is written
// by the frame step and the life-cycle entry points, which all run there.

// Pause levels: 0 running; 1 and 2 paused (every level other than 0 counts as paused).
int GetPlayerPause();
bool IsPlayerPaused();
// Changes the level. When the paused state changes: the time manager's pause, then GlobalCallbacks
// playerPaused (array 30) with the new state. allowVRChange lets a VR device take part in the change.
void SetPlayerPause(int level, bool allowVRChange = true);

// Focus starts false. Nothing happens without build settings (global manager slot 10). Otherwise the
// flag is stored, losing focus resets the input state, and "OnApplicationFocus" goes with the flag to
// every active game object.
void SetPlayerFocus(bool focused);
bool IsApplicationFocused();

// Run states.
enum PlayerRunState : int
{
    kPlayerStopped = 0,
    kPlayerRunning = 1,
    kPlayerQuitting = 2,
};
PlayerRunState GetPlayerRunState();
void SetPlayerRunState(PlayerRunState state);

// Set when the engine has started without graphics, cleared when the player has cleaned up. The frame
// loop, the loading frames and the clean-up do nothing while it is clear.
bool IsEngineInitialized();
void SetEngineInitialized(bool initialized);

// The application's target frame rate: -1 until set. Setting it tells the shell (when it listens).
int GetTargetFrameRate();
void SetTargetFrameRate(int frameRate);
// The shell's frame-rate listener (null: none). Returns the previous one.
typedef void (*FrameRateChangeFunction)(int frameRate);
FrameRateChangeFunction SetFrameRateChangeListener(FrameRateChangeFunction listener);
// The display link's rate: the target, or 30 when the target is below 1.
int GetDisplayLinkTargetFrameRate();
// The frame rate the player aims at: with a vSync count of at least 1 the refresh rate (60 when
// unknown, i.e. not positive) divided by the count, else the target; capped at 1000, -1 when not
// positive.
float ComputeEffectiveTargetFrameRate(int targetFrameRate, int vSyncCount, float refreshRate);

// Low memory: GlobalCallbacks lowMemory (array 32), then the managed notification when the scripting
// runtime has installed one.
void NotifyLowMemory();
typedef void (*ManagedLowMemoryFunction)();
ManagedLowMemoryFunction SetManagedLowMemoryFunction(ManagedLowMemoryFunction function);

// Back to the state of a fresh process (tests, and the player after its clean-up).
void ResetPlayerStateForTests();
