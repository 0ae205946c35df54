#pragma once
// Fixtures of the tests that run script components of the bridge's test scripts: the scripts' classes are
// registered once per process, and AddScript attaches a script component bound to its class before it is
// attached (as loading does). ScriptWithDelayedCallsTest adds a delayed-call manager on a manual clock.
#include <cstring>
#include <gtest/gtest.h>
#include "BridgeTestScripts/BridgeTestScripts.gen.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/BridgeTestSupport.h"
#include "Runtime/Serialize/Transfer/TypeTree.h"

// The first node of the depth and name after the given node (from the start without one), in pre-order.
inline const TypeTreeNode* FindNode(const TypeTree& tree, int depth, const char* name,
                                    const TypeTreeNode* after = nullptr)
{
    for (const TypeTreeNode& node : tree.GetNodes())
        if ((after == nullptr || node.index > after->index) && node.depth == depth &&
            std::strcmp(tree.GetName(node), name) == 0)
            return &node;
    return nullptr;
}

class ScriptTest : public ManagedGameObjectTest
{
  protected:
    static void SetUpTestSuite()
    {
        static const bool registered = RegisterManagedClasses_BridgeTestScripts();
        ASSERT_TRUE(registered);
    }

    MonoBehaviour* AddScript(GameObject& gameObject, Korlex::Class* klass, bool enabled = true)
    {
        auto* behaviour = NewTestObject<MonoBehaviour>();
        behaviour->SetScriptClass(klass);
        if (!enabled)
            behaviour->SetEnabled(false);
        gameObject.AddComponentInternal(behaviour);
        return behaviour;
    }
};

class ScriptWithDelayedCallsTest : public ScriptTest
{
  protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        DelayedCallManager::SetTimeSource(&m_Clock);
        m_Delayed = static_cast<DelayedCallManager*>(
            Object::CreateObjectOfType(TypeOf<DelayedCallManager>(), TypeOf<DelayedCallManager>(), 0,
                                       kMemManager, kCreateObjectDefault));
        ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotDelayedCallManager, m_Delayed));
    }

    void TearDown() override
    {
        GameManagerTable::SetManager(kManagerSlotDelayedCallManager, nullptr);
        DestroyObjectImmediate(m_Delayed);
        DelayedCallManager::SetTimeSource(nullptr);
        ScriptTest::TearDown();
    }

    ManualDelayedCallTimeSource m_Clock;
    DelayedCallManager* m_Delayed = nullptr;
    int m_Frame = 0;
};
