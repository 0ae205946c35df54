// Fuzz entry of the renderers' stored forms: the input is opened as a serialized file and every billboard
// asset, LOD group, lightmap settings and skinned mesh renderer it lists is read (through its stored type
// tree, or streamed when the file has none) and loaded; the geometry of three billboards of a loaded asset is
// then built as a draw would build it, and a loaded group's LODs are selected for a camera, and loaded
// lightmap settings are merged into active ones as an additive scene load would and cut out again, and a
// skinned renderer's weights are read and it is skinned. The seeds
// are files of the renderers' data writer.
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderers/BillboardAsset.h"
#include "Runtime/Graphics/Renderers/BillboardGeometry.h"
#include "Runtime/Graphics/Renderers/LODGroup.h"
#include "Runtime/Graphics/Renderers/LightmapSettings.h"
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
// The group is not on a game object: its LODs go into a manager of their own.
void SelectLODs(const LODGroup& group)
{
    LODGroupManager manager;
    LODGroupDescription description;
    description.fadeMode = group.GetFadeMode();
    description.animateCrossFading = group.GetAnimateCrossFading();
    for (int i = 0; i < group.GetLODCount(); ++i)
        description.lods.push_back({group.GetLOD(i).screenRelativeHeight, group.GetLOD(i).fadeTransitionWidth,
                                    int(group.GetLOD(i).renderers.size())});
    const uint32_t index =
        manager.AddLODGroup(nullptr, description, group.GetLocalReferencePoint(), group.GetSize());
    LODParameters camera;
    for (float distance : {0.5f, 5.0f, 50.0f})
    {
        camera.cameraPosition = Vector3f(0.0f, 0.0f, distance);
        const CameraLODResult result = manager.ComputeCameraLOD(1, camera, 0.1f, double(distance));
        if (index < result.count)
            ComputeLODFade(1, result.masks[index], result.fades[index]);
    }
}
// Twice into active settings of one lightmap, then the first merge cut out again.
void MergeLightmaps(LightmapSettings& loaded)
{
    LightmapSettings* active = static_cast<LightmapSettings*>(Object::CreateObjectOfType(
        TypeOf<LightmapSettings>(), TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    const LightmapData one;
    active->SetLightmaps(&one, 1);
    active->OnSceneLoaded(1, active, kSceneLoadSingle, {});
    uint32_t words[2] = {0, 0xFFFF0003u};
    active->OnSceneLoaded(2, &loaded, kSceneLoadAdditive, {&words[0], &words[1]});
    active->OnSceneLoaded(3, &loaded, kSceneLoadAdditive, {});
    active->OnSceneUnloaded(2, {&words[0], &words[1]});
    Object::DeleteObject(active);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedObjectFuzzing::InitializeOnce();
    SerializedObjectFuzzing::ReadObjects(
        data, size, 16,
        [](const RuntimeTypeRecord& type)
        {
            return type.IsDerivedFrom(TypeOf<BillboardAsset>()) || type.IsDerivedFrom(TypeOf<LODGroup>()) ||
                   type.IsDerivedFrom(TypeOf<LightmapSettings>()) ||
                   type.IsDerivedFrom(TypeOf<SkinnedMeshRenderer>());
        },
        [](Object* object)
        {
            if (BillboardAsset* asset = ObjectDynamicCast<BillboardAsset>(object))
            {
                asset->AwakeFromLoad(kDefaultAwakeFromLoad);
                DrawBillboards(*asset);
            }
            else if (LODGroup* group = ObjectDynamicCast<LODGroup>(object))
                SelectLODs(*group);
            else if (LightmapSettings* settings = ObjectDynamicCast<LightmapSettings>(object))
                MergeLightmaps(*settings);
            else if (SkinnedMeshRenderer* skinned = ObjectDynamicCast<SkinnedMeshRenderer>(object))
            {
                for (int i = -1; i < 3; ++i)
                    skinned->GetBlendShapeWeight(i);
                dynamic_array<uint8_t> vertices(kMemTempAlloc);
                uint32_t stride = 0;
                skinned->SkinNow(vertices, stride);
            }
            Object::DeleteObject(object);
        });
    return 0;
}
