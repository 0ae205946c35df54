// Billboard draws on the recording device: 1,000 billboards of one asset in one draw call (with the
// geometry filled by job workers), one draw per asset, and runs split at the 16-bit index range.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/Graphics/Renderers/BillboardAsset.h"
#include "Runtime/Graphics/Renderers/BillboardDraw.h"
#include "Runtime/Graphics/Renderers/BillboardGeometry.h"
#include "Runtime/Jobs/JobSystem.h"

namespace
{
void MakeQuad(BillboardData& data)
{
    const Vector2f corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    data.vertices.assign(corners, corners + 4);
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    data.indices.assign(indices, indices + 6);
}

TEST(BillboardDraw, OneDrawForOneAsset)
{
    InitializeJobSystemWithWorkers(2);
    BillboardData tree, bush;
    MakeQuad(tree);
    MakeQuad(bush);
    const struct
    {
        size_t trees, bushes;
        uint32_t draws;
    } cases[] = {{1000, 0, 1}, {1000, 3, 2}, {20000, 0, 2}, {0, 0, 0}};
    for (const auto& c : cases)
    {
        std::vector<BillboardInstance> instances(c.trees + c.bushes);
        for (size_t i = 0; i < instances.size(); ++i)
        {
            instances[i].data = i < c.trees ? &tree : &bush;
            instances[i].position = Vector3f(float(i), 0, 0);
        }
        GfxDeviceRecording device;
        EXPECT_EQ(int(c.draws), DrawBillboards(device, instances.data(), instances.size()));
        EXPECT_EQ(c.draws, device.GetFrameStats().drawCalls) << c.trees << "+" << c.bushes;
        EXPECT_EQ(2 * (c.trees + c.bushes), device.GetFrameStats().triangles);
    }
    CleanupJobSystem();
}
} // namespace
