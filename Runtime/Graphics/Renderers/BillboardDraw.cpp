#include "Runtime/Graphics/Renderers/BillboardDraw.h"
#include <algorithm>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexLayout.h"
#include "Runtime/Graphics/Renderers/BillboardAsset.h"
#include "Runtime/Graphics/Renderers/BillboardGeometry.h"
#include "Runtime/Jobs/JobSystem.h"

namespace
{
MeshVertexFormat& GetBillboardVertexFormat()
{
    static MeshVertexFormat* format = []
    {
        ChannelFormatPair formats[kShaderChannelCount];
        std::copy(std::begin(kDefaultChannelFormats), std::end(kDefaultChannelFormats), formats);
        formats[4] = MakeChannelFormatPair(VertexChannelFormat::Float, 4);
        ChannelInfo layout[kShaderChannelCount];
        BuildSingleStreamChannelLayout(static_cast<ShaderChannelMask>(kBillboardChannels), formats, layout);
        return GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
    }();
    return *format;
}

struct FillWork
{
    const BillboardData* data;
    const BillboardInstance* instances;
    const size_t* order;
    size_t count;
    size_t perJob;
    unsigned jobs;
    BillboardVertex* vertices;
    uint16_t* indices;
};

void FillSlice(void* userData, unsigned job)
{
    const FillWork& work = *static_cast<const FillWork*>(userData);
    const size_t first = size_t(job) * work.perJob;
    const size_t count = job + 1 == work.jobs ? work.count - first : work.perJob;
    FillBillboardGeometry(*work.data, work.instances, work.order, first, count, work.vertices, work.indices);
}
} // namespace

int DrawBillboards(GfxDevice& device, const BillboardInstance* instances, size_t count)
{
    int draws = 0;
    for (const BillboardRun& run : BuildBillboardRuns(instances, count))
    {
        const size_t n = run.instances.size();
        const uint32_t vertexCount = uint32_t(n * run.data->vertices.size());
        const uint32_t indexCount = uint32_t(n * run.data->indices.size());
        DynamicVBO& vbo = device.GetDynamicVBO();
        DynamicVBOChunkHandle chunk;
        if (!vbo.GetChunk(sizeof(BillboardVertex), vertexCount, sizeof(uint16_t), indexCount,
                          kGfxPrimitiveTriangles, &chunk))
            continue;
        FillWork work{run.data,
                      instances,
                      run.instances.data(),
                      n,
                      0,
                      unsigned(std::max<size_t>(1, n / kBillboardInstancesPerJob)),
                      static_cast<BillboardVertex*>(chunk.vertices),
                      static_cast<uint16_t*>(chunk.indices)};
        work.perJob = n / work.jobs;
        JobFence fence;
        ScheduleJobForEach(fence, FillSlice, &work, work.jobs);
        SyncFence(fence);
        vbo.ReleaseChunk(chunk, vertexCount, indexCount);
        VertexDeclaration* declaration = GetBillboardVertexFormat().GetVertexDeclaration(
            device, static_cast<ShaderChannelMask>(kBillboardChannels), nullptr, false);
        vbo.DrawChunk(chunk, kBillboardChannels, declaration, nullptr, 0);
        ++draws;
    }
    return draws;
}
