#include "Tools/DataWriter/Renderers/RenderersDataWriter.h"
#include <cstdint>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderers/BillboardAsset.h"
#include "Runtime/Graphics/Renderers/LODGroup.h"
#include "Runtime/Graphics/Renderers/LightmapSettings.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

namespace
{
template <class T> T* NewObject()
{
    return static_cast<T*>(
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

bool WriteRenderersFile(const std::string& path, const std::vector<Object*>& objects,
                        const RenderersFileOptions& options)
{
    SerializedWriteSession session;
    SerializedFileWriteOptions fileOptions;
    fileOptions.bigEndian = options.bigEndian;
    fileOptions.typeTrees = options.typeTrees;
    SerializedFileWriter writer(session, path.c_str(), fileOptions);
    int64_t id = 0;
    for (Object* object : objects)
        writer.AddObject(*object, ++id);
    return writer.WriteToFile(path.c_str());
}

BillboardAsset* CreateSampleBillboardAsset(const char* name)
{
    BillboardAsset* asset = NewObject<BillboardAsset>();
    asset->SetName(name);
    asset->SetWidth(2.0f);
    asset->SetHeight(3.0f);
    asset->SetBottom(0.25f);
    const Vector4f images[] = {
        {0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 0.5f, 0.5f}, {1, 0.5f, -0.5f, -0.5f}};
    asset->SetImageTexCoords(images, 4);
    const Vector2f vertices[] = {{0, 0}, {1, 0}, {1, 0.6f}, {0.5f, 1}, {0, 0.6f}};
    asset->SetVertices(vertices, 5);
    const uint16_t indices[] = {0, 1, 2, 0, 2, 4, 4, 2, 3};
    asset->SetIndices(indices, 9);
    return asset;
}

LODGroup* CreateSampleLODGroup()
{
    LODGroup* group = NewObject<LODGroup>();
    group->SetLocalReferencePoint(Vector3f(0.0f, 1.0f, 0.0f));
    group->SetSize(4.0f);
    group->SetFadeMode(kLODFadeCrossFade);
    group->SetAnimateCrossFading(true);
    LOD lods[3];
    const float heights[] = {0.6f, 0.3f, 0.1f};
    for (int i = 0; i < 3; ++i)
    {
        lods[i].screenRelativeHeight = heights[i];
        lods[i].fadeTransitionWidth = 0.25f;
    }
    group->SetLODs(lods, 3);
    return group;
}

LightmapSettings* CreateSampleLightmapSettings()
{
    LightmapSettings* settings = NewObject<LightmapSettings>();
    settings->Reset();
    const LightmapData lightmaps[2];
    settings->SetLightmaps(lightmaps, 2);
    settings->SetUseShadowmask(true);
    GISettings& gi = settings->GetGISettings();
    gi.bounceScale = 1.5f;
    gi.environmentLightingMode = 1;
    gi.enableRealtimeLightmaps = false;
    EnlightenSceneMapping& mapping = settings->GetSceneMapping();
    mapping.renderers.resize_initialized(1);
    mapping.renderers[0].systemId = 1;
    mapping.systems.resize_initialized(2);
    mapping.systems[1].rendererIndex = 0;
    mapping.systems[1].rendererSize = 1;
    mapping.systems[1].atlasOffsetX = 16;
    mapping.probesets.resize_initialized(1);
    mapping.systemAtlases.resize_initialized(1);
    mapping.systemAtlases[0].atlasSize = 64;
    mapping.terrainChunks.resize_initialized(1);
    mapping.terrainChunks[0].numChunksInX = 2;
    mapping.terrainChunks[0].numChunksInY = 2;
    return settings;
}

SkinnedMeshRenderer* CreateSampleSkinnedMeshRenderer()
{
    SkinnedMeshRenderer* renderer = NewObject<SkinnedMeshRenderer>();
    renderer->SetQuality(2);
    renderer->SetUpdateWhenOffscreen(true);
    renderer->SetSkinnedMotionVectors(false);
    renderer->SetLocalAABB(AABB(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.5f)));
    return renderer;
}

bool WriteRenderersFuzzCorpus(const std::string& folder, std::vector<std::string>& paths)
{
    struct Form
    {
        const char* suffix;
        RenderersFileOptions options;
    };
    const Form forms[] = {
        {"typetree", {false, true}}, {"typetree-be", {true, true}}, {"streamed", {false, false}}};
    bool ok = true;
    for (const Form& form : forms)
    {
        BillboardAsset* billboard = CreateSampleBillboardAsset("sample billboard");
        LODGroup* group = CreateSampleLODGroup();
        LightmapSettings* lightmaps = CreateSampleLightmapSettings();
        SkinnedMeshRenderer* skinned = CreateSampleSkinnedMeshRenderer();
        const std::string path = folder + "/renderers-" + form.suffix + ".assets";
        ok = WriteRenderersFile(path, {billboard, group, lightmaps, skinned}, form.options) && ok;
        Object::DeleteObject(skinned);
        paths.push_back(path);
        Object::DeleteObject(billboard);
        Object::DeleteObject(group);
        Object::DeleteObject(lightmaps);
    }
    return ok;
}
