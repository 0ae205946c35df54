#include "Managed/Game/Assets/ScriptPackages.h"
#include <algorithm>
#include <cstdio>
#include <vector>
#include "Managed/Game/Assets/AssetManager.h"
#include "Managed/Game/GameContract.gen.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/TextAsset.h"
#include "network/tools/CoreCrypt.h"

namespace VelmoGame
{
ScriptPackages::ScriptPackages(std::array<std::pair<std::string, std::string>, 2> bundleAndAsset, int32_t key,
                               std::string extension)
    : m_Key(key), m_Extension(std::move(extension))
{
    for (size_t i = 0; i < 2; ++i)
    {
        m_Packages[i].bundleName = std::move(bundleAndAsset[i].first);
        m_Packages[i].assetName = std::move(bundleAndAsset[i].second);
    }
}

ScriptPackages::Result ScriptPackages::Step()
{
    AssetManager& assets = AssetManager::Instance();
    if (m_Steps++ == 0)
    {
        for (Package& package : m_Packages)
        {
            package.loaded = package.done = false;
            package.archive.reset();
            package.requestId = assets.LoadAsset(package.bundleName, package.assetName);
        }
        return Result::kRunning;
    }
    if (m_Steps >= 3 && m_Packages[0].done && m_Packages[1].done)
    {
        if (m_Packages[0].loaded && m_Packages[1].loaded)
            return Result::kReady;
        char message[256];
        std::snprintf(message, sizeof(message), Contract::Messages::kLuaPackagesFailed,
                      m_Packages[0].loaded ? "true" : "false", m_Packages[1].loaded ? "true" : "false");
        ErrorString(message);
        return Result::kFailed;
    }
    bool succeeded = false;
    const int32_t id = assets.PollCompleted(succeeded);
    for (Package& package : m_Packages)
    {
        if (id == 0 || package.requestId != id)
            continue;
        if (succeeded)
        {
            if (TextAsset* text = assets.GetAsset<TextAsset>(package.bundleName, package.assetName))
            {
                std::vector<uint8_t> bytes(text->GetBytes(), text->GetBytes() + text->GetSize());
                qev_tool_decrypt(bytes.data(), static_cast<int32_t>(bytes.size()),
                                 static_cast<uint32_t>(m_Key));
                std::string error;
                package.archive = ZipArchiveHelpers::OpenArchive(std::move(bytes), &error);
                // The cipher's key schedule settles after a few words, so a wrong key garbles only the
                // archive's start and the directory at its end may still open: every entry must read back
                // with its checksum before the package counts as loaded.
                if (package.archive != nullptr)
                    for (const std::string& name : package.archive->EntryNames())
                        if (name.empty() || name.back() == '/')
                            continue;
                        else if (!ZipArchiveHelpers::ReadZipEntry(*package.archive, name, {}, &error)
                                      .has_value())
                        {
                            error = name + ": " + error;
                            package.archive.reset();
                            break;
                        }
                package.loaded = package.archive != nullptr;
                if (!package.loaded)
                    ErrorString(("Script package " + package.assetName + " does not open: " + error).c_str());
            }
        }
        package.done = true;
    }
    return Result::kRunning;
}

std::optional<std::string> ScriptPackages::Read(const std::string& moduleName) const
{
    std::string path = moduleName;
    std::replace(path.begin(), path.end(), '.', '/');
    path += m_Extension;
    const Package& package =
        moduleName.compare(0, m_Packages[0].assetName.size(), m_Packages[0].assetName) == 0 ? m_Packages[0]
                                                                                            : m_Packages[1];
    std::optional<std::vector<uint8_t>> bytes;
    if (package.archive != nullptr)
        bytes = ZipArchiveHelpers::ReadZipEntry(*package.archive, path);
    if (!bytes.has_value())
    {
        ErrorString((Contract::Messages::kLuaMissingModule + moduleName).c_str());
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}
} // namespace VelmoGame
