// Game tools: the CRC update against zlib, MD5 against Python's hashlib, the time rounding, the native
// plugin's dispatcher and its six Lua functions.
#include <gtest/gtest.h>
#include <zlib.h>
#include <cstdint>
#include <string>
#include <vector>
#include <lua.hpp>
#include "Classes/Commands/GameShellCommands.h"
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/Tools/GameTools.h"

namespace
{
using VelmoGame::GameTools;
using VelmoGame::NativePlugin;
namespace Tools = VelmoGame::Contract::Tools;

TEST(GameToolsTest, Crc32UpdateAgreesWithZlib)
{
    std::vector<uint8_t> ramp(70000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<uint8_t>(i * 131u + (i >> 8));
    const std::string text = "The quick brown fox jumps over the lazy dog";
    struct Case
    {
        const uint8_t* bytes;
        size_t length;
    } cases[] = {
        {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
        {ramp.data(), 1},
        {ramp.data(), 255},
        {ramp.data(), ramp.size()},
    };
    for (const Case& c : cases)
    {
        const uint32_t expected = static_cast<uint32_t>(crc32(0L, c.bytes, static_cast<uInt>(c.length)));
        EXPECT_EQ(GameTools::Crc32Update(c.bytes, c.length, 0xFFFFFFFFu) ^ 0xFFFFFFFFu, expected) << c.length;
    }
    // Chained updates equal one update over the whole (the download check feeds blocks).
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t offset = 0; offset < ramp.size(); offset += 4096)
        crc = GameTools::Crc32Update(ramp.data() + offset, std::min<size_t>(4096, ramp.size() - offset), crc);
    EXPECT_EQ(crc ^ 0xFFFFFFFFu,
              static_cast<uint32_t>(crc32(0L, ramp.data(), static_cast<uInt>(ramp.size()))));
    EXPECT_EQ(GameTools::Crc32Update(ramp.data(), 0, 0x12345678u), 0x12345678u)
        << "no bytes: the start value";
}

TEST(GameToolsTest, Md5MatchesHashlib)
{
    std::vector<uint8_t> block;
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 256; ++i)
            block.push_back(static_cast<uint8_t>(i));
    EXPECT_EQ(GameTools::Md5HexUtf8(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(GameTools::Md5HexUtf8("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(GameTools::Md5HexUtf8("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(GameTools::Md5Hex(block.data(), static_cast<int32_t>(block.size())),
              "b2ea9f7fcea831a4a63b213f41a8855b");
    EXPECT_EQ(GameTools::Md5HexUtf8("h\xC3\xA9llo"), "be50e8478cf24ff3595bc7307fb91b50");
    EXPECT_EQ(GameTools::Md5HexAscii(u"h\u00E9llo"), "4c654b1e9f349696be9b84f27a9965aa")
        << "non-ASCII as '?'";
}

TEST(GameToolsTest, CipherRefusesLengthsBeyondTheBuffer)
{
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> original = bytes;
    EXPECT_FALSE(GameTools::Encrypt(bytes.data(), bytes.size(), 9, 42u));
    EXPECT_FALSE(GameTools::Encrypt(bytes.data(), bytes.size(), -1, 42u));
    EXPECT_EQ(bytes, original);
    ASSERT_TRUE(GameTools::Encrypt(bytes.data(), bytes.size(), 8, 42u));
    EXPECT_NE(bytes, original);
    ASSERT_TRUE(GameTools::Decrypt(bytes.data(), bytes.size(), 8, 42u));
    EXPECT_EQ(bytes, original);
}

TEST(GameToolsTest, UnixTimeRoundsHalfToEvenInSixtyFourBits)
{
    struct Case
    {
        int64_t nanoseconds;
        int64_t seconds;
    } cases[] = {
        {0, 0},
        {499999999, 0},
        {500000000, 0}, // tie: to even
        {1500000000, 2},
        {2500000000, 2},
        {2500000001, 3},
        {-500000000, 0},
        {-1500000000, -2},
        // 2038-01-19 03:14:08 UTC, one past the 32-bit range, and a date in 2100.
        {int64_t(2147483648) * 1000000000, 2147483648},
        {int64_t(4102444800) * 1000000000 + 700000000, 4102444801},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameTools::UnixTimeAt(c.nanoseconds), c.seconds) << c.nanoseconds;
    EXPECT_GT(GameTools::UnixTime(), int64_t(1700000000));
}

TEST(GameToolsTest, ResolveHostGivesTheLastAddressOfEachFamily)
{
    std::optional<std::string> v4, v6;
    ASSERT_TRUE(GameTools::ResolveHost("127.0.0.1", v4, v6));
    EXPECT_EQ(v4, "127.0.0.1");
    EXPECT_FALSE(v6.has_value());
    std::optional<std::string> keep4 = std::string("x"), keep6;
    std::string error;
    EXPECT_FALSE(GameTools::ResolveHost("no-such-host.invalid", keep4, keep6, &error));
    EXPECT_EQ(keep4, "x") << "nothing is written on failure";
    EXPECT_FALSE(error.empty());
}

TEST(GameToolsTest, ValuesOfThisPlatform)
{
    GameTools::ResetForTests();
    EXPECT_EQ(GameTools::PlatformCode(), 3);
    EXPECT_EQ(GameTools::GetFloat(nullptr), 0.0f);
    EXPECT_EQ(GameTools::GetFloat(Tools::kBrightnessKey), 1.0f);
    EXPECT_EQ(GameTools::GetFloat(Tools::kSafeAreaKey), 0.0f);
    EXPECT_EQ(GameTools::GetFloat("other"), 0.0f);
    EXPECT_EQ(GameTools::SafeAreaTop(), 0);
    EXPECT_EQ(GameTools::GetString(Tools::kStringKey), std::optional<std::string>(""));
    EXPECT_FALSE(GameTools::GetString(nullptr).has_value());
    EXPECT_FALSE(GameTools::GetString("other").has_value());
    EXPECT_EQ(GameTools::FormatInt(-42), "-42");
}

TEST(NativePluginTest, DispatchRunsKnownCommandsOnly)
{
    VelmoShell::SetClipboardText("before");
    NativePlugin::Dispatch(nullptr, "x");
    NativePlugin::Dispatch("noSuchCommand", "x");
    EXPECT_EQ(VelmoShell::GetClipboardText(), "before");
    GameTools::CopyToClipboard("copied");
    EXPECT_EQ(VelmoShell::GetClipboardText(), "copied");

    // The exit dialog: quitting sends "QuitGame" to the root object; staying sends nothing.
    std::vector<std::string> sent;
    VelmoShell::SetNativeMessageSink(
        [&](const std::string& object, const std::string& method, const std::string& message)
        { sent.push_back(object + "." + method + ":" + message); });
    VelmoShell::SetExitDialogResponder([] { return false; });
    NativePlugin::Dispatch(Tools::kCommandExitDialog, nullptr);
    EXPECT_TRUE(sent.empty());
    VelmoShell::SetExitDialogResponder([] { return true; });
    NativePlugin::Dispatch(Tools::kCommandExitDialog, nullptr);
    EXPECT_EQ(sent, std::vector<std::string>{"_AppRoot.OnNativeMessage:QuitGame"});
    VelmoShell::SetExitDialogResponder(nullptr);
    VelmoShell::SetNativeMessageSink(nullptr);
}

// The six Lua functions over a bare state: true first; the last three read 1 or 2 arguments and call
// nothing for any other count.
TEST(GameToolsLuaTest, FunctionsFollowTheBindingConvention)
{
    GameTools::ResetForTests();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const std::pair<const char*, lua_CFunction> functions[] = {
        {"StubTrue", &GameTools::LuaStubTrue},
        {"StubFalse", &GameTools::LuaStubFalse},
        {"StubEmptyString", &GameTools::LuaStubEmptyString},
        {"Dispatch", &GameTools::LuaDispatch},
        {"GetString", &GameTools::LuaGetString},
        {"GetFloat", &GameTools::LuaGetFloat},
    };
    for (const auto& [name, function] : functions)
    {
        lua_pushcfunction(L, function);
        lua_setglobal(L, name);
    }
    struct Case
    {
        std::string chunk;
        std::string expected;
    } cases[] = {
        {"return StubTrue(1, 2, 3)", "true"},
        {"return StubFalse()", "true false"},
        {"return StubEmptyString(7)", "true <>"},
        {"return GetFloat('" + std::string(Tools::kBrightnessKey) + "')", "true 1.0"},
        {"return GetFloat('" + std::string(Tools::kBrightnessKey) + "', 'x', 'y')", "true 0.0"},
        {"return GetFloat()", "true 0.0"},
        {"return GetString('" + std::string(Tools::kStringKey) + "', 'kept')", "true <>"},
        {"return GetString('other')", "true nil"},
        {"return GetString('a', 'b', 'c')", "true <>"},
        {"return Dispatch('" + std::string(Tools::kCommandClipboard) + "', 'from lua')", "true"},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(luaL_loadstring(L, c.chunk.c_str()), LUA_OK);
        ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), LUA_OK) << lua_tostring(L, -1);
        std::string text;
        for (int i = 1; i <= lua_gettop(L); ++i)
        {
            if (i > 1)
                text += " ";
            if (lua_type(L, i) == LUA_TSTRING && lua_rawlen(L, i) == 0)
                text += "<>";
            else
                text += luaL_tolstring(L, i, nullptr), lua_pop(L, 1);
        }
        lua_settop(L, 0);
        EXPECT_EQ(text, c.expected) << c.chunk;
    }
    EXPECT_EQ(VelmoShell::GetClipboardText(), "from lua");
    EXPECT_EQ(GameTools::LastArgument(), "from lua");
    lua_close(L);
}
} // namespace

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The opener gets the URL as one argument, whatever shell characters it holds; with no opener on the
// search path nothing starts. The stand-in opener writes its arguments into a pipe the test reads.
TEST(ShellCommandTest, OpenUrlPassesTheUrlAsOneArgument)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("open-url-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path pipePath = folder / "args";
    ASSERT_EQ(::mkfifo(pipePath.c_str(), 0600), 0);
    {
        std::ofstream script(folder / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << pipePath.string() << "'\n";
    }
    ::chmod((folder / "xdg-open").c_str(), 0755);
    const int reader = ::open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const char* previous = std::getenv("PATH");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("PATH", folder.c_str(), 1);
    const std::string url = "http://example.invalid/a b;touch pwned&$(id)";
    const bool started = VelmoShell::OpenUrl(url);
    ::setenv("PATH", (folder / "none").c_str(), 1);
    const bool startedWithout = VelmoShell::OpenUrl(url);
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(started);
    EXPECT_FALSE(startedWithout);
    std::string text;
    pollfd waiting{reader, POLLIN, 0};
    while (::poll(&waiting, 1, 30000) > 0)
    {
        char buffer[256];
        const ssize_t got = ::read(reader, buffer, sizeof(buffer));
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(reader);
    EXPECT_EQ(text, "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));
    std::filesystem::remove_all(folder);
}
} // namespace
