#include <gtest/gtest.h>
#include <array>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Containers/Tests/CoreStringTestHelpers.h"
#include "Runtime/Logging/LogStackTrace.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/BootSettingsStore.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/InitRuntimeSettings.h"
#include "Runtime/Utilities/Tests/TemporaryDirectory.h"

using string_test_helpers::ToStd;

namespace CommandLineTestsLocal
{
std::array<int, kLogTypeCount> StackTraceSettings()
{
    std::array<int, kLogTypeCount> settings{};
    for (int type = 0; type < kLogTypeCount; ++type)
        settings[type] = GetStackTraceLogType(static_cast<LogType>(type));
    return settings;
}

// Restores the process-wide state that saving a command line changes: the saved arguments and flags,
// the stack-trace settings, the boot settings and the native-debugger wait.
class CommandLineTest : public ::testing::Test
{
  protected:
    CommandLineTest() : m_StackTraceSettings(StackTraceSettings()) {}
    ~CommandLineTest() override
    {
        SaveCommandLine(0, nullptr);
        for (int type = 0; type < kLogTypeCount; ++type)
            SetStackTraceLogTypeForType(static_cast<LogType>(type), m_StackTraceSettings[type]);
        GetBootSettingsStore().Clear();
        ResetNativeDebuggerWaitForTesting();
    }

    // Saves the arguments; they stay alive in the fixture.
    void Save(std::vector<const char*> arguments)
    {
        m_Arguments = std::move(arguments);
        SaveCommandLine(static_cast<int>(m_Arguments.size()), m_Arguments.data());
    }

    std::array<int, kLogTypeCount> m_StackTraceSettings;
    std::vector<const char*> m_Arguments;
};
} // namespace CommandLineTestsLocal

using CommandLineTestsLocal::CommandLineTest;
using CommandLineTestsLocal::StackTraceSettings;

TEST_F(CommandLineTest, FlagsMatchWithoutLetterCaseFromTheFirstArgument)
{
    Save({"-automated", "-BATCHMODE", "value", "-runeditortests"});
    EXPECT_TRUE(HasCommandLineArgument("automated")); // the program path's slot is searched too
    EXPECT_TRUE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(HasCommandLineArgument("BatchMode"));
    EXPECT_TRUE(HasCommandLineArgument("runEditorTests"));
    EXPECT_FALSE(HasCommandLineArgument("value")); // no dash
    EXPECT_FALSE(HasCommandLineArgument("batch"));
    EXPECT_FALSE(HasCommandLineArgument("batchmodes"));
    EXPECT_FALSE(HasCommandLineArgument(nullptr));
    EXPECT_TRUE(IsBatchmode());
    EXPECT_TRUE(IsAutomated());
    EXPECT_TRUE(IsTestRun());
}

TEST_F(CommandLineTest, ValuesFollowTheFirstOccurrenceOfAFlag)
{
    Save({"prog", "-foo", "-1", "bar", "-baz", "-list", "a", "-", "", "b", "-list", "c", "-hi", "\x80",
          "-\x80", "x", "-end", "-5", "-x"});
    const struct
    {
        const char* flag;
        std::vector<std::string> values;
    } cases[] = {
        {"foo", {"-1", "bar"}},
        {"FOO", {"-1", "bar"}},
        {"baz", {}},
        {"list", {"a", "-"}}, // stops at the empty argument; the second "-list" is not used
        {"hi", {"\x80"}},
        {"\x80", {"x"}},
        {"end", {"-5"}},
        {"x", {}},
        {"missing", {}},
        {"prog", {}},
    };
    for (const auto& c : cases)
    {
        std::vector<core::string> values = GetCommandLineValues(c.flag);
        EXPECT_EQ(c.values, ToStd(values)) << c.flag;
        for (const core::string& v : values)
            EXPECT_EQ(kMemString, v.get_memory_label());
        core::string first = GetFirstCommandLineValue(c.flag);
        EXPECT_EQ(c.values.empty() ? std::string() : c.values[0], ToStd(first)) << c.flag;
        EXPECT_EQ(kMemString, first.get_memory_label());
    }
}

