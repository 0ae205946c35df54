#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include "Classes/LinkedShellEngine.h"
#include "Classes/VelmoAppController.h"
#include "Classes/Velmo/DeviceInfo.h"
#include "Classes/Commands/GameShellCommands.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostOptions.h"
#include "Platform/Host/InputScript.h"
#include "Platform/Host/Player/PlayerMain.h"
#include "Platform/Host/Player/PlayerGraphics.h"
#include "Platform/Host/Player/PlayerWiring.h"
#include "PlatformDependent/rUdevoRuzuza/EngineLifecycle.h"
#include "Runtime/Engine/PlayerStartup.h"
#include "Runtime/Utilities/Clock.h"

namespace
{
struct PlayerOptions
{
    std::string playerFolder;
    bool batchMode = false;
    bool noGraphics = false;
    bool realClock = false;
    bool runReport = false;
    int screenWidth = 0;
    int screenHeight = 0;
    std::string logFile;
    std::string screenshot;
};

bool IsFlag(const char* argument, const char* name)
{
    return argument[0] == '-' && strcasecmp(argument + 1, name) == 0;
}

bool ParseInt(const char* text, int minimum, int maximum, int& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < minimum || parsed > maximum)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// The player's own options and the player folder: the last argument that is neither a flag nor the value
// of a flag the host or the player knows to take one.
bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& error)
{
    static const char* const kFlagsWithValue[] = {"frames", "input-script", "screen-size", "screen-scale",
                                                  "screen-max-fps", "host-backend", "screen-width",
                                                  "screen-height", "logFile", "screenshot", "audio-out",
                                                  "audio-device"};
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        if (IsFlag(argument, "batchmode"))
            options.batchMode = true;
        else if (IsFlag(argument, "nographics"))
            options.noGraphics = true;
        else if (IsFlag(argument, "real-clock"))
            options.realClock = true;
        else if (IsFlag(argument, "run-report"))
            options.runReport = true;
        else if (IsFlag(argument, "screen-width") || IsFlag(argument, "screen-height"))
        {
            int& target = IsFlag(argument, "screen-width") ? options.screenWidth : options.screenHeight;
            if (i + 1 >= argc || !ParseInt(argv[i + 1], 1, 16384, target))
            {
                error = std::string(argument) + " needs a size from 1 to 16384";
                return false;
            }
            ++i;
        }
        else if (IsFlag(argument, "logFile"))
        {
            if (i + 1 >= argc)
            {
                error = "-logFile needs a file";
                return false;
            }
            options.logFile = argv[++i];
        }
        else if (IsFlag(argument, "screenshot"))
        {
            if (i + 1 >= argc)
            {
                error = "-screenshot needs a file";
                return false;
            }
            options.screenshot = argv[++i];
        }
        else if (argument[0] == '-')
        {
            for (const char* flag : kFlagsWithValue)
                if (IsFlag(argument, flag) && i + 1 < argc)
                {
                    ++i;
                    break;
                }
        }
        else
            options.playerFolder = argument;
    }
    return true;
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

