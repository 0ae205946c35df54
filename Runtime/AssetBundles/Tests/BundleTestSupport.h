#pragma once
// The fixture of the asset-bundle tests: the scene tests' set-up (persistent manager, scene manager,
// preload manager, virtual clock, a data folder as current directory) with a background worker, and
// writer-made bundles of text assets, a prefab and scenes.
#include <string>
#include <vector>
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/StreamedResource.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"
#include "Tools/DataWriter/BundleWriter.h"

// An asset whose bytes live in other files (ClassID 921001): a sound's data and a texture's pixels.
class StreamedTestAsset : public NamedObject
{
    VELMO_DECLARE_OBJECT(StreamedTestAsset, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    StreamedTestAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    StreamedResource sound;
    StreamingInfo pixels;
};

// The text asset with zero bytes inside that every test bundle holds.
extern const std::string kScriptBytes;

struct BundleSpec
{
    std::string name = "ui/main";
    int compression = kCompressionLz4HC;
    // Small blocks, so that assets straddle them.
    uint32_t blockSize = 1024;
    // Arbitrary bytes before the archive (the game's header text).
    std::string prefix = "VELMO-GAME-BUNDLE\x01\x02\x00\xff header";
    bool keepNameCase = false;
    // A scene bundle: one scene "Assets/Scenes/Dungeon.velmo" whose root references the first text asset.
    bool scene = false;
};

class BundleTest : public SceneTest
{
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // Writes the bundle: text assets "Assets/Data/Script.lua.bytes" (kScriptBytes) and
    // "Assets/Data/Notes.txt", and the main asset "Assets/Prefabs/Hero.prefab" (a root with a child and a
    // behaviour that targets the child and references the script). Returns the file's path.
    std::string WriteBundle(const BundleSpec& spec = BundleSpec());
    // The writer's bytes of the last bundle (prefix included).
    std::vector<uint8_t> lastBytes;
    uint32_t lastCrc = 0;
};
