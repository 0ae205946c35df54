#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/Misc/EngineLifecycleCallbacks.h"
#include "Runtime/Misc/ModuleInterfaces.h"

namespace
{
struct EngineLifecycleTestLog
{
    int registrations = 0;
    int postRegistrationRuns = 0;
    int initRuns = 0;
    void* initUserData = nullptr;
    EngineLifecycleCallbacks* initRecord = nullptr;
};
EngineLifecycleTestLog gEngineLifecycleTestLog;

void EngineLifecycleTestNothing(EngineLifecycleCallbacks&)
{
}

void EngineLifecycleTestInit(void* userData, EngineLifecycleCallbacks& record)
{
    ++gEngineLifecycleTestLog.initRuns;
    gEngineLifecycleTestLog.initUserData = userData;
    gEngineLifecycleTestLog.initRecord = &record;
}

void EngineLifecycleTestPostRegistration(EngineLifecycleCallbacks& record)
{
    ++gEngineLifecycleTestLog.postRegistrationRuns;
}

// A module as the module list registers it: one callback into each of the first three arrays.
void EngineLifecycleTestRegisterModule()
{
    ++gEngineLifecycleTestLog.registrations;
    EngineLifecycleCallbacks& record = GetEngineLifecycleCallbacks();
    record.secondaryCallbacks.Register(&EngineLifecycleTestNothing);
    record.initCallbacks.Register(&EngineLifecycleTestInit, &gEngineLifecycleTestLog);
    record.shutdownCallbacks.Register(&EngineLifecycleTestNothing);
    record.postRegistrationCallbacks.Register(&EngineLifecycleTestPostRegistration);
}

struct EngineLifecycleTestModuleEntry
{
    EngineLifecycleTestModuleEntry() { AddStaticModuleRegistration(&EngineLifecycleTestRegisterModule); }
} gEngineLifecycleTestModuleEntry;
} // namespace

TEST(EngineLifecycleCallbacks, ModulesRegisterOnceHoweverOftenTheyAreInitialised)
{
    EngineLifecycleCallbacks& record = GetEngineLifecycleCallbacks();
    EXPECT_EQ(&record, &GetEngineLifecycleCallbacks());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(&record) % 16);
    if (record.modulesInitialized)
        GTEST_SKIP() << "the process-wide record was initialised by an earlier repetition";
    EXPECT_EQ(0u, record.secondaryCallbacks.GetCount());

    InitializeEngineModules(record);
    InitializeEngineModules(record); // as engine shutdown does
    EXPECT_TRUE(record.modulesInitialized);
    EXPECT_EQ(1, gEngineLifecycleTestLog.registrations);
    EXPECT_EQ(1, gEngineLifecycleTestLog.postRegistrationRuns);
    // The engine-wide callback unit registers first, then the listed modules.
    ASSERT_EQ(2u, record.secondaryCallbacks.GetCount());
    ASSERT_EQ(2u, record.initCallbacks.GetCount());
    ASSERT_EQ(2u, record.shutdownCallbacks.GetCount());
    EXPECT_EQ(&EngineLifecycleTestNothing, record.secondaryCallbacks.GetFunction(1));
    EXPECT_NE(&EngineLifecycleTestNothing, record.secondaryCallbacks.GetFunction(0));
    EXPECT_EQ(1u, record.postRegistrationCallbacks.GetCount());

    InvokeEngineLifecycleCallbacks(record.initCallbacks, record);
    EXPECT_EQ(1, gEngineLifecycleTestLog.initRuns);
    EXPECT_EQ(&gEngineLifecycleTestLog, gEngineLifecycleTestLog.initUserData);
    EXPECT_EQ(&record, gEngineLifecycleTestLog.initRecord);
}

namespace
{
struct EngineLifecycleTestCall
{
    void* userData;
    EngineLifecycleCallbacks* record;
};
std::vector<EngineLifecycleTestCall> gEngineLifecycleTestCalls;

void EngineLifecycleTestWithUserData(void* userData, EngineLifecycleCallbacks& record)
{
    gEngineLifecycleTestCalls.push_back({userData, &record});
}

void EngineLifecycleTestWithoutUserData(EngineLifecycleCallbacks& record)
{
    gEngineLifecycleTestCalls.push_back({nullptr, &record});
}
} // namespace

TEST(EngineLifecycleCallbacks, InvokeRunsEntriesInOrderWithUserDataFirst)
{
    EngineLifecycleCallbacks record{};
    int marker = 0;
    record.shutdownCallbacks.Register(&EngineLifecycleTestWithUserData, &marker);
    record.shutdownCallbacks.Register(&EngineLifecycleTestWithoutUserData);
    gEngineLifecycleTestCalls.clear();
    InvokeEngineLifecycleCallbacks(record.shutdownCallbacks, record);
    ASSERT_EQ(2u, gEngineLifecycleTestCalls.size());
    EXPECT_EQ(&marker, gEngineLifecycleTestCalls[0].userData);
    EXPECT_EQ(&record, gEngineLifecycleTestCalls[0].record);
    EXPECT_EQ(nullptr, gEngineLifecycleTestCalls[1].userData);
    EXPECT_EQ(&record, gEngineLifecycleTestCalls[1].record);
}

TEST(ModuleInterfaces, GettersAreNullUntilAModuleSetsThem)
{
    EXPECT_EQ(nullptr, GetITextRendering());
    EXPECT_EQ(nullptr, GetIUISystem());
    EXPECT_EQ(nullptr, GetIUmbra());
    EXPECT_EQ(nullptr, GetIVehicles());
    EXPECT_EQ(nullptr, GetIVideo());
    EXPECT_EQ(nullptr, GetIVRDevice());

    // Stand-ins for the published objects; the slots only keep the pointers.
    int objects[6];
    SetITextRendering(reinterpret_cast<TextRendering::ITextRendering*>(&objects[0]));
    SetIUISystem(reinterpret_cast<IUISystem*>(&objects[1]));
    SetIUmbra(reinterpret_cast<IUmbra*>(&objects[2]));
    SetIVehicles(reinterpret_cast<IVehicles*>(&objects[3]));
    SetIVideo(reinterpret_cast<IVideo*>(&objects[4]));
    SetIVRDevice(reinterpret_cast<IVRDevice*>(&objects[5]));
    EXPECT_EQ(reinterpret_cast<void*>(&objects[0]), reinterpret_cast<void*>(GetITextRendering()));
    EXPECT_EQ(reinterpret_cast<void*>(&objects[1]), reinterpret_cast<void*>(GetIUISystem()));
    EXPECT_EQ(reinterpret_cast<void*>(&objects[2]), reinterpret_cast<void*>(GetIUmbra()));
    EXPECT_EQ(reinterpret_cast<void*>(&objects[3]), reinterpret_cast<void*>(GetIVehicles()));
    EXPECT_EQ(reinterpret_cast<void*>(&objects[4]), reinterpret_cast<void*>(GetIVideo()));
    EXPECT_EQ(reinterpret_cast<void*>(&objects[5]), reinterpret_cast<void*>(GetIVRDevice()));

    // Unloading modules clear their slots.
    SetITextRendering(nullptr);
    SetIUISystem(nullptr);
    SetIUmbra(nullptr);
    SetIVehicles(nullptr);
    SetIVideo(nullptr);
    SetIVRDevice(nullptr);
    EXPECT_EQ(nullptr, GetITextRendering());
    EXPECT_EQ(nullptr, GetIVRDevice());
}
