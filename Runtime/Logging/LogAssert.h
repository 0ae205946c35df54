#pragma once
// The central log entry. Every engine message goes through LogEngineMessage with a mode word whose
// bits say what kind of message it is; only bit 0x10 stops the process.

enum LogMode : int
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatalBit = 0x10,
    kLogModeFatal = 0x11, // error that stops the process (17)
    kLogModeWarning = 0x200,
    kLogModePlainError = 0x804, // error type, printed as a plain message
    kLogModeOutOfMemory = 0x8011,
    kLogModeException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
};

void LogEngineMessage(const char* message, int errorNumber, const char* file, int line, int mode,
                      int instanceID = 0, int identifier = 0, void* extra = nullptr);

// Raw text to the console (log type 5).
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The optional global log callback: called for every record after the console output.
typedef void (*LogCallback)(const char* text, int errorNumber, const char* file, int line, int mode,
                            int instanceID, int identifier, void* extra);
void SetLogCallback(LogCallback callback);

// Call sites pass an empty file name and their own line number.
#define VELMO_LOG(message, mode, instanceID) LogEngineMessage((message), 0, "", __LINE__, (mode), (instanceID))
#define ErrorString(message) VELMO_LOG(message, kLogModeError, 0)
#define ErrorStringObject(message, instanceID) VELMO_LOG(message, kLogModeError, instanceID)
#define WarningString(message) VELMO_LOG(message, kLogModeWarning, 0)
#define WarningStringObject(message, instanceID) VELMO_LOG(message, kLogModeWarning, instanceID)
#define LogString(message) VELMO_LOG(message, kLogModeLog, 0)
#define AssertString(message) VELMO_LOG(message, kLogModeAssert, 0)
#define FatalErrorString(message) VELMO_LOG(message, kLogModeFatal, 0)
