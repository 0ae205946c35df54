#pragma once
// The engine's version: a build constant, printed when the engine graphics initialise and answered to
// scripts and reports. It is the version the player writes into the data it makes.
const char* GetEngineVersionString();
