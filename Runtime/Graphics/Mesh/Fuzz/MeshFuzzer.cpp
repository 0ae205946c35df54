// Fuzz entry of meshes read from bytes: the input is opened as a serialized file and every mesh it lists
// is read (through its stored type tree, or streamed when the file has none), then loaded
// (AwakeFromLoad), its bounds and triangles recomputed, its bone bounds asked for and, when its bone
// indices fit its bind poses, deformed on the CPU. The seeds are files of the mesh data writer.
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshDeform.h"
#include "Tools/DataWriter/Fuzz/SerializedObjectFuzzing.h"

namespace
{
void Deform(Mesh& mesh)
{
    const VertexData& data = mesh.GetVertexData();
    const int bones = static_cast<int>(mesh.GetBindposeCount());
    if (bones == 0 || mesh.GetBoneWeightCount() == 0 || !data.GetDataPtr() || !mesh.GetMaxBoneIndex(bones))
        return;
    const VertexStreamDesc& stream = data.GetStream(0);
    if (stream.stride == 0 || !(stream.channelMask & 1) || data.GetChannel(0).format != 0 || data.GetChannel(0).dimension < 3)
        return;
    std::vector<uint8_t> output(size_t(stream.stride) * data.GetVertexCount() + 16);
    SkinMeshInfo* info = SkinMeshInfo::Allocate(bones, 0);
    for (int b = 0; b < bones; ++b)
        info->cachedPose[b] = mesh.GetSharedMeshData().m_BindPose[b];
    info->bonesPerVertex = 4;
    info->influences = mesh.GetSkinInfluence(4);
    info->input = data.GetDataPtr() + stream.offset;
    info->output = output.data();
    info->inStride = info->outStride = stream.stride;
    SetSkinnedChannels(*info, data);
    info->vertexCount = static_cast<int32_t>(data.GetVertexCount());
    DeformSkinnedMeshJob(info);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedObjectFuzzing::InitializeOnce();
    SerializedObjectFuzzing::ReadObjects(
        data, size, 16, [](const RuntimeTypeRecord& type) { return type.IsDerivedFrom(TypeOf<Mesh>()); },
        [](Object* object) {
            Mesh& mesh = *static_cast<Mesh*>(object);
            mesh.SetIsReadable(true);
            mesh.AwakeFromLoad(kDefaultAwakeFromLoad);
            mesh.RecalculateBounds();
            dynamic_array<uint32_t> triangles(kMemTempAlloc);
            for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
                if (mesh.GetSubMesh(s).topology <= kMeshTopologyQuads)
                    mesh.GetTriangles(triangles, s, true);
            mesh.GetCachedBonesBounds();
            Deform(mesh);
            Object::DeleteObject(object);
        });
    return 0;
}
