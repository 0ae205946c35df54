#pragma once
// The fixture of the bridge's tests with engine objects: the object model's game-object fixture with the
// managed runtime started (once per process; later starts give the first one's result).
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Mono/ManagedRuntime.h"

class ManagedGameObjectTest : public GameObjectTest
{
  protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        ASSERT_TRUE(InitializeManagedRuntime(""));
    }
};
