// Geometry jobs: buffer ranges mapped for jobs, filled on job threads, closed when the jobs end.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Jobs/JobSystem.h"

namespace
{
void FillJob(GfxGeometryJobOutput* output)
{
    uint8_t* vertices = static_cast<uint8_t*>(output->vertices);
    for (uint32_t i = 0; vertices != nullptr && i < output->vertexSize; ++i)
        vertices[i] = static_cast<uint8_t>(i * 3 + 1);
    uint16_t* indices = static_cast<uint16_t*>(output->indices);
    for (uint32_t i = 0; indices != nullptr && i < output->indexSize / 2; ++i)
        indices[i] = static_cast<uint16_t>(i);
}

std::string ExpectedBlock(uint32_t size, bool indices)
{
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = indices ? static_cast<uint8_t>((i & 1) == 0 ? (i / 2) & 0xff : (i / 2) >> 8)
                           : static_cast<uint8_t>(i * 3 + 1);
    char text[64];
    snprintf(text, sizeof(text), "data=%u:%016llx", size,
             static_cast<unsigned long long>(GfxHashBytes(bytes.data(), size)));
    return text;
}

// Two jobs into two buffers; the first is ended by id (twice: the second time does nothing), the second by
// the frame's end.
std::vector<std::string> RunJobs(int mode)
{
    GfxDeviceRecording recording;
    {
        GfxDeviceClient client(kMemGfxDevice, 0, mode == 2, 4096);
        client.InitFromRealDevice(&recording);
        GfxDevice& device = mode == 0 ? static_cast<GfxDevice&>(recording) : client;
        GfxBufferDesc vertexDesc;
        vertexDesc.size = 256;
        vertexDesc.target = kGfxBufferTargetVertex;
        GfxBufferDesc indexDesc;
        indexDesc.size = 64;
        indexDesc.stride = 2;
        indexDesc.target = kGfxBufferTargetIndex;
        GfxBuffer* vertices = device.CreateBuffer(vertexDesc, nullptr, 0);
        GfxBuffer* indices = device.CreateBuffer(indexDesc, nullptr, 0);
        // The outputs live until the jobs have ended.
        static GfxGeometryJobOutput outputs[2];
        GfxGeometryJobRecord records[2];
        records[0].jobID = 7;
        records[0].output = &outputs[0];
        records[0].vertexBuffer = vertices;
        records[0].vertexOffset = 32;
        records[0].vertexSize = 100;
        records[1].jobID = 9;
        records[1].output = &outputs[1];
        records[1].indexBuffer = indices;
        records[1].indexSize = 64;
        device.ScheduleGeometryJobs(&FillJob, records, 2);
        device.EndGeometryJob(7);
        device.EndGeometryJob(7);
        device.EndGeometryJobFrame();
        device.DeleteBuffer(vertices);
        device.DeleteBuffer(indices);
        device.FinishRendering();
    }
    return recording.GetLines();
}

TEST(GfxGeometryJobs, MappedRangesAreFilledAndClosedOnceInEveryMode)
{
    for (const bool jobSystem : {false, true})
    {
        SCOPED_TRACE(jobSystem ? "job threads" : "no job system");
        if (jobSystem)
            InitializeJobSystemWithWorkers(2);
        const std::vector<std::string> direct = RunJobs(0);
        EXPECT_EQ(direct, RunJobs(1));
        EXPECT_EQ(direct, RunJobs(2));
        if (jobSystem)
        {
            ShutdownJobSystem();
            CleanupJobSystem();
        }
        int vertexWrites = 0, indexWrites = 0;
        for (const std::string& line : direct)
        {
            if (line.rfind("10121 EndBufferWrite buffer=#1 offset=32 size=100 " + ExpectedBlock(100, false),
                           0) == 0)
                ++vertexWrites;
            if (line.rfind("10121 EndBufferWrite buffer=#2 offset=0 size=64 " + ExpectedBlock(64, true), 0) ==
                0)
                ++indexWrites;
        }
        EXPECT_EQ(1, vertexWrites);
        EXPECT_EQ(1, indexWrites);
    }
}
} // namespace
