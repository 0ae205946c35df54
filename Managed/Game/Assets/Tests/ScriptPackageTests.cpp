// Script packages made by the script packer from the demo's scripts, loaded through the asset manager:
// the modules read back as the loose files hold them, routed by name to their package; a wrong key or a
// missing package fails with both packages' flags in the message.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "Managed/Game/Assets/AssetManager.h"
#include "Managed/Game/Assets/ScriptPackages.h"
#include "Managed/Game/Files/LocalFileIndex.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/ScriptPacker/ScriptPacker.h"

using namespace VelmoGame;
namespace fs = std::filesystem;

namespace
{
constexpr int32_t kKey = 0x5eed1234;

std::string DemoScripts()
{
    return std::string(VELMO_SOURCE_DIR_FALLBACK) + "/Data/Demo/Lua";
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ScriptPackageTest : public SceneTest
{
  protected:
    static void SetUpTestSuite() { CreateBackgroundWorker(); }
    static void TearDownTestSuite() { DestroyBackgroundWorker(); }

    void SetUp() override
    {
        SceneTest::SetUp();
        StoragePaths::SetDataPath(m_Folder);
        AssetManager::ResetInstance();
        LocalFileIndex::ResetInstance();
        BundleEntry::ResetLoadedCount();
        AssetManager::Instance().Init();
        fs::create_directories(m_Folder + "/scripts/Framework");
        std::ofstream(m_Folder + "/scripts/Framework/Util.lua") << "return 'framework util'";
        // The same path in the other package: a "Framework" module is read from package 0 only.
        fs::create_directories(m_Folder + "/game/Framework");
        std::ofstream(m_Folder + "/game/Framework/Util.lua") << "return 'wrong package'";
        for (const fs::directory_entry& entry : fs::directory_iterator(DemoScripts()))
            fs::copy(entry.path(), m_Folder + "/game/" + entry.path().filename().string());
    }

    void TearDown() override
    {
        AssetManager::ResetInstance();
        LocalFileIndex::ResetInstance();
        UnloadAllAssetBundles(true);
        StoragePaths::SetDataPath("");
        SceneTest::TearDown();
    }

    void Pack(const std::string& folder, const char* bundle, const char* asset, int32_t key)
    {
        std::string error;
        const auto package = PackScriptFolder(m_Folder + "/" + folder, key, &error);
        ASSERT_TRUE(package.has_value()) << error;
        ASSERT_TRUE(
            WriteScriptPackageBundle(StoragePaths::StreamingRoot() + bundle, bundle, asset, *package));
    }

    // Steps the packages and the asset manager a frame at a time until they end.
    ScriptPackages::Result Run(ScriptPackages& packages)
    {
        for (int frame = 0; frame < 100; ++frame)
        {
            AssetManager::Instance().Update();
            for (const char* name : {"lua/framework.bundle", "lua/game.bundle"})
                if (BundleEntry* entry = AssetManager::Instance().FindBundle(name))
                    entry->WaitForLoad();
            GetPreloadManager().WaitForAllOperations();
            const ScriptPackages::Result result = packages.Step();
            if (result != ScriptPackages::Result::kRunning)
                return result;
        }
        return ScriptPackages::Result::kRunning;
    }

    ScriptPackages Packages(int32_t key)
    {
        return ScriptPackages({std::pair<std::string, std::string>{"lua/framework.bundle", "Framework"},
                               std::pair<std::string, std::string>{"lua/game.bundle", "Game"}},
                              key, ".lua");
    }
};

TEST_F(ScriptPackageTest, ModulesReadBackAsTheLooseFilesHoldThemFromThePackageTheirNameRoutesTo)
{
    Pack("scripts", "lua/framework.bundle", "Framework", kKey);
    Pack("game", "lua/game.bundle", "Game", kKey);
    ScriptPackages packages = Packages(kKey);
    ASSERT_EQ(ScriptPackages::Result::kReady, Run(packages));
    for (const fs::directory_entry& entry : fs::directory_iterator(DemoScripts()))
    {
        const std::string module = entry.path().stem().string();
        SCOPED_TRACE(module);
        const std::optional<std::string> bytes = packages.Read(module);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(ReadFile(entry.path()), *bytes);
    }
    EXPECT_EQ("return 'framework util'", packages.Read("Framework.Util").value_or(""))
        << "a dotted name is a path; the prefix routes it to package 0";
    LogCapture capture;
    EXPECT_FALSE(packages.Read("Framework.Missing").has_value());
    EXPECT_EQ(1, capture.Count("Framework.Missing")) << capture.Messages();
}

struct FailureCase
{
    const char* name;
    int32_t frameworkKey;
    int32_t gameKey;
    bool frameworkWritten;
    bool gameWritten;
    const char* message;
};

TEST_F(ScriptPackageTest, AWrongKeyOrAMissingPackageFailsWithBothFlags)
{
    const FailureCase cases[] = {
        {"wrong key for both", kKey + 1, kKey + 1, true, true, "(false, false)"},
        {"game package missing", kKey, kKey, true, false, "(true, false)"},
        {"framework package with a wrong key", kKey ^ 0x100, kKey, true, true, "(false, true)"},
    };
    for (const FailureCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        fs::remove_all(StoragePaths::StreamingRoot() + "lua");
        if (row.frameworkWritten)
            Pack("scripts", "lua/framework.bundle", "Framework", row.frameworkKey);
        if (row.gameWritten)
            Pack("game", "lua/game.bundle", "Game", row.gameKey);
        AssetManager::ResetInstance();
        UnloadAllAssetBundles(true);
        BundleEntry::ResetLoadedCount();
        AssetManager::Instance().Init();
        ScriptPackages packages = Packages(kKey);
        LogCapture capture;
        ASSERT_EQ(ScriptPackages::Result::kFailed, Run(packages));
        EXPECT_EQ(1, capture.Count(row.message)) << capture.Messages();
    }
}
} // namespace
