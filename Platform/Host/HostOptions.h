#pragma once
// The host's settings from the process arguments. The engine reads its own flags from the same
// arguments, so flags the host does not know are left alone; a known flag with a bad value is an error
// that names the flag.
//
//   -frames N              run N turns of the main loop, then terminate (0: until a quit)
//   -input-script PATH     scripted input (InputScript.h)
//   -screen-size WxH       main screen size in points (default 1334x750)
//   -screen-scale S        points to pixels (default 1)
//   -screen-max-fps N      the screen's maximum frame rate (default 60)
//   -free-running          no frame pacing
//   -virtual-clock         time moves by the frame interval per turn instead of with the wall clock
//   -host-backend NAME     "headless" (default) or "window"
#include <cstdint>
#include <memory>
#include <string>
#include "Platform/Host/HostBackend.h"

struct HostOptions
{
    uint64_t frames = 0;
    std::string scriptPath;
    HostScreenDesc screen;
    bool freeRunning = false;
    bool virtualClock = false;
    std::string backend = "headless";
};

// Fills options from the arguments (argv[0] is the program); false with a message for a bad value.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error);

// The back end the options name; null with a message when it is not available in this build.
std::unique_ptr<HostBackend> CreateHostBackend(const HostOptions& options, std::string& error);
