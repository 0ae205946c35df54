// The awake queue: class priority lists, the consistency pass and groups past the last list.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
typedef ObjectModelTest AwakeQueueTest;

TEST_F(AwakeQueueTest, GroupsByClass)
{
    EXPECT_EQ(0, GetAwakeGroup(TypeOf<TagManager>()));
    EXPECT_EQ(1, GetAwakeGroup(TypeOf<SerializeTestAsset>()));
    EXPECT_EQ(2, GetAwakeGroup(TypeOf<GameObject>()));
    EXPECT_EQ(3, GetAwakeGroup(TypeOf<Transform>()));
    // A class without a place has the default group, one past the last list.
    EXPECT_EQ(kAwakeQueueListCount, GetAwakeGroup(TypeOf<SerializeTestBehaviour>()));
}

// The default group and anything larger land in the last list, never past it.
TEST_F(AwakeQueueTest, GroupsPastTheLastListGoToTheLastList)
{
    EXPECT_EQ(0, AwakeGroupToList(0));
    EXPECT_EQ(19, AwakeGroupToList(19));
    EXPECT_EQ(19, AwakeGroupToList(20));
    EXPECT_EQ(19, AwakeGroupToList(1000));
    EXPECT_EQ(0, AwakeGroupToList(-3));
}

TEST_F(AwakeQueueTest, WakesListByListAfterTheConsistencyPass)
{
    SerializeTestJournal().clear();
    SerializeTestBehaviour* behaviour = NewTestObject<SerializeTestBehaviour>();
    SerializeTestAsset* first = NewTestObject<SerializeTestAsset>();
    first->SetName("first");
    SerializeTestAsset* second = NewTestObject<SerializeTestAsset>();
    second->SetName("second");
    SerializeTestAsset* deleted = NewTestObject<SerializeTestAsset>();
    GameObject* gameObject = NewTestObject<GameObject>();

    AwakeQueue queue;
    queue.Reserve(4);
    queue.Add(*behaviour);
    queue.Add(*first);
    queue.Add(*deleted);
    queue.Add(*gameObject);
    queue.Add(*second);
    EXPECT_EQ(5u, queue.Size());
    Object::DeleteObject(deleted);
    queue.AwakeAll(kDidLoadFromDisk, true);
    EXPECT_EQ((std::vector<std::string>{"Check(behaviour,4)", "Awake(first,3)", "Awake(second,3)", "Awake(behaviour,3)"}),
              SerializeTestJournal());
    EXPECT_EQ(0, GetDisallowedOperationsMask()) << "restored after the consistency pass";
    behaviour->SetGameObjectInternal(nullptr);
}
} // namespace
