// The client's program binding and display-list calls: program value buffers written into the commands,
// and the patch points that let a recorded list take new values on every call.
#include <cstring>
#include "Runtime/GfxDevice/threaded/GfxCommands.gen.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

void GfxDeviceClient::SetShadersMainThread(const GfxShaderStages& stages, const ShaderPropertySheet* local,
                                           const ShaderPropertySheet* global)
{
    BuiltinShaderParamValues builtins;
    GetBuiltinParamValues(builtins);
    if (!m_CommandMode)
    {
        if (m_RealDevice == nullptr)
            return;
        GfxThreadableDevice* threadable = m_RealThreadable;
        if (threadable == nullptr)
            m_RealDevice->SetShadersMainThread(stages, local, global);
        else
        {
            dynamic_array<uint8_t> values[kGfxShaderStageCount];
            const uint8_t* buffers[kGfxShaderStageCount] = {};
            uint32_t sizes[kGfxShaderStageCount] = {};
            for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
            {
                if (stages.programs[stage] == nullptr)
                    continue;
                if (stages.parameters[stage] != nullptr)
                    stages.parameters[stage]->WriteValues(local, global, &builtins, values[stage], 0, nullptr,
                                                          nullptr);
                buffers[stage] = values[stage].data();
                sizes[stage] = static_cast<uint32_t>(values[stage].size());
            }
            threadable->SetShadersThreadable(stages, buffers, sizes);
        }
        m_RealDevice->ClearMatrixChangeBits();
        return;
    }

    GfxCommandWriter& writer = GetWriter();
    const bool recording = writer.GetStream() == m_Recording;
    writer.WriteId(kGfxCmd_SetShadersMainThread);
    writer.Write(stages);
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        if (stages.programs[stage] == nullptr)
            continue;
        m_ValueScratch.clear();
        m_StagePatches.Clear();
        if (stages.parameters[stage] != nullptr)
            stages.parameters[stage]->WriteValues(local, global, &builtins, m_ValueScratch, 0,
                                                  recording ? &m_StagePatches : nullptr, nullptr);
        const uint32_t size = static_cast<uint32_t>(m_ValueScratch.size());
        writer.Write(size);
        // The recording channel grows: the buffer always fits in one slot, whose offset the patch points
        // take.
        uint8_t* slot = recording ? static_cast<uint8_t*>(writer.ReservePayload(size)) : nullptr;
        if (slot == nullptr)
        {
            writer.WritePayload(m_ValueScratch.data(), size);
            continue;
        }
        if (size != 0)
            std::memcpy(slot, m_ValueScratch.data(), size);
        const uint64_t base =
            static_cast<uint64_t>(slot - static_cast<const uint8_t*>(m_Recording->GetReadBuffer()));
        for (int kind = 0; kind < kShaderPropKindCount; ++kind)
            for (ValuePatch patch : m_StagePatches.patches[kind])
            {
                patch.bufferOffset += base;
                m_RecordingPatches.patches[kind].push_back(patch);
            }
        for (int kind = 0; kind < 3; ++kind)
            m_RecordingPatches.patchedElements[kind] += m_StagePatches.patchedElements[kind];
        m_RecordingPatches.textureCount += m_StagePatches.textureCount;
        m_RecordingPatches.bufferCount += m_StagePatches.bufferCount;
    }
    writer.Publish();
}

void GfxDeviceClient::SetShaderProperties(const ShaderPropertySheet& sheet)
{
    if (sheet.IsEmpty())
        return;
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->SetShaderProperties(sheet);
        return;
    }
    GfxCommandWriter& writer = GetWriter();
    const uint32_t size = sheet.GetFlatSize();
    writer.WriteId(kGfxCmd_SetShaderProperties);
    writer.Write(static_cast<uint64_t>(size));
    if (void* slot = writer.ReservePayload(size))
    {
        sheet.WriteFlat(static_cast<uint8_t*>(slot));
        return;
    }
    m_ValueScratch.resize_uninitialized(size);
    sheet.WriteFlat(m_ValueScratch.data());
    writer.WritePayload(m_ValueScratch.data(), size);
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int32_t type, const void* data, uint32_t size,
                                              ProgramCreationOutput& output)
{
    if (!m_Threaded || m_OwnershipDepth > 0 || !HasWorkerThread())
        return m_RealDevice != nullptr ? m_RealDevice->CreateGpuProgram(type, data, size, output) : nullptr;
    // Always through the ring, also while a display list is being recorded.
    GfxProgramRequest request{type, data, size, &output, nullptr};
    GfxCommandWriter ring(m_Ring);
    GfxCmdWrite_CreateGpuProgram(ring, &request);
    WaitForWorkerReply();
    return request.result;
}

void GfxDeviceClient::CallDisplayList(ThreadedDisplayList* list, const ShaderPropertySheet* sheet)
{
    if (list == nullptr)
        return;
    BuiltinShaderParamValues builtins;
    GetBuiltinParamValues(builtins);
    if (m_CommandMode && m_Writer.GetStream() == m_Ring && HasWorkerThread())
    {
        // The worker drops this reference once it has replayed the list.
        list->AddRef();
        m_Writer.WriteId(kGfxCmd_CallDisplayList);
        m_Writer.Write(list);
        list->WritePatchValues(m_Writer, sheet, &builtins);
        m_Writer.Publish();
        return;
    }
    if (m_Worker != nullptr && m_RealDevice != nullptr)
    {
        list->PatchInPlace(sheet, &builtins);
        list->Replay(*m_Worker);
    }
}

void GfxDeviceClient::CreateGPUFence(GPUFence* fence, uint32_t stage)
{
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->CreateGPUFence(fence, stage);
        return;
    }
    fence->refCount.fetch_add(1, std::memory_order_relaxed);
    GfxCmdWrite_CreateGPUFence(GetWriter(), fence, stage);
}

void GfxDeviceClient::WaitOnGPUFence(GPUFence* fence, uint32_t stage)
{
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->WaitOnGPUFence(fence, stage);
        return;
    }
    fence->refCount.fetch_add(1, std::memory_order_relaxed);
    GfxCmdWrite_WaitOnGPUFence(GetWriter(), fence, stage);
}
