// Script fields beyond the basic kinds: the narrow value kinds, nested objects of serializable classes
// (with their callbacks), arrays of references, of values and of nested objects, and the depth limit.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "BridgeTestScripts/BridgeTestScripts.gen.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptTestSupport.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/Transfer/TypeTree.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Testing/LogCapture.h"

void BridgeTests::Waypoint::OnBeforeSerialize()
{
    ++beforeCount;
}

void BridgeTests::Waypoint::OnAfterDeserialize()
{
    ++afterCount;
}

namespace
{
using BridgeTests::Chain;
using BridgeTests::NestingScript;
using BridgeTests::Waypoint;
class ScriptFieldKinds : public ScriptTest
{
  protected:
    // A script component bound through a script asset, so that its stored form names its script. The
    // fixture's clean-up deletes the asset with every other object the test left.
    MonoBehaviour* AddNestingScript(GameObject& holder)
    {
        MonoScript* asset = CreateMonoScriptForClass(NestingScript::StaticClass());
        auto* behaviour = NewTestObject<MonoBehaviour>();
        behaviour->SetScript(asset->GetInstanceID());
        holder.AddComponentInternal(behaviour);
        return behaviour;
    }
};

Waypoint* NewWaypoint(float x, const char* name)
{
    auto* waypoint = static_cast<Waypoint*>(ScriptingObjectNew(Waypoint::StaticClass()));
    waypoint->x = x;
    waypoint->name = ScriptingStringNew(name);
    return waypoint;
}

// A chain of the given number of levels, each with one child.
Chain* NewChain(int levels)
{
    Chain* top = nullptr;
    for (int level = levels - 1; level >= 0; --level)
    {
        auto* link = static_cast<Chain*>(ScriptingObjectNew(Chain::StaticClass()));
        link->level = level;
        if (top != nullptr)
        {
            link->children = ScriptingArrayNew(Chain::StaticClass(), 1);
            ScriptingArraySetObject(link->children, 0, top);
        }
        top = link;
    }
    return top;
}

int ChainDepth(Chain* chain)
{
    int depth = 0;
    while (chain != nullptr)
    {
        ++depth;
        chain = chain->children != nullptr && ScriptingArrayLength(chain->children) > 0
                    ? static_cast<Chain*>(ScriptingArrayGetObject(chain->children, 0))
                    : nullptr;
    }
    return depth;
}

TEST_F(ScriptFieldKinds, EveryKindComesBackFromAStoredCopy)
{
    GameObject* holder = NewGameObject("Holder");
    GameObject* other = NewGameObject("Other");
    MonoBehaviour* source = AddNestingScript(*holder);
    auto* script = static_cast<NestingScript*>(source->GetInstance());
    script->small = 250;
    script->tiny = -100;
    script->shortValue = -30000;
    script->letter = u'\u00e9';
    script->unsignedCount = 4000000000u;
    script->big = 18000000000000000000ull;
    script->waypoint = NewWaypoint(1.5f, "first");
    script->waypoint->next = NewWaypoint(9.0f, "not stored");
    script->waypoint->target = static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingWrapper(other));
    script->waypoint->tags = ScriptingArrayNew(&Korlex::gInt32Class, 2);
    *static_cast<int32_t*>(ScriptingArrayElementAddress(script->waypoint->tags, 1, 4)) = 77;
    script->route = ScriptingArrayNew(Waypoint::StaticClass(), 2);
    ScriptingArraySetObject(script->route, 0, NewWaypoint(2.0f, "a"));
    ScriptingArraySetObject(script->route, 1, nullptr); // written as a fresh object
    script->targets = ScriptingArrayNew(VelmoEngine::GameObject::StaticClass(), 3);
    ScriptingArraySetObject(script->targets, 0, GetOrCreateScriptingWrapper(holder));
    ScriptingArraySetObject(script->targets, 2, GetOrCreateScriptingWrapper(other));
    script->switches = ScriptingArrayNew(&Korlex::gBooleanClass, 3);
    LogCapture quiet(LogCapture::kCaptureConsole);
    *static_cast<bool*>(ScriptingArrayElementAddress(script->switches, 1, 1)) = true;

