// The physics tests share one engine start-up for the whole binary (the class registry with the physics
// classes, the messages and the class initialisers, which start the physics kit), as the data writer
// brings them up, with the test's message recorder.
#include <gtest/gtest.h>
#include "Modules/Physics/Tests/PhysicsMessageRecorder.h"
#include "Tools/DataWriter/DataWriterCommands.h"

namespace
{
class PhysicsTestEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        InitializeDataWriterEngine(&RegisterPhysicsTestClasses, &RegisterPhysicsTestMessages);
    }
    void TearDown() override { ShutdownDataWriterEngine(); }
};

[[maybe_unused]] ::testing::Environment* const gPhysicsTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new PhysicsTestEnvironment);
} // namespace
