#pragma once
// The game's content bundles, each file the game's header text followed by an asset bundle:
//   "bundles/base"     text assets "Greeting" ("hello from base") and "Numbers" (bytes 0..255);
//   "bundles/heroes"   depends on "bundles/base": the prefab "Hero" (a root with a child "Hand") as its
//                      main asset and the text asset "Stats";
//   "bundles/dungeon"  a scene bundle: the scene "Assets/Scenes/Dungeon.velmo", whose root is
//                      "dungeon-root";
// and, for the benchmark, "bundles/bulk" with `bulkAssets` small text assets "item<n>".
// Each is written at <folder>/<name>; the same input gives the same bytes.
#include <cstdint>
#include <string>
#include <vector>

struct GameContentFile
{
    // The bundle name (also its path relative to the folder).
    std::string name;
    std::vector<std::string> dependencies;
};

struct GameContentOptions
{
    // 0: no bulk bundle.
    int bulkAssets = 0;
};

// The header text the game expects before every bundle's data.
const char* GameBundleHeaderText();
// Writes the bundles; the files written, or an empty list (the reason in `error`) when a file cannot be
// written. The engine must be up (InitializeDataWriterEngine or a test's object model).
std::vector<GameContentFile> WriteGameContent(const std::string& folder, const GameContentOptions& options,
                                              std::string* error = nullptr);
// Resources-mode content: the assets of "bundles/base" and "bundles/heroes" in one serialized file at path,
// each under the resources path the asset manager builds from its bundle and asset names
// in lower case as the resource table keeps its keys ("bundles/base/greeting", "bundles/heroes/hero", ...).
// The entries are what the player's resource table lists for the file; empty (the reason in `error`) when the
// file cannot be written.
struct GameResourceEntry
{
    std::string path;
    int64_t localID = 0;
};
std::vector<GameResourceEntry> WriteGameResources(const std::string& path, std::string* error = nullptr);

// The texts of the "base" bundle, for tests to compare with.
const std::string& GameContentGreeting();
std::string GameContentNumbers();
