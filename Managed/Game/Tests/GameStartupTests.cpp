// Start-up: the state machine's rules, the configuration's reading and typed lookups, and the native
// message rules of the root object.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/Net/NativeEventQueue.h"
#include "Managed/Game/Startup/GameConfig.h"
#include "Managed/Game/Startup/GameLauncher.h"
#include "Managed/Game/Startup/GameState.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Platform/Korlex/Exception.h"

namespace
{
using namespace VelmoGame;
namespace Native = Contract::Native;

class RecordingState : public GameState
{
  public:
    RecordingState(std::vector<std::string>& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    void Enter() override { m_Log.push_back(m_Name + ".Enter"); }
    void Update() override { m_Log.push_back(m_Name + ".Update"); }
    void Exit() override { m_Log.push_back(m_Name + ".Exit"); }

  private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

class StateMachineTest : public ::testing::Test
{
  protected:
    void TearDown() override { GameStateMachine::ResetInstance(); }
    std::vector<std::string> m_Log;
};

TEST_F(StateMachineTest, ChangesRunExitThenEnterAndReentryRunsBoth)
{
    GameStateMachine& machine = GameStateMachine::Instance();
    machine.Register(1, std::make_shared<RecordingState>(m_Log, "one"));
    machine.Register(2, std::make_shared<RecordingState>(m_Log, "two"));
    machine.UpdateCurrent(); // no current state: nothing
    machine.ChangeState(1);
    machine.UpdateCurrent();
    machine.ChangeState(2);
    machine.ChangeState(2);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"one.Enter", "one.Update", "one.Exit", "two.Enter", "two.Exit",
                                               "two.Enter"}));
    EXPECT_EQ(machine.CurrentIndex(), 2);
}

TEST_F(StateMachineTest, UnregisteredIndexRaisesAndNullStateChangesNothing)
{
    GameStateMachine& machine = GameStateMachine::Instance();
    machine.Register(0, std::make_shared<RecordingState>(m_Log, "zero"));
    machine.Register(5, nullptr);
    machine.ChangeState(0);
    Korlex::Exception* failure = Korlex::CatchManaged([&] { machine.ChangeState(9); });
    ASSERT_NE(failure, nullptr);
    EXPECT_NE(Korlex::FormatExceptionText(failure).find("state 9"), std::string::npos);
    machine.ChangeState(5);
    EXPECT_EQ(machine.CurrentIndex(), 0) << "the current state stays";
    EXPECT_EQ(m_Log, std::vector<std::string>{"zero.Enter"});
    // Registering again replaces.
    machine.Register(0, std::make_shared<RecordingState>(m_Log, "zero2"));
    machine.ChangeState(0);
    EXPECT_EQ(m_Log.back(), "zero2.Enter");
}

class ConfigTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Folder = std::filesystem::temp_directory_path() / ("game-config-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder / "StreamingAssets");
        StoragePaths::SetDataPath(m_Folder.string());
    }
    void TearDown() override
    {
        StoragePaths::SetDataPath("");
        GameConfig::Clear();
        GameConfig::ClearExtras();
        std::filesystem::remove_all(m_Folder);
    }
    void WriteConfig(const std::string& text)
    {
        std::ofstream(m_Folder / "StreamingAssets" / Contract::Config::kFileName, std::ios::binary) << text;
    }
    std::filesystem::path m_Folder;
};

TEST_F(ConfigTest, MissingFileLeavesEveryLookupAtItsDefault)
{
    GameConfig::Set("stale", "x");
    GameConfig::Load();
    EXPECT_FALSE(GameConfig::Has("stale")) << "loading starts from an empty map";
    EXPECT_EQ(GameConfig::GetString("any", "fallback"), "fallback");
    EXPECT_TRUE(GameConfig::GetBool("any", true));
    EXPECT_EQ(GameConfig::GetInt("any", 7), 7);
}

TEST_F(ConfigTest, FileValuesAreTextsAndRepeatedOrEmptyKeysAreSkipped)
{
    WriteConfig(R"({"name": "demo", "count": 12, "ratio": 2.50, "flag": true, "none": null,
                    "nested": {"inner": "x"}, "name": "second", "": "empty key"})");
    GameConfig::Load();
    EXPECT_EQ(GameConfig::GetString("name", ""), "demo") << "the first value of a repeated key stays";
    EXPECT_EQ(GameConfig::GetString("count", ""), "12");
    EXPECT_EQ(GameConfig::GetString("ratio", ""), "2.50") << "numbers as written";
    EXPECT_EQ(GameConfig::GetString("flag", ""), "true");
    EXPECT_EQ(GameConfig::GetString("none", "default"), "") << "null is an empty text, not a missing key";
    EXPECT_EQ(GameConfig::GetString("inner", ""), "x") << "nested objects are read through";
    EXPECT_FALSE(GameConfig::Has(""));
}

TEST_F(ConfigTest, MalformedFileKeepsWhatWasReadBeforeTheFault)
{
    WriteConfig(R"({"a": "1", "b": )");
    GameConfig::Load();
    EXPECT_EQ(GameConfig::GetString("a", ""), "1");
    EXPECT_FALSE(GameConfig::Has("b"));
}

