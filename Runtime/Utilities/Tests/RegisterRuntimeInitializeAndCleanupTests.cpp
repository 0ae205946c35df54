#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace RegistryTestsLocal
{
std::vector<std::string> gEvents;

// The user data of every test entry: a name and, optionally, the registry to register into.
struct Unit
{
    const char* name;
    RuntimeInitializeRegistry* registry = nullptr;
    Unit* registerOnInit = nullptr;
};

void Init(void* userData)
{
    Unit* unit = static_cast<Unit*>(userData);
    gEvents.push_back(std::string("init ") + unit->name);
    if (unit->registerOnInit != nullptr)
        unit->registry->Register(Init, nullptr, -50, unit->registerOnInit);
}

void Cleanup(void* userData)
{
    gEvents.push_back(std::string("cleanup ") + static_cast<Unit*>(userData)->name);
}

class RegistryTest : public ::testing::Test
{
  protected:
    void SetUp() override { gEvents.clear(); }
    // 700 entries: on the heap rather than the test's stack.
    std::unique_ptr<RuntimeInitializeRegistry> m_Registry = std::make_unique<RuntimeInitializeRegistry>();
};

TEST_F(RegistryTest, InitialisesAscendingAndCleansUpDescending)
{
    Unit five{"5"}, zero{"0"}, three{"3"};
    m_Registry->Register(Init, Cleanup, 5, &five);
    m_Registry->Register(Init, Cleanup, 0, &zero);
    m_Registry->Register(Init, Cleanup, 3, &three);
    m_Registry->ExecuteInitializations();
    m_Registry->ExecuteCleanup();
    EXPECT_EQ((std::vector<std::string>{"init 0", "init 3", "init 5", "cleanup 5", "cleanup 3", "cleanup 0"}),
              gEvents);
}

TEST_F(RegistryTest, CleanupOnlyEntryIsCleanedUp)
{
    Unit both{"both"}, cleanupOnly{"only"};
    m_Registry->Register(Init, Cleanup, 1, &both);
    m_Registry->Register(nullptr, Cleanup, 2, &cleanupOnly);
    m_Registry->ExecuteInitializations();
    m_Registry->ExecuteCleanup();
    EXPECT_EQ((std::vector<std::string>{"init both", "cleanup only", "cleanup both"}), gEvents);
}

TEST_F(RegistryTest, EntryRegisteredDuringThePassRunsInTheSamePass)
{
    Unit late{"late"};
    Unit first{"first", m_Registry.get(), &late};
    Unit second{"second"};
    m_Registry->Register(Init, nullptr, 1, &first);
    m_Registry->Register(Init, nullptr, 2, &second);
    m_Registry->ExecuteInitializations();
    // The late entry (order -50) runs after the sorted ones, unsorted.
    EXPECT_EQ((std::vector<std::string>{"init first", "init second", "init late"}), gEvents);
    EXPECT_EQ(3, m_Registry->GetCount());
}

TEST_F(RegistryTest, SecondPassRunsOnlyNewEntriesAndCleanupResetsThem)
{
    Unit a{"a"}, b{"b"};
    int64_t idA = m_Registry->Register(Init, Cleanup, 0, &a);
    m_Registry->ExecuteInitializations();
    EXPECT_TRUE(m_Registry->IsInitialized(idA));
    m_Registry->Register(Init, Cleanup, 0, &b);
    m_Registry->ExecuteInitializations();
    EXPECT_EQ((std::vector<std::string>{"init a", "init b"}), gEvents);
    m_Registry->ExecuteCleanup();
    EXPECT_FALSE(m_Registry->IsInitialized(idA));
    EXPECT_EQ(2, m_Registry->GetCount());
    gEvents.clear();
    m_Registry->ExecuteInitializations();
    EXPECT_EQ(2u, gEvents.size());
}

TEST_F(RegistryTest, UnregisterRemovesExactlyThatEntry)
{
    Unit a{"a"}, b{"b"}, c{"c"};
    int64_t idA = m_Registry->Register(Init, Cleanup, 0, &a);
    int64_t idB = m_Registry->Register(Init, Cleanup, 1, &b);
    int64_t idC = m_Registry->Register(Init, Cleanup, 2, &c);
    EXPECT_EQ(0, idA);
    EXPECT_EQ(1, idB);
    EXPECT_EQ(2, idC);
    m_Registry->Unregister(idB);
    m_Registry->Unregister(12345); // unknown: nothing happens
    EXPECT_EQ(2, m_Registry->GetCount());
    EXPECT_TRUE(m_Registry->IsRegistered(idA));
    EXPECT_FALSE(m_Registry->IsRegistered(idB));
    EXPECT_TRUE(m_Registry->IsRegistered(idC));
    m_Registry->ExecuteInitializations();
    EXPECT_EQ((std::vector<std::string>{"init a", "init c"}), gEvents);
    // Ids keep counting; a removed id is not given again.
    EXPECT_EQ(3, m_Registry->Register(nullptr, nullptr, 0, nullptr));
}

TEST_F(RegistryTest, SevenHundredEntriesFit)
{
    for (int i = 0; i < kMaxRuntimeInitializeEntries; ++i)
        m_Registry->Register(nullptr, nullptr, i, nullptr);
    EXPECT_EQ(700, m_Registry->GetCount());
}

TEST(RegistryDeathTest, SevenHundredAndFirstRegistrationEndsTheProcess)
{
    auto registry = std::make_unique<RuntimeInitializeRegistry>();
    for (int i = 0; i < kMaxRuntimeInitializeEntries; ++i)
        registry->Register(nullptr, nullptr, 0, nullptr);
    EXPECT_DEATH(
        {
            SetConsoleOutputFile(stderr);
            registry->Register(nullptr, nullptr, 0, nullptr);
        },
        "RegisterRuntimeInitializeAndCleanup::Register has reached the limit 700 MaxLimit 700");
}

TEST(RegisterRuntimeInitializeAndCleanupTest, ObjectRegistersWithTheProcessRegistryForItsLifetime)
{
    RuntimeInitializeRegistry& registry = GetRuntimeInitializeRegistry();
    int before = registry.GetCount();
    int64_t id;
    {
        RegisterRuntimeInitializeAndCleanup registration(nullptr, Cleanup, 0, nullptr);
        id = registration.GetRegistrationId();
        EXPECT_EQ(before + 1, registry.GetCount());
        EXPECT_TRUE(registry.IsRegistered(id));
    }
    EXPECT_FALSE(registry.IsRegistered(id));
    EXPECT_EQ(before, registry.GetCount());
}
} // namespace RegistryTestsLocal
