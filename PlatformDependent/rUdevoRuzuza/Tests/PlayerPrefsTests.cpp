#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include "PlatformDependent/rUdevoRuzuza/PlayerPrefs.h"
#include "PlatformDependent/rUdevoRuzuza/UserDefaultsStore.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/Tests/TemporaryDirectory.h"

namespace
{
class PlayerPrefsTest : public ::testing::Test
{
  protected:
    void SetUp() override { SetStandardUserDefaultsPath(m_Folder.Path() + "/user-defaults"); }
    void TearDown() override { SetStandardUserDefaultsPath(m_Folder.Path() + "/unused"); }

    // Stores a value the way another component would (not as a player preference).
    static void SetOther(const char* key, UserDefaultsKind kind, int64_t integer, double number,
                         const char* text)
    {
        UserDefaultsValue value;
        value.kind = kind;
        value.integer = integer;
        value.single = static_cast<float>(number);
        value.number = number;
        value.text = text;
        ASSERT_TRUE(GetStandardUserDefaults().Set(key, value));
    }

    TemporaryDirectory m_Folder;
};

TEST_F(PlayerPrefsTest, ValuesAreNeverConvertedBetweenKinds)
{
    PlayerPrefs::SetInt(core::string("int"), -1);
    PlayerPrefs::SetFloat(core::string("float"), 0.5f);
    PlayerPrefs::SetString(core::string("string"), core::string("12"));
    SetOther("wide", kUserDefaultsInteger, 0x1FFFFFFFFLL, 0, "");
    SetOther("double", kUserDefaultsDouble, 0, 2.25, "");
    // key, GetInt(7), GetFloat(9.5), GetString("d")
    struct Case
    {
        const char* key;
        int asInt;
        float asFloat;
        const char* asString;
    };
    const Case cases[] = {
        {"int", -1, 9.5f, "d"},  {"float", 7, 0.5f, "d"},   {"string", 7, 9.5f, "12"},
        {"wide", -1, 9.5f, "d"}, {"double", 7, 2.25f, "d"}, {"missing", 7, 9.5f, "d"},
    };
    for (const Case& c : cases)
    {
        core::string key(c.key);
        EXPECT_EQ(c.asInt, PlayerPrefs::GetInt(key, 7)) << c.key;
        EXPECT_EQ(c.asFloat, PlayerPrefs::GetFloat(key, 9.5f)) << c.key;
        EXPECT_EQ(c.asString, PlayerPrefs::GetString(key, core::string("d"))) << c.key;
        EXPECT_EQ(std::string(c.key) != "missing", PlayerPrefs::HasKey(key)) << c.key;
    }
    SetOther("big", kUserDefaultsInteger, 0x80000005LL, 0, "");
    EXPECT_EQ(static_cast<int>(0x80000005u), PlayerPrefs::GetInt(core::string("big")));
}

TEST_F(PlayerPrefsTest, AtSignsAndUnderscoresNameOnePreference)
{
    EXPECT_TRUE(PlayerPrefs::SetInt(core::string("x@y"), 3));
    EXPECT_EQ(3, PlayerPrefs::GetInt(core::string("x_y")));
    EXPECT_TRUE(PlayerPrefs::HasKey(core::string("x_y")));
    PlayerPrefs::DeleteKey(core::string("x_y"));
    EXPECT_FALSE(PlayerPrefs::HasKey(core::string("x@y")));
    EXPECT_FALSE(PlayerPrefs::HasKey(core::string("x_y")));
    // Nothing else in the key changes.
    PlayerPrefs::SetInt(core::string("A b.C@@"), 1);
    EXPECT_TRUE(GetStandardUserDefaults().Has("A b.C__"));
}

TEST_F(PlayerPrefsTest, TextThatIsNotUTF8NeverReachesTheStore)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    const core::string bad("k\xff");
    EXPECT_FALSE(PlayerPrefs::SetInt(bad, 1));
    EXPECT_FALSE(PlayerPrefs::SetString(core::string("k"), core::string("v\xc0\xaf")));
    EXPECT_FALSE(PlayerPrefs::HasKey(core::string("k")));
    EXPECT_EQ(4, PlayerPrefs::GetInt(bad, 4));
    EXPECT_FALSE(PlayerPrefs::HasKey(bad));
    EXPECT_TRUE(GetStandardUserDefaults().GetKeys().empty());
    // The empty key and the empty string are ordinary text.
    EXPECT_TRUE(PlayerPrefs::SetString(core::string(""), core::string("")));
    EXPECT_TRUE(PlayerPrefs::HasKey(core::string("")));
}

TEST_F(PlayerPrefsTest, DeleteAllRemovesOnlyPlayerPreferences)
{
    PlayerPrefs::DeleteAll(); // an empty store: nothing happens
    SetOther("game_detail", kUserDefaultsString, 0, 0, "{}");
    SetOther("device_id", kUserDefaultsString, 0, 0, "A1");
    PlayerPrefs::SetInt(core::string("level"), 4);
    PlayerPrefs::SetString(core::string("name@1"), core::string("x"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey(core::string("level")));
    EXPECT_FALSE(PlayerPrefs::HasKey(core::string("name@1")));
    EXPECT_EQ("{}", PlayerPrefs::GetString(core::string("game_detail")));
    EXPECT_EQ("A1", PlayerPrefs::GetString(core::string("device_id")));
}

TEST_F(PlayerPrefsTest, ScriptDeleteAllCallsListersAroundItAndSyncs)
{
    static std::string sCalls;
    sCalls.clear();
    auto listener = [](int phase)
    { sCalls += std::to_string(phase) + (PlayerPrefs::HasKey(core::string("k")) ? "+" : "-"); };
    void (*function)(int) = listener;
    ASSERT_TRUE(PlayerPrefs::GetDeleteAllListeners().Register(function));
    PlayerPrefs::SetInt(core::string("k"), 1);
    PlayerPrefs::Sync();
    PlayerPrefs::DeleteAllFromScript();
    PlayerPrefs::GetDeleteAllListeners().Unregister(function);
    EXPECT_EQ("0+1-", sCalls);
    UserDefaultsStore reopened;
    reopened.Open(m_Folder.Path() + "/user-defaults");
    EXPECT_FALSE(reopened.Has("k"));
}

TEST_F(PlayerPrefsTest, ValuesPersistOnlyThroughSync)
{
    PlayerPrefs::SetInt(core::string("count"), 12);
    PlayerPrefs::SetFloat(core::string("volume"), 0.75f);
    PlayerPrefs::SetString(core::string("name"), core::string("\xc3\xa9t\xc3\xa9"));
    SetStandardUserDefaultsPath(m_Folder.Path() + "/user-defaults"); // reload without syncing
    EXPECT_FALSE(PlayerPrefs::HasKey(core::string("count")));
    PlayerPrefs::SetInt(core::string("count"), 12);
    PlayerPrefs::SetFloat(core::string("volume"), 0.75f);
    PlayerPrefs::SetString(core::string("name"), core::string("\xc3\xa9t\xc3\xa9"));
    PlayerPrefs::Sync();
    SetStandardUserDefaultsPath(m_Folder.Path() + "/user-defaults");
    EXPECT_EQ(12, PlayerPrefs::GetInt(core::string("count")));
    EXPECT_EQ(0.75f, PlayerPrefs::GetFloat(core::string("volume")));
    EXPECT_EQ("\xc3\xa9t\xc3\xa9", PlayerPrefs::GetString(core::string("name")));
}
} // namespace
