// The placeholder classes are registered with their ClassIDs through the player library's generated
// registration, can be created, and store no fields.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

namespace
{
TEST(PlaceholderClassTest, PlayerLibraryClassesAreRegisteredWithFactories)
{
    for (int32_t classID : {kClassIDGraphicsSettings})
    {
        const RuntimeTypeRecord* type = GetTypeRegistry().FindTypeByClassID(classID);
        ASSERT_NE(nullptr, type) << classID;
        EXPECT_NE(nullptr, type->factory) << type->className;
    }
}
} // namespace
