#pragma once
// The four level managers of a scene (global manager slots 24-27: occlusion culling, render, lightmap and
// navigation-mesh settings): found among the objects a scene load read, created with defaults when
// missing, and installed in the manager table while the scene is active.
class DeferredAwakeList;
class RuntimeScene;

// For each slot: the first object of the slot's class in the list's first sub-list becomes the scene's
// manager (a further one is reported and ignored); a class that can be made but has no loaded manager
// gets one with defaults. list may be null (a scene created empty).
void CollectLevelManagers(RuntimeScene& scene, const DeferredAwakeList* list);
// Puts the scene's managers in slots 24-27 (an id that does not resolve leaves its slot unchanged).
void InstallLevelManagers(RuntimeScene& scene);
// Destroys the scene's managers and clears their ids.
void DestroyLevelManagers(RuntimeScene& scene);
