// The audio tests' shared start-up: the data writer's engine (classes, messages) for the stored-form tests.
#include <gtest/gtest.h>
#include "Tools/DataWriter/DataWriterCommands.h"

namespace
{
class AudioTestEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { InitializeDataWriterEngine(); }
    void TearDown() override { ShutdownDataWriterEngine(); }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new AudioTestEnvironment);
} // namespace
