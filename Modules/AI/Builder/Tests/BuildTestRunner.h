#pragma once
// Runs one scene through our voxel pipeline and through the Recast reference with the same settings,
// keeping every stage's record for comparison.
#include "Modules/AI/Builder/DetailMesh.h"
#include "Modules/AI/Builder/Tests/BuildTestScenes.h"

#include <Recast.h>

#include <string>
#include <vector>

namespace NavBuildTest
{

// Keeps the log lines of a build.
class RecordingContext : public Nav::rcContext
{
  public:
    std::vector<std::pair<int, std::string>> lines;
    bool Logged(const std::string& part) const;

  protected:
    void doLog(int category, const char* text, int length) override
    {
        lines.emplace_back(category, std::string(text, static_cast<size_t>(length)));
    }
};

enum class Stage
{
    Filters,
    Compact,
    Regions,
    Contours,
    PolyMesh,
    Detail,
};

struct OurBuild
{
    RecordingContext ctx;
    Nav::rcSolidHeightfield* hf = nullptr;
    Nav::rcCompactField* chf = nullptr;
    Nav::rcRegionContours* cset = nullptr;
    Nav::rcTilePolyMesh* mesh = nullptr;
    Nav::rcTileDetailMesh* dmesh = nullptr;

    OurBuild() = default;
    OurBuild(const OurBuild&) = delete;
    ~OurBuild();
    // False when a stage up to last failed.
    bool Run(const Scene& scene, const Settings& settings, Stage last);
};

struct RecastBuild
{
    ::rcContext ctx{false};
    ::rcHeightfield* hf = nullptr;
    ::rcCompactHeightfield* chf = nullptr;
    ::rcContourSet* cset = nullptr;
    ::rcPolyMesh* mesh = nullptr;
    ::rcPolyMeshDetail* dmesh = nullptr;

    RecastBuild() = default;
    RecastBuild(const RecastBuild&) = delete;
    ~RecastBuild();
    bool Run(const Scene& scene, const Settings& settings, Stage last);
};

// Allocation hooks for failure tests: counts allocations and fails the one numbered failAt (from 0).
// Records must be made and freed while the same hooks are installed; Uninstall selects the defaults.
struct FailingAllocHooks
{
    static void Install(int failAt);
    static void Uninstall();
    static int Count();
};

} // namespace NavBuildTest
