#include "Tools/DataWriter/Shaders/ShaderSourceCompiler.h"
#include <cstdlib>
#include <fstream>
#include <sstream>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tools/DataWriter/Shaders/ShaderBlobWriter.h"

namespace
{
constexpr int kVertexStage = 1, kFragmentStage = 2;
constexpr uint32_t kPlatforms[3] = {kShaderPlatformGLES20, kShaderPlatformGLES3, kShaderPlatformGLCore};

// The mesh channels a vertex text reads, by the back end's attribute names.
uint32_t ChannelMaskOf(const std::string& text)
{
    static const std::pair<const char*, int> kAttributes[] = {
        {"in_POSITION0", 0}, {"in_NORMAL0", 1},   {"in_COLOR0", 2},    {"in_TEXCOORD0", 3},
        {"in_TEXCOORD1", 4}, {"in_TEXCOORD2", 5}, {"in_TEXCOORD3", 6}, {"in_TANGENT0", 7}};
    uint32_t mask = 0;
    for (const auto& [name, channel] : kAttributes)
        if (text.find(name) != std::string::npos)
            mask |= 1u << channel;
    return mask;
}

std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size())
    {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')
        {
            ++i;
            continue;
        }
        if (line[i] == '#')
            break;
        if (line[i] == '"')
        {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                return {"\"unterminated"};
            tokens.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        tokens.push_back(line.substr(i, end - i));
        i = end;
    }
    return tokens;
}

