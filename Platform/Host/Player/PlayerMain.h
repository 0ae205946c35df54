#pragma once
// The player run: velmo-player [options] [player folder]
//
// The player folder holds "Data" (the player data: "boot.config", "globalgamemanagers", "level0", ...) and
// optionally "Resources" (the "res:" blobs); without one, the folder of the executable. The engine's start-up
// stages run in the order the application shell calls them, on the headless host:
//   stage 1 (time base) and stage 2 (boot configuration, command line, runtime support) here, before the
//   host runs; stage 3 at launch, stages 4 and 5 at the first activation; then one frame per display-link
//   tick until a quit, the frame limit or the end of a batch run; the clean-up when the host terminates.
//
// Options of the player (the host's own are in Platform/Host/HostOptions.h; the engine reads the rest):
//   -batchmode             no rendering, a virtual clock unless -real-clock, the frames of -frames (default 300)
//   -nographics            no rendering API, as in batch mode
//   -screen-width N, -screen-height N   the main screen's size in points
//   -logFile FILE          every log line is also written to FILE
//   -screenshot FILE       after the last frame, the back buffer as an RGBA8 PNG (needs graphics)
//   -run-report            prints the run report at the end (always in batch mode)
// A batch run whose first scene cannot be found ends with status 1.

// Runs the player with the process arguments (argv[0] is the program) and answers the exit status: 0, 1
// when the player data is missing or a batch run's first scene cannot be found, 2 for bad options. A
// fatal start-up failure ends the process with status 1 after its console line.
int RunPlayer(int argc, const char* const* argv);
