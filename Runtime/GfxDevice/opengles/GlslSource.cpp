#include "Runtime/GfxDevice/opengles/GlslSource.h"

#include <cstdio>
#include <cstring>

void SplitGlslPreamble(const std::string& text, std::string& preamble, std::string& body)
{
    const size_t size = text.size();
    size_t at = 0;
    auto skipLine = [&](bool directive)
    {
        while (at < size && text[at] != '\n' && text[at] != '\r')
        {
            if (directive && text.compare(at, 2, "/*") == 0)
            {
                const size_t end = text.find("*/", at + 2);
                at = end == std::string::npos ? size : end + 2;
                continue;
            }
            ++at;
        }
    };
    while (at < size)
    {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            ++at;
        else if (c == '#')
            skipLine(true);
        else if (text.compare(at, 2, "//") == 0)
            skipLine(false);
        else if (text.compare(at, 2, "/*") == 0)
        {
            const size_t end = text.find("*/", at + 2);
            at = end == std::string::npos ? size : end + 2;
        }
        else
            break;
    }
    preamble = text.substr(0, at);
    body = text.substr(at);
}

std::string InsertAfterPreamble(const std::string& text, const char* line)
{
    std::string preamble, body;
    SplitGlslPreamble(text, preamble, body);
    return preamble + line + body;
}

std::string AddFragmentPrecision(const std::string& text, bool openGLES, bool highPrecision)
{
    if (!openGLES || text.find("precision highp float") != std::string::npos ||
        text.find("precision mediump float") != std::string::npos)
        return text;
    return InsertAfterPreamble(text,
                               highPrecision ? "precision highp float;\n" : "precision mediump float;\n");
}

std::vector<size_t> FindInstancingTokenPositions(const std::string& text)
{
    std::vector<size_t> positions;
    int seen = 0;
    for (size_t at = text.find(kGlslInstancingToken); at != std::string::npos;
         at = text.find(kGlslInstancingToken, at + kGlslInstancingTokenLength))
        if (++seen > 2)
            positions.push_back(at);
    return positions;
}

void PatchInstancingTokens(std::string& text, const std::vector<size_t>& positions, int size)
{
    char digits[kGlslInstancingTokenLength + 1];
    std::snprintf(digits, sizeof(digits), "%-35d", size);
    for (size_t at : positions)
        if (at <= text.size() && text.size() - at >= kGlslInstancingTokenLength &&
            text.compare(at, kGlslInstancingTokenLength, kGlslInstancingToken) == 0)
            text.replace(at, kGlslInstancingTokenLength, digits, kGlslInstancingTokenLength);
}

uint32_t GetGlslClipDistanceMask(const std::string& vertexText)
{
    static const char kName[] = "HLSLcc_ClipDistances_";
    uint32_t mask = 0;
    for (size_t at = vertexText.find(kName); at != std::string::npos; at = vertexText.find(kName, at + 1))
    {
        size_t digit = at + sizeof(kName) - 1;
        unsigned value = 0;
        bool any = false;
        while (digit < vertexText.size() && vertexText[digit] >= '0' && vertexText[digit] <= '9' &&
               value < 1000)
        {
            value = value * 10 + static_cast<unsigned>(vertexText[digit++] - '0');
            any = true;
        }
        if (any && value < 32)
            mask |= 1u << value;
    }
    return mask;
}

bool ParseProgramBinaryFile(const uint8_t* data, size_t size, ProgramBinaryFile& file)
{
    if (data == nullptr || size < sizeof(uint32_t))
        return false;
    std::memcpy(&file.format, data, sizeof(uint32_t));
    file.binary = data + sizeof(uint32_t);
    file.binarySize = size - sizeof(uint32_t);
    return true;
}