TEST(CommandLine, WhatCountsAsAValue)
{
    const struct
    {
        const char* argument;
        bool isValue;
    } cases[] = {
        {"word", true}, {"-1", true},     {"-", true},    {"-0.5", true},   {"1", true},
        {"--", false},  {"-x", false},    {"-X1", false}, {"-\x80", false}, {"-\xff", false},
        {"", false},    {nullptr, false}, {" -x", true},  {"-9x", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.isValue, IsCommandLineValue(c.argument))
            << (c.argument != nullptr ? c.argument : "(null)");
}

TEST_F(CommandLineTest, InteractiveSessionUnlessARunModeFlagIsGiven)
{
    const struct
    {
        std::vector<const char*> arguments;
        bool batchmode;
        bool automated;
        bool testRun;
    } cases[] = {
        {{"prog"}, false, false, false},
        {{"prog", "-batchmode"}, true, false, false},
        {{"prog", "-automated"}, false, true, false},
        {{"prog", "-runTests"}, false, false, true},
        {{"prog", "-runEditorTests"}, false, false, true},
        {{"prog", "-RUNTESTS", "-runEditorTests"}, false, false, true},
        {{"prog", "batchmode", "--batchmode", "-batchmode=1"}, false, false, false},
    };
    for (const auto& c : cases)
    {
        Save(c.arguments);
        const char* shown = c.arguments.back();
        EXPECT_EQ(c.batchmode, IsBatchmode()) << shown;
        EXPECT_EQ(c.automated, IsAutomated()) << shown;
        EXPECT_EQ(c.testRun, IsTestRun()) << shown;
        EXPECT_EQ(!c.batchmode && !c.automated && !c.testRun, IsInteractiveSession()) << shown;
    }

    Save({"prog"});
    SetBatchmode(true);
    EXPECT_TRUE(IsBatchmode());
    EXPECT_FALSE(IsInteractiveSession());
    SetBatchmode(false);
    EXPECT_TRUE(IsInteractiveSession());

    SaveCommandLine(3, nullptr);
    EXPECT_FALSE(HasCommandLineArgument("prog"));
    EXPECT_TRUE(IsInteractiveSession());
}

TEST_F(CommandLineTest, StackTraceLogTypeValueMatchesExactly)
{
    const std::array<int, kLogTypeCount> initial = StackTraceSettings();
    auto all = [](int setting)
    {
        std::array<int, kLogTypeCount> settings;
        settings.fill(setting);
        return settings;
    };
    const struct
    {
        std::vector<const char*> arguments;
        std::array<int, kLogTypeCount> expected;
    } cases[] = {
        {{"prog", "-stackTraceLogType", "None"}, all(kStackTraceNone)},
        {{"prog", "-stackTraceLogType", "ScriptOnly"}, all(kStackTraceScriptOnly)},
        {{"prog", "-stackTraceLogType", "Full"}, all(kStackTraceFull)},
        {{"prog", "-STACKTRACELOGTYPE", "Full"}, all(kStackTraceFull)}, // the flag's case does not matter
        {{"prog", "-stackTraceLogType", "full"}, initial},              // the value's case does
        {{"prog", "-stackTraceLogType", "Full "}, initial},
        {{"prog", "-stackTraceLogType"}, initial},
        {{"prog", "-stackTraceLogType", "-batchmode", "Full"}, initial},
        {{"prog", "-stackTraceLogType", "2"}, initial},
        {{"prog", "-stackTraceLogType", "Full", "None"}, all(kStackTraceFull)}, // the first value counts
    };
    for (const auto& c : cases)
    {
        for (int type = 0; type < kLogTypeCount; ++type)
            SetStackTraceLogTypeForType(static_cast<LogType>(type), initial[type]);
        Save(c.arguments);
        EXPECT_EQ(c.expected, StackTraceSettings()) << c.arguments.back();
    }
}

TEST_F(CommandLineTest, WaitForNativeDebuggerPrintsOnceWhenRequested)
{
    const struct
    {
        const char* config; // null: no key at all
        bool prints;
    } cases[] = {
        {nullptr, false},
        {"wait-for-native-debugger=1\n", true},
        {"WAIT-FOR-NATIVE-DEBUGGER=true\n", true},
        {"wait-for-native-debugger\n", true}, // a switch without value is true
        {"wait-for-native-debugger=0\n", false},
        {"wait-for-native-debugger=later\n", false}, // unreadable: the default false
        {"wait-for-native-debugger=\n", false},
    };
    for (const auto& c : cases)
    {
        GetBootSettingsStore().Clear();
        ResetNativeDebuggerWaitForTesting();
        if (c.config != nullptr)
            GetBootSettingsStore().ParseText(c.config, nullptr, 0);

        LogCapture capture(LogCapture::kCaptureConsole);
        WaitForNativeDebuggerIfRequested();
        WaitForNativeDebuggerIfRequested();
        const std::string expected =
            c.prints
                ? "DisplayAttachDialog:'You can attach a native debugger now if you want' not implemented.\n"
                : "";
        EXPECT_EQ(expected, capture.ConsoleText()) << (c.config != nullptr ? c.config : "(none)");
    }
}

class InitRuntimeSettingsTest : public CommandLineTest
{
  protected:
    TemporaryDirectory m_Bundle;
};

TEST_F(InitRuntimeSettingsTest, ReadsBootConfigThenTheCommandLine)
{
    ASSERT_FALSE(m_Bundle.Path().empty());
    m_Bundle.WriteFile("Data/boot.config", "gfx-threading=1\nscreen-width=100\n");
    m_Arguments = {"/path/to/program", "loose", "-screen-width", "640", "-batchmode"};

    LogCapture capture;
    InitRuntimeSettings(m_Bundle.Path().c_str(), static_cast<int>(m_Arguments.size()), m_Arguments.data());
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();

    const BootSettingsStore& settings = GetBootSettingsStore();
    EXPECT_STREQ("1", settings.GetValue("gfx-threading", 0));
    EXPECT_STREQ("640", settings.GetValue("screen-width", 0));
    EXPECT_EQ(1, settings.GetValueCount("screen-width"));
    EXPECT_TRUE(settings.HasKey("batchmode"));
    // The program path is not a setting: only the arguments after it are.
    EXPECT_EQ(1, settings.GetValueCount(""));
    EXPECT_STREQ("loose", settings.GetValue("", 0));
    // Then the flags.
    EXPECT_TRUE(IsBatchmode());
    EXPECT_EQ("640", ToStd(GetFirstCommandLineValue("screen-width")));
}

TEST_F(InitRuntimeSettingsTest, MissingBootConfigWarnsAndUsesTheCommandLineAlone)
{
    ASSERT_FALSE(m_Bundle.Path().empty());
    m_Arguments = {"/path/to/program", "-wait-for-native-debugger", "-automated"};

    LogCapture capture;
    InitRuntimeSettings(m_Bundle.Path().c_str(), static_cast<int>(m_Arguments.size()), m_Arguments.data());
    ASSERT_EQ(1u, capture.Size()) << capture.Messages();
    EXPECT_EQ("no boot config - using default values", capture.Records()[0].message);
    EXPECT_EQ(kLogModeWarning, capture.Records()[0].mode);

    EXPECT_TRUE(GetBootSettingsStore().GetBoolSetting("wait-for-native-debugger", false));
    EXPECT_EQ(2, GetBootSettingsStore().GetKeyCount());
    EXPECT_TRUE(IsAutomated());
    EXPECT_FALSE(IsInteractiveSession());
}

TEST_F(InitRuntimeSettingsTest, RefusedBootConfigFallsBackToTheCommandLine)
{
    ASSERT_FALSE(m_Bundle.Path().empty());
    m_Bundle.WriteFile("Data/boot.config", std::string(BootSettingsStore::kMaxFileSize + 1, 'k'));
    m_Arguments = {"/path/to/program", "-x", "1"};

    LogCapture capture;
    InitRuntimeSettings(m_Bundle.Path().c_str(), static_cast<int>(m_Arguments.size()), m_Arguments.data());
    EXPECT_TRUE(capture.Has("is too large", kLogModeError)) << capture.Messages();
    EXPECT_TRUE(capture.Has("no boot config - using default values", kLogModeWarning)) << capture.Messages();
    EXPECT_EQ(1, GetBootSettingsStore().GetKeyCount());
    EXPECT_STREQ("1", GetBootSettingsStore().GetValue("x", 0));
}

TEST_F(InitRuntimeSettingsTest, NoArgumentsAtAll)
{
    LogCapture capture;
    InitRuntimeSettings(nullptr, 0, nullptr);
    EXPECT_TRUE(capture.Has("no boot config - using default values", kLogModeWarning));
    EXPECT_EQ(0, GetBootSettingsStore().GetKeyCount());
    EXPECT_TRUE(IsInteractiveSession());
}
