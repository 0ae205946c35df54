#pragma once
// The start-up lists of the scripting bridge: every native body registered with the internal-call table
// under its short name ("VelmoEngine.GameObject::SetActive"), and every managed class registered in its
// image. Both come from the generated class sets, one per assembly.
#include <span>
#include <vector>

// Registers every native body; needs no running runtime. Registering again replaces nothing but the
// same bodies.
void RegisterAllInternalCalls();
// Registers the images and managed classes of every set; false when a class could not be registered
// (another class of that namespace and name is already in the image).
bool RegisterAllManagedClasses();
// The full signature of every generated internal-call wrapper, in set order.
std::vector<const char*> GetAllManagedWrapperSignatures();
// Adds a generated set of the game's script classes (compiled into the player) to the lists above; called
// by the game's static initialisation, before the runtime starts. Returns true.
bool AddGameClassSet(bool (*registerClasses)(), void (*registerInternalCalls)(),
                     std::span<const char* const> (*wrapperSignatures)());
