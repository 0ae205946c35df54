// Physic materials: combine numbering, value limits (NaN included), the kit material, the default
// material and private copies, the stored form and its old field name.
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <string>
#include "Modules/Physics/PhysicMaterial.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/Testing/LogCapture.h"

class PhysicMaterialTest : public PhysicsTest
{
  protected:
    PhysicMaterial* NewMaterial(const char* name)
    {
        PhysicMaterial* material = NewObject<PhysicMaterial>();
        material->Reset();
        material->SetName(name);
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
        return material;
    }
};

TEST_F(PhysicMaterialTest, CombineModesMapBetweenScriptAndStoredNumbering)
{
    PhysicMaterial* material = NewMaterial("m");
    struct Row
    {
        int script, stored, readBack;
    };
    const Row rows[] = {{0, 0, 0}, {1, 2, 1}, {2, 1, 2}, {3, 3, 3}, {7, 0, 0}, {-1, 0, 0}};
    for (const Row& row : rows)
    {
        material->SetFrictionCombine(row.script);
        material->SetBounceCombine(row.script);
        EXPECT_EQ(material->GetStoredFrictionCombine(), row.stored) << row.script;
        EXPECT_EQ(material->GetStoredBounceCombine(), row.stored) << row.script;
        EXPECT_EQ(material->GetFrictionCombine(), row.readBack) << row.script;
        EXPECT_EQ(static_cast<int>(material->GetKitMaterial()->frictionCombine), row.stored);
    }
}

TEST_F(PhysicMaterialTest, ValuesOutOfRangeAreReportedAndCorrected)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PhysicMaterial* material = NewMaterial("Ice");
    struct Row
    {
        void (PhysicMaterial::*set)(float);
        float (PhysicMaterial::*get)() const;
        float given, stored;
        bool error;
    };
    const Row rows[] = {
        {&PhysicMaterial::SetBounciness, &PhysicMaterial::GetBounciness, 0.5f, 0.5f, false},
        {&PhysicMaterial::SetBounciness, &PhysicMaterial::GetBounciness, -0.2f, 0.0f, true},
        {&PhysicMaterial::SetBounciness, &PhysicMaterial::GetBounciness, 1.5f, 1.0f, true},
        {&PhysicMaterial::SetBounciness, &PhysicMaterial::GetBounciness, nan, 0.0f, true},
        {&PhysicMaterial::SetDynamicFriction, &PhysicMaterial::GetDynamicFriction, 2.0f, 2.0f, false},
        {&PhysicMaterial::SetDynamicFriction, &PhysicMaterial::GetDynamicFriction, -1.0f, 0.0f, true},
        {&PhysicMaterial::SetDynamicFriction, &PhysicMaterial::GetDynamicFriction, nan, 0.0f, true},
        {&PhysicMaterial::SetStaticFriction, &PhysicMaterial::GetStaticFriction, nan, 0.0f, true},
        {&PhysicMaterial::SetStaticFriction, &PhysicMaterial::GetStaticFriction, 0.25f, 0.25f, false},
    };
    for (const Row& row : rows)
    {
        LogCapture log;
        (material->*row.set)(row.given);
        EXPECT_EQ((material->*row.get)(), row.stored) << row.given;
        EXPECT_EQ(log.Has("Physics material Ice cannot have"), row.error) << row.given;
    }
    EXPECT_EQ(material->GetKitMaterial()->staticFriction, 0.25f);
    EXPECT_EQ(material->GetKitMaterial()->dynamicFriction, 0.0f);
}

TEST_F(PhysicMaterialTest, LoadedBouncinessKeepsItsFieldButTheKitGetsTheClampedValue)
{
    PhysicMaterial* material = NewObject<PhysicMaterial>();
    material->Reset();
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    material->SetBounciness(0.5f);
    PhysicMaterial* loaded = RoundTripAs(material, [](TypeTreeDocument& document) {
        float value = 1.5f;
        std::memcpy(document.FindValue("bounciness")->bytes.data(), &value, sizeof(value));
        EXPECT_TRUE(document.RenameField("bounciness", "bouncyness"));
    });
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetBounciness(), 1.5f);
    ASSERT_NE(loaded->GetKitMaterial(), nullptr);
    EXPECT_EQ(loaded->GetKitMaterial()->restitution, 1.0f);
}

TEST_F(PhysicMaterialTest, DefaultMaterialReachesTheKitAndNewMaterialsCopyIt)
{
    PhysicsManager& manager = InstallManager();
    PhysicMaterial* rubber = NewMaterial("Rubber");
    rubber->SetDynamicFriction(0.9f);
    rubber->SetBounciness(0.8f);
    manager.SetDefaultMaterial(rubber);
    EXPECT_EQ(GetDefaultKitMaterial()->restitution, 0.8f);
    EXPECT_EQ(GetDefaultKitMaterial()->dynamicFriction, 0.9f);
    // Friction changes reach only the material's own kit material; bounciness also the default one.
    rubber->SetDynamicFriction(0.1f);
    EXPECT_EQ(GetDefaultKitMaterial()->dynamicFriction, 0.9f);
    rubber->SetBounciness(0.3f);
    EXPECT_EQ(GetDefaultKitMaterial()->dynamicFriction, 0.1f);
    EXPECT_EQ(GetDefaultKitMaterial()->restitution, 0.3f);

    PhysicMaterial* fresh = NewObject<PhysicMaterial>();
    fresh->Reset();
    EXPECT_EQ(std::string(fresh->GetName()), "Rubber (Instance)");
    EXPECT_EQ(fresh->GetBounciness(), 0.3f);

    PhysicMaterial* copy = PhysicMaterial::GetInstantiatedMaterial(rubber, 4242);
    EXPECT_NE(copy, rubber);
    EXPECT_EQ(PhysicMaterial::GetInstantiatedMaterial(copy, 4242), copy);
    EXPECT_EQ(std::string(copy->GetName()), "Rubber (Instance)");

    manager.SetDefaultMaterial(PPtr<PhysicMaterial>());
    EXPECT_EQ(GetDefaultKitMaterial()->dynamicFriction, 0.6f);
    EXPECT_EQ(GetDefaultKitMaterial()->restitution, 0.0f);
}
