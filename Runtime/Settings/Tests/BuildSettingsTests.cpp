// The build settings: writer round trip, fields the data lacks, the scene look-ups and scene paths, the
// level file names and the engine-start version check.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/Tests/SettingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
std::vector<std::string> Strings(const dynamic_array<core::string>& list)
{
    std::vector<std::string> result;
    for (const core::string& text : list)
        result.emplace_back(text.c_str());
    return result;
}

dynamic_array<core::string> List(std::initializer_list<const char*> texts)
{
    dynamic_array<core::string> list(kMemDynamicArray);
    for (const char* text : texts)
        list.push_back(core::string(text));
    return list;
}

class BuildSettingsTest : public SettingsFileTest
{
  protected:
    // Build settings with the scenes, installed in slot 10.
    BuildSettings* InstallSettings(std::initializer_list<const char*> scenes,
                                   const char* version = kCurrentDataVersion)
    {
        BuildSettings* settings = NewObject<BuildSettings>();
        BuildSettingsValues values;
        values.scenes = List(scenes);
        values.version = version;
        settings->SetValues(values);
        EXPECT_TRUE(GameManagerTable::SetManager(kManagerSlotBuildSettings, settings));
        return settings;
    }
};

TEST_F(BuildSettingsTest, WriterRoundTripKeepsEveryField)
{
    BuildSettings* settings = NewObject<BuildSettings>();
    BuildSettingsValues values;
    values.scenes =
        List({"Assets/Scenes/Boot.velmo", "Assets/Scenes/A scene name longer than fifteen.velmo"});
    values.graphicsAPIs.clear();
    values.graphicsAPIs.push_back(kBuildGraphicsAPIMetal);
    values.graphicsAPIs.push_back(kBuildGraphicsAPIOpenGLES2);
    values.buildTags = List({"release", "x"});
    values.buildGUID.data[1] = 0xDEADBEEFu;
    values.hasShadows = true;
    values.hasSoftShadows = true;
    values.hasLocalLightShadows = true;
    values.enableDynamicBatching = true;
    values.isDebugBuild = true;
    values.enabledVRDevices = List({"cardboard"});
    values.version = "1.2.3f4";
    values.buildVersion = "build 77";
    settings->SetValues(values);

    TypeTreeDocument document;
    ReadStoredDocument(*settings, document);
    std::vector<std::string> names;
    for (const TypeTreeDocument::Node& node : document.GetRoot().children)
        names.push_back(node.name);
    EXPECT_EQ(
        (std::vector<std::string>{"scenes", "m_GraphicsAPIs", "m_BuildTags", "m_BuildGUID", "hasShadows",
                                  "hasSoftShadows", "hasLocalLightShadows", "enableDynamicBatching",
                                  "isDebugBuild", "enabledVRDevices", "m_Version", "m_BuildVersion"}),
        names);

    BuildSettings* loaded = RoundTripAs(settings);
    ASSERT_NE(nullptr, loaded);
    const BuildSettingsValues& v = loaded->GetValues();
    EXPECT_EQ(Strings(values.scenes), Strings(v.scenes));
    EXPECT_EQ((std::vector<int32_t>{16, 8}),
              std::vector<int32_t>(v.graphicsAPIs.begin(), v.graphicsAPIs.end()));
    EXPECT_EQ((std::vector<std::string>{"release", "x"}), Strings(v.buildTags));
    EXPECT_TRUE(values.buildGUID == v.buildGUID);
    EXPECT_EQ("00000000feebdaed0000000000000000", std::string(loaded->GetBuildGUIDText().c_str()));
    EXPECT_TRUE(v.hasShadows && v.hasSoftShadows && v.hasLocalLightShadows && v.enableDynamicBatching &&
                v.isDebugBuild);
    EXPECT_EQ((std::vector<std::string>{"cardboard"}), Strings(v.enabledVRDevices));
    EXPECT_EQ(core::string("1.2.3f4"), v.version);
    EXPECT_EQ(core::string("build 77"), v.buildVersion);
}

