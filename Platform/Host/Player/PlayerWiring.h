#pragma once
// The process wiring of the player: the engine's hook tables filled with the application shell's C
// functions and the host's answers, the log file, and the run report that a batch run prints.
#include <cstdint>
#include <string>
#include <vector>

// Frames of a batch run without -frames.
inline constexpr uint64_t kDefaultBatchFrames = 300;

// The folder of the running executable.
std::string ExecutableFolder();

// Installs every hook the engine's start-up and frames use. Touches are measured in a view of the main
// screen's size in points. Runs without graphics choose no rendering API in the shell (its probe), and the
// engine then starts graphics with a device client without a real device.
void InstallPlayerWiring(const std::string& playerFolder, float screenWidthPoints, float screenHeightPoints);
// Takes back what outlives the run's clean-up (another run in the same process installs it again).
void UninstallPlayerWiring();

// Everything the console shows also goes to the file (emptied first); false when it cannot be opened.
bool StartLogFile(const char* path);
void StopLogFile();

// What the run did, taken when the player starts to shut down (before its objects go).
struct RunReport
{
    bool taken = false;
    int scenesLoaded = 0;
    std::string activeScene;
    uint32_t objectsAlive = 0;
    int frames = 0;
    int fixedSteps = 0;
    double gameTime = 0.0;
    int errors = 0;
    // One line per script component alive at the end: its class, its game object, the script methods
    // called on it and the angle of its transform's local rotation.
    std::vector<std::string> scripts;
};
// A new report; counts the errors logged from now on (after the runtime support is up).
void StartRunReport();
const RunReport& GetRunReport();
// Prints the report with the wall-clock seconds of the run.
void PrintRunReport(const RunReport& report, double seconds);
