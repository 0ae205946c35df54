#pragma once
// The player loop: one frame of the player, run on the main thread by the frame step once the first
// scene is active.
//
// A frame: capture the frame flags, zero the frame timing record, advance game time
// (TimeManager::Update), call the frame-start slots, then the fixed-step slots once per fixed step the
// time manager owes (TimeManager::StepFixedTime), then the update, late-update, before-render, render
// and end-of-frame slots (Runtime/Misc/PlayerLoopSlotTable.h gives the order). Null slots are skipped.
// A call from inside a frame is refused with an error and runs nothing; before the engine is
// initialised and after its clean-up (SetPlayerLoopEnabled(false)) the loop returns at once.
//
// Beside the slot table: the rendering switch, the no-render frame end of the render phase, the
// per-display hooks and pre-render hooks of the camera and canvas code, and the before-render callbacks.
#include "Runtime/Misc/CallbackArray.h"
#include "Runtime/Misc/PlayerLoopSlotTable.h"

// One frame.
void PlayerLoop();

// The engine-initialised gate: false (the default) until start-up succeeded, false again after clean-up.
void SetPlayerLoopEnabled(bool enabled);
bool IsPlayerLoopEnabled();

// True while PlayerLoop runs (false during the loading phase's frames).
bool IsPlayerLoopRunning();
// The world-is-playing flag captured at the start of the current frame.
bool IsWorldPlayingThisFrame();
// The rendering switch captured at the start of the current frame.
bool IsFrameRenderingEnabled();
// The rendering switch: false skips the rendering phases from the next frame on (batch mode, paused
// rendering). On by default.
void SetRenderingEnabled(bool enabled);
bool IsRenderingEnabled();
// Tests that ran the player's frames: the frame flags and the rendering switch back to their state before
// the first frame.
void ResetPlayerLoopFrameStateForTests();

// The render phase (the Render slot). Without a graphics device every frame takes the no-render path:
// the no-render frame end.
void RunPlayerLoopRenderPhase();
// The render phase's path for frames that do not render. Null restores the default: the graphics
// device's no-render frame end (GfxDeviceNoRenderFrameEnd), which does nothing without a device.
void SetNoRenderFrameEnd(void (*frameEnd)());

// Per-display hooks, called by the render phase for each active display after that display's cameras
// (and by the tiled screenshot and the screen capture).
enum class PlayerLoopDisplayHook : int
{
    // The canvas overlays of the display.
    CanvasOverlays,
    // The immediate-mode GUI repaint (twice in stereo).
    GUIRepaint,

    Count
};
typedef void (*PlayerLoopDisplayHookFunction)(int displayIndex);
void SetPlayerLoopDisplayHook(PlayerLoopDisplayHook kind, PlayerLoopDisplayHookFunction function);
PlayerLoopDisplayHookFunction GetPlayerLoopDisplayHook(PlayerLoopDisplayHook kind);
// The overlays, then the GUI repaint (twice when stereo), each when set.
void RunPlayerLoopDisplayHooks(int displayIndex, bool stereo);

// The pre-render pair: called, each when set, before a script-requested render of a camera.
void SetPreRenderHooks(void (*first)(), void (*second)());
void RunPreRenderHooks();

// The engine hooks of the before-render slot, called when the frame renders.
CallbackArray<void()>& GetBeforeRenderCallbacks();
