#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/BootSettingsStore.h"
#include "Runtime/Utilities/Tests/TemporaryDirectory.h"

namespace BootSettingsStoreTestsLocal
{
// Every key in order with its values (a key without values has an empty list).
using Dump = std::vector<std::pair<std::string, std::vector<std::string>>>;

Dump DumpStore(const BootSettingsStore& store)
{
    Dump dump;
    for (int k = 0; k < store.GetKeyCount(); ++k)
    {
        const char* key = store.GetKey(k);
        std::vector<std::string> values;
        for (int v = 0; v < store.GetValueCount(key); ++v)
            values.emplace_back(store.GetValue(key, v));
        EXPECT_EQ(nullptr, store.GetValue(key, store.GetValueCount(key))) << key;
        dump.emplace_back(key, values);
    }
    return dump;
}

std::string Show(const std::string& text)
{
    std::string shown;
    for (char c : text)
    {
        if (c == '\0')
            shown += "\\0";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else
            shown += c;
    }
    return shown;
}

} // namespace BootSettingsStoreTestsLocal

using namespace BootSettingsStoreTestsLocal;

TEST(BootSettingsStore, ParsesFileText)
{
    const struct
    {
        std::string text;
        Dump expected;
    } cases[] = {
        {"a = 1\nb=two words\n", {{"a", {"1"}}, {"b", {"two words"}}}},
        {"flag\nx=1", {{"flag", {}}, {"x", {"1"}}}},
        {"k=1\nk=2\nK=3\n", {{"k", {"1", "2", "3"}}}},
        {"key=", {{"key", {""}}}},
        {"key=  \t ", {{"key", {""}}}},
        {"a=1\r\nb=2\r\n", {{"a", {"1"}}, {"b", {"2"}}}},
        {"a=1\rb=2\v c=3\f\fd", {{"a", {"1"}}, {"b", {"2"}}, {"c", {"3"}}, {"d", {}}}},
        {"  spaced key \t= \t value  with  inner \t \r\n", {{"spaced key", {"value  with  inner"}}}},
        {"a=b=c", {{"a", {"b=c"}}}},
        {"=value", {{"", {"value"}}}},
        {"\n\n  \t\n", {}},
        {"", {}},
        {"last", {{"last", {}}}},
        {"x = \n y", {{"x", {""}}, {"y", {}}}},
        // NUL bytes end lines like line feeds; the text after them is still read.
        {std::string("a=1\0b=2", 7), {{"a", {"1"}}, {"b", {"2"}}}},
        {std::string("a=x\0y\0\0", 7), {{"a", {"x"}}, {"y", {}}}},
        {"gfx-enable-gfx-jobs=1\nwait-for-native-debugger=0\nscripting-runtime-version=latest\n",
         {{"gfx-enable-gfx-jobs", {"1"}},
          {"wait-for-native-debugger", {"0"}},
          {"scripting-runtime-version", {"latest"}}}},
    };
    for (const auto& c : cases)
    {
        BootSettingsStore store;
        store.ParseText(c.text.data(), c.text.size(), nullptr, 0);
        EXPECT_EQ(c.expected, DumpStore(store)) << Show(c.text);
    }

    // The terminated form stops at the first NUL.
    BootSettingsStore store;
    store.ParseText("a=1\0b=2", nullptr, 0);
    EXPECT_EQ((Dump{{"a", {"1"}}}), DumpStore(store));
}

TEST(BootSettingsStore, ParsesCommandLine)
{
    const struct
    {
        std::vector<const char*> arguments;
        Dump expected;
    } cases[] = {
        {{"-batchmode"}, {{"batchmode", {}}}},
        {{"-screen-width", "640"}, {{"screen-width", {"640"}}}},
        {{"word", "other", "-x", "1", "2"}, {{"", {"word", "other"}}, {"x", {"1", "2"}}}},
        {{"--x"}, {{"-x", {}}}},
        {{"-level", "-3"}, {{"level", {"-3"}}}},
        {{"-", "-k", "-", ""}, {{"", {"-"}}, {"k", {"-", ""}}}},
        {{"-\xC3\xA9t\xC3\xA9", "v"}, {{"\xC3\xA9t\xC3\xA9", {"v"}}}},
        {{"-a", "1", "-b", "-A", "2"}, {{"a", {"2"}}, {"b", {}}}}, // a switch resets its key
        {{"-a", nullptr, "1"}, {{"a", {"1"}}}},
        {{}, {}},
    };
    for (const auto& c : cases)
    {
        BootSettingsStore store;
        store.ParseCommandLine(c.arguments.data(), static_cast<int>(c.arguments.size()));
        EXPECT_EQ(c.expected, DumpStore(store))
            << (c.arguments.empty() || !c.arguments[0] ? "" : c.arguments[0]);
    }

    BootSettingsStore store;
    store.ParseCommandLine(nullptr, 3);
    EXPECT_EQ(0, store.GetKeyCount());
}

