#pragma once
// The game configuration: text values by key from the configuration file in the streaming-assets
// folder (one JSON object), typed lookups with defaults, and a second map for scripts. Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace VelmoGame
{
class GameConfig
{
  public:
    // Clears the settings and reads <streaming assets>/<configuration file>; a missing or unreadable
    // file leaves them empty; a malformed one keeps the members read before the fault (logged).
    static void Load();
    // Parses one JSON object of members into the settings (nested objects read through); an empty or
    // repeated key is logged and skipped. False when anything was skipped or the text is malformed.
    static bool Parse(const std::string& text);
    static void Clear();

    // The default only when the key is missing.
    static std::string GetString(const std::string& key, const std::string& fallback);
    // "true"/"false" in any letter case (surrounding blanks allowed); otherwise, or missing: the default.
    static bool GetBool(const std::string& key, bool fallback);
    // A whole 32-bit decimal (optional sign, surrounding blanks allowed); otherwise the default.
    static int32_t GetInt(const std::string& key, int32_t fallback);
    static bool Has(const std::string& key);
    static void Set(const std::string& key, const std::string& value);

    static void SetExtra(const std::string& key, const std::string& value);
    // Adds; an existing key is refused (false), as the dictionary refuses a duplicate.
    static bool AddExtra(const std::string& key, const std::string& value);
    static std::string GetExtra(const std::string& key);
    static void ClearExtras();

    // The request-signing text supplied with the build (never logged).
    static const char* SigningText();
    // "|"-separated decimal bytes, decrypted with the core library's cipher under `key`, as UTF-8; nullopt
    // when a piece is not a byte.
    static std::optional<std::string> DecodeText(const std::string& text, uint32_t key);

    // The parsers behind GetBool and GetInt.
    static std::optional<bool> ParseBool(const std::string& text);
    static std::optional<int32_t> ParseInt(const std::string& text);
};
} // namespace VelmoGame
