#pragma once
// Script packages: every file under a folder zipped under its path relative to the folder ('/'
// separated), the archive's bytes encrypted in place with the package cipher and key, and the result
// stored as the text asset of an asset bundle (after the game's header text), so that the game loads it
// like any bundle asset.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The encrypted archive; nullopt with `error` set when the folder cannot be read or zipped.
std::optional<std::vector<uint8_t>> PackScriptFolder(const std::string& folder, int32_t key,
                                                     std::string* error);
// The bundle file holding the package as the text asset `assetName`. The engine must be up.
bool WriteScriptPackageBundle(const std::string& path, const std::string& bundleName,
                              const std::string& assetName, const std::vector<uint8_t>& package);
