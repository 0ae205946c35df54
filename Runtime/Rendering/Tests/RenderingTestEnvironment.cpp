// The rendering tests share one engine start-up for the whole binary (the class registry with the graphics
// classes, the messages and the class initialisers), as the data writer brings them up.
#include <gtest/gtest.h>
#include "Tools/DataWriter/DataWriterCommands.h"

namespace
{
class RenderingTestEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { InitializeDataWriterEngine(); }
    void TearDown() override { ShutdownDataWriterEngine(); }
};

[[maybe_unused]] ::testing::Environment* const gRenderingTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new RenderingTestEnvironment);
} // namespace
