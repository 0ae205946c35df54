// The application services: folders, reachability classes, the player's hooks, the device identifier and
// the log-message handlers (main-thread records at once, other threads' records at the next delivery).
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ApplicationServices.h"

namespace
{
namespace App = ApplicationServices;

class ApplicationServicesTest : public ::testing::Test
{
  protected:
    void SetUp() override { App::ResetForTests(); }
    void TearDown() override { App::ResetForTests(); }
};

TEST_F(ApplicationServicesTest, FoldersFollowTheDataPathAndNormaliseSeparators)
{
    App::SetDataPath("C:\\game\\data");
    EXPECT_EQ(App::GetDataPath(), "C:/game/data");
    EXPECT_EQ(App::GetStreamingAssetsPath(), "C:/game/data/StreamingAssets");
    EXPECT_EQ(App::GetPersistentDataPath(), "C:/game/data/Persistent");
    App::SetPersistentDataPath("/var/save/");
    EXPECT_EQ(App::GetPersistentDataPath(), "/var/save/");
}

TEST_F(ApplicationServicesTest, ReachabilityClassesOfInterfaceSets)
{
    using Info = App::NetworkInterfaceInfo;
    const Info loopback{"lo", true, true, true, true};
    const Info ethernet{"eth0", true, true, false, true};
    const Info ethernetDown{"eth0", false, false, false, true};
    const Info ethernetNoAddress{"eth1", true, true, false, false};
    const Info modem{"wwan0", true, true, false, true};
    const Info dialup{"ppp0", true, true, false, true};
    struct Case
    {
        std::vector<Info> interfaces;
        int expected;
    };
    const Case cases[] = {
        {{}, App::kNotReachable},
        {{loopback}, App::kNotReachable},
        {{loopback, ethernetDown, ethernetNoAddress}, App::kNotReachable},
        {{loopback, modem}, App::kReachableViaCarrier},
        {{dialup}, App::kReachableViaCarrier},
        {{modem, ethernet}, App::kReachableViaLocalArea},
        {{ethernet}, App::kReachableViaLocalArea},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(App::ClassifyReachability(cases[i].interfaces), cases[i].expected) << "case " << i;
    App::SetReachabilityProvider([] { return 1; });
    EXPECT_EQ(App::GetInternetReachability(), 1);
}

int gFrameRate = 0;
int gQuits = 0;
int gPriority = -1;

TEST_F(ApplicationServicesTest, FrameRateQuitAndPriorityReachThePlayerHooks)
{
    gFrameRate = 0;
    gQuits = 0;
    gPriority = -1;
    App::SetTargetFrameRate(30);
    EXPECT_EQ(App::GetTargetFrameRate(), 30) << "stored without a player";
    App::Quit(); // nothing to ask
    App::InstallPlayerHooks({[](int rate) { gFrameRate = rate; }, [] { return gFrameRate; }, [] { ++gQuits; },
                             [](int priority) { gPriority = priority; }});
    App::SetTargetFrameRate(45);
    EXPECT_EQ(gFrameRate, 45);
    EXPECT_EQ(App::GetTargetFrameRate(), 45);
    App::Quit();
    EXPECT_EQ(gQuits, 1);
    EXPECT_EQ(App::GetBackgroundLoadingPriority(), 1);
    App::SetBackgroundLoadingPriority(4);
    EXPECT_EQ(gPriority, 4);
    App::SetBackgroundLoadingPriority(9);
    EXPECT_EQ(App::GetBackgroundLoadingPriority(), 4) << "clamped to the highest";
    App::SetBackgroundLoadingPriority(-3);
    EXPECT_EQ(gPriority, 0);
    App::SetSleepTimeout(-1);
    EXPECT_EQ(App::GetSleepTimeout(), -1);
}

TEST_F(ApplicationServicesTest, DeviceIdIsAStableSaltedHashNotTheMachineId)
{
    const std::string machine = "0123456789abcdef0123456789abcdef";
    const std::string id = App::DeviceIdFromMachineId(machine);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(id, machine);
    EXPECT_EQ(id, App::DeviceIdFromMachineId(machine));
    EXPECT_NE(id, App::DeviceIdFromMachineId("fedcba9876543210fedcba9876543210"));
    EXPECT_EQ(App::GetDeviceUniqueIdentifier(), App::GetDeviceUniqueIdentifier());
    EXPECT_EQ(App::GetDeviceUniqueIdentifier().size(), 32u);
}

TEST_F(ApplicationServicesTest, OtherThreadsRecordsWaitForTheNextDeliveryAndHandlersDoNotReenter)
{
    std::vector<std::string> seen;
    const int id = App::AddLogMessageHandler(
        [&seen](const std::string& condition, const std::string&, int type)
        {
            seen.push_back(condition + "/" + std::to_string(type));
            // A handler's own line is not delivered to the handlers again.
            LogString("from the handler");
        });
    LogString("main line");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "main line/" + std::to_string(kLogTypeLog));
    std::thread worker([] { WarningString("worker line"); });
    worker.join();
    EXPECT_EQ(seen.size(), 1u) << "queued until the main thread delivers";
    App::DeliverQueuedLogMessages();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "worker line/" + std::to_string(kLogTypeWarning));
    App::RemoveLogMessageHandler(id);
    LogString("after removal");
    EXPECT_EQ(seen.size(), 2u);
}
} // namespace
