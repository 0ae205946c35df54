#pragma once
// Scripts' access to the native crash reports of earlier runs: the files in the "CrashReports" folder of
// the user's caches folder are listed, read as text with their time stamp, and removed. Nothing here
// writes a report and the folder is never created.
//
// A report is addressed by its file name alone. Names come from scripts, so a name that is not one plain
// component of the folder (empty, ".", "..", containing "/" or a NUL) is refused with a message and
// never reaches the file system.
//
// The reports are in a crash reporter's own binary format, for which this platform has no decoder: every
// report reads as null with the decoder's failure line, as a report the decoder cannot read would.
// (The managed string arrays of the scripting entries are made by the managed runtime's bridge from the
// lists returned here.)
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "Runtime/Containers/CoreString.h"

// The caches folder: the one given to SetCachesFolder, else "$XDG_CACHE_HOME" ("~/.cache" when unset).
core::string GetCachesFolder();
void SetCachesFolder(std::string_view path);

// The caches folder joined with "CrashReports".
core::string GetCrashReportsPath();

// The names of the folder's entries, one level deep, in the order the file system lists them; empty when
// the folder is missing or unreadable.
std::vector<core::string> GetCrashReportNames();

// The report's text; null (printing "CrashReporter: failed to init crash report\n") when it cannot be
// read or decoded. The time stamp is set only on success: the report's time in whole seconds since
// 1970, 0 when the report has none.
std::optional<core::string> GetCrashReportText(std::string_view name, double* timeStamp);

// Removes the report (a folder with its contents); whether anything was removed.
bool RemoveCrashReport(std::string_view name);

// A report time in seconds since 1970, truncated toward zero to whole seconds.
double CrashReportTimeStampSeconds(double seconds);

// The last unhandled managed exception that scripts reported: three strings, replaced by every report.
void RecordUnhandledManagedException(const char* first, const char* second, const char* third);
// Whether one was recorded, and its strings.
bool GetLastUnhandledManagedException(std::string* first, std::string* second, std::string* third);
