#pragma once
// Scripted input for the host: a text file of events, one a line, each for a numbered frame of the run
// loop (frame 0 is the first turn after launching; "frame N" events are delivered before the display
// link's tick of turn N):
//
//     # comment; blank lines are skipped; "#" outside a quoted text starts a comment
//     frame 3 touch-begin 1 100.5 200      finger 1 goes down at (x, y) in points
//     frame 4 touch-move 1 110 200
//     frame 5 touch-end 1                  position optional for touch-end and touch-cancel
//     frame 6 touch-cancel 2 10 10
//     frame 7 accel 0.0 -1.0 0.0           accelerometer reading in g
//     frame 8 key-text "h\u00e9llo \"x\""  text typed into the on-screen keyboard (UTF-8)
//     frame 9 keyboard-done                the keyboard's Done button
//     frame 10 resign-active               life-cycle events
//     frame 12 become-active
//     frame 13 memory-warning
//     frame 15 exit-dialog-quit            the exit dialog is answered "quit" from here on
//     frame 16 exit-dialog-stay            ... and "stay" from here on (the answer before any: stay)
//     frame 20 quit                        the process is told to terminate
//
// Escapes in a quoted text: \" \\ \n \t \r and \uXXXX (a code point below U+10000, not a surrogate).
// The script is outside input: every line is checked, a bad one is reported as "<name>:<line>: <what>"
// through the engine log and left out, and the reader never reads past its input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class InputEventKind : int
{
    kTouchBegin,
    kTouchMove,
    kTouchEnd,
    kTouchCancel,
    kAccel,
    kKeyText,
    kKeyboardDone,
    kResignActive,
    kBecomeActive,
    kMemoryWarning,
    kExitDialogQuit,
    kExitDialogStay,
    kQuit,
};

// The command word of a kind ("touch-begin", ...).
const char* InputEventKindName(InputEventKind kind);

// One event of an input script (the engine's own input events are InputEvent).
struct ScriptInputEvent
{
    uint64_t frame = 0;
    InputEventKind kind = InputEventKind::kQuit;
    int touchId = 0;
    bool hasPosition = false;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::string text;
    // Line of the script it came from (1-based).
    int line = 0;
};

class InputScript
{
  public:
    static constexpr size_t kMaxScriptBytes = 16u << 20;
    static constexpr size_t kMaxLineBytes = 4096;
    static constexpr size_t kMaxEvents = 1u << 20;
    static constexpr uint64_t kMaxFrame = 1000000000u;
    static constexpr int kMaxTouchId = 65535;

    // Adds the events of a script's text; name is used in messages. Bad lines are reported and skipped;
    // answers false when any line was bad or the text is too large (nothing is read then).
    bool Parse(std::string_view text, const char* name);
    // Reads and parses a script file; false when it cannot be read, is too large, or has bad lines.
    bool ReadFile(const char* path);

    // All events, ordered by frame; events of the same frame keep the script's order.
    const std::vector<ScriptInputEvent>& GetEvents() const { return m_Events; }
    // The messages of every bad line so far, "<name>:<line>: <what>".
    const std::vector<std::string>& GetErrors() const { return m_Errors; }

  private:
    bool ParseLine(std::string_view line, const char* name, int lineNumber);
    void Fail(const char* name, int lineNumber, const std::string& what);

    std::vector<ScriptInputEvent> m_Events;
    std::vector<std::string> m_Errors;
};

// Walks a script's events frame by frame.
class InputScriptCursor
{
  public:
    explicit InputScriptCursor(const InputScript* script) : m_Script(script) {}
    // The events of the given frame and of every earlier frame not yet taken; frames must not go back.
    template <class Visitor> void TakeUpTo(uint64_t frame, Visitor&& visit)
    {
        if (m_Script == nullptr)
            return;
        const std::vector<ScriptInputEvent>& events = m_Script->GetEvents();
        while (m_Next < events.size() && events[m_Next].frame <= frame)
            visit(events[m_Next++]);
    }
    bool AtEnd() const { return m_Script == nullptr || m_Next >= m_Script->GetEvents().size(); }

  private:
    const InputScript* m_Script;
    size_t m_Next = 0;
};
