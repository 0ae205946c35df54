#pragma once
// The game's two script packages: encrypted zip archives, each the text asset of an asset bundle. They
// are loaded through the asset manager, decrypted in place with the build's package key and opened in
// memory; a module is then read from package 0 when its name begins with package 0's asset name, else
// from package 1. Stepped once a frame until both requests finished. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "Managed/Game/Tools/ZipArchiveHelpers.h"

namespace VelmoGame
{
class ScriptPackages
{
  public:
    struct Package
    {
        std::string bundleName;
        std::string assetName;
        int32_t requestId = -1;
        bool loaded = false;
        bool done = false;
        std::unique_ptr<ZipArchive> archive;
    };
    enum class Result
    {
        kRunning,
        // Both packages are open.
        kReady,
        // Both requests finished and at least one package is missing (logged with both flags).
        kFailed,
    };

    ScriptPackages(std::array<std::pair<std::string, std::string>, 2> bundleAndAsset, int32_t key,
                   std::string extension);
    // One frame's step: the first asks the asset manager for both packages; later ones take one finished
    // request each, and from the third on they end once both are done.
    Result Step();
    bool Started() const { return m_Steps > 0; }
    // The module's bytes (dots become '/', then the extension); nullopt, logged, when its package does
    // not hold it.
    std::optional<std::string> Read(const std::string& moduleName) const;
    const Package& Get(size_t index) const { return m_Packages[index]; }

  private:
    std::array<Package, 2> m_Packages;
    int32_t m_Key;
    std::string m_Extension;
    int m_Steps = 0;
};
} // namespace VelmoGame
