#pragma once
// Small services of the game's code and scripts: digests and the core library's buffer cipher, the CRC
// update of the download checks, a stopwatch, time and device values, host-name resolution, brightness
// and safe-area values, the clipboard, and the native plugin's command dispatcher. Main thread only,
// except the pure functions (digests, CRC, time), which any thread may call.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct lua_State;
namespace Korlex
{
class Object;
}

namespace VelmoGame
{
class GameTools
{
  public:
    // Lower-case hexadecimal MD5 of the bytes.
    static std::string Md5Hex(const uint8_t* bytes, int32_t length);
    static std::string Md5HexUtf8(std::string_view text);
    // ASCII bytes of the text: characters above 0x7F become '?'.
    static std::string Md5HexAscii(std::u16string_view text);
    // The core library's word cipher, in place; refuses a length beyond the buffer (false, nothing done).
    static bool Encrypt(uint8_t* bytes, size_t capacity, int32_t length, uint32_t key);
    static bool Decrypt(uint8_t* bytes, size_t capacity, int32_t length, uint32_t key);
    // crc after `length` bytes over the reflected CRC-32 table; the caller gives the start value and
    // applies any final inversion (zlib's crc32 of the bytes = Crc32Update(bytes, n, 0xFFFFFFFF) ^
    // 0xFFFFFFFF).
    static uint32_t Crc32Update(const uint8_t* bytes, size_t length, uint32_t crc);
    static const uint32_t* CrcTable();
    static std::string FormatInt(int32_t value);
    // Locale-aware comparison (negative, zero or positive).
    static int CompareText(const std::string& a, const std::string& b);
    // Whole seconds since 1970-01-01 00:00:00 UTC, rounded to nearest (ties to even); 64-bit.
    // The device's identifier (the system information's).
    static std::string DeviceId();
    static int64_t UnixTime();
    static int64_t UnixTimeAt(int64_t nanosecondsSinceEpoch);
    // Every address of the name in the resolver's order; the last of each family wins. False (nothing
    // written) when the name does not resolve; `error` then holds the resolver's text.
    static bool ResolveHost(const std::string& host, std::optional<std::string>& ipv4,
                            std::optional<std::string>& ipv6, std::string* error = nullptr);
    static void StopwatchRestart();
    static void StopwatchStop();
    static int64_t StopwatchElapsedMs();
    static float GetBrightness();
    static void SetBrightness(float value);
    static int32_t PlatformCode() { return 3; }
    // Null key: 0. The brightness key, the safe-area key; anything else 0.
    static float GetFloat(const char* key);
    // Computed once from the safe-area key's value.
    static int32_t SafeAreaTop();
    // Null key or an unsupported one: nullopt; the one supported key: the platform's text (empty here).
    static std::optional<std::string> GetString(const char* key);
    static void CopyToClipboard(const std::string& text);
    // A new screenshot coroutine (an enumerator for the root's coroutine hook) writing `fileName`.
    static Korlex::Object* CaptureScreenshot(const std::string& fileName);
    // The second argument of the last two-argument call of the three Lua dispatch/query functions.
    static const std::string& LastArgument();
    // Forgets the cached safe area and the last argument (tests).
    static void ResetForTests();

    // Lua C functions (binding convention: true first).
    static int LuaStubTrue(lua_State* L);
    static int LuaStubFalse(lua_State* L);
    static int LuaStubEmptyString(lua_State* L);
    static int LuaDispatch(lua_State* L);
    static int LuaGetString(lua_State* L);
    static int LuaGetFloat(lua_State* L);
};

class NativePlugin
{
  public:
    // Runs the named platform command; a null or unknown command does nothing.
    static void Dispatch(const char* command, const char* argument);
    static float GetScreenBrightness();
    static float GetSafeAreaTop();
    static std::string GetEmptyString() { return std::string(); }
};
} // namespace VelmoGame
