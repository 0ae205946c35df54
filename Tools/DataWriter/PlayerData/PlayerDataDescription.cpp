#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Utilities/BootSettingsStore.h"
#include "Tools/DataWriter/PlayerData/PlayerDataWriter.h"

namespace
{
bool ParseWhole(const char* text, long minimum, long maximum, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || parsed < minimum || parsed > maximum)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool ParseReal(const char* text, double minimum, double maximum, float& value)
{
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(parsed) || parsed < minimum || parsed > maximum)
        return false;
    value = static_cast<float>(parsed);
    return true;
}
} // namespace

bool ReadPlayerDataDescription(const char* path, PlayerDataOptions& options, std::string& error)
{
    BootSettingsStore store;
    if (!store.ReadFile(nullptr, 0, "%s", path))
    {
        error = std::string(path) + ": cannot be read";
        return false;
    }
    for (int i = 0; i < store.GetKeyCount(); ++i)
    {
        const std::string key = store.GetKey(i);
        const char* value = store.GetValue(key.c_str(), 0);
        if (value == nullptr)
            value = "";
        bool valid = true;
        if (key == "product-name")
            options.productName = value;
        else if (key == "company-name")
            options.companyName = value;
        else if (key == "scene-roots")
            valid = ParseWhole(value, 1, 1000, options.sceneRootCount);
        else if (key == "fixed-timestep")
            valid = ParseReal(value, 0.0001, 10.0, options.fixedDeltaTime);
        else if (key == "script-object")
            options.scriptObject = value;
        else if (key == "script-class")
            options.scriptClass = value;
        else if (key == "script-assembly")
            options.scriptAssembly = value;
        else if (key == "script-field")
        {
            for (int index = 0; index < store.GetValueCount(key.c_str()); ++index)
            {
                const char* field = store.GetValue(key.c_str(), index);
                DeclaredScriptField parsed;
                core::string reason;
                if (!ParseDeclaredScriptField(field, parsed, reason))
                {
                    error = std::string(path) + ": bad value \"" + field + "\" of \"script-field\": " + reason.c_str();
                    return false;
                }
                options.scriptFields.push_back(field);
            }
        }
        else
        {
            error = std::string(path) + ": unknown key \"" + key + "\"";
            return false;
        }
        if (!valid)
        {
            error = std::string(path) + ": bad value \"" + value + "\" of \"" + key + "\"";
            return false;
        }
    }
    if (!options.scriptObject.empty() && options.scriptClass.empty())
    {
        error = std::string(path) + ": \"script-object\" needs \"script-class\"";
        return false;
    }
    return true;
}
