#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxSkinning.h"
#include <cinttypes>
#include <cstdio>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// A piece that the channel refuses leaves the two sides out of step for good: the process cannot go on.
[[noreturn]] void StreamOutOfStep(const char* what)
{
    FatalErrorString(FormatString("Gfx command stream: %s", what).c_str());
    abort();
}

uint32_t CheckedSize32(uint64_t size)
{
    if (size > 0xffffffffull - 8)
        StreamOutOfStep("a data block is larger than 4 GiB");
    return static_cast<uint32_t>(size);
}
} // namespace

void GfxCommandWriter::SlotNotWritable()
{
    StreamOutOfStep("a slot cannot be written");
}

void GfxCommandWriter::WriteBlock(const void* data, uint64_t size, bool byAddress)
{
    if (byAddress)
    {
        Write(data);
        Publish();
        return;
    }
    if (size <= m_Stream->GetMaxUnchunkedSize())
    {
        // Publish first so that the reader can free room for the block.
        Publish();
        void* destination = Reserve(GfxAlignUp(size, 4), 4);
        if (size != 0)
            memcpy(destination, data, size);
        Publish();
        return;
    }
    m_Stream->WriteChunked(data, CheckedSize32(size), 4, kGfxStreamChunkSize);
    Publish();
}

void GfxCommandWriter::WritePayload(const void* data, uint64_t size)
{
    if (GfxAlignUp(size, 4) <= m_Stream->GetMaxUnchunkedSize())
    {
        void* destination = Reserve(GfxAlignUp(size, 4), 4);
        if (size != 0)
            memcpy(destination, data, size);
        return;
    }
    m_Stream->WriteChunked(data, CheckedSize32(size), 4, kGfxStreamChunkSize);
    Publish();
}

void GfxCommandWriter::WriteText(const char* text)
{
    const char* value = text != nullptr ? text : "";
    const uint32_t length = static_cast<uint32_t>(strlen(value)) + 1;
    Write(length);
    memcpy(Reserve(GfxAlignUp(length, 4), 4), value, length);
}

void GfxCommandReader::SlotNotReadable()
{
    StreamOutOfStep("a slot cannot be read");
}

const char* GfxCommandReader::ReadText()
{
    const uint32_t length = Read<uint32_t>();
    if (length == 0 || length > m_Stream->GetMaxUnchunkedSize())
        StreamOutOfStep("a text length is out of range");
    const char* text = static_cast<const char*>(Take(GfxAlignUp(length, 4), 4));
    if (text[length - 1] != '\0')
        StreamOutOfStep("a text is not terminated");
    return text;
}

const void* GfxCommandReader::ReadStreamed(uint64_t size)
{
    m_Scratch.resize(CheckedSize32(size));
    m_Stream->ReadChunked(m_Scratch.data(), static_cast<uint32_t>(size), 4, kGfxStreamChunkSize);
    return m_Scratch.data();
}

const void* GfxCommandReader::ReadBlockBegin(uint64_t size, bool byAddress)
{
    if (byAddress)
    {
        const void* address = Read<const void*>();
        Release();
        return address;
    }
    if (size > m_Stream->GetMaxUnchunkedSize())
        return ReadStreamed(size);
    Release();
    return Take(GfxAlignUp(size, 4), 4);
}

const void* GfxCommandReader::ReadPayloadBegin(uint64_t size)
{
    if (GfxAlignUp(size, 4) <= m_Stream->GetMaxUnchunkedSize())
        return Take(GfxAlignUp(size, 4), 4);
    return ReadStreamed(size);
}

void GfxCommandReader::ReadDataEnd()
{
    Release();
    m_Scratch.clear();
    m_Scratch.shrink_to_fit();
}

void GfxWriteCustom(GfxCommandWriter& writer, const GfxRenderPassDesc& desc)
{
    writer.Write(static_cast<uint64_t>(desc.subPassCount));
    for (uint32_t i = 0; i < desc.subPassCount; ++i)
    {
        const GfxSubPass& sub = desc.subPasses[i];
        writer.Write(static_cast<uint64_t>(sub.inputCount));
        writer.WriteArray(sub.inputs, sub.inputCount);
        writer.Write(static_cast<uint64_t>(sub.colorCount));
        writer.WriteArray(sub.colors, sub.colorCount);
        writer.Write(sub.flags);
    }
    writer.Write(static_cast<uint64_t>(desc.attachmentCount));
    writer.WriteArray(desc.attachments, desc.attachmentCount);
    writer.Write(desc.depthAttachment);
}

