#include "Tools/ScriptPacker/ScriptPacker.h"
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "Managed/Game/Tools/ZipArchiveHelpers.h"
#include "Tools/DataWriter/BundleWriter.h"
#include "Tools/DataWriter/Content/GameContentWriter.h"
#include "network/tools/CoreCrypt.h"

namespace fs = std::filesystem;

std::optional<std::vector<uint8_t>> PackScriptFolder(const std::string& folder, int32_t key,
                                                     std::string* error)
{
    std::error_code failure;
    if (!fs::is_directory(folder, failure))
    {
        if (error != nullptr)
            *error = "no script folder " + folder;
        return std::nullopt;
    }
    // The folder's children: a file by its own name, a folder with its tree under its name, so that the
    // archive's names are relative to the folder.
    std::vector<std::string> children;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure))
        children.push_back(entry.path().string());
    std::sort(children.begin(), children.end());
    const fs::path archive =
        fs::temp_directory_path() / ("scriptpacker-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(reinterpret_cast<uintptr_t>(&children)) + ".zip");
    const bool zipped = VelmoGame::ZipArchiveHelpers::ZipPaths(children, archive.string(), "");
    std::ifstream in(archive, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(archive, failure);
    if (!zipped || bytes.empty())
    {
        if (error != nullptr)
            *error = "cannot zip the script folder " + folder;
        return std::nullopt;
    }
    qev_tool_encrypt(bytes.data(), static_cast<int32_t>(bytes.size()), static_cast<uint32_t>(key));
    return bytes;
}

bool WriteScriptPackageBundle(const std::string& path, const std::string& bundleName,
                              const std::string& assetName, const std::vector<uint8_t>& package)
{
    BundleWriteOptions options;
    options.archive.prefix = GameBundleHeaderText();
    options.keepNameCase = true;
    const fs::path parent = fs::path(path).parent_path();
    std::error_code failure;
    if (!parent.empty())
        fs::create_directories(parent, failure);
    return WriteTextAssetBundle(
        path, bundleName.c_str(), options,
        {{"Assets/Scripts/" + assetName + ".bytes", std::string(package.begin(), package.end())}});
}
