// Fuzz entry of the GLSL text preparation: any bytes as a stage text. The preamble split must rebuild the
// text; an inserted line must land between preamble and body; the precision insertion must keep the text
// (plus one line at most); the instancing patch must keep the length and leave the first two tokens.
#include <cstdint>
#include <string>
#include "Runtime/GfxDevice/opengles/GlslSource.h"
#include "Runtime/Testing/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceLogForFuzzing();
    const std::string text(reinterpret_cast<const char*>(data), data != nullptr ? size : 0);
    std::string preamble, body;
    SplitGlslPreamble(text, preamble, body);
    FuzzCheck(preamble + body == text, "glsl_source", "the split does not rebuild the text");
    FuzzCheck(InsertAfterPreamble(text, "#define X\n") == preamble + "#define X\n" + body, "glsl_source",
              "the inserted line is not after the preamble");
    const std::string precise = AddFragmentPrecision(text, true, true);
    FuzzCheck(precise == text || precise.size() == text.size() + 23, "glsl_source",
              "precision inserted wrongly");
    std::string patched = text;
    const std::vector<size_t> positions = FindInstancingTokenPositions(patched);
    PatchInstancingTokens(patched, positions, 128);
    FuzzCheck(patched.size() == text.size(), "glsl_source", "the patch changed the length");
    FuzzCheck(FindInstancingTokenPositions(patched).empty(), "glsl_source",
              "a token past the second survived");
    (void)GetGlslClipDistanceMask(text);
    return 0;
}
