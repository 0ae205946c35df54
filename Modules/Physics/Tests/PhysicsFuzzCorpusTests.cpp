// Writes the seed corpus of the physics classes' fuzz entry (run with --gtest_also_run_disabled_tests and
// VELMO_PHYSICS_CORPUS set to the corpus folder): the headless scene and the old layouts of the writer.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Tools/DataWriter/Physics/PhysicsDataWriter.h"

class PhysicsFuzzCorpus : public PhysicsTest
{
};

TEST_F(PhysicsFuzzCorpus, DISABLED_Write)
{
    const char* folder = std::getenv("VELMO_PHYSICS_CORPUS");
    ASSERT_NE(folder, nullptr);
    InstallManager();
    std::vector<int64_t> roots;
    ASSERT_TRUE(WritePhysicsScene(std::string(folder) + "/scene.assets", PhysicsSceneOptions{}, roots));
    std::vector<std::string> paths;
    ASSERT_TRUE(WriteOldPhysicsLayouts(folder, paths));
}