int RunPlayer(int argc, const char* const* argv)
{
    const char* const* arguments = argv;
    HostOptions hostOptions;
    PlayerOptions options;
    std::string error;
    if (!ParseHostOptions(argc, arguments, hostOptions, error) || !ParsePlayerOptions(argc, arguments, options, error))
    {
        std::fprintf(stderr, "velmo-player: %s\n", error.c_str());
        return 2;
    }
    if (options.playerFolder.empty())
        options.playerFolder = ExecutableFolder();
    // The engine changes its file system's current folder to the data: every path it is given is absolute.
    if (char* absolute = realpath(options.playerFolder.c_str(), nullptr))
    {
        options.playerFolder = absolute;
        std::free(absolute);
    }
    if (!IsDirectory(options.playerFolder + "/Data"))
    {
        std::fprintf(stderr, "velmo-player: no player data in '%s' (the folder must hold \"Data\")\n",
                     options.playerFolder.c_str());
        return 1;
    }
    const bool withoutGraphics = options.batchMode || options.noGraphics;
    if (options.batchMode && hostOptions.frames == 0)
        hostOptions.frames = kDefaultBatchFrames;
    if (options.screenWidth > 0)
        hostOptions.screen.widthPoints = options.screenWidth;
    if (options.screenHeight > 0)
        hostOptions.screen.heightPoints = options.screenHeight;
    // Batch runs are reproducible: loading budgets and fixed steps follow a virtual clock.
    if (options.batchMode && !options.realClock)
        hostOptions.virtualClock = true;

    MonotonicClock realClock;
    VirtualClock virtualClock;
    Clock& clock = hostOptions.virtualClock ? static_cast<Clock&>(virtualClock) : realClock;
    SetClock(&clock);

    // Stage 1, then the process wiring, then stage 2.
    ResetEngineLifecycle();
    VelmoInitStartTime();
    SetShellBundlePath(options.playerFolder.c_str());
    SetPlayerBackBufferSize(static_cast<int>(hostOptions.screen.widthPoints * hostOptions.screen.scale + 0.5f),
                            static_cast<int>(hostOptions.screen.heightPoints * hostOptions.screen.scale + 0.5f));
    InstallPlayerWiring(options.playerFolder, static_cast<float>(hostOptions.screen.widthPoints),
                        static_cast<float>(hostOptions.screen.heightPoints));
    if (!options.logFile.empty() && !StartLogFile(options.logFile.c_str()))
        std::fprintf(stderr, "velmo-player: cannot write the log file '%s'\n", options.logFile.c_str());
    VelmoInitRuntime(argc, arguments);
    StartRunReport();
    std::signal(SIGPIPE, SIG_IGN);

    // Stage 2 is undone on every way out: the engine's clean-up does nothing for the stages that did not run.
    auto finish = [](int status) {
        VelmoCleanup();
        StopLogFile();
        UninstallPlayerWiring();
        SetClock(nullptr);
        return status;
    };
    std::unique_ptr<HostBackend> backend = CreateHostBackend(hostOptions, error);
    if (backend == nullptr)
    {
        std::fprintf(stderr, "velmo-player: %s\n", error.c_str());
        return finish(2);
    }
    InputScript script;
    if (!hostOptions.scriptPath.empty() && !script.ReadFile(hostOptions.scriptPath.c_str()))
        return finish(1);

    int status = 0;
    const auto started = std::chrono::steady_clock::now();
    {
        HostApplication application(*backend, clock);
        LinkedShellEngine engine;
        VelmoAppController controller(application, engine);
        controller.SetBundlePath(options.playerFolder);
        controller.SetAllowNoRenderingApi(withoutGraphics);
        if (withoutGraphics)
            controller.SetRenderingApiProbe([](int) { return false; });
        else
            controller.SetRenderingApiProbe(&PlayerRenderingApiWorks);
        controller.SetQuitHandler([&application] { application.RequestStop(); });
        // The game's exit dialog is answered by the input script.
        VelmoShell::SetExitDialogResponder([&application] { return application.ExitDialogQuits(); });
        if (!options.screenshot.empty())
            ArmPlayerScreenshot(options.screenshot);
        status = application.Run(HostRunOptions{hostOptions.frames, &script});
        VelmoShell::SetExitDialogResponder(nullptr);
    }
    if (!options.screenshot.empty() && !DisarmPlayerScreenshot() && status == 0)
        status = 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The report is taken when the player starts to shut down, so it is complete once the clean-up ran.
    const bool firstSceneFailed = DidFirstSceneFail();
    finish(0);
    if (options.batchMode || options.runReport)
        PrintRunReport(GetRunReport(), seconds);
    if (status == 0 && options.batchMode && firstSceneFailed)
        status = 1;
    return status;
}
