#pragma once
// The central log entry. Every engine message goes through LogEngineMessage with a mode word whose
// bits say what kind of message it is; only bit 0x10 stops the process. The record is handed to the
// log-message callbacks (GlobalCallbacks::logMessage), to the further log handlers, printed to the
// console and passed to the optional global log callback. Console, stack-trace and handler settings
// are in Runtime/Logging/LogConsole.h and Runtime/Logging/LogStackTrace.h.

enum LogMode : int
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatalBit = 0x10,
    kLogModeFatal = 0x11, // error that stops the process (17)
    kLogModeLongFormatError = 0x100,
    kLogModeWarning = 0x200,
    kLogModePlainLog = 0x400,
    kLogModePlainError = 0x804, // error type, printed as a plain message
    kLogModeOutOfMemory = 0x8011,
    kLogModeException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
    kLogModeErrorNoStackTrace = 0x40001,
    kLogModeWarningNoStackTrace = 0x40200,
};

// Log types, derived from the mode (LogTypeFromMode); 5 is raw console text (PrintConsole).
enum LogType : int
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypeConsole = 5,
    kLogTypeCount = 6,
};

// One message on its way through the logger. Texts are never null; the record and its texts live only
// for the duration of the call that delivers it.
struct LogRecord
{
    const char* message;
    const char* secondaryText; // always empty on the engine's path
    const char* shortStackTrace;
    const char* fullStackTrace;
    int errorNumber;
    const char* file;
    int line;
    int mode;
    int instanceID;
    int identifier;
    void* extra;
    bool notifyCallbacks;
};

void LogEngineMessage(const char* message, int errorNumber, const char* file, int line, int mode,
                      int instanceID = 0, int identifier = 0, void* extra = nullptr);

// Logs a prepared record: adds the stack trace its log type asks for, then prints it.
void LogRecordWithStackTrace(LogRecord& record);

// Raw text to the console (log type 5).
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints a long text line by line through PrintConsole, cutting lines into pieces of at most
// maxPieceLength characters (-1: 1023). Leading and empty lines are skipped.
void PrintLongText(const char* text, int maxPieceLength = -1);

// The optional global log callback: called for every printed record after the console output, with the
// message and its short stack trace.
typedef void (*LogCallback)(const char* text, int errorNumber, const char* file, int line, int mode,
                            int instanceID, int identifier, void* extra);
void SetLogCallback(LogCallback callback);
LogCallback GetLogCallback();

// Mode -> log type: exception first, then error, assert and warning bits; log otherwise.
LogType LogTypeFromMode(int mode);
// Mode -> the type the console printer is given: 3 (0x404), else 2 (0x280), else 1 (0x200002), else 0.
LogType ConsolePrinterTypeFromMode(int mode);

// Call sites pass an empty file name and their own line number.
#define VELMO_LOG(message, mode, instanceID)                                                                 \
    LogEngineMessage((message), 0, "", __LINE__, (mode), (instanceID))
#define ErrorString(message) VELMO_LOG(message, kLogModeError, 0)
#define ErrorStringObject(message, instanceID) VELMO_LOG(message, kLogModeError, instanceID)
#define WarningString(message) VELMO_LOG(message, kLogModeWarning, 0)
#define WarningStringObject(message, instanceID) VELMO_LOG(message, kLogModeWarning, instanceID)
#define LogString(message) VELMO_LOG(message, kLogModeLog, 0)
#define LogStringObject(message, instanceID) VELMO_LOG(message, kLogModeLog, instanceID)
#define AssertString(message) VELMO_LOG(message, kLogModeAssert, 0)
#define FatalErrorString(message) VELMO_LOG(message, kLogModeFatal, 0)
#define FatalErrorStringObject(message, instanceID) VELMO_LOG(message, kLogModeFatal, instanceID)