    // The stored tree: the script's fields in order, a nested object as a node of its class.
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    std::vector<std::string> fields;
    std::string waypointType;
    for (const TypeTreeNode& node : tree.GetNodes())
    {
        if (node.depth == 1)
            fields.push_back(tree.GetName(node));
        if (node.depth == 1 && std::string(tree.GetName(node)) == "waypoint")
            waypointType = tree.GetTypeString(node);
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Script", "m_Name", "small",
                                                "tiny", "shortValue", "letter", "unsignedCount", "big",
                                                "waypoint", "route", "targets", "switches", "chain"}));
    EXPECT_EQ(waypointType, "Waypoint");

    const int beforeWrites = script->waypoint->beforeCount;
    auto* copy = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *copy));
    EXPECT_GT(script->waypoint->beforeCount, beforeWrites) << "OnBeforeSerialize runs before writing";
    auto* copied = static_cast<NestingScript*>(copy->GetInstance());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->small, 250);
    EXPECT_EQ(copied->tiny, -100);
    EXPECT_EQ(copied->shortValue, -30000);
    EXPECT_EQ(copied->letter, u'\u00e9');
    EXPECT_EQ(copied->unsignedCount, 4000000000u);
    EXPECT_EQ(copied->big, 18000000000000000000ull);

    ASSERT_NE(copied->waypoint, nullptr);
    ASSERT_NE(copied->waypoint, script->waypoint) << "nested objects are stored by value";
    EXPECT_EQ(copied->waypoint->x, 1.5f);
    EXPECT_EQ(ScriptingStringToCoreString(copied->waypoint->name), "first");
    EXPECT_EQ(copied->waypoint->next, nullptr) << "a field of the declaring class is not stored";
    EXPECT_EQ(copied->waypoint->target, GetOrCreateScriptingWrapper(other));
    ASSERT_NE(copied->waypoint->tags, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptingArrayElementAddress(copied->waypoint->tags, 1, 4)), 77);
    EXPECT_EQ(copied->waypoint->afterCount, 1) << "OnAfterDeserialize runs once after reading";

    ASSERT_NE(copied->route, nullptr);
    ASSERT_EQ(ScriptingArrayLength(copied->route), 2);
    auto* first = static_cast<Waypoint*>(ScriptingArrayGetObject(copied->route, 0));
    auto* second = static_cast<Waypoint*>(ScriptingArrayGetObject(copied->route, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ScriptingStringToCoreString(first->name), "a");
    ASSERT_NE(second, nullptr) << "a null element comes back as a fresh object";
    EXPECT_EQ(second->x, 0.0f);
    EXPECT_EQ(first->afterCount, 1);

    ASSERT_NE(copied->targets, nullptr);
    ASSERT_EQ(ScriptingArrayLength(copied->targets), 3);
    EXPECT_EQ(ScriptingArrayGetObject(copied->targets, 0), GetOrCreateScriptingWrapper(holder));
    EXPECT_EQ(ScriptingArrayGetObject(copied->targets, 1), nullptr);
    EXPECT_EQ(ScriptingArrayGetObject(copied->targets, 2), GetOrCreateScriptingWrapper(other));
    ASSERT_NE(copied->switches, nullptr);
    ASSERT_EQ(ScriptingArrayLength(copied->switches), 3);
    EXPECT_TRUE(*static_cast<bool*>(ScriptingArrayElementAddress(copied->switches, 1, 1)));
    EXPECT_FALSE(*static_cast<bool*>(ScriptingArrayElementAddress(copied->switches, 2, 1)));
    DestroyObjectImmediate(copy);
}

TEST_F(ScriptFieldKinds, NestingStopsAtTheDepthLimitWithOneWarning)
{
    GameObject* holder = NewGameObject("Holder");
    MonoBehaviour* source = AddNestingScript(*holder);
    auto* script = static_cast<NestingScript*>(source->GetInstance());
    script->chain = NewChain(12);
    ForgetScriptFieldDepthReports();
    LogCapture log(LogCapture::kCaptureConsole);
    auto* copy = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *copy));
    ASSERT_TRUE(CopySerialized(*source, *copy));
    auto* copied = static_cast<NestingScript*>(copy->GetInstance());
    // The chain field is level 1; arrays of chains add one level each, up to level 7.
    EXPECT_EQ(ChainDepth(copied->chain), 7);
    EXPECT_EQ(
        log.Count("Serialization depth limit 7 exceeded at 'BridgeTests::Chain.children'. There may be an "
                  "object composition cycle in one or more of your serialized classes."),
        1);
    DestroyObjectImmediate(copy);
}
} // namespace
