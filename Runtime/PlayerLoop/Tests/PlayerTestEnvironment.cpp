// The player tests share one engine start-up for the whole binary: the class registry with the player
// library's classes, the messages and the class initialisers, as the data writer brings them up. Suites
// build on it and leave the registry as they found it.
#include <gtest/gtest.h>
#include "Tools/DataWriter/DataWriterCommands.h"

namespace
{
class PlayerTestEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { InitializeDataWriterEngine(); }
    void TearDown() override { ShutdownDataWriterEngine(); }
};

// GoogleTest owns the environment once it is added (before main runs the tests).
[[maybe_unused]] ::testing::Environment* const gPlayerTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new PlayerTestEnvironment);
} // namespace
