// The shader tests share one engine start-up for the whole binary (the class registry with the graphics
// classes, shaders and materials among them, the messages and the class initialisers), as the data writer
// brings them up.
#include <gtest/gtest.h>
#include "Tools/DataWriter/DataWriterCommands.h"

namespace
{
class ShaderTestEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { InitializeDataWriterEngine(); }
    void TearDown() override { ShutdownDataWriterEngine(); }
};

[[maybe_unused]] ::testing::Environment* const gShaderTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShaderTestEnvironment);
} // namespace