TEST(BootSettingsStore, CommandLineSwitchReplacesFileValues)
{
    const char* arguments[] = {"-Foo", "true", "-extra"};
    BootSettingsStore store;
    store.ParseText("foo=false\nbar=1\nfoo=maybe\n", arguments, 3);
    EXPECT_EQ((Dump{{"foo", {"true"}}, {"bar", {"1"}}, {"extra", {}}}), DumpStore(store));
    EXPECT_TRUE(store.HasKey("FOO"));
    EXPECT_TRUE(store.GetBoolSetting("foo", false));
}

TEST(BootSettingsStore, KeysFoldAsciiCaseOnly)
{
    BootSettingsStore store;
    store.Append("Key", "1");
    store.Append("kEY", "2");
    store.Append("\xC3\x89", "upper");
    store.Append("\xC3\xA9", "lower"); // not ASCII: a different key
    store.Append("Key2", "x");
    store.Append("Ke", nullptr);
    EXPECT_EQ((Dump{{"Key", {"1", "2"}},
                    {"\xC3\x89", {"upper"}},
                    {"\xC3\xA9", {"lower"}},
                    {"Key2", {"x"}},
                    {"Ke", {}}}),
              DumpStore(store));
    EXPECT_STREQ("2", store.GetValue("KEY", 1));
    EXPECT_EQ(nullptr, store.GetValue("KEY", 2));
    EXPECT_EQ(nullptr, store.GetValue("KEY", -1));
    EXPECT_EQ(nullptr, store.GetValue("missing", 0));
    EXPECT_EQ(nullptr, store.GetValue(nullptr, 0));
    EXPECT_FALSE(store.HasKey("K"));
    EXPECT_FALSE(store.HasKey(nullptr));
    EXPECT_EQ(nullptr, store.GetKey(5));
    EXPECT_EQ(nullptr, store.GetKey(-1));

    // Set keeps the key's place and leaves one value (or none).
    store.Set("KEY", "only");
    store.Set("key2", nullptr);
    EXPECT_EQ(
        (Dump{{"Key", {"only"}}, {"\xC3\x89", {"upper"}}, {"\xC3\xA9", {"lower"}}, {"Key2", {}}, {"Ke", {}}}),
        DumpStore(store));

    // The length forms copy exactly the given bytes.
    store.Append("lenXXX", 3, "valueYYY", 5);
    EXPECT_STREQ("value", store.GetValue("len", 0));
    store.Clear();
    EXPECT_EQ(0, store.GetKeyCount());
}

TEST(BootSettingsStore, BooleanRule)
{
    const struct
    {
        const char* value;
        bool whenDefaultFalse;
        bool whenDefaultTrue;
    } cases[] = {
        {nullptr, true, true}, {"true", true, true},    {"TRUE", true, true}, {"Yes", true, true},
        {"1", true, true},     {"false", false, false}, {"No", false, false}, {"0", false, false},
        {"", false, true},     {"on", false, true},     {"01", false, true},  {"true ", false, true},
        {"y", false, true},
    };
    for (const auto& c : cases)
    {
        const char* shown = c.value != nullptr ? c.value : "(null)";
        EXPECT_EQ(c.whenDefaultFalse, BootSettingsStore::GetBool(c.value, false)) << shown;
        EXPECT_EQ(c.whenDefaultTrue, BootSettingsStore::GetBool(c.value, true)) << shown;
    }

    BootSettingsStore store;
    store.ParseText("empty=\nswitch\nno=no\n", nullptr, 0);
    EXPECT_FALSE(store.GetBoolSetting("absent", false));
    EXPECT_TRUE(store.GetBoolSetting("absent", true));
    EXPECT_TRUE(store.GetBoolSetting("switch", false));
    EXPECT_FALSE(store.GetBoolSetting("empty", false));
    EXPECT_TRUE(store.GetBoolSetting("empty", true));
    EXPECT_FALSE(store.GetBoolSetting("no", true));
}

