#pragma once
// The host's touches into the engine's touch pool. The host reports each finger as a HostTouch; the pool
// works on the engine's own touch objects, so every host touch gets one engine touch for as long as its
// finger is down (the same object for every event of the finger, as the pool keys slots by identity).
class HostTouch;

extern "C" {
void VelmoSendTouchesBegin(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount);
void VelmoSendTouchesMoved(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount);
void VelmoSendTouchesEnded(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount);
void VelmoSendTouchesCancelled(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount);
}

// Engine touches still held for host touches (tests).
int GetHostTouchMappingCount();
// Drops every mapping (tests; the clean-up).
void ResetHostTouchMappings();
