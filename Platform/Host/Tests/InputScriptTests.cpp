// The input-script reader: valid lines of every kind, and invalid lines reported with file and line.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "Platform/Host/InputScript.h"
#include "Runtime/Testing/LogCapture.h"

TEST(InputScript, ValidLinesOfEveryKind)
{
    const char* text = "# a comment\n"
                       "\n"
                       "frame 3 touch-begin 1 100.5 200\n"
                       "frame 4 touch-move 1 -1e2 0x10\n"
                       "frame 5 touch-end 1\n"
                       "frame 5 touch-cancel 2 10 10   # trailing comment\n"
                       "frame 0 accel 0.0 -1.0 0.5\n"
                       "frame 8 key-text \"h\\u00e9llo \\\"x\\\" # not a comment\\n\\t\\\\\"\n"
                       "\tframe 9 keyboard-done\r\n"
                       "frame 10 resign-active\n"
                       "frame 12 become-active\n"
                       "frame 13 memory-warning\n"
                       "frame 1000000000 quit";
    InputScript script;
    LogCapture capture(LogCapture::kCaptureConsole);
    // "0x10" is no number: one bad line.
    EXPECT_FALSE(script.Parse(text, "demo.txt"));
    ASSERT_EQ(1u, script.GetErrors().size());
    EXPECT_EQ("demo.txt:4: the touch position must be two finite numbers", script.GetErrors()[0]);
    EXPECT_EQ(1, capture.Count("demo.txt:4:"));

    const std::vector<ScriptInputEvent>& events = script.GetEvents();
    ASSERT_EQ(10u, events.size());
    // Ordered by frame; the accel of frame 0 comes first.
    EXPECT_EQ(InputEventKind::kAccel, events[0].kind);
    EXPECT_EQ(0.5f, events[0].z);
    EXPECT_EQ(7, events[0].line);
    EXPECT_EQ(InputEventKind::kTouchBegin, events[1].kind);
    EXPECT_EQ(3u, events[1].frame);
    EXPECT_EQ(1, events[1].touchId);
    EXPECT_EQ(100.5f, events[1].x);
    EXPECT_TRUE(events[1].hasPosition);
    // Same frame: the script's order.
    EXPECT_EQ(InputEventKind::kTouchEnd, events[2].kind);
    EXPECT_FALSE(events[2].hasPosition);
    EXPECT_EQ(InputEventKind::kTouchCancel, events[3].kind);
    EXPECT_EQ(2, events[3].touchId);
    EXPECT_EQ(InputEventKind::kKeyText, events[4].kind);
    EXPECT_EQ("h\xC3\xA9llo \"x\" # not a comment\n\t\\", events[4].text);
    EXPECT_EQ(InputEventKind::kKeyboardDone, events[5].kind);
    EXPECT_EQ(InputEventKind::kQuit, events[9].kind);
    EXPECT_EQ(InputScript::kMaxFrame, events[9].frame);
}

TEST(InputScript, InvalidLinesAreReportedAndLeftOut)
{
    struct Case
    {
        std::string line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"quit", "a line must start with \"frame N\""},
        {"frame", "the frame number must be a whole number from 0 to 1000000000"},
        {"frame -1 quit", "the frame number must be a whole number from 0 to 1000000000"},
        {"frame 1000000001 quit", "the frame number must be a whole number from 0 to 1000000000"},
        {"frame 99999999999999999999999 quit",
         "the frame number must be a whole number from 0 to 1000000000"},
        {"frame 1e3 quit", "the frame number must be a whole number from 0 to 1000000000"},
        {"frame 2", "the event is missing after the frame number"},
        {"frame 2 jump", "unknown event \"jump\""},
        {"frame 2 \x1b[2J\xff", "unknown event \"?[2J?\""},
        {"frame 2 quit now", "quit takes no arguments, not 1 argument(s)"},
        {"frame 2 touch-begin 1 2", "touch-begin takes a finger id, x and y, not 2 argument(s)"},
        {"frame 2 touch-end 1 2", "touch-end takes a finger id and optionally x y, not 2 argument(s)"},
        {"frame 2 touch-begin 65536 1 1", "the finger id must be a whole number from 0 to 65535"},
        {"frame 2 touch-begin -1 1 1", "the finger id must be a whole number from 0 to 65535"},
        {"frame 2 touch-move 1 nan 1", "the touch position must be two finite numbers"},
        {"frame 2 touch-move 1 1 inf", "the touch position must be two finite numbers"},
        {"frame 2 touch-move 1 1e39 1", "the touch position must be two finite numbers"},
        {"frame 2 accel 1 2", "accel takes x, y and z, not 2 argument(s)"},
        {"frame 2 accel 1 2 z", "the acceleration must be three finite numbers"},
        {"frame 2 key-text", "key-text takes one quoted text, not 0 argument(s)"},
        {"frame 2 key-text hello", "the text must be in double quotes"},
        {"frame 2 key-text \"a\" \"b\"", "key-text takes one quoted text, not 2 argument(s)"},
        {"frame 2 key-text \"open", "the quoted text has no closing quote"},
        {"frame 2 key-text \"a\"b", "a quoted text must be followed by a blank"},
        {"frame 2 key-text \"\\q\"", "unknown escape \\q"},
        {"frame 2 key-text \"\\u12\"", "\\u needs four hexadecimal digits"},
        {"frame 2 key-text \"\\ud800\"", "\\u may not name U+0000 or a surrogate"},
        {"frame 2 key-text \"\\u0000\"", "\\u may not name U+0000 or a surrogate"},
        {"frame 2 key-text \"\xFF\"", "the text is not valid UTF-8"},
        {"frame 2 key-text \"\xC0\xAF\"", "the text is not valid UTF-8"},
        {"frame 2 key-text \"\xED\xA0\x80\"", "the text is not valid UTF-8"},
        {std::string("frame 2 quit\0", 13), "the line holds a NUL byte"},
        {"frame 2 key-text \"" + std::string(5000, 'a') + "\"", "the line is longer than 4096 bytes"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        InputScript script;
        const std::string text = "frame 0 quit\n" + c.line + "\nframe 1 memory-warning\n";
        EXPECT_FALSE(script.Parse(text, "bad.txt")) << c.line.substr(0, 60);
        ASSERT_EQ(1u, script.GetErrors().size()) << c.line.substr(0, 60);
        EXPECT_EQ("bad.txt:2: " + c.message, script.GetErrors()[0]);
        // The good lines around it are kept.
        EXPECT_EQ(2u, script.GetEvents().size()) << c.line.substr(0, 60);
        EXPECT_EQ(1, capture.Count("bad.txt:2:"));
    }
}

