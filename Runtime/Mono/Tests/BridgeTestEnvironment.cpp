// Every test of the bridge runs with the managed runtime started, whichever shard or filter runs it.
#include <gtest/gtest.h>
#include "Runtime/Mono/ManagedRuntime.h"

namespace
{
class ManagedRuntimeEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { ASSERT_TRUE(InitializeManagedRuntime("")); }
};

::testing::Environment* const gManagedRuntimeEnvironment =
    ::testing::AddGlobalTestEnvironment(new ManagedRuntimeEnvironment);
} // namespace