// The stream laid out by hand: little-endian counts and values, each string and flag padded to 4 bytes.
class BytePacker
{
  public:
    BytePacker& Int(int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
        return *this;
    }
    BytePacker& Text(const std::string& text)
    {
        Int(static_cast<int32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return Pad();
    }
    BytePacker& Flag(bool value)
    {
        bytes.push_back(value ? 1 : 0);
        return Pad();
    }
    BytePacker& Pad()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    std::vector<uint8_t> bytes;
};

TEST_F(BuildSettingsTest, StreamPadsEveryStringAndFlag)
{
    BuildSettings* settings = NewObject<BuildSettings>();
    BuildSettingsValues values;
    values.scenes = List({"ab", "Assets/c.velmo"});
    values.graphicsAPIs.clear();
    values.graphicsAPIs.push_back(kBuildGraphicsAPIOpenGLES3);
    values.buildTags = List({"t"});
    values.buildGUID.data[0] = 0x11223344u;
    values.hasSoftShadows = true;
    values.isDebugBuild = true;
    values.enabledVRDevices = List({});
    values.version = "1.0.0f1";
    values.buildVersion = "";
    settings->SetValues(values);

    BytePacker expected;
    expected.Int(2).Text("ab").Text("Assets/c.velmo");
    expected.Int(1).Int(11);
    expected.Int(1).Text("t");
    expected.Int(0x11223344).Int(0).Int(0).Int(0);
    expected.Flag(false).Flag(true).Flag(false).Flag(false).Flag(true);
    expected.Int(0);
    expected.Text("1.0.0f1").Text("");

    TypeTreeDocument document;
    ReadStoredDocument(*settings, document);
    TypeTree tree;
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    ASSERT_TRUE(document.Save(tree, stored, false));
    EXPECT_EQ(expected.bytes, std::vector<uint8_t>(stored.begin(), stored.end()));
}

TEST_F(BuildSettingsTest, FieldsTheDataLacksKeepTheirDefaults)
{
    BuildSettings* settings = NewObject<BuildSettings>();
    BuildSettingsValues values;
    values.scenes = List({"Assets/Main.velmo"});
    values.graphicsAPIs.clear();
    values.graphicsAPIs.push_back(kBuildGraphicsAPIMetal);
    values.version = "0.1.0f1";
    values.isDebugBuild = true;
    settings->SetValues(values);
    BuildSettings* loaded = RoundTripAs(settings,
                                        [](TypeTreeDocument& document)
                                        {
                                            EXPECT_TRUE(document.RemoveField("m_Version"));
                                            EXPECT_TRUE(document.RemoveField("m_GraphicsAPIs"));
                                        });
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(core::string(kCurrentDataVersion), loaded->GetValues().version);
    EXPECT_EQ((std::vector<int32_t>{11, 8}), std::vector<int32_t>(loaded->GetValues().graphicsAPIs.begin(),
                                                                  loaded->GetValues().graphicsAPIs.end()));
    EXPECT_EQ(1, loaded->GetSceneCount());
    EXPECT_TRUE(loaded->GetValues().isDebugBuild);
}

TEST_F(BuildSettingsTest, SceneIndexByName)
{
    InstallSettings({"Assets/Scenes/Main.velmo", "Assets/Scenes/Menu.velmo", "Levels/Boss.velmo",
                     "Assets/Other/Main.velmo"});
    const struct
    {
        const char* name;
        int index;
    } cases[] = {
        {"Main", 0}, // file name without extension; the first of two wins
        {"Menu", 1},
        {"Boss", 2},
        {"main", -1},       // case counts
        {"Main.velmo", -1}, // without "/", only the bare file name is compared
        {"Scenes/Main", 0}, // without "Assets/" and the extension
        {"Other/Main", 3},
        {"Assets/Scenes/Main.velmo", 0}, // the stored path
        {"Assets/Scenes/Main", 0},       // the path without its extension
        {"Levels/Boss", 2},              // a path outside "Assets/" without its extension
        {"Levels/Boss.velmo", 2},
        {"Assets/Levels/Boss", -1}, // the prefix is only ever taken away
        {"Scenes/Main.velmo", -1},  // the prefix goes with the extension
        {"Scenes/main", -1},
        {"Assets/Scenes/Missing", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.index, GetSceneIndexByName(c.name)) << "'" << c.name << "'";
    // Scene loading asks the same question through its build list.
    EXPECT_EQ(3, GetSceneBuildList().getSceneIndex("Other/Main"));
    EXPECT_EQ(4, GetSceneBuildList().getSceneCount());
}

TEST_F(BuildSettingsTest, AnExactPathWinsOverAnEarlierShortenedOne)
{
    InstallSettings({"Assets/A/B.velmo", "A/B"});
    EXPECT_EQ(1, GetSceneIndexByName("A/B"));
    EXPECT_EQ(0, GetSceneIndexByName("Assets/A/B"));
}

TEST_F(BuildSettingsTest, ScenePathsAndLevelFiles)
{
    const struct
    {
        const char* name;
        const char* path;
    } cases[] = {
        {"Main", "Assets/Main.velmo"},
        {"Scenes/Main", "Assets/Scenes/Main.velmo"},
        {"Assets/Scenes/Main", "Assets/Scenes/Main.velmo"},
        {"Scenes/Main.velmo", "Assets/Scenes/Main.velmo"},
        {"Assets/Scenes/Main.velmo", "Assets/Scenes/Main.velmo"},
        {"assets/Main", "Assets/assets/Main.velmo"},
        {"Main.VELMO", "Assets/Main.VELMO.velmo"},
        {"", "Assets/.velmo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.path), std::string(ScenePathFromName(c.name).c_str()))
            << "'" << c.name << "'";

    EXPECT_EQ(std::string("level0"), GetLevelFileName(0).c_str());
    EXPECT_EQ(std::string("level12"), GetLevelFileName(12).c_str());

    EXPECT_EQ(-1, GetSceneIndexByName("Main")) << "no build settings";
    EXPECT_EQ(std::string(), GetScenePathAt(0).c_str());
    InstallSettings({"Assets/First.velmo", "Assets/Second.velmo"});
    for (const auto& [index, path] : std::vector<std::pair<int, const char*>>{
             {-1, ""}, {0, "Assets/First.velmo"}, {1, "Assets/Second.velmo"}, {2, ""}, {1000, ""}})
    {
        EXPECT_EQ(std::string(path), GetScenePathAt(index).c_str()) << index;
        EXPECT_EQ(std::string(path), GetSceneBuildList().getScenePath(index).c_str()) << index;
    }
}

TEST_F(BuildSettingsTest, DataVersionsOlderThanTheMinimumAreRefused)
{
    const struct
    {
        const char* version;
        bool supported;
    } cases[] = {
        {kMinimumDataVersion, true}, {kCurrentDataVersion, true}, {"1.0.0", true}, {"2.0", true},
        {"1.0.0a0", false},          {"0.9.9f9", false},          {"0", false},    {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.supported, IsDataVersionSupported(c.version)) << "'" << c.version << "'";
}

TEST_F(BuildSettingsTest, VersionCheckAtEngineStart)
{
    EXPECT_TRUE(GlobalCallbacks::Get().engineStartNoGraphics.IsRegistered(&CheckBuildSettingsVersion));

    BuildSettings* settings = InstallSettings({}, "0.9.0f1");
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        CheckBuildSettingsVersion();
        EXPECT_TRUE(DidBuildSettingsVersionCheckFail());
        EXPECT_EQ(1, capture.Count("Incompatible build settings."));
        EXPECT_TRUE(capture.Has("Incompatible build settings.", kLogModeError));
    }
    {
        Object::DeleteObject(settings);
        InstallSettings({}, kCurrentDataVersion);
        LogCapture capture(LogCapture::kCaptureConsole);
        CheckBuildSettingsVersion();
        EXPECT_FALSE(DidBuildSettingsVersionCheckFail()) << "a new check replaces the old result";
        EXPECT_EQ(0u, capture.Size());
    }
    {
        GameManagerTable::SetManager(kManagerSlotBuildSettings, nullptr);
        LogCapture capture(LogCapture::kCaptureConsole);
        CheckBuildSettingsVersion();
        EXPECT_FALSE(DidBuildSettingsVersionCheckFail()) << "nothing to check";
        EXPECT_EQ(0u, capture.Size());
    }
}
} // namespace
