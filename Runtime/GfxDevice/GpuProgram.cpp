#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include <cstdlib>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
const GpuProgramBackends* gGpuProgramBackends = nullptr;

bool IsGLSLType(int type)
{
    return type >= kGpuProgramGLES31AEP && type <= kGpuProgramGLCore43;
}
bool IsMetalType(int type)
{
    return type == kGpuProgramMetalVS || type == kGpuProgramMetalFS;
}
// Types of devices this program never runs on: created by nobody, skipped without a message.
bool IsForeignType(int type)
{
    return type == 1 || (type >= 9 && type <= 22) || type == 25;
}

bool IsGLSLTypeAllowed(const GpuProgramFactoryContext& context, int type)
{
    if (context.renderer != 8 && context.renderer != 11 && context.renderer != 17)
        return false;
    for (int i = 0; i < context.supportedGLSLTypeCount; ++i)
        if (context.supportedGLSLTypes[i] == type)
            return true;
    return false;
}
} // namespace

GpuProgram::GpuProgram() : m_Kind(-1), m_NotSupported(0), m_Tag(1)
{
    std::memset(m_ChannelBindings, 0xFF, sizeof(m_ChannelBindings));
}

GpuProgram::~GpuProgram() = default;

ProgramCreationOutput::ProgramCreationOutput()
{
    std::memset(channelBindings, 0xFF, sizeof(channelBindings));
}

ProgramCreationOutput::~ProgramCreationOutput()
{
    VELMO_DELETE(parameterSet, kMemGfxDevice);
}

ProgramParameterSet* ProgramCreationOutput::CreateParameterSet()
{
    if (parameterSet == nullptr)
        parameterSet = VELMO_NEW(ProgramParameterSet, kMemGfxDevice)();
    return parameterSet;
}

GpuProgramFactoryContext MakeGpuProgramFactoryContext(int renderer)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    const int count = gles.supportedShaderTypeCount;
    return {renderer, gles.supportedShaderTypes, count < 0 ? 0 : (count > 10 ? 10 : count)};
}

const GpuProgramBackends* SetGpuProgramBackends(const GpuProgramBackends* backends)
{
    const GpuProgramBackends* previous = gGpuProgramBackends;
    gGpuProgramBackends = backends;
    return previous;
}

GpuProgram* CreateGpuProgram(const GpuProgramFactoryContext& context, int type, const void* source,
                             uint32_t size, ProgramCreationOutput& output)
{
    if (IsGLSLType(type))
    {
        if (!IsGLSLTypeAllowed(context, type) || gGpuProgramBackends == nullptr ||
            gGpuProgramBackends->createGLSL == nullptr)
            return nullptr;
        return gGpuProgramBackends->createGLSL(source, size, output);
    }
    if (IsMetalType(type))
    {
        if (context.renderer != 16 || gGpuProgramBackends == nullptr ||
            gGpuProgramBackends->createMetal == nullptr)
            return nullptr;
        GpuProgram* program = gGpuProgramBackends->createMetal(type, source, size);
        if (program != nullptr)
            std::memcpy(program->m_ChannelBindings, output.channelBindings,
                        sizeof(program->m_ChannelBindings));
        return program;
    }
    if (IsForeignType(type))
        return nullptr;
    WarningString(kGpuProgramUnrecognisedType);
    return nullptr;
}

int IsGpuProgramTypeSkipped(const GpuProgramFactoryContext& context, int type)
{
    if (context.renderer == 4)
        return 0;
    if (IsGLSLType(type))
        return IsGLSLTypeAllowed(context, type) ? 0 : 1;
    if (IsMetalType(type))
        return context.renderer == 16 ? 0 : 1;
    return IsForeignType(type) ? 1 : 0;
}

const uint8_t* ApplyTextureSection(const uint8_t* section, GfxDevice& device, int stage)
{
    uint32_t count;
    std::memcpy(&count, section, 4);
    section += 4;
    // The writers place bindings at 4-byte positions, which is all a binding's alignment asks.
    if (count != 0)
        device.SetTextures(stage, static_cast<int32_t>(count),
                           reinterpret_cast<const GfxTextureBinding*>(section));
    return section + count * sizeof(GfxTextureBinding);
}

const uint8_t* ApplySamplerSection(const uint8_t* section, GfxDevice& device, int stage)
{
    uint32_t count;
    std::memcpy(&count, section, 4);
    return section + 4 + count * sizeof(uint64_t);
}

core::string ExtractStageBlock(const char* stage, const char* source, core::string* remainder)
{
    const std::string_view text(source);
    core::string opening("#ifdef ");
    opening += stage;
    const std::string_view open = opening.view();
    constexpr std::string_view kEndif = "#endif";
    core::string result;
    size_t searchFrom = 0, copiedUpTo = 0;
    bool extracted = false;
    for (;;)
    {
        const size_t at = text.find(open, searchFrom);
        if (at == std::string_view::npos)
            break;
        const size_t bodyStart = at + open.size();
        if (bodyStart >= text.size() || std::strchr("\t\n\v\f\r ", text[bodyStart]) == nullptr)
        {
            searchFrom = bodyStart; // a longer stage name: not this stage's block
            continue;
        }
        size_t depth = 1, scan = bodyStart, endAt = std::string_view::npos;
        while (depth > 0)
        {
            const size_t endif = text.find(kEndif, scan);
            if (endif == std::string_view::npos)
                break;
            const size_t nestedIf = text.find("#if", scan);
            if (nestedIf != std::string_view::npos && nestedIf < endif)
            {
                ++depth;
                scan = nestedIf + 1;
            }
            else
            {
                if (--depth == 0)
                    endAt = endif;
                scan = endif + 1;
            }
        }
        if (endAt == std::string_view::npos)
            break; // unbalanced: left in the remainder
        result.append(text.substr(bodyStart, endAt - bodyStart));
        if (remainder != nullptr)
            remainder->append(text.substr(copiedUpTo, at - copiedUpTo));
        copiedUpTo = endAt + kEndif.size() + 1;
        extracted = true;
        searchFrom = endAt + kEndif.size();
    }
    if (remainder != nullptr)
    {
        if (!extracted)
            remainder->append(text);
        else if (copiedUpTo < text.size())
            remainder->append(text.substr(copiedUpTo));
    }
    return result;
}

bool ParseStructMemberName(const char* name, core::string& structName, core::string& memberName,
                           int& elementIndex, core::string& error)
{
    const std::string_view text(name);
    const size_t close = text.find("].");
    if (close == std::string_view::npos)
        return false;
    if (text.find("].", close + 2) != std::string_view::npos)
    {
        error = FormatString("struct parameter '%s' has nested arrays", name);
        return true;
    }
    const size_t open = text.find('[');
    if (open == std::string_view::npos || open > close)
    {
        error = FormatString("array index of struct parameter '%s' cannot be recognized", name);
        return true;
    }
    const std::string_view digits = text.substr(open + 1, close - open - 1);
    const core::string indexText(digits);
    elementIndex = static_cast<int>(std::strtol(indexText.c_str(), nullptr, 10));
    if (digits == "0" || elementIndex != 0)
    {
        structName = core::string(text.substr(0, open));
        memberName = core::string(text.substr(close + 2));
    }
    else
        error = FormatString("array index of struct parameter '%s' cannot be recognized", name);
    return true;
}

bool IsArrayUniformName(const char* name, int length, int reportedArraySize, bool* endsInZero)
{
    const bool ends = length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    if (endsInZero != nullptr)
        *endsInZero = ends;
    return ends || reportedArraySize > 1;
}
