#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

ThreadedDisplayList::ThreadedDisplayList(const void* data, uint32_t size, const ValuePatchList* patches)
    : m_Bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size), m_RefCount(1)
{
    if (patches == nullptr)
        return;
    for (int kind = 0; kind < kShaderPropKindCount; ++kind)
        for (const ValuePatch& patch : patches->patches[kind])
        {
            // A patch point outside the recorded bytes would write past them on every call.
            if (patch.bufferOffset > size ||
                ValuePatchByteSize(patch, static_cast<ShaderPropertyKind>(kind)) > size - patch.bufferOffset)
            {
                ErrorString("Display list patch point outside the recorded commands; the point is dropped.");
                continue;
            }
            m_Patches.patches[kind].push_back(patch);
        }
    for (int kind = 0; kind < 3; ++kind)
        m_Patches.patchedElements[kind] = patches->patchedElements[kind];
    m_Patches.textureCount = static_cast<uint32_t>(m_Patches.patches[kShaderPropTexture].size());
    m_Patches.bufferCount = static_cast<uint32_t>(m_Patches.patches[kShaderPropBuffer].size());
}

void ThreadedDisplayList::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        VELMO_DELETE(this, kMemGfxThread);
}

void ThreadedDisplayList::Replay(GfxDeviceWorker& worker) const
{
    ThreadedStreamBuffer stream(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
    worker.Run(stream);
}

bool ThreadedDisplayList::HasPatches() const
{
    for (const auto& list : m_Patches.patches)
        if (!list.empty())
            return true;
    return false;
}

uint64_t ThreadedDisplayList::KindByteSize(int kind) const
{
    uint64_t size = 0;
    for (const ValuePatch& patch : m_Patches.patches[kind])
        size += ValuePatchByteSize(patch, static_cast<ShaderPropertyKind>(kind));
    return size;
}

void ThreadedDisplayList::PatchInPlace(const ShaderPropertySheet* sheet,
                                       const BuiltinShaderParamValues* builtins)
{
    for (int kind = 0; kind < kShaderPropKindCount; ++kind)
        for (const ValuePatch& patch : m_Patches.patches[kind])
            FetchValuePatch(patch, static_cast<ShaderPropertyKind>(kind), sheet, builtins,
                            m_Bytes.data() + patch.bufferOffset);
}

void ThreadedDisplayList::WritePatchValues(GfxCommandWriter& writer, const ShaderPropertySheet* sheet,
                                           const BuiltinShaderParamValues* builtins) const
{
    std::vector<uint8_t> scratch;
    for (int kind = 0; kind < kShaderPropKindCount; ++kind)
    {
        if (m_Patches.patches[kind].empty())
            continue;
        const uint64_t size = KindByteSize(kind);
        uint8_t* destination = static_cast<uint8_t*>(writer.ReservePayload(size));
        if (destination == nullptr)
        {
            scratch.resize(size);
            destination = scratch.data();
        }
        for (const ValuePatch& patch : m_Patches.patches[kind])
        {
            FetchValuePatch(patch, static_cast<ShaderPropertyKind>(kind), sheet, builtins, destination);
            destination += ValuePatchByteSize(patch, static_cast<ShaderPropertyKind>(kind));
        }
        if (!scratch.empty())
        {
            writer.WritePayload(scratch.data(), size);
            scratch.clear();
        }
    }
}

void ThreadedDisplayList::ApplyPatchValues(GfxCommandReader& reader)
{
    for (int kind = 0; kind < kShaderPropKindCount; ++kind)
    {
        if (m_Patches.patches[kind].empty())
            continue;
        const uint8_t* source = static_cast<const uint8_t*>(reader.ReadPayloadBegin(KindByteSize(kind)));
        for (const ValuePatch& patch : m_Patches.patches[kind])
        {
            const uint32_t bytes = ValuePatchByteSize(patch, static_cast<ShaderPropertyKind>(kind));
            std::memcpy(m_Bytes.data() + patch.bufferOffset, source, bytes);
            source += bytes;
        }
        reader.ReadDataEnd();
    }
}
