// The renderer component tests share one engine start-up for the whole binary: the class registry with the
// graphics library's classes, the messages and the class initialisers, as the data writer brings them up.
#include <gtest/gtest.h>
#include "Tools/DataWriter/DataWriterCommands.h"

namespace
{
class RenderersTestEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { InitializeDataWriterEngine(); }
    void TearDown() override { ShutdownDataWriterEngine(); }
};

[[maybe_unused]] ::testing::Environment* const gRenderersTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new RenderersTestEnvironment);
} // namespace