class BootSettingsStoreFile : public ::testing::Test
{
  protected:
    bool Read(BootSettingsStore& store, const char* name, const char* const* argv = nullptr, int argc = 0)
    {
        return store.ReadFile(argv, argc, "%s/%s", m_Directory.Path().c_str(), name);
    }

    TemporaryDirectory m_Directory;
};

TEST_F(BootSettingsStoreFile, ReadsFilesOfEverySizeUpToTheLimit)
{
    ASSERT_FALSE(m_Directory.Path().empty());
    // Around the stack buffer's size, a heap-read size, and the largest accepted size; the last
    // line always holds the marker so that a cut read shows.
    const size_t sizes[] = {0,
                            1,
                            BootSettingsStore::kStackBufferFileSize - 1,
                            BootSettingsStore::kStackBufferFileSize,
                            BootSettingsStore::kStackBufferFileSize + 1,
                            5000,
                            BootSettingsStore::kMaxFileSize};
    for (size_t size : sizes)
    {
        const std::string tail = "\nend=yes";
        std::string text;
        if (size >= tail.size() + 2)
            text = "a=" + std::string(size - tail.size() - 2, 'v') + tail;
        else
            text = std::string(size, 'k');
        ASSERT_EQ(size, text.size());
        m_Directory.WriteFile("boot.config", text);

        LogCapture capture;
        BootSettingsStore store;
        const char* arguments[] = {"-cli", "1"};
        EXPECT_TRUE(Read(store, "boot.config", arguments, 2)) << size;
        EXPECT_EQ(0u, capture.Size()) << capture.Messages();
        if (size >= tail.size() + 2)
        {
            EXPECT_EQ(size - tail.size() - 2, strlen(store.GetValue("a", 0))) << size;
            EXPECT_STREQ("yes", store.GetValue("end", 0)) << size;
        }
        EXPECT_STREQ("1", store.GetValue("cli", 0)) << size;
    }
}

TEST_F(BootSettingsStoreFile, RefusesWhatIsNotASmallRegularFile)
{
    ASSERT_FALSE(m_Directory.Path().empty());
    BootSettingsStore store;
    const char* arguments[] = {"-cli"};
    {
        LogCapture capture;
        EXPECT_FALSE(Read(store, "missing.config", arguments, 1));
        EXPECT_EQ(0u, capture.Size()) << "a missing file is not an error: " << capture.Messages();
    }
    {
        m_Directory.WriteFile("big.config", "a=1\n" + std::string(BootSettingsStore::kMaxFileSize, 'x'));
        LogCapture capture;
        EXPECT_FALSE(Read(store, "big.config", arguments, 1));
        ASSERT_EQ(1u, capture.Size());
        EXPECT_EQ("Boot config '" + m_Directory.Path() +
                      "/big.config' is too large (65540 bytes, at most 65536)",
                  capture.Records()[0].message);
        EXPECT_EQ(kLogModeError, capture.Records()[0].mode);
    }
    {
        ASSERT_EQ(0, mkdir((m_Directory.Path() + "/dir.config").c_str(), 0755));
        LogCapture capture;
        EXPECT_FALSE(Read(store, "dir.config", arguments, 1));
        EXPECT_TRUE(capture.Has("is not a regular file", kLogModeError)) << capture.Messages();
    }
    {
        // A FIFO without a writer would block an ordinary open; it is refused at once.
        ASSERT_EQ(0, mkfifo((m_Directory.Path() + "/fifo.config").c_str(), 0600));
        LogCapture capture;
        EXPECT_FALSE(Read(store, "fifo.config", arguments, 1));
        EXPECT_TRUE(capture.Has("is not a regular file", kLogModeError)) << capture.Messages();
    }
    // Nothing refused was parsed, the command line neither: the caller parses it alone.
    EXPECT_EQ(0, store.GetKeyCount());

    std::string longName(5000, 'n');
    EXPECT_FALSE(Read(store, longName.c_str()));
}
