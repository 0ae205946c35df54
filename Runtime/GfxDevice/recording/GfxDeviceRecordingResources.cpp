// The recording device's indirect draws, skin pose buffers and sparse textures.
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.gen.h"

void GfxDeviceRecording::DrawBuffersIndirect(GfxBuffer* indexBuffer, const GfxVertexStream* streams,
                                             int32_t streamCount, const void* vertexDeclaration, uint32_t channels,
                                             int32_t topology, uint32_t argumentBuffer, int32_t argumentOffset)
{
    ++m_Stats.batches;
    GfxLog_DrawBuffersIndirect(m_Log, indexBuffer, streamCount, vertexDeclaration, channels, topology,
                               argumentBuffer, argumentOffset, streams);
    LogDrawState();
}

GPUSkinPoseBuffer* GfxDeviceRecording::CreateGPUSkinPoseBuffer()
{
    auto pose = std::make_unique<GfxRecordingPoseBuffer>();
    GPUSkinPoseBuffer* result = pose.get();
    m_PoseBuffers[result] = std::move(pose);
    m_Log.RegisterObject(result);
    GfxLog_CreateGPUSkinPoseBuffer(m_Log, result);
    return result;
}

void GfxDeviceRecording::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose)
{
    GfxLog_DeleteGPUSkinPoseBuffer(m_Log, pose);
    m_Log.ForgetObject(pose);
    m_PoseBuffers.erase(pose);
}

void GfxDeviceRecording::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, SkinningData* data)
{
    GfxLog_UpdateSkinPoseBuffer(m_Log, pose, data);
    auto it = m_PoseBuffers.find(pose);
    if (it != m_PoseBuffers.end() && data != nullptr)
        it->second->bones = data->bones;
    GfxThreadableDevice::UpdateSkinPoseBuffer(pose, data);
}

void GfxDeviceRecording::UpdateSkinBoneBuffer(GfxBuffer* boneBuffer, SkinningData* data)
{
    GfxLog_UpdateSkinBoneBuffer(m_Log, boneBuffer, data);
    GfxThreadableDevice::UpdateSkinBoneBuffer(boneBuffer, data);
}

GfxTileSize GfxDeviceRecording::CreateSparseTexture(TextureID texture, uint32_t width, uint32_t height,
                                                    uint32_t format, uint32_t mipCount)
{
    GfxTileSize answer = m_SparseTile;
    GfxLog_CreateSparseTexture(m_Log, texture, width, height, format, mipCount, &answer);
    return answer;
}
