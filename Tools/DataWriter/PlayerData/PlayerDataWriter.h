#pragma once
// Writes a whole player data folder from live player objects, as the player reads it at start-up:
//   "globalgamemanagers"         the global managers, each at local id slot + 1: player settings (0),
//                                input (1), tags (2), graphics settings (6), time (7), delayed calls (8),
//                                build settings with one scene (10), quality settings (11), resources
//                                (12, one path to the asset below), methods run on load (18);
//   "globalgamemanagers.assets"  the preload data (local id 1) and one text asset it lists;
//   "level0"                     the first scene: roots "Root<i>" with a child "Child<i>" each;
//   "sharedassets0.assets"       the first scene's preload data (local id 1) and one text asset;
//   "velmo default resources"    one object per built-in resource row whose class can be made (the
//                                built-in shaders compiled from Data/BuiltinShaders);
//   "Resources/velmo_builtin_extra" the other built-in shaders (named by the script mapper, slot 4);
//   "boot.config"                the start-up settings.
// The options turn parts off or wrong, for start-up failure tests. Needs the data writer's engine
// start-up with the player classes (InitializeDataWriterEngine).
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/ObjectForward.h"

class GameManager;
class Shader;

// Objects a caller adds to the first scene: `level` goes into "level0" (level managers, further game objects
// each listed with its components), `sharedAssets` into "sharedassets0.assets", listed by its PreloadData.
// The writer owns them after the call and deletes them once the files are written.
struct PlayerDataSceneObjects
{
    std::vector<Object*> level;
    std::vector<Object*> sharedAssets;
    // The built-in shaders written into the extra built-in resources, by shader name (given to the caller:
    // its materials reference them).
    std::map<std::string, Shader*> builtinShaders;
};

struct PlayerDataOptions
{
    // The player settings' product and company.
    std::string productName = "Velmo Boot";
    std::string companyName = "Velmo";
    // Roots of "level0" (each with one child).
    int sceneRootCount = 2;
    // Called for each scene game object after its transform: components appended to `added` are
    // attached to the game object and written with the scene (tests add their behaviours this way).
    std::function<void(GameObject& gameObject, std::vector<Component*>& added)> addComponents;
    // The time manager's fixed step.
    float fixedDeltaTime = 0.02f;
    // A script component on the scene object of this name (none when empty): its script asset names the
    // class ("Namespace.Class" or "Class") in the assembly, and its stored fields are written from the
    // declared list ("name:kind:value" each).
    std::string scriptObject;
    std::string scriptClass;
    std::string scriptAssembly;
    std::vector<std::string> scriptFields;
    // Further objects of the first scene and its shared assets (none when not set).
    std::function<void(PlayerDataSceneObjects& objects)> addSceneObjects;
    // Further global managers of "globalgamemanagers", each with its slot (the writer owns them afterwards).
    std::function<void(std::vector<std::pair<int, Object*>>& managers)> addGlobalManagers;
    // Called for each global manager the writer made, before it is written (e.g. settings that name assets).
    std::function<void(int slot, GameManager& manager)> adjustManager;
    // Every file in big-endian byte order.
    bool bigEndian = false;

    // Failure knobs: a slot left out of "globalgamemanagers" (-1: none); a slot that holds a manager of
    // another class (-1: none); no preload data in "globalgamemanagers.assets"; no "level0".
    int omittedManagerSlot = -1;
    int wrongClassManagerSlot = -1;
    bool omitPreloadData = false;
    bool omitFirstScene = false;
};

// Reads a player data description: "key=value" lines as in "boot.config", with the keys "product-name",
// "company-name", "scene-roots" (1-1000), "fixed-timestep" (0.0001-10), and for a script component
// "script-object", "script-class", "script-assembly" and "script-field" (repeatable, "name:kind:value").
// Unknown keys and bad values are refused with a message naming the file and the key.
bool ReadPlayerDataDescription(const char* path, PlayerDataOptions& options, std::string& error);

// The content the data writer gives a default resource object before it is written: the primitive meshes
// get their generated geometry.
void FillDefaultResourceObject(Object& object);

// Writes the folder's files (the folder must exist). False, with a logged error, when a file cannot be
// written.
bool WritePlayerData(const char* folder, const PlayerDataOptions& options = PlayerDataOptions());

// The path of the first scene in the build settings and the text of the resource asset.
inline constexpr const char kPlayerDataScenePath[] = "Assets/Scenes/Main.velmo";
inline constexpr const char kPlayerDataResourcePath[] = "greeting";
inline constexpr const char kPlayerDataBootConfig[] = "gfx-enable-gfx-jobs=1\nwait-for-native-debugger=0\n";
