#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Misc/CallbackArray.h"
#include "Runtime/Testing/LogCapture.h"

namespace CallbackArrayTestsLocal
{
typedef CallbackArray<void(int)> IntCallbacks;

std::vector<int> gCalls;

void First(int value)
{
    gCalls.push_back(100 + value);
}
void Second(int value)
{
    gCalls.push_back(200 + value);
}
void Third(int value)
{
    gCalls.push_back(300 + value);
}
// Records the user data's int plus the argument.
void WithUserData(void* userData, int value)
{
    gCalls.push_back(*static_cast<int*>(userData) * 1000 + value);
}

class CallbackArrayTest : public ::testing::Test
{
  protected:
    void SetUp() override { gCalls.clear(); }
    IntCallbacks m_Array;
};

TEST_F(CallbackArrayTest, StartsEmptyAndInvokesInRegistrationOrder)
{
    EXPECT_TRUE(m_Array.IsEmpty());
    m_Array.Invoke(1);
    EXPECT_TRUE(gCalls.empty());
    m_Array.Register(Second);
    m_Array.Register(First);
    m_Array.Register(Third);
    m_Array.Invoke(1);
    EXPECT_EQ((std::vector<int>{201, 101, 301}), gCalls);
}

TEST_F(CallbackArrayTest, PlainAndUserDataForms)
{
    int plainData = 7;
    int userData = 4;
    // Plain form wins when given: called without the user data, which is still stored.
    m_Array.Register(First, WithUserData, &plainData);
    m_Array.Register(nullptr, WithUserData, &userData);
    m_Array.Register(WithUserData, &userData);
    ASSERT_EQ(3u, m_Array.GetCount());
    EXPECT_FALSE(m_Array.PassesUserData(0));
    EXPECT_EQ(&plainData, m_Array.GetUserData(0));
    EXPECT_EQ(&First, m_Array.GetFunction(0));
    EXPECT_TRUE(m_Array.PassesUserData(1));
    EXPECT_EQ(&WithUserData, m_Array.GetFunctionWithUserData(1));
    m_Array.Invoke(5);
    EXPECT_EQ((std::vector<int>{105, 4005, 4005}), gCalls);
}

TEST_F(CallbackArrayTest, FullArrayLogsAnErrorAndChangesNothing)
{
    for (int i = 0; i < kMaxCallback; ++i)
        ASSERT_TRUE(m_Array.Register(i % 2 == 0 ? First : Second));
    EXPECT_EQ(65u, m_Array.GetCount());
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_FALSE(m_Array.Register(Third));
    EXPECT_EQ(1u, capture.Size());
    EXPECT_TRUE(capture.Has("Callback registration failed. Increase kMaxCallback.", kLogModeError));
    EXPECT_EQ(65u, m_Array.GetCount());
    m_Array.Invoke(0);
    ASSERT_EQ(65u, gCalls.size());
    for (int i = 0; i < kMaxCallback; ++i)
        EXPECT_EQ(i % 2 == 0 ? 100 : 200, gCalls[i]) << "entry " << i;
}

TEST_F(CallbackArrayTest, DuplicateRegistrationGivesTwoEntriesAndUnregisterRemovesOne)
{
    int data = 1;
    m_Array.Register(WithUserData, &data);
    m_Array.Register(Second);
    m_Array.Register(WithUserData, &data);
    EXPECT_EQ(3u, m_Array.GetCount());
    EXPECT_TRUE(m_Array.Unregister(WithUserData, &data));
    ASSERT_EQ(2u, m_Array.GetCount());
    // The first match went; the later duplicate stays behind Second.
    m_Array.Invoke(0);
    EXPECT_EQ((std::vector<int>{200, 1000}), gCalls);
    EXPECT_TRUE(m_Array.IsRegistered(WithUserData, &data));
}

TEST_F(CallbackArrayTest, UnregisterIndexZeroKeepsTheOthersInOrder)
{
    m_Array.Register(First);
    m_Array.Register(Second);
    m_Array.Register(Third);
    EXPECT_TRUE(m_Array.Unregister(First));
    ASSERT_EQ(2u, m_Array.GetCount());
    EXPECT_EQ(&Second, m_Array.GetFunction(0));
    EXPECT_EQ(&Third, m_Array.GetFunction(1));
    m_Array.Invoke(2);
    EXPECT_EQ((std::vector<int>{202, 302}), gCalls);
}

TEST_F(CallbackArrayTest, UnregisterNeedsTheSameUserData)
{
    int registered = 1;
    int other = 1;
    m_Array.Register(WithUserData, &registered);
    m_Array.Register(First);
    EXPECT_FALSE(m_Array.Unregister(WithUserData, &other));
    EXPECT_FALSE(m_Array.Unregister(Third));
    EXPECT_FALSE(m_Array.IsRegistered(First, &registered));
    EXPECT_EQ(2u, m_Array.GetCount());
    EXPECT_TRUE(m_Array.Unregister(WithUserData, &registered));
    EXPECT_EQ(1u, m_Array.GetCount());
}

IntCallbacks* gGrowingArray = nullptr;
void RegistersThird(int value)
{
    gCalls.push_back(value);
    if (!gGrowingArray->IsRegistered(Third))
        gGrowingArray->Register(Third);
}

TEST_F(CallbackArrayTest, CallbackRegisteredDuringInvokeRunsInTheSamePass)
{
    gGrowingArray = &m_Array;
    m_Array.Register(RegistersThird);
    m_Array.Invoke(9);
    EXPECT_EQ((std::vector<int>{9, 309}), gCalls);
}

// Arrays in static storage are usable before any constructor ran (constant initialisation).
constinit CallbackArray<void()> gStaticArray;
void NoArguments()
{
    gCalls.push_back(1);
}

TEST_F(CallbackArrayTest, StaticArrayIsConstantInitialised)
{
    EXPECT_EQ(0u, gStaticArray.GetCount());
    gStaticArray.Register(NoArguments);
    gStaticArray.Invoke();
    gStaticArray.Unregister(NoArguments);
    EXPECT_EQ((std::vector<int>{1}), gCalls);
    EXPECT_TRUE(gStaticArray.IsEmpty());
}
} // namespace CallbackArrayTestsLocal