void GfxReadCustom(GfxCommandReader& reader, GfxRenderPassDesc& desc)
{
    desc = GfxRenderPassDesc();
    const uint64_t subPassCount = reader.Read<uint64_t>();
    if (subPassCount > kGfxMaxSubPasses)
        StreamOutOfStep("a render pass has too many subpasses");
    desc.subPassCount = static_cast<uint32_t>(subPassCount);
    for (uint32_t i = 0; i < desc.subPassCount; ++i)
    {
        GfxSubPass& sub = desc.subPasses[i];
        const uint64_t inputs = reader.Read<uint64_t>();
        if (inputs > kGfxMaxSubPassIndices)
            StreamOutOfStep("a subpass has too many inputs");
        sub.inputCount = static_cast<uint32_t>(inputs);
        memcpy(sub.inputs, reader.ReadArray<int32_t>(sub.inputCount), sub.inputCount * sizeof(int32_t));
        const uint64_t colors = reader.Read<uint64_t>();
        if (colors > kGfxMaxSubPassIndices)
            StreamOutOfStep("a subpass has too many colour attachments");
        sub.colorCount = static_cast<uint32_t>(colors);
        memcpy(sub.colors, reader.ReadArray<int32_t>(sub.colorCount), sub.colorCount * sizeof(int32_t));
        sub.flags = reader.Read<uint8_t>();
    }
    const uint64_t attachments = reader.Read<uint64_t>();
    if (attachments > kGfxMaxAttachments)
        StreamOutOfStep("a render pass has too many attachments");
    desc.attachmentCount = static_cast<uint32_t>(attachments);
    memcpy(desc.attachments, reader.ReadArray<GfxRenderPassAttachment>(desc.attachmentCount),
           desc.attachmentCount * sizeof(GfxRenderPassAttachment));
    desc.depthAttachment = reader.Read<int32_t>();
}

