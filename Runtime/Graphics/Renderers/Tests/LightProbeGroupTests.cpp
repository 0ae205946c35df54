// Light probe groups keep themselves in the global list exactly while they are enabled and active, most
// recently added first, linked once at most; their stored form is the behaviour's.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderers/LightProbeGroup.h"
#include "Runtime/Testing/StoredObjectTest.h"

namespace
{
std::vector<LightProbeGroup*> Linked()
{
    std::vector<LightProbeGroup*> groups;
    for (LightProbeGroup* g = LightProbeGroup::GetFirst(); g != nullptr; g = g->GetNext())
        groups.push_back(g);
    return groups;
}

class LightProbeGroupTest : public StoredObjectTest
{
  protected:
    LightProbeGroupTest() : StoredObjectTest("lightprobegroup") {}
};

TEST_F(LightProbeGroupTest, ListFollowsEnabledAndActive)
{
    GameObject* a = CreateGameObjectWithComponents("A", "Transform", "LightProbeGroup", nullptr);
    GameObject* b = CreateGameObjectWithComponents("B", "Transform", "LightProbeGroup", nullptr);
    LightProbeGroup* ga = a->QueryComponent<LightProbeGroup>();
    LightProbeGroup* gb = b->QueryComponent<LightProbeGroup>();
    EXPECT_EQ((std::vector<LightProbeGroup*>{gb, ga}), Linked());

    // Adding a linked group again moves it to the front instead of linking it twice.
    ga->AddToManager();
    EXPECT_EQ((std::vector<LightProbeGroup*>{ga, gb}), Linked());

    ga->SetEnabled(false);
    EXPECT_EQ((std::vector<LightProbeGroup*>{gb}), Linked());
    ga->RemoveFromManager(); // not linked: nothing happens
    EXPECT_FALSE(ga->IsLinked());
    b->Deactivate();
    EXPECT_TRUE(Linked().empty());
    ga->SetEnabled(true);
    EXPECT_EQ((std::vector<LightProbeGroup*>{ga}), Linked());
    ga->RemoveFromManager();
}

TEST_F(LightProbeGroupTest, DisabledStoredGroupIsNeverLinked)
{
    LightProbeGroup* group = NewObject<LightProbeGroup>();
    group->SetEnabled(false);
    LightProbeGroup* loaded = RoundTripAs(group);
    ASSERT_NE(nullptr, loaded);
    EXPECT_FALSE(loaded->GetEnabled());
    EXPECT_FALSE(loaded->IsLinked());
    EXPECT_TRUE(Linked().empty());
}
} // namespace
