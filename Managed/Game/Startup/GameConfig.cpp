#include "Managed/Game/Startup/GameConfig.h"
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Game/GameBuildSettings.gen.h"
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Managed/Game/Tools/JsonLua.h"
#include "network/tools/CoreCrypt.h"

namespace VelmoGame
{
namespace
{
struct ConfigMaps
{
    std::unordered_map<std::string, std::string> settings;
    std::unordered_map<std::string, std::string> extras;
};

ConfigMaps& Maps()
{
    static ConfigMaps maps;
    return maps;
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i])
            return false;
    return i == a.size() && b[i] == '\0';
}
} // namespace

void GameConfig::Clear()
{
    Maps().settings.clear();
}

void GameConfig::Load()
{
    Clear();
    const std::string path =
        FileHelper::CombinePath(StoragePaths::StreamingAssetsPath(), Contract::Config::kFileName);
    const std::optional<std::vector<uint8_t>> bytes =
        FileHelper::LoadSync(std::string(Contract::Config::kLocalFilePrefix) + path);
    if (!bytes.has_value())
        return;
    Parse(std::string(bytes->begin(), bytes->end()));
}

bool GameConfig::Parse(const std::string& text)
{
    FlatObject values;
    std::string error;
    const bool good = JsonLua::ParseFlatObject(text, values, &error);
    if (!error.empty())
        VelmoLua::LuaLogger::LogError("GameConfig: the configuration is not valid JSON: " + error);
    for (auto& [key, value] : values)
        Maps().settings.emplace(std::move(key), std::move(value));
    return good;
}

std::string GameConfig::GetString(const std::string& key, const std::string& fallback)
{
    const auto found = Maps().settings.find(key);
    return found != Maps().settings.end() ? found->second : fallback;
}

std::optional<bool> GameConfig::ParseBool(const std::string& text)
{
    const std::string trimmed = Trim(text);
    if (EqualsIgnoringCase(trimmed, "true"))
        return true;
    if (EqualsIgnoringCase(trimmed, "false"))
        return false;
    return std::nullopt;
}

std::optional<int32_t> GameConfig::ParseInt(const std::string& text)
{
    const std::string trimmed = Trim(text);
    if (trimmed.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(trimmed.c_str(), &end, 10);
    if (end != trimmed.c_str() + trimmed.size() || errno != 0 || value < INT32_MIN || value > INT32_MAX ||
        !(std::isdigit(static_cast<unsigned char>(trimmed.back()))))
        return std::nullopt;
    return static_cast<int32_t>(value);
}

bool GameConfig::GetBool(const std::string& key, bool fallback)
{
    const auto found = Maps().settings.find(key);
    if (found == Maps().settings.end())
        return fallback;
    return ParseBool(found->second).value_or(fallback);
}

int32_t GameConfig::GetInt(const std::string& key, int32_t fallback)
{
    const auto found = Maps().settings.find(key);
    if (found == Maps().settings.end())
        return fallback;
    return ParseInt(found->second).value_or(fallback);
}

bool GameConfig::Has(const std::string& key)
{
    return Maps().settings.count(key) != 0;
}

void GameConfig::Set(const std::string& key, const std::string& value)
{
    Maps().settings[key] = value;
}

void GameConfig::SetExtra(const std::string& key, const std::string& value)
{
    Maps().extras[key] = value;
}

bool GameConfig::AddExtra(const std::string& key, const std::string& value)
{
    return Maps().extras.emplace(key, value).second;
}

std::string GameConfig::GetExtra(const std::string& key)
{
    const auto found = Maps().extras.find(key);
    return found != Maps().extras.end() ? found->second : std::string();
}

void GameConfig::ClearExtras()
{
    Maps().extras.clear();
}

const char* GameConfig::SigningText()
{
    return BuildSettings::kSigningText;
}

std::optional<std::string> GameConfig::DecodeText(const std::string& text, uint32_t key)
{
    std::vector<uint8_t> bytes;
    size_t start = 0;
    while (true)
    {
        const size_t bar = text.find('|', start);
        const std::optional<int32_t> value =
            ParseInt(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (!value.has_value() || *value < 0 || *value > 255)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(*value));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    qev_tool_decrypt(bytes.data(), static_cast<int32_t>(bytes.size()), key);
    return std::string(bytes.begin(), bytes.end());
}
} // namespace VelmoGame
