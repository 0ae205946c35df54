// The placeholder classes are registered with their ClassIDs and bases through the player library's
// generated registration, can be created unless abstract, and store what their base stores (a named
// placeholder keeps its name).
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/PlaceholderClasses/ComputeShader.h"
#include "Runtime/Resources/Tests/ResourceTestSupport.h"

namespace
{
TEST(PlaceholderClassTest, PlayerLibraryClassesAreRegisteredWithFactoriesUnderTheirBases)
{
    const struct
    {
        int32_t classID;
        int32_t baseClassID;
        bool abstract;
    } kClasses[] = {
        {kClassIDGraphicsSettings, kClassIDGlobalGameManager, false},
        {kClassIDQualitySettings, kClassIDGlobalGameManager, false},
        {kClassIDShader, kClassIDNamedObject, false},
        {kClassIDTexture, kClassIDNamedObject, true},
        {kClassIDTexture2D, kClassIDTexture, false},
        {kClassIDMaterial, kClassIDNamedObject, false},
        {kClassIDFont, kClassIDNamedObject, false},
        {kClassIDMesh, kClassIDNamedObject, false},
        {kClassIDSprite, kClassIDNamedObject, false},
        {kClassIDComputeShader, kClassIDNamedObject, false},
        {kClassIDMonoScript, kClassIDTextAsset, false},
        {kClassIDMonoBehaviour, kClassIDBehaviour, false},
        {kClassIDResourceManager, kClassIDGlobalGameManager, false},
        {kClassIDRuntimeInitializeOnLoadManager, kClassIDGlobalGameManager, false},
    };
    for (const auto& row : kClasses)
    {
        const RuntimeTypeRecord* type = GetTypeRegistry().FindTypeByClassID(row.classID);
        ASSERT_NE(nullptr, type) << row.classID;
        ASSERT_NE(nullptr, type->base) << type->className;
        EXPECT_EQ(row.baseClassID, type->base->persistentTypeID) << type->className;
        EXPECT_EQ(row.abstract, type->factory == nullptr) << type->className;
        if (row.abstract)
            continue;
        Object* object = Object::CreateObjectOfType(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(nullptr, object) << type->className;
        EXPECT_EQ(type, object->GetType());
        Object::DeleteObject(object);
    }
}

TEST(PlaceholderClassTest, NamedPlaceholdersKeepTheirName)
{
    ComputeShader* written = NewEngineObject<ComputeShader>();
    written->SetName("Hidden/Placeholder");
    ComputeShader* read = NewEngineObject<ComputeShader>();
    EXPECT_TRUE(ReadStoredBytes(*read, WriteStoredBytes(*written)));
    EXPECT_STREQ("Hidden/Placeholder", read->GetName());
    Object::DeleteObject(written);
    Object::DeleteObject(read);
}
} // namespace