bool ParseNumber(const std::string& text, float& value)
{
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// A number, or a property name (held as its id).
bool ParseValue(const std::string& text, SerializedShaderFloatValue& value)
{
    if (ParseNumber(text, value.val))
    {
        value.name = -1;
        return true;
    }
    if (text.empty() ||
        !(text[0] == '_' || (text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
        return false;
    value.val = 0.0f;
    value.name = FastPropertyName::InitId(text.c_str());
    return true;
}

struct PassSource
{
    std::string program;
    int programType = -1; // -1: the platform's own type
    std::vector<std::vector<std::string>> variants;
};

std::string InsertDefines(const std::string& text, const std::vector<std::string>& keywords)
{
    if (keywords.empty())
        return text;
    const size_t lineEnd = text.find('\n');
    std::string defines;
    for (const std::string& keyword : keywords)
        defines += "#define " + keyword + " 1\n";
    if (lineEnd == std::string::npos)
        return text + "\n" + defines;
    return text.substr(0, lineEnd + 1) + defines + text.substr(lineEnd + 1);
}

bool Fail(std::string* error, int line, const std::string& reason)
{
    if (error != nullptr)
        *error = "line " + std::to_string(line) + ": " + reason;
    return false;
}

bool ReadFileText(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::stringstream stream;
    stream << file.rdbuf();
    text = stream.str();
    return true;
}
} // namespace

int GetGlslProgramTypeOfPlatform(uint32_t platform)
{
    switch (platform)
    {
    case kShaderPlatformGLES20:
        return kGpuProgramGLES;
    case kShaderPlatformGLES3:
        return kGpuProgramGLES3;
    case kShaderPlatformGLCore:
        return kGpuProgramGLCore32;
    default:
        return kGpuProgramUnknown;
    }
}

std::string DeriveGlslText(const std::string& es3Text, uint32_t platform)
{
    if (platform == kShaderPlatformGLES3)
        return es3Text;
    std::istringstream lines(es3Text);
    std::string line, out;
    enum
    {
        kShared,
        kVertex,
        kFragment
    } block = kShared;
    while (std::getline(lines, line))
    {
        if (line.rfind("#version", 0) == 0)
        {
            out += platform == kShaderPlatformGLES20 ? "#version 100\n" : "#version 330\n";
            continue;
        }
        if (line.rfind("#ifdef VERTEX", 0) == 0)
            block = kVertex;
        else if (line.rfind("#ifdef FRAGMENT", 0) == 0)
            block = kFragment;
        else if (line.rfind("#endif", 0) == 0)
            block = kShared;
        if (platform == kShaderPlatformGLES20)
        {
            if (line.find("layout(location = 0) out") != std::string::npos)
                continue;
            if (line.rfind("in ", 0) == 0)
                line = (block == kVertex ? "attribute " : "varying ") + line.substr(3);
            else if (line.rfind("out ", 0) == 0)
                line = "varying " + line.substr(4);
            for (size_t at; (at = line.find("SV_Target0")) != std::string::npos;)
                line.replace(at, 10, "gl_FragColor");
            for (size_t at = 0; (at = line.find("texture(", at)) != std::string::npos; at += 10)
                line.replace(at, 8, "texture2D(");
        }
        out += line + "\n";
    }
    return out;
}

bool CompileShaderSourceText(const std::string& description,
                             bool (*readProgram)(const std::string& file, std::string& text, void* context),
                             void* context, CompiledShaderSource& out, std::string* error)
{
    out = CompiledShaderSource();
    SerializedShader& parsed = out.parsed;
    std::vector<std::vector<PassSource>> passSources;
    std::istringstream lines(description);
    std::string line;
    int number = 0;
    SerializedSubShader* subShader = nullptr;
    SerializedPass* pass = nullptr;
    while (std::getline(lines, line))
    {
        ++number;
        const std::vector<std::string> t = Tokens(line);
        if (t.empty())
            continue;
        const std::string& key = t[0];
        auto value = [&](size_t i, SerializedShaderFloatValue& v)
        { return i < t.size() && ParseValue(t[i], v); };
        if (key == "\"unterminated")
            return Fail(error, number, "unterminated quote");
        if (key == "shader" && t.size() == 2)
            parsed.name = t[1];
        else if (key == "fallback" && t.size() == 2)
            parsed.fallbackName = t[1];
        else if (key == "property" && t.size() >= 3)
        {
            SerializedProperty property;
            property.name = t[1];
            property.description = t[1];
            static const char* const kTypes[] = {"color", "vector", "float", "range", "texture"};
            property.type = -1;
            for (int i = 0; i < 5; ++i)
                if (t[2] == kTypes[i])
                    property.type = i;
            if (property.type == kSerializedPropTexture)
            {
                if (t.size() != 5 || !ParseNumber(t[4], property.defValue[0]))
                    return Fail(error, number, "a texture property needs a default name and a dimension");
                property.defTexture.defaultName = t[3];
                property.defTexture.texDim = static_cast<int32_t>(property.defValue[0]);
                property.defValue[0] = 0.0f;
            }
            else if (property.type >= 0)
            {
                for (size_t i = 3; i < t.size() && i < 7; ++i)
                    if (!ParseNumber(t[i], property.defValue[i - 3]))
                        return Fail(error, number, "not a number: " + t[i]);
            }
            else
                return Fail(error, number, "unknown property type " + t[2]);
            parsed.propInfo.props.push_back(property);
        }
        else if (key == "subshader" && t.size() == 1)
        {
            parsed.subShaders.emplace_back();
            passSources.emplace_back();
            subShader = &parsed.subShaders.back();
            pass = nullptr;
        }
        else if (subShader == nullptr)
            return Fail(error, number, "'" + key + "' outside a subshader");
        else if (key == "pass" && t.size() == 1)
        {
            subShader->passes.emplace_back();
            passSources.back().emplace_back();
            pass = &subShader->passes.back();
            // The render state a pass has unless its description says otherwise: depth test "less or equal"
            // with writes, back faces culled, depth clip on, full stencil masks, stencil tests "always".
            SerializedShaderState& state = pass->state;
            state.zTest.val = 4.0f;
            state.zWrite.val = 1.0f;
            state.culling.val = 2.0f;
            state.zClip.val = 1.0f;
            state.stencilReadMask.val = 255.0f;
            state.stencilWriteMask.val = 255.0f;
            for (SerializedStencilOp* op : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
                op->comp.val = 8.0f;
        }
        else if (key == "grabpass" && t.size() <= 2)
        {
            // A pass that copies what was drawn so far into a texture (named, or the default one).
            subShader->passes.emplace_back();
            passSources.back().emplace_back();
            pass = &subShader->passes.back();
            pass->type = kSerializedPassGrab;
            if (t.size() == 2)
                pass->textureName = t[1];
        }
        else if (key == "lod" && t.size() == 2 && pass == nullptr)
            subShader->lod = std::atoi(t[1].c_str());
        else if (key == "tag" && t.size() == 3)
            (pass != nullptr ? pass->state.tags.tags
                             : subShader->tags.tags)[ShaderTagMap::GetTagID(t[1].c_str())] =
                ShaderTagMap::GetTagID(t[2].c_str());
        else if (pass == nullptr)
            return Fail(error, number, "'" + key + "' outside a pass");
        else if (key == "name" && t.size() == 2)
            pass->state.name = t[1];
        else if (key == "program" && t.size() == 2)
            passSources.back().back().program = t[1];
        else if (key == "programtype" && t.size() == 2)
            passSources.back().back().programType = std::atoi(t[1].c_str());
        else if (key == "variant")
            passSources.back().back().variants.emplace_back(t.begin() + 1, t.end());
        else if (key == "blend" && t.size() == 3)
        {
            if (!value(1, pass->state.rtBlend[0].srcBlend) || !value(2, pass->state.rtBlend[0].destBlend))
                return Fail(error, number, "bad blend factors");
            pass->state.rtBlend[0].srcBlendAlpha = pass->state.rtBlend[0].srcBlend;
            pass->state.rtBlend[0].destBlendAlpha = pass->state.rtBlend[0].destBlend;
        }
        else if (key == "blendop" && value(1, pass->state.rtBlend[0].blendOp))
            pass->state.rtBlend[0].blendOpAlpha = pass->state.rtBlend[0].blendOp;
        else if (key == "colmask" && value(1, pass->state.rtBlend[0].colMask))
            continue;
        else if (key == "zwrite" && value(1, pass->state.zWrite))
            continue;
        else if (key == "ztest" && value(1, pass->state.zTest))
            continue;
        else if (key == "cull" && value(1, pass->state.culling))
            continue;
        else if (key == "offset" && value(1, pass->state.offsetFactor) && value(2, pass->state.offsetUnits))
            continue;
        else if (key == "stencil" && t.size() % 2 == 1)
        {
            SerializedShaderState& s = pass->state;
            for (size_t i = 1; i < t.size(); i += 2)
            {
                SerializedShaderFloatValue* target = t[i] == "ref"         ? &s.stencilRef
                                                     : t[i] == "readmask"  ? &s.stencilReadMask
                                                     : t[i] == "writemask" ? &s.stencilWriteMask
                                                     : t[i] == "comp"      ? &s.stencilOp.comp
                                                     : t[i] == "pass"      ? &s.stencilOp.pass
                                                     : t[i] == "fail"      ? &s.stencilOp.fail
                                                     : t[i] == "zfail"     ? &s.stencilOp.zFail
                                                                           : nullptr;
                if (target == nullptr || !value(i + 1, *target))
                    return Fail(error, number, "bad stencil setting " + t[i]);
            }
        }
        else
            return Fail(error, number, "cannot read '" + line + "'");
    }
    if (parsed.name.empty())
        return Fail(error, number, "no shader name");

    // Program data: one block per (pass, variant), in the same order on every platform.
    std::vector<std::vector<uint8_t>> blocks[3];
    uint32_t blockIndex = 0;
    for (size_t s = 0; s < parsed.subShaders.size(); ++s)
        for (size_t p = 0; p < parsed.subShaders[s].passes.size(); ++p)
        {
            SerializedPass& serialized = parsed.subShaders[s].passes[p];
            PassSource& source = passSources[s][p];
            if (serialized.type == kSerializedPassGrab)
                continue;
            if (source.program.empty())
                return Fail(error, number, "pass " + std::to_string(p) + " has no program");
            std::string es3;
            if (!readProgram(source.program, es3, context))
                return Fail(error, number, "cannot read " + source.program);
            if (source.variants.empty())
                source.variants.emplace_back();
            serialized.programMask = (1u << kVertexStage) | (1u << kFragmentStage);
            for (const std::vector<std::string>& keywords : source.variants)
            {
                const std::string text = InsertDefines(es3, keywords);
                for (int platform = 0; platform < 3; ++platform)
                {
                    BinaryProgramDataSource data;
                    data.gpuProgramType = static_cast<uint32_t>(
                        source.programType >= 0 ? source.programType
                                                : GetGlslProgramTypeOfPlatform(kPlatforms[platform]));
                    data.keywords = keywords;
                    data.code = DeriveGlslText(text, kPlatforms[platform]);
                    data.sourceMask = ChannelMaskOf(data.code);
                    out.texts.emplace_back(kPlatforms[platform], data.code);
                    blocks[platform].push_back(WriteBinaryProgramData(data));
                }
                SerializedSubProgram record;
                record.blobIndex = blockIndex++;
                record.gpuProgramType = static_cast<int8_t>(source.programType >= 0 ? source.programType : 0);
                for (const std::string& keyword : keywords)
                    record.keywords.Enable(ShaderKeywordMap::Create(keyword.c_str()));
                serialized.programs[kVertexStage].subPrograms.push_back(record);
                serialized.programs[kFragmentStage].subPrograms.push_back(record);
            }
        }
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> entries;
    for (int platform = 0; platform < 3; ++platform)
        entries.emplace_back(kPlatforms[platform], WriteShaderProgramData(blocks[platform]));
    out.blob = WriteShaderBlob(entries);
    return true;
}

bool CompileShaderSource(const std::string& descriptionPath, CompiledShaderSource& out, std::string* error)
{
    std::string description;
    if (!ReadFileText(descriptionPath, description))
    {
        if (error != nullptr)
            *error = "cannot read " + descriptionPath;
        return false;
    }
    const size_t slash = descriptionPath.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : descriptionPath.substr(0, slash + 1);
    const bool ok = CompileShaderSourceText(
        description,
        [](const std::string& file, std::string& text, void* context)
        { return ReadFileText(*static_cast<std::string*>(context) + file, text); },
        &folder, out, error);
    if (!ok && error != nullptr)
        *error = descriptionPath + ": " + *error;
    return ok;
}
