// The host's settings from the process arguments: good values, bad values named by their flag, and the
// engine's own flags left alone.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Host/HostOptions.h"

namespace
{
bool Parse(std::vector<const char*> arguments, HostOptions& options, std::string& error)
{
    arguments.insert(arguments.begin(), "velmo-player");
    return ParseHostOptions(static_cast<int>(arguments.size()), arguments.data(), options, error);
}
} // namespace

TEST(HostOptions, GoodValuesAndForeignFlags)
{
    HostOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"-batchmode", "-frames", "120", "-input-script", "in.txt", "-screen-size", "750x1334",
                       "-screen-scale", "2", "-screen-max-fps", "120", "-free-running", "-virtual-clock", "-logFile", "x"},
                      options, error))
        << error;
    EXPECT_EQ(120u, options.frames);
    EXPECT_EQ("in.txt", options.scriptPath);
    EXPECT_EQ(750, options.screen.widthPoints);
    EXPECT_EQ(1334, options.screen.heightPoints);
    EXPECT_EQ(2.0f, options.screen.scale);
    EXPECT_EQ(120, options.screen.maximumFramesPerSecond);
    EXPECT_TRUE(options.freeRunning);
    EXPECT_TRUE(options.virtualClock);

    HostOptions defaults;
    ASSERT_TRUE(Parse({}, defaults, error));
    EXPECT_EQ(0u, defaults.frames);
    EXPECT_EQ("headless", defaults.backend);
    ASSERT_NE(nullptr, CreateHostBackend(defaults, error));
}

TEST(HostOptions, BadValuesNameTheirFlag)
{
    struct Case
    {
        std::vector<const char*> arguments;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"-frames"}, "-frames needs a whole number of frames from 0 to 1000000000"},
        {{"-frames", "-1"}, "-frames needs a whole number of frames from 0 to 1000000000"},
        {{"-frames", "10x"}, "-frames needs a whole number of frames from 0 to 1000000000"},
        {{"-frames", "1000000001"}, "-frames needs a whole number of frames from 0 to 1000000000"},
        {{"-screen-size", "100"}, "-screen-size needs a size WxH, each from 1 to 16384"},
        {{"-screen-size", "0x10"}, "-screen-size needs a size WxH, each from 1 to 16384"},
        {{"-screen-size", "20000x10"}, "-screen-size needs a size WxH, each from 1 to 16384"},
        {{"-screen-scale", "nan"}, "-screen-scale needs a scale above 0 and at most 8"},
        {{"-screen-scale", "0"}, "-screen-scale needs a scale above 0 and at most 8"},
        {{"-screen-max-fps", "0"}, "-screen-max-fps needs a frame rate from 1 to 1000"},
        {{"-input-script", ""}, "-input-script needs a file path"},
        {{"-host-backend", "vulkan"}, "-host-backend needs \"headless\" or \"window\""},
    };
    for (const Case& c : cases)
    {
        HostOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.arguments, options, error)) << c.message;
        EXPECT_EQ(c.message, error);
    }
    // The window back end is a later addition.
    HostOptions window;
    window.backend = "window";
    std::string error;
    EXPECT_EQ(nullptr, CreateHostBackend(window, error));
    EXPECT_EQ("the \"window\" host back end is not part of this build", error);
}
