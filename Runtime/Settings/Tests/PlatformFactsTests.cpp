// The player's platform answers, the system language and its codes, and the graphics-device event
// fan-out to the engine's list and the plug-ins.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Settings/GraphicsDeviceEvents.h"
#include "Runtime/Settings/PlatformFacts.h"

namespace
{
TEST(PlatformFactsTest, FixedAnswers)
{
    EXPECT_EQ(8, GetPlatform());
    EXPECT_STREQ("rUdevoRuzuza", GetPlatformName());
    EXPECT_EQ(0, GetOperatingSystemFamily());
    EXPECT_TRUE(SupportsAccelerometer());
    EXPECT_TRUE(SupportsLocationService());
}

TEST(PlatformFactsTest, LanguageCodes)
{
    const struct
    {
        int32_t language;
        const char* code;
    } cases[] = {
        {0, "af"},  {1, "ar"},  {6, "zh"},  {7, "cs"},  {10, "en"},      {17, "he"},
        {26, "no"}, {28, "pt"}, {31, "hr"}, {39, "vi"}, {40, "zh-hans"}, {41, "zh-hant"},
        {42, ""},   {43, ""},   {-1, ""},   {1000, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.code), GetSystemLanguageCode(c.language).c_str()) << c.language;
}

int32_t gSourceCalls = 0;
int32_t TraditionalChinese()
{
    ++gSourceCalls;
    return 41;
}

TEST(PlatformFactsTest, SystemLanguageComesFromTheInstalledSource)
{
    gSourceCalls = 0;
    EXPECT_EQ(kSystemLanguageUnknown, GetSystemLanguage()) << "no source installed";
    EXPECT_EQ(nullptr, SetSystemLanguageSource(&TraditionalChinese));
    EXPECT_EQ(41, GetSystemLanguage());
    EXPECT_EQ("zh-hant", std::string(GetSystemLanguageCode(GetSystemLanguage()).c_str()));
    EXPECT_EQ(2, gSourceCalls);
    EXPECT_EQ(&TraditionalChinese, SetSystemLanguageSource(nullptr));
    EXPECT_EQ(42, GetSystemLanguage());
    EXPECT_EQ("", std::string(GetSystemLanguageCode(GetSystemLanguage()).c_str()));
}

std::vector<std::string> gDeviceEvents;
int gDeviceMarker = 0;

void RecordEngineEvent(int eventType)
{
    gDeviceEvents.push_back("engine " + std::to_string(eventType));
}

void RecordPlugin(const char* name, void* device, int32_t renderer, int32_t eventType)
{
    gDeviceEvents.push_back(std::string(name) + " " + (device == &gDeviceMarker ? "device" : "null") + " " +
                            std::to_string(renderer) + " " + std::to_string(eventType));
}
void FirstPlugin(void* device, int32_t renderer, int32_t eventType)
{
    RecordPlugin("first", device, renderer, eventType);
}
void SecondPlugin(void* device, int32_t renderer, int32_t eventType)
{
    RecordPlugin("second", device, renderer, eventType);
}

TEST(GraphicsDeviceEventsTest, EventsReachTheEngineListThenThePluginsInOrder)
{
    gDeviceEvents.clear();
    GlobalCallbacks::Get().graphicsDeviceEvent.Register(&RecordEngineEvent);
    ASSERT_TRUE(RegisterPluginDeviceEventCallback(&FirstPlugin));
    ASSERT_TRUE(RegisterPluginDeviceEventCallback(&SecondPlugin));

    SendGraphicsDeviceEvent(&gDeviceMarker, 16, kGraphicsDeviceEventInitialize);
    EXPECT_EQ(16, GetCurrentRendererType());
    SendGraphicsDeviceEvent(nullptr, 16, kGraphicsDeviceEventShutdown);
    SendGraphicsDeviceEvent(nullptr, 11, kGraphicsDeviceEventShutdown);
    EXPECT_EQ(16, GetCurrentRendererType()) << "destroying a device keeps the renderer type";
    SendGraphicsDeviceEvent(nullptr, 11, kGraphicsDeviceEventInitialize);
    EXPECT_EQ(11, GetCurrentRendererType());

    EXPECT_TRUE(UnregisterPluginDeviceEventCallback(&FirstPlugin));
    EXPECT_FALSE(UnregisterPluginDeviceEventCallback(&FirstPlugin));
    SendGraphicsDeviceEvent(nullptr, 11, kGraphicsDeviceEventShutdown);
    EXPECT_TRUE(UnregisterPluginDeviceEventCallback(&SecondPlugin));
    GlobalCallbacks::Get().graphicsDeviceEvent.Unregister(&RecordEngineEvent);

    // One event per line: the engine's list first, then the plug-ins in registration order.
    // clang-format off
    const std::vector<std::string> expected = {
        "engine 0", "first device 16 0", "second device 16 0",
        "engine 1", "first null 16 1", "second null 16 1",
        "engine 1", "first null 11 1", "second null 11 1",
        "engine 0", "first null 11 0", "second null 11 0",
        "engine 1", "second null 11 1",
    };
    // clang-format on
    EXPECT_EQ(expected, gDeviceEvents);
}
} // namespace
