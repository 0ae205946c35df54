#pragma once
// The two start-up loads of the global managers from the player data. Each returns an error text,
// empty on success; the caller stops the engine's start-up on a non-empty text. The global manager of
// slot i is the object with local identifier i + 1 in the managers file.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"

class Object;

// The early load (start-up without graphics, path "globalgamemanagers"): player settings, input,
// build settings, graphics settings, quality settings and the runtime-initialise manager, in that
// order. A manager that cannot be loaded, or is not of its slot's class, stops the load with
// "Failed to load %s (internal index #%i)...".
core::string LoadEarlyGlobalManagers(const char* path);

// The full load (start-up with graphics): every global slot whose bit is set in slotMask and whose
// class exists (a slot that cannot be loaded stays empty), then the preload data (local identifier 1
// of preloadPath) and every object it lists.
core::string LoadAllGlobalManagers(const char* managersPath, const char* preloadPath, uint32_t slotMask);

// The preload data object lists the instance ids to load with the managers. Its class installs the
// function that reads them; without one the list is empty.
typedef void (*PreloadDataInstanceIDsFunction)(Object& preloadData, dynamic_array<int>& instanceIDs);
void SetPreloadDataInstanceIDsFunction(PreloadDataInstanceIDsFunction function);
