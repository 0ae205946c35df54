#pragma once
// The game's part of a player data folder: the root object "_AppRoot" in the first scene, carrying the
// game's root behaviour (VelmoGame.AppRoot of VelmoGame.dll), whose script asset goes into the scene's
// shared assets.
#include "Tools/DataWriter/PlayerData/PlayerDataWriter.h"

// Adds the root object to the options' first scene (after whatever the options already add there).
void AddGameAppRoot(PlayerDataOptions& options);
