// Fuzz entry of the input-script reader: any bytes are parsed as a script. Every kept event must be
// well formed (a known kind, a frame within range, finite numbers, a finger id within range, valid
// UTF-8 text), the events must be ordered by frame, and a clean parse must report no error.
#include <cmath>
#include <cstdint>
#include <string_view>
#include "Platform/Host/InputScript.h"
#include "Runtime/Testing/FuzzSupport.h"

namespace
{
bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80             ? 1
                              : (c & 0xE0) == 0xC0 ? 2
                              : (c & 0xF0) == 0xE0 ? 3
                              : (c & 0xF8) == 0xF0 ? 4
                                                   : 0;
        if (length == 0 || text.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceLogForFuzzing();
    std::string_view text(reinterpret_cast<const char*>(data), data != nullptr ? size : 0);
    InputScript script;
    const bool ok = script.Parse(text, "fuzz");
    FuzzCheck(ok == script.GetErrors().empty(), "input_script", "the answer and the error list disagree");
    uint64_t previousFrame = 0;
    for (const ScriptInputEvent& event : script.GetEvents())
    {
        FuzzCheck(event.frame <= InputScript::kMaxFrame, "input_script", "a frame past the limit");
        FuzzCheck(event.frame >= previousFrame, "input_script", "events out of frame order");
        previousFrame = event.frame;
        FuzzCheck(static_cast<int>(event.kind) >= 0 && event.kind <= InputEventKind::kQuit, "input_script",
                  "unknown kind");
        FuzzCheck(event.touchId >= 0 && event.touchId <= InputScript::kMaxTouchId, "input_script",
                  "finger id out of range");
        FuzzCheck(std::isfinite(event.x) && std::isfinite(event.y) && std::isfinite(event.z), "input_script",
                  "a number that is not finite");
        FuzzCheck(IsValidUtf8(event.text), "input_script", "text that is not UTF-8");
        FuzzCheck(event.line >= 1, "input_script", "an event without a line");
    }
    return 0;
}
