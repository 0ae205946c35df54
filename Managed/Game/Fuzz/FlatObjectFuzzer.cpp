// Fuzz entry point of the flat JSON object reader and of the configuration built on it: any bytes as
// the text; the pairs read are unique and non-empty, and every typed lookup answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include "Managed/Game/Startup/GameConfig.h"
#include "Managed/Game/Tools/JsonLua.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    VelmoGame::FlatObject values;
    std::string error;
    VelmoGame::JsonLua::ParseFlatObject(text, values, &error);
    std::set<std::string> keys;
    for (const auto& [key, value] : values)
        if (key.empty() || !keys.insert(key).second)
            std::abort();
    VelmoGame::GameConfig::Clear();
    VelmoGame::GameConfig::Parse(text);
    for (const auto& [key, value] : values)
    {
        (void)VelmoGame::GameConfig::GetBool(key, false);
        (void)VelmoGame::GameConfig::GetInt(key, 0);
        if (VelmoGame::GameConfig::GetString(key, "\x01") == "\x01")
            std::abort();
    }
    return 0;
}
