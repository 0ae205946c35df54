// Compute through the client: every call reaches the real device on the rendering thread while the caller
// waits, so the tables, kernels and answers the caller passes by reference stay valid until it is made.
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.gen.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

void GfxDeviceClient::RunOnRealDevice(const std::function<void(GfxDevice&)>& call)
{
    if (m_RealDevice == nullptr)
        return;
    if (!m_Threaded || m_OwnershipDepth > 0 || !HasWorkerThread())
    {
        call(*m_RealDevice);
        return;
    }
    if (m_Writer.GetStream() == m_Ring)
    {
        GfxCmdWrite_RunDeviceRequest(m_Writer, &call);
        WaitForWorkerReply();
        return;
    }
    // A display list is being recorded: the request goes through the ring on its own.
    {
        GfxCommandWriter ring(m_Ring);
        GfxCmdWrite_RunDeviceRequest(ring, &call);
        ring.Flush();
    }
    m_Worker->GetReplySemaphore().WaitForSignal();
}

bool GfxDeviceWorker::HandleRunDeviceRequest(GfxCommandReader& reader)
{
    const auto* call = static_cast<const std::function<void(GfxDevice&)>*>(reader.Read<const void*>());
    reader.Release();
    (*call)(*m_RealDevice);
    m_ReplySemaphore.Signal();
    return false;
}

GfxComputeProgram* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size, const char* name)
{
    GfxComputeProgram* program = nullptr;
    RunOnRealDevice([&](GfxDevice& device) { program = device.CreateComputeProgram(code, size, name); });
    return program;
}

void GfxDeviceClient::DestroyComputeProgram(GfxComputeProgram*& program)
{
    RunOnRealDevice([&](GfxDevice& device) { device.DestroyComputeProgram(program); });
    program = nullptr;
}

void GfxDeviceClient::ResolveComputeProgramResources(GfxComputeProgram* program, ComputeShaderKernel& kernel,
                                                     std::vector<ComputeShaderCB>& constantBuffers,
                                                     std::vector<ComputeShaderUniform>& uniforms,
                                                     bool resolved)
{
    RunOnRealDevice(
        [&](GfxDevice& device)
        { device.ResolveComputeProgramResources(program, kernel, constantBuffers, uniforms, resolved); });
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const int32_t* sizes, uint32_t* handles)
{
    if (m_RealDevice == nullptr)
    {
        GfxDevice::CreateComputeConstantBuffers(count, sizes, handles);
        return;
    }
    RunOnRealDevice([&](GfxDevice& device) { device.CreateComputeConstantBuffers(count, sizes, handles); });
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, uint32_t* handles)
{
    if (m_RealDevice == nullptr)
    {
        GfxDevice::DestroyComputeConstantBuffers(count, handles);
        return;
    }
    RunOnRealDevice([&](GfxDevice& device) { device.DestroyComputeConstantBuffers(count, handles); });
}

bool GfxDeviceClient::SetComputeUniform(GfxComputeProgram* program, const ComputeShaderUniform& uniform,
                                        uint32_t byteCount, const void* data)
{
    bool set = false;
    RunOnRealDevice([&](GfxDevice& device)
                    { set = device.SetComputeUniform(program, uniform, byteCount, data); });
    return set;
}

void GfxDeviceClient::SetComputeProgram(GfxComputeProgram* program)
{
    RunOnRealDevice([&](GfxDevice& device) { device.SetComputeProgram(program); });
}

void GfxDeviceClient::UpdateComputeConstantBuffers(const ComputeConstantBufferTables& tables)
{
    RunOnRealDevice([&](GfxDevice& device) { device.UpdateComputeConstantBuffers(tables); });
}

void GfxDeviceClient::UpdateComputeResources(const ComputeResourceTables& tables)
{
    RunOnRealDevice([&](GfxDevice& device) { device.UpdateComputeResources(tables); });
}

void GfxDeviceClient::DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z)
{
    RunOnRealDevice([&](GfxDevice& device) { device.DispatchComputeProgram(program, x, y, z); });
}

void GfxDeviceClient::DispatchComputeProgramIndirect(GfxComputeProgram* program, uint32_t argumentBufferID,
                                                     uint32_t offset)
{
    RunOnRealDevice([&](GfxDevice& device)
                    { device.DispatchComputeProgramIndirect(program, argumentBufferID, offset); });
}

bool GfxDeviceClient::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint64_t offset)
{
    bool copied = false;
    RunOnRealDevice(
        [&](GfxDevice& device)
        { copied = device.CopyComputeBufferCount(GfxResolve(source), GfxResolve(destination), offset); });
    return copied;
}
