// Completion of an asynchronous operation: the completion callback sees the completion object only while
// it exists, the clean-up callback runs in every case, each at most once; abandoning runs only the
// clean-up.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Loading/Tests/LoadingTestSupport.h"

namespace
{
struct CallbackRecord
{
    int completed = 0;
    int cleanedUp = 0;
    Object* object = nullptr;
};

void OnCompleted(Object* object, void* userData)
{
    CallbackRecord& record = *static_cast<CallbackRecord*>(userData);
    ++record.completed;
    record.object = object;
}

void OnCleanup(void* userData)
{
    ++static_cast<CallbackRecord*>(userData)->cleanedUp;
}

class AsyncOperationTest : public ObjectModelTest
{
  protected:
    void TearDown() override
    {
        operation->Release();
        ObjectModelTest::TearDown();
    }
    OperationJournal journal;
    TestPreloadOperation* operation = NewTestOperation("completing", journal);
    CallbackRecord record;
};

TEST_F(AsyncOperationTest, CompletionHandsTheLiveCompletionObjectThenCleansUpOnce)
{
    TestObject* object = NewTestObject<TestObject>();
    operation->SetCompletionCallback(&OnCompleted, &OnCleanup, &record);
    operation->SetCompletionObject(object->GetInstanceID());
    operation->NotifyCompletion();
    operation->NotifyCompletion();
    EXPECT_EQ(1, record.completed);
    EXPECT_EQ(object, record.object);
    EXPECT_EQ(1, record.cleanedUp);
    Object::DeleteObject(object);
}

TEST_F(AsyncOperationTest, ACompletionObjectThatIsGoneSuppressesTheCompletionButNotTheCleanup)
{
    TestObject* object = NewTestObject<TestObject>();
    operation->SetCompletionCallback(&OnCompleted, &OnCleanup, &record);
    operation->SetCompletionObject(object->GetInstanceID());
    Object::DeleteObject(object);
    operation->NotifyCompletion();
    EXPECT_EQ(0, record.completed);
    EXPECT_EQ(1, record.cleanedUp);
}

TEST_F(AsyncOperationTest, AbandoningRunsOnlyTheCleanupAndLeavesNothingToComplete)
{
    TestObject* object = NewTestObject<TestObject>();
    operation->SetCompletionCallback(&OnCompleted, &OnCleanup, &record);
    operation->SetCompletionObject(object->GetInstanceID());
    operation->Abandon();
    operation->Abandon();
    operation->NotifyCompletion();
    EXPECT_EQ(0, record.completed);
    EXPECT_EQ(1, record.cleanedUp);
    Object::DeleteObject(object);
}
} // namespace
