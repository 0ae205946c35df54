#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <memory>
#include "Runtime/Utilities/RuntimeStatic.h"

namespace RuntimeStaticTestsLocal
{
int gConstructed = 0;
int gDestroyed = 0;

struct alignas(8) Counted
{
    Counted() : value(77) { ++gConstructed; }
    ~Counted() { ++gDestroyed; }
    int value;
};

class RuntimeStaticTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gConstructed = 0;
        gDestroyed = 0;
    }
    std::unique_ptr<RuntimeInitializeRegistry> m_Registry = std::make_unique<RuntimeInitializeRegistry>();
};

TEST_F(RuntimeStaticTest, ModeZeroCreatesAtOnce)
{
    RuntimeStatic<Counted> object(kMemManager, 16, "Core", "Counted", kRuntimeStaticCreateNow, 0,
                                  m_Registry.get());
    EXPECT_TRUE(object.IsCreated());
    EXPECT_EQ(77, object->value);
    m_Registry->ExecuteInitializations();
    EXPECT_EQ(1, gConstructed);
    m_Registry->ExecuteCleanup();
    EXPECT_FALSE(object.IsCreated());
    EXPECT_EQ(1, gDestroyed);
}

TEST_F(RuntimeStaticTest, ModeOneCreatesInTheInitialisationPass)
{
    RuntimeStatic<Counted> object(kMemManager, 16, "Core", "Counted", kRuntimeStaticCreateInInitialization, 0,
                                  m_Registry.get());
    EXPECT_FALSE(object.IsCreated());
    EXPECT_EQ(nullptr, object.Get());
    m_Registry->ExecuteInitializations();
    ASSERT_TRUE(object.IsCreated());
    EXPECT_EQ(77, object->value);
    m_Registry->ExecuteCleanup();
    EXPECT_EQ(nullptr, object.Get());
    EXPECT_EQ(1, gConstructed);
    EXPECT_EQ(1, gDestroyed);
    // A later pass creates it again.
    m_Registry->ExecuteInitializations();
    EXPECT_TRUE(object.IsCreated());
    m_Registry->ExecuteCleanup();
}

TEST_F(RuntimeStaticTest, ModeTwoCreatesOnFirstUseAndRegistersOnlyTheCleanup)
{
    RuntimeStatic<Counted> object(kMemManager, 16, "", "", kRuntimeStaticCreateOnFirstUse, 0,
                                  m_Registry.get());
    m_Registry->ExecuteInitializations();
    EXPECT_FALSE(object.IsCreated());
    Counted* first = object.Get();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, object.Get());
    EXPECT_EQ(1, gConstructed);
    m_Registry->ExecuteCleanup();
    EXPECT_FALSE(object.IsCreated());
    EXPECT_EQ(1, gDestroyed);
    EXPECT_NE(nullptr, object.Get());
    object.Destroy();
}

TEST_F(RuntimeStaticTest, KeepsLabelAlignmentAndNames)
{
    RuntimeStatic<Counted> object(kMemManager, 64, "AnAreaNameThatIsLongerThanThirtyOneCharacters", "Object",
                                  kRuntimeStaticCreateNow, 0, m_Registry.get());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(object.Get()) % 64);
    EXPECT_EQ(kMemManager, object.GetLabel());
    EXPECT_EQ(64u, object.GetAlignment());
    EXPECT_EQ(31u, strlen(object.GetAreaName()));
    EXPECT_EQ(0, strncmp("AnAreaNameThatIsLongerThanThirtyOneCharacters", object.GetAreaName(), 31));
    EXPECT_STREQ("Object", object.GetObjectName());
    object.Destroy();
}

TEST_F(RuntimeStaticTest, GoingAwayLeavesNoEntryBehind)
{
    {
        RuntimeStatic<Counted> object(kMemManager, 16, "", "", kRuntimeStaticCreateInInitialization, 0,
                                      m_Registry.get());
        EXPECT_EQ(1, m_Registry->GetCount());
    }
    EXPECT_EQ(0, m_Registry->GetCount());
    m_Registry->ExecuteInitializations();
    EXPECT_EQ(0, gConstructed);
}
} // namespace RuntimeStaticTestsLocal
