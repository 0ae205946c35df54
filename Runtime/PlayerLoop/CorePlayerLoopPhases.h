#pragma once
// The player loop's core phases: the slots the player core fills itself (the main-thread jobs, preload
// integration, the delayed-call passes, the behaviour passes, the before-render callbacks, the render
// phase, the render bookkeeping, the end-of-frame drain and the allocators' frame maintenance). Called
// once by engine start-up after the class initialisers; slots that modules filled stay as they are.
void RegisterCorePlayerLoopPhases();
// Empties the core slots again (those still holding the core phases).
void UnregisterCorePlayerLoopPhases();