uint64_t GfxHashBytes(const void* data, uint64_t size)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (uint64_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

void GfxCommandLog::Begin(uint32_t id, const char* name)
{
    if (!m_Enabled)
        return;
    m_Current = FormatString("%u %s", id, name).c_str();
}

void GfxCommandLog::End()
{
    if (!m_Enabled)
        return;
    m_Lines.push_back(m_Current);
    m_Current.clear();
}

uint32_t GfxCommandLog::RegisterObject(const void* object)
{
    const uint32_t ordinal = m_NextOrdinal++;
    m_Ordinals[object] = ordinal;
    return ordinal;
}

std::string GfxCommandLog::ObjectName(const void* object) const
{
    if (object == nullptr)
        return "null";
    auto named = m_Names.find(object);
    if (named != m_Names.end())
        return named->second;
    auto it = m_Ordinals.find(object);
    return it == m_Ordinals.end() ? std::string("?") : "#" + std::to_string(it->second);
}

void GfxCommandLog::Append(const char* name, const std::string& value)
{
    if (!m_Enabled)
        return;
    m_Current += ' ';
    m_Current += name;
    m_Current += '=';
    m_Current += value;
}

void GfxCommandLog::Object(const char* name, const void* object)
{
    if (!m_Enabled)
        return;
    Append(name, ObjectName(object));
}

void GfxCommandLog::Field(const char* name, uint32_t value)
{
    if (!m_Enabled)
        return;
    Append(name, std::to_string(value));
}

void GfxCommandLog::Field(const char* name, int32_t value)
{
    if (!m_Enabled)
        return;
    Append(name, std::to_string(value));
}

void GfxCommandLog::Field(const char* name, uint64_t value)
{
    if (!m_Enabled)
        return;
    Append(name, std::to_string(value));
}

void GfxCommandLog::Field(const char* name, float value)
{
    if (!m_Enabled)
        return;
    Append(name, FormatString("%.9g", value).c_str());
}

void GfxCommandLog::Field(const char* name, const Matrix4x4f& value)
{
    if (!m_Enabled)
        return;
    std::string text = "[";
    for (int i = 0; i < 16; ++i)
        text += FormatString(i == 0 ? "%.9g" : ",%.9g", value[i]).c_str();
    Append(name, text + "]");
}

void GfxCommandLog::Field(const char* name, const GfxRect& value)
{
    if (!m_Enabled)
        return;
    Append(name, FormatString("(%d,%d,%d,%d)", value.x, value.y, value.width, value.height).c_str());
}

void GfxCommandLog::Field(const char* name, const ColorRGBAf& value)
{
    if (!m_Enabled)
        return;
    Append(name, FormatString("(%.9g,%.9g,%.9g,%.9g)", value.r, value.g, value.b, value.a).c_str());
}

void GfxCommandLog::Field(const char* name, const char* text)
{
    if (!m_Enabled)
        return;
    Append(name, std::string("\"") + (text != nullptr ? text : "") + "\"");
}

void GfxCommandLog::Field(const char* name, const GfxRenderPassDesc& desc)
{
    if (!m_Enabled)
        return;
    std::string text = FormatString("{subpasses=%u", desc.subPassCount).c_str();
    for (uint32_t i = 0; i < desc.subPassCount && i < kGfxMaxSubPasses; ++i)
        text +=
            FormatString(" in%u/out%u", desc.subPasses[i].inputCount, desc.subPasses[i].colorCount).c_str();
    text += FormatString(" attachments=%u", desc.attachmentCount).c_str();
    for (uint32_t i = 0; i < desc.attachmentCount && i < kGfxMaxAttachments; ++i)
        text +=
            " " + ObjectName(desc.attachments[i].surface) +
            FormatString(":%d/%d", desc.attachments[i].loadAction, desc.attachments[i].storeAction).c_str();
    text += FormatString(" depth=%d}", desc.depthAttachment).c_str();
    Append(name, text);
}

void GfxCommandLog::Field(const char* name, const GfxTextureSamplerSettings& s)
{
    if (!m_Enabled)
        return;
    Append(name, FormatString("(dim %d filter %d wrap %d/%d/%d aniso %d bias %g mips %d cmp %d)", s.dimension,
                              s.filter, s.wrapU, s.wrapV, s.wrapW, s.anisotropy,
                              static_cast<double>(s.mipBias), s.hasMips, s.comparison)
                     .c_str());
}

void GfxCommandLog::Field(const char* name, const GfxRenderTargetSetup& setup)
{
    if (!m_Enabled)
        return;
    std::string text = "{";
    for (uint32_t i = 0; i < setup.colorCount && i < kGfxMaxRenderTargets; ++i)
        text += ObjectName(setup.color[i]) +
                FormatString(":%u/%u ", setup.colorLoad[i], setup.colorStore[i]).c_str();
    text += "depth=" + ObjectName(setup.depth) +
            FormatString(":%u/%u", setup.depthLoad, setup.depthStore).c_str();
    text += FormatString(" mip=%d face=%d slice=%d flags=%u}", setup.mipLevel, setup.cubeFace,
                         setup.depthSlice, setup.flags)
                .c_str();
    Append(name, text);
}

void GfxCommandLog::Field(const char* name, const GfxVertexDataDescription& mesh)
{
    if (!m_Enabled)
        return;
    Append(name, FormatString("{size=%u stride=%u normal=%d tangent=%d channels=%u}", mesh.dataSize,
                              mesh.stride, mesh.normalOffset, mesh.tangentOffset, mesh.channelMask)
                     .c_str());
}

void GfxCommandLog::Block(const char* name, const void* data, uint64_t size)
{
    if (!m_Enabled)
        return;
    if (data == nullptr)
    {
        Append(name, FormatString("%" PRIu64 ":none", size).c_str());
        return;
    }
    Append(name, FormatString("%" PRIu64 ":%016" PRIx64, size, GfxHashBytes(data, size)).c_str());
}

void GfxCommandLog::Array(const char* name, const GfxVertexStream* streams, uint32_t count)
{
    if (!m_Enabled)
        return;
    std::string text = "[";
    for (uint32_t i = 0; i < count; ++i)
        text +=
            (i ? "," : "") + ObjectName(streams[i].buffer) + FormatString("/%u", streams[i].stride).c_str();
    Append(name, text + "]");
}

void GfxCommandLog::Field(const char* name, const SkinningData* data)
{
    if (!m_Enabled)
        return;
    if (data == nullptr)
    {
        Append(name, "null");
        return;
    }
    Append(name, FormatString("%u:%016llx", data->GetBoneCount(),
                              static_cast<unsigned long long>(GfxHashBytes(
                                  data->bones.data(), static_cast<uint64_t>(data->GetBoneCount()) * 64)))
                     .c_str());
}

void GfxCommandLog::Field(const char* name, const GfxTileSize& size)
{
    if (!m_Enabled)
        return;
    Append(name, FormatString("%ux%u", size.width, size.height).c_str());
}
