#pragma once
// The first start-up step: fills the boot settings from "<bundle>/Data/boot.config" and the command
// line, then keeps the command line and derives its run-mode flags.

// argv[0] is the program path; the boot settings see the arguments after it. When the file is
// missing (or refused), "no boot config - using default values" is logged as a warning and the
// command line alone fills the settings.
void InitRuntimeSettings(const char* bundlePath, int argc, const char* const* argv);