TEST_F(ConfigTest, TypedReadsParseOrFallBack)
{
    struct Case
    {
        const char* text;
        int boolean;       // -1: default
        long long integer; // INT64_MIN: default
    } cases[] = {
        {"true", 1, INT64_MIN},        {"TRUE", 1, INT64_MIN}, {" False ", 0, INT64_MIN},
        {"yes", -1, INT64_MIN},        {"1", -1, 1},           {"-2147483648", -1, -2147483648LL},
        {"2147483648", -1, INT64_MIN}, {" 42 ", -1, 42},       {"4x", -1, INT64_MIN},
        {"", -1, INT64_MIN},           {"+7", -1, 7},          {"0x10", -1, INT64_MIN},
    };
    for (const Case& c : cases)
    {
        GameConfig::Set("k", c.text);
        EXPECT_EQ(GameConfig::GetBool("k", true), c.boolean == -1 ? true : c.boolean == 1) << c.text;
        EXPECT_EQ(GameConfig::GetBool("k", false), c.boolean == -1 ? false : c.boolean == 1) << c.text;
        EXPECT_EQ(GameConfig::GetInt("k", -99), c.integer == INT64_MIN ? -99 : c.integer) << c.text;
    }
}

TEST_F(ConfigTest, ExtrasAddRefusesDuplicatesAndDecodeTextRoundTrips)
{
    EXPECT_TRUE(GameConfig::AddExtra("a", "1"));
    EXPECT_FALSE(GameConfig::AddExtra("a", "2"));
    EXPECT_EQ(GameConfig::GetExtra("a"), "1");
    GameConfig::SetExtra("a", "3");
    EXPECT_EQ(GameConfig::GetExtra("a"), "3");
    EXPECT_EQ(GameConfig::GetExtra("missing"), "");
    EXPECT_FALSE(GameConfig::DecodeText("1|2|x", 5u).has_value());
    EXPECT_FALSE(GameConfig::DecodeText("1|256", 5u).has_value());
    EXPECT_FALSE(GameConfig::DecodeText("", 5u).has_value());
}

// The root object's native messages, in the order of the rules: each gives one event, a quit, or nothing.
class NativeMessageTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        GameLauncher::SetQuitAction([this] { ++m_Quits; });
    }
    void TearDown() override
    {
        GameLauncher::SetQuitAction(nullptr);
        NativeEventQueue::ResetInstance();
    }
    int m_Quits = 0;
};

TEST_F(NativeMessageTest, PrefixesExactMessagesQuitAndOthers)
{
    const std::string sep = Native::kSeparator;
    GameLauncher::OnNativeMessage(std::string(Native::kPrefixLogin) + sep + "token" + sep + "more");
    GameLauncher::OnNativeMessage(Native::kPrefixPay); // no separator: the whole message
    GameLauncher::OnNativeMessage(Native::kMessageBack);
    GameLauncher::OnNativeMessage(std::string(Native::kMessageBack) + "!"); // not exact: ignored
    GameLauncher::OnNativeMessage("something else");
    GameLauncher::OnNativeMessage(Native::kQuitGame);
    EXPECT_EQ(m_Quits, 1);
    EXPECT_EQ(NativeEventQueue::Instance().Size(), 3u) << "a quit posts no event";
}
} // namespace

#include "Managed/Game/Tools/LocalSettings.h"

namespace
{
TEST_F(ConfigTest, LocalSettingsKeepTypedValuesAcrossInstances)
{
    StoragePaths::SetPersistentPath((m_Folder / "Persistent").string());
    {
        LocalSettings& settings = LocalSettings::Instance();
        EXPECT_FALSE(settings.GetBool("flag", true) == false) << "an absent key gives the default";
        EXPECT_TRUE(settings.GetBool("flag", true));
        settings.SetBool("flag", true);
        EXPECT_EQ(settings.GetInt("flag", 0), 1);
        settings.SetString("name", "caf\xC3\xA9 \"quoted\"");
        settings.SetInt("count", -5);
        EXPECT_EQ(settings.GetInt("name", 9), 9) << "a string is no integer";
        EXPECT_EQ(settings.GetString("count", "x"), "")
            << "an integer read as a string: the store's empty default";
        LocalSettings::ResetInstance();
    }
    LocalSettings& reread = LocalSettings::Instance();
    EXPECT_TRUE(reread.GetBool("flag", false));
    EXPECT_EQ(reread.GetString("name", ""), "caf\xC3\xA9 \"quoted\"");
    EXPECT_EQ(reread.GetInt("count", 0), -5);
    LocalSettings::ResetInstance();
    StoragePaths::SetPersistentPath("");
}
} // namespace

namespace
{
// The configuration's application version against the one the preferences kept, both empty by default.
TEST_F(ConfigTest, AppVersionChangesWhenConfigurationAndPreferencesDiffer)
{
    StoragePaths::SetPersistentPath((m_Folder / "Persistent").string());
    const std::string key = Contract::Config::kAppVersionKey;
    struct Case
    {
        const char* name;
        const char* configured; // nullptr: not in the configuration
        const char* kept;       // nullptr: not in the preferences
        bool changed;
    };
    const Case cases[] = {
        {"neither", nullptr, nullptr, false},
        {"first run", "1.2.0", nullptr, true},
        {"same", "1.2.0", "1.2.0", false},
        {"upgraded", "1.3.0", "1.2.0", true},
        {"removed from the file", nullptr, "1.2.0", true},
        {"both empty", "", "", false},
    };
    for (const Case& c : cases)
    {
        LocalSettings::ResetInstance();
        std::filesystem::remove_all(m_Folder / "Persistent");
        GameConfig::Clear();
        if (c.configured != nullptr)
            GameConfig::Set(key, c.configured);
        if (c.kept != nullptr)
            LocalSettings::Instance().SetString(key, c.kept);
        EXPECT_EQ(c.changed, GameLauncher::IsAppVersionChanged()) << c.name;
    }
    // Keeping the configured version makes the change seen once.
    LocalSettings::Instance().SetString(key, GameConfig::GetString(key, ""));
    EXPECT_FALSE(GameLauncher::IsAppVersionChanged());
    LocalSettings::ResetInstance();
    StoragePaths::SetPersistentPath("");
}
} // namespace