TEST(InputScript, FilesAreCheckedBeforeTheyAreRead)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    InputScript missing;
    EXPECT_FALSE(missing.ReadFile("/nonexistent/script.txt"));
    ASSERT_EQ(1u, missing.GetErrors().size());
    EXPECT_NE(std::string::npos,
              missing.GetErrors()[0].find("/nonexistent/script.txt:0: cannot open the script"));

    InputScript folder;
    EXPECT_FALSE(folder.ReadFile("/"));
    EXPECT_NE(std::string::npos, folder.GetErrors()[0].find("not a regular file"));

    const char* buildDir = getenv("VELMO_BUILD_DIR");
    const std::string path =
        std::string(buildDir != nullptr ? buildDir : ".") + "/input-script-" + std::to_string(getpid());
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, file);
    fputs("frame 1 touch-begin 4 1 2\nframe 1 touch-end 4\n", file);
    fclose(file);
    InputScript script;
    EXPECT_TRUE(script.ReadFile(path.c_str()));
    EXPECT_EQ(2u, script.GetEvents().size());
    unlink(path.c_str());
}

TEST(InputScript, CursorTakesEachFramesEventsOnce)
{
    InputScript script;
    ASSERT_TRUE(script.Parse(
        "frame 2 quit\nframe 0 memory-warning\nframe 2 resign-active\nframe 5 become-active\n", "s"));
    InputScriptCursor cursor(&script);
    std::vector<std::string> taken;
    auto take = [&](uint64_t frame)
    {
        taken.clear();
        cursor.TakeUpTo(frame,
                        [&](const ScriptInputEvent& e) { taken.push_back(InputEventKindName(e.kind)); });
        return taken;
    };
    EXPECT_EQ((std::vector<std::string>{"memory-warning"}), take(0));
    EXPECT_TRUE(take(1).empty());
    EXPECT_EQ((std::vector<std::string>{"quit", "resign-active"}), take(2));
    EXPECT_FALSE(cursor.AtEnd());
    EXPECT_EQ((std::vector<std::string>{"become-active"}), take(9));
    EXPECT_TRUE(cursor.AtEnd());
    InputScriptCursor none(nullptr);
    EXPECT_TRUE(none.AtEnd());
}

TEST(InputScript, ExitDialogAnswersTakeNoArguments)
{
    InputScript script;
    EXPECT_TRUE(script.Parse("frame 1 exit-dialog-quit\nframe 2 exit-dialog-stay\n", "answers"));
    ASSERT_EQ(2u, script.GetEvents().size());
    EXPECT_EQ(InputEventKind::kExitDialogQuit, script.GetEvents()[0].kind);
    EXPECT_EQ(InputEventKind::kExitDialogStay, script.GetEvents()[1].kind);
    InputScript bad;
    EXPECT_FALSE(bad.Parse("frame 1 exit-dialog-quit now\n", "bad"));
    EXPECT_TRUE(bad.GetEvents().empty());
}
