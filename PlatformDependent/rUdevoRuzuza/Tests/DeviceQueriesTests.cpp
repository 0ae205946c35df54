#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "PlatformDependent/rUdevoRuzuza/DeviceQueries.h"
#include "PlatformDependent/rUdevoRuzuza/Tests/PlatformTestSupport.h"
#include "Runtime/Testing/CommandOutput.h"

namespace DeviceQueriesTestsLocal
{
typedef ScopedHooks<DeviceShellHooks, SetDeviceShellHooks, GetDeviceShellHooks> ScopedDeviceHooks;

struct LanguageCase
{
    const char* preferred;
    int language;
};

TEST(SystemLanguageTest, PreferredLanguagesMapToLanguageNumbers)
{
    const LanguageCase cases[] = {
        {"zh-Hans", 40},   {"zh-Hans-CN", 40}, {"zh-Hant", 41}, {"zh-Hant-TW", 41}, {"zh-HK", 41},
        {"zh-TW", 41},     {"zh-CN", 6},       {"zh", 6},       {"zh-SG", 6},       {"pt-BR", 28},
        {"pt", 28},        {"en-US", 10},      {"en", 10},      {"af", 0},          {"ar-EG", 1},
        {"eu", 2},         {"be", 3},          {"bg", 4},       {"ca", 5},          {"hr", 31},
        {"cs", 7},         {"da", 8},          {"nl", 9},       {"et", 11},         {"fo", 12},
        {"fi", 13},        {"fr-CA", 14},      {"de-AT", 15},   {"el", 16},         {"he", 17},
        {"iw", 17},        {"hu", 18},         {"is", 19},      {"id", 20},         {"in", 20},
        {"it", 21},        {"ja-JP", 22},      {"ko", 23},      {"lv", 24},         {"lt", 25},
        {"no", 26},        {"nb-NO", 26},      {"pl", 27},      {"ro", 29},         {"ru", 30},
        {"sr-Latn", 31},   {"sk", 32},         {"sl", 33},      {"es-419", 34},     {"sv", 35},
        {"th", 36},        {"tr", 37},         {"uk", 38},      {"vi", 39},         {"yue", 42},
        {"nn", 42},        {"e", 42},          {"", 42},        {nullptr, 42},      {"EN", 42},
    };
    for (const LanguageCase& c : cases)
        EXPECT_EQ(c.language, SystemLanguageFromPreferredLanguage(c.preferred)) << (c.preferred ? c.preferred : "null");
}

struct LocaleCase
{
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* tag;
};

TEST(SystemLanguageTest, LocaleEnvironmentGivesTheLanguageTag)
{
    const LocaleCase cases[] = {
        {nullptr, nullptr, "pt_BR.UTF-8", "pt-BR"},
        {"", "", "pt_BR.UTF-8", "pt-BR"},
        {"de_DE.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8", "de-DE"},
        {nullptr, "fr_FR@euro", "en_US", "fr-FR"},
        {nullptr, nullptr, "zh_TW.Big5", "zh-TW"},
        {nullptr, nullptr, "sr_RS@latin", "sr-RS"},
        {nullptr, nullptr, "ja", "ja"},
        {"C", nullptr, "en_US.UTF-8", ""},
        {nullptr, nullptr, "C.UTF-8", ""},
        {nullptr, nullptr, "POSIX", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const LocaleCase& c : cases)
    {
        core::string tag = PreferredLanguageFromLocale(c.lcAll, c.lcMessages, c.lang);
        EXPECT_STREQ(c.tag, tag.c_str()) << (c.lang ? c.lang : "null");
    }
}

const char* Swedish()
{
    return "sv-SE";
}

TEST(SystemLanguageTest, TheSystemLanguageIsComputedOnceFromTheShellOrTheEnvironment)
{
    {
        DeviceShellHooks hooks;
        hooks.preferredLanguage = Swedish;
        ScopedDeviceHooks scoped(hooks);
        ResetDeviceQueryCaches();
        EXPECT_EQ(35, GetSystemLanguage());
    }
    EXPECT_EQ(35, GetSystemLanguage()) << "cached";

    std::string saved[3];
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    bool had[3];
    for (int i = 0; i < 3; ++i)
    {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        saved[i] = value != nullptr ? value : "";
        unsetenv(names[i]);
    }
    setenv("LANG", "zh_HK.UTF-8", 1);
    ResetDeviceQueryCaches();
    EXPECT_EQ(41, GetSystemLanguage());
    setenv("LANG", "C", 1);
    ResetDeviceQueryCaches();
    EXPECT_EQ(kSystemLanguageUnknown, GetSystemLanguage());
    for (int i = 0; i < 3; ++i)
    {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
    ResetDeviceQueryCaches();
}

TEST(ApplicationInfoTest, InstallModeFromTheProvisioningProfile)
{
    struct Case
    {
        bool hasProfile;
        ProvisioningProfileInfo profile;
        InstallMode mode;
    };
    const Case cases[] = {
        {false, {}, kInstallModeStore},
        {true, {true, 0, false}, kInstallModeEnterprise},
        {true, {true, 3, true}, kInstallModeEnterprise},
        {true, {false, 2, true}, kInstallModeDeveloperBuild},
        {true, {false, 2, false}, kInstallModeAdHoc},
        {true, {false, 0, true}, kInstallModeStore},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mode, InstallModeFromProfile(c.hasProfile ? &c.profile : nullptr));
}

bool EnterpriseProfile(ProvisioningProfileInfo* out)
{
    out->provisionsAllDevices = true;
    return true;
}
const char* Identifier()
{
    return "com.example.game";
}
const char* NoShortVersion()
{
    return nullptr;
}
const char* BundleVersion()
{
    return "412";
}

TEST(ApplicationInfoTest, IdentityComesFromTheBundleAndTheProfile)
{
    DeviceShellHooks hooks;
    hooks.bundleIdentifier = Identifier;
    hooks.bundleShortVersion = NoShortVersion;
    hooks.bundleVersion = BundleVersion;
    ScopedDeviceHooks scoped(hooks);
    ApplicationInfo store;
    EXPECT_STREQ("com.example.game", store.GetIdentifier().c_str());
    EXPECT_STREQ("412", store.GetVersion().c_str()) << "the bundle version stands in for a missing short version";
    EXPECT_EQ(kInstallModeStore, store.GetInstallMode());
    EXPECT_STREQ("Apple Store", store.GetInstallerName().c_str());

    hooks.readProvisioningProfile = EnterpriseProfile;
    ScopedDeviceHooks enterpriseHooks(hooks);
    ApplicationInfo enterprise;
    EXPECT_EQ(kInstallModeEnterprise, enterprise.GetInstallMode());
    EXPECT_STREQ("", enterprise.GetInstallerName().c_str());
}

TEST(DeviceQueriesTest, NumbersFromTheDeviceValues)
{
    const int memory[][2] = {{2048, 512}, {3000, 1024}, {4096, 1024}, {4097, 2048}, {1, 0}, {0, 0}, {-5, 0}};
    for (const auto& m : memory)
        EXPECT_EQ(m[1], GraphicsMemoryMBFromPhysical(m[0])) << m[0];

    struct VersionCase
    {
        const char* text;
        int number;
    };
    const VersionCase versions[] = {{"13.5", 130500}, {"13.5.1", 130501}, {"9", 90000}, {"", 0}, {nullptr, 0},
                                    {"x.1", 0}};
    for (const VersionCase& v : versions)
        EXPECT_EQ(v.number, OSVersionNumberFromString(v.text)) << (v.text ? v.text : "null");

    const int battery[][2] = {{1, 2}, {2, 1}, {3, 4}, {0, 0}, {7, 0}};
    for (const auto& b : battery)
        EXPECT_EQ(b[1], BatteryStatusFromDeviceState(b[0])) << b[0];
}

TEST(DeviceQueriesTest, ReachabilityFromTheNetworkFlags)
{
    EXPECT_EQ(kNotReachable, InternetReachabilityFromFlags(false, kReachabilityReachable));
    EXPECT_EQ(kNotReachable, InternetReachabilityFromFlags(true, 0));
    EXPECT_EQ(kNotReachable, InternetReachabilityFromFlags(true, kReachabilityReachable | kReachabilityConnectionRequired));
    EXPECT_EQ(kReachableViaCarrierDataNetwork, InternetReachabilityFromFlags(true, kReachabilityReachable | kReachabilityIsWWAN));
    EXPECT_EQ(kReachableViaCarrierDataNetwork,
              InternetReachabilityFromFlags(true, kReachabilityReachable | kReachabilityIsWWAN | kReachabilityConnectionRequired));
    EXPECT_EQ(kReachableViaLocalAreaNetwork, InternetReachabilityFromFlags(true, kReachabilityReachable));
    EXPECT_EQ(kNotReachable, InternetReachabilityFromFlags(true, kReachabilityIsWWAN));
}

TEST(DeviceQueriesTest, ProcessorTypeIsTheMachineName)
{
    bool ran = false;
    std::string machine = CommandOutput("uname -m", &ran);
    ASSERT_TRUE(ran);
    while (!machine.empty() && (machine.back() == '\n' || machine.back() == '\r'))
        machine.pop_back();
    EXPECT_EQ(machine, GetProcessorType().c_str());
}

const char* IPhoneModel()
{
    return "iPhone10,3";
}
const char* OSName()
{
    return "Linux";
}
const char* OSVersion()
{
    return "6.1.0";
}

TEST(DeviceQueriesTest, ModelAndOperatingSystemFromTheHostsValues)
{
    DeviceShellHooks hooks;
    hooks.deviceModel = IPhoneModel;
    hooks.osName = OSName;
    hooks.osVersion = OSVersion;
    ScopedDeviceHooks scoped(hooks);
    ResetDeviceQueryCaches();
    EXPECT_TRUE(IsIPhone());
    EXPECT_STREQ("iPhone10,3", GetDeviceModel().c_str());
    EXPECT_STREQ("Linux 6.1.0", GetOperatingSystem().c_str());
    EXPECT_EQ(60100, GetOSVersionNumber());
    ResetDeviceQueryCaches();
}

std::string gBackupPath;
int gBackupCalls = 0;
bool gBackupExclude = false;
bool RecordBackup(const char* path, bool exclude)
{
    gBackupPath = path;
    gBackupExclude = exclude;
    ++gBackupCalls;
    return true;
}

TEST(DeviceQueriesTest, FileFlagsSetOrClearTheBackupExclusion)
{
    DeviceShellHooks hooks;
    hooks.setExcludeFromBackup = RecordBackup;
    ScopedDeviceHooks scoped(hooks);
    struct Case
    {
        uint32_t mask, values;
        int calls;
        bool exclude;
    };
    const Case cases[] = {
        {0x0, 0x9, 0, false}, // no backup bit in the mask: nothing
        {0x2, 0x1, 0, false},
        {0x1, 0x1, 1, true},
        {0x1, 0x8, 1, true},
        {0x1, 0x0, 0, false}, // bit 0 only clears when bit 3 is in the mask
        {0x8, 0x0, 1, false},
        {0x8, 0x8, 1, true},
        {0x9, 0x0, 1, false},
    };
    for (const Case& c : cases)
    {
        gBackupCalls = 0;
        EXPECT_TRUE(ApplyFileFlags("/data/file", c.mask, c.values));
        EXPECT_EQ(c.calls, gBackupCalls) << c.mask << " " << c.values;
        if (c.calls != 0)
        {
            EXPECT_EQ(c.exclude, gBackupExclude) << c.mask << " " << c.values;
        }
    }
    EXPECT_EQ("/data/file", gBackupPath);
}
} // namespace DeviceQueriesTestsLocal

namespace DeviceQueriesTestsLocal
{
TEST(DeviceQueriesTest, Sha1DigestMatchesPython)
{
    const std::string inputs[] = {"", "abc", std::string(1000, 'a') + "\x01\xff"};
    for (const std::string& input : inputs)
    {
        std::string hex;
        for (unsigned char c : input)
        {
            char pair[3];
            std::snprintf(pair, sizeof(pair), "%02x", c);
            hex += pair;
        }
        bool ran = false;
        std::string expected = CommandOutput(
            "python3 -c \"import hashlib,sys; sys.stdout.write(hashlib.sha1(bytes.fromhex('" + hex + "')).hexdigest())\"",
            &ran);
        ASSERT_TRUE(ran);
        EXPECT_EQ(expected, Sha1HexDigest(input.data(), input.size()).c_str()) << input.size();
    }
}
} // namespace DeviceQueriesTestsLocal
