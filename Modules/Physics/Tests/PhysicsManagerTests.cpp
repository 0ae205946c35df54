#include <gtest/gtest.h>
#include "Modules/Physics/PhysicsManager.h"
TEST(PhysicsManager, Placeholder) { EXPECT_NE(GetPhysicsScene(), nullptr); }
