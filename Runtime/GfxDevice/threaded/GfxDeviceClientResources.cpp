// The device client's indirect draws, GPU skin pose buffers and sparse textures.
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.gen.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const GfxVertexStream* streams,
                                          int32_t streamCount, const void* vertexDeclaration, uint32_t channels,
                                          int32_t topology, uint32_t argumentBuffer, int32_t argumentOffset)
{
    if (streamCount < 0 || streamCount > kGfxMaxVertexStreams)
    {
        ErrorString("DrawBuffersIndirect: invalid stream count");
        return;
    }
    ++m_Stats.batches;
    // Only the direct path reads the proxies' real objects: in command mode the rendering thread may be
    // writing them.
    if (!m_CommandMode)
    {
        GfxVertexStream realStreams[kGfxMaxVertexStreams];
        GfxResolveStreams(streams, streamCount, realStreams);
        if (m_RealDevice != nullptr)
            m_RealDevice->DrawBuffersIndirect(GfxResolve(indexBuffer), realStreams, streamCount,
                                              GfxResolveDeclaration(*m_RealDevice, vertexDeclaration), channels,
                                              topology, argumentBuffer, argumentOffset);
        return;
    }
    GfxCmdWrite_DrawBuffersIndirect(m_Writer, indexBuffer, streamCount, vertexDeclaration, channels, topology,
                                    argumentBuffer, argumentOffset, streams);
}

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    ThreadedGPUSkinPoseBuffer* proxy = VELMO_NEW_ALIGNED(ThreadedGPUSkinPoseBuffer, kMemGfxThread, 16)();
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            proxy->real = m_RealDevice->CreateGPUSkinPoseBuffer();
        return proxy;
    }
    GfxCmdWrite_CreateGPUSkinPoseBuffer(m_Writer, proxy);
    return proxy;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose)
{
    if (pose == nullptr)
        return;
    if (!m_CommandMode)
    {
        auto* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(pose);
        if (m_RealDevice != nullptr && proxy->real != nullptr)
            m_RealDevice->DeleteGPUSkinPoseBuffer(proxy->real);
        VELMO_DELETE(proxy, kMemGfxThread);
        return;
    }
    // The worker deletes the real pose buffer and then the proxy.
    GfxCmdWrite_DeleteGPUSkinPoseBuffer(m_Writer, pose);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, SkinningData* data)
{
    // The bone count is answered on the calling thread.
    if (pose != nullptr && data != nullptr)
        static_cast<ThreadedGPUSkinPoseBuffer*>(pose)->boneCount = data->GetBoneCount();
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UpdateSkinPoseBuffer(GfxResolve(pose), data);
        else if (data != nullptr)
            data->Release();
        return;
    }
    GfxCmdWrite_UpdateSkinPoseBuffer(m_Writer, pose, data);
}

GfxTileSize GfxDeviceClient::CreateSparseTexture(TextureID texture, uint32_t width, uint32_t height,
                                                 uint32_t format, uint32_t mipCount)
{
    GfxTileSize tile;
    if (!m_CommandMode)
        return m_RealDevice != nullptr ? m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount)
                                       : tile;
    GfxCmdWrite_CreateSparseTexture(m_Writer, texture, width, height, format, mipCount, &tile);
    WaitForWorkerReply();
    return tile;
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, uint32_t tileX, uint32_t tileY, uint32_t mip,
                                              const void* data, uint32_t size, uint32_t value)
{
    // Without data the tile is unloaded: nothing travels but the command.
    if (data == nullptr)
        size = 0;
    if (!m_CommandMode)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadSparseTextureTile(texture, tileX, tileY, mip, data, size, value);
        return;
    }
    GfxCmdWrite_UploadSparseTextureTile(m_Writer, texture, tileX, tileY, mip, size, value, data);
}
