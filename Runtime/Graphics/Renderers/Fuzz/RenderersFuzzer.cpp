// Fuzz entry of the renderers' stored forms: the input is opened as a serialized file and every billboard
// asset it lists is read (through its stored type tree, or streamed when the file has none) and loaded; the
// geometry of three billboards of a loaded asset is then built as a draw would build it. The seeds are files
// of the renderers' data writer.
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Renderers/BillboardAsset.h"
#include "Runtime/Graphics/Renderers/BillboardGeometry.h"
#include "Tools/DataWriter/Fuzz/SerializedObjectFuzzing.h"

namespace
{
void DrawBillboards(BillboardAsset& asset)
{
    BillboardData* data = asset.AcquireData();
    BillboardInstance instances[3];
    for (BillboardInstance& instance : instances)
        instance.data = data;
    for (const BillboardRun& run : BuildBillboardRuns(instances, 3))
    {
        std::vector<BillboardVertex> vertices(run.instances.size() * run.data->vertices.size());
        std::vector<uint16_t> indices(run.instances.size() * run.data->indices.size());
        FillBillboardGeometry(*run.data, instances, run.instances.data(), 0, run.instances.size(),
                              vertices.data(), indices.data());
    }
    data->Release();
    asset.GetBounds();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedObjectFuzzing::InitializeOnce();
    SerializedObjectFuzzing::ReadObjects(
        data, size, 16,
        [](const RuntimeTypeRecord& type) { return type.IsDerivedFrom(TypeOf<BillboardAsset>()); },
        [](Object* object)
        {
            BillboardAsset& asset = *static_cast<BillboardAsset*>(object);
            asset.AwakeFromLoad(kDefaultAwakeFromLoad);
            DrawBillboards(asset);
            Object::DeleteObject(object);
        });
    return 0;
}
