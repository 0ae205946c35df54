#pragma once
// The module's registration and its interface objects.

// Adds the module's life-cycle callbacks (IPhysics is created at engine initialisation, freed at
// shut-down).
void RegisterModule_Physics();
// IRaycast while the kit runs (the physics manager's class initialisation and clean-up).
void CreatePhysicsRaycast();
void DestroyPhysicsRaycast();
// Creates and registers IPhysics without the engine's life cycle (test binaries that start the engine
// through the data writer).
void StartPhysicsModuleForTests();
