#include "Managed/Game/Tools/LocalSettings.h"
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Game/Startup/GameConfig.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Managed/Game/Tools/JsonLua.h"

namespace VelmoGame
{
std::string LocalSettings::StorePath()
{
    return FileHelper::CombinePath(StoragePaths::PersistentPath(), "prefs.json");
}

void LocalSettings::Load()
{
    if (m_Loaded)
        return;
    m_Loaded = true;
    const std::optional<std::vector<uint8_t>> bytes = FileHelper::LoadSync(StorePath());
    if (!bytes.has_value())
        return;
    FlatObject values;
    std::string error;
    JsonLua::ParseFlatObject(std::string(bytes->begin(), bytes->end()), values, &error);
    if (!error.empty())
        VelmoLua::LuaLogger::LogError("LocalSettings: the preferences file is damaged: " + error);
    for (auto& [key, value] : values)
        if (value.size() >= 2 && (value.compare(0, 2, "i:") == 0 || value.compare(0, 2, "s:") == 0))
            m_Values.emplace(std::move(key), std::move(value));
}

void LocalSettings::Save() const
{
    FlatObject values(m_Values.begin(), m_Values.end());
    const std::string path = StorePath();
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // Written beside and renamed over, so a failed write never leaves half a file.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << JsonLua::WriteFlatObject(values);
        if (!out)
        {
            VelmoLua::LuaLogger::LogError("LocalSettings: cannot write " + temporary);
            return;
        }
    }
    std::filesystem::rename(temporary, path, ignored);
    if (ignored)
        VelmoLua::LuaLogger::LogError("LocalSettings: cannot replace " + path);
}

void LocalSettings::SetString(const std::string& key, const std::string& value)
{
    Load();
    m_Values[key] = "s:" + value;
    Save();
}

std::string LocalSettings::GetString(const std::string& key, const std::string& fallback)
{
    Load();
    const auto found = m_Values.find(key);
    if (found == m_Values.end())
        return fallback;
    // An integer read as a string gives the store's own default, the empty string.
    return found->second.compare(0, 2, "s:") == 0 ? found->second.substr(2) : std::string();
}

void LocalSettings::SetInt(const std::string& key, int32_t value)
{
    Load();
    m_Values[key] = "i:" + std::to_string(value);
    Save();
}

int32_t LocalSettings::GetInt(const std::string& key, int32_t fallback)
{
    Load();
    const auto found = m_Values.find(key);
    if (found == m_Values.end() || found->second.compare(0, 2, "i:") != 0)
        return fallback;
    return GameConfig::ParseInt(found->second.substr(2)).value_or(fallback);
}

void LocalSettings::SetBool(const std::string& key, bool value)
{
    SetInt(key, value ? 1 : 0);
}

bool LocalSettings::GetBool(const std::string& key, bool fallback)
{
    if (!HasKey(key))
        return fallback;
    return GetInt(key, 0) != 0;
}

bool LocalSettings::HasKey(const std::string& key)
{
    Load();
    return m_Values.count(key) != 0;
}
} // namespace VelmoGame
