#include "Runtime/Camera/ForwardRenderLoop.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
struct ForwardLightVectorIndices
{
    int position = -1, color = -1, ambient = -1;
    ForwardLightVectorIndices()
    {
        FindBuiltinVector("_WorldSpaceLightPos0", &position);
        FindBuiltinVector("_LightColor0", &color);
        FindBuiltinVector("glstate_lightmodel_ambient", &ambient);
    }
};

void SetForwardBuiltinVector(GfxDevice& device, int index, float x, float y, float z, float w)
{
    if (index < 0)
        return;
    float* vector = device.GetBuiltinState().vectors[index];
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
    vector[3] = w;
    device.GetBuiltinState().dirty = 1;
}

// The main light (or none) and the ambient colour into the built-in values.
void SetupForwardBaseLights(GfxDevice& device, const Light* light)
{
    static const ForwardLightVectorIndices indices;
    if (light != nullptr)
    {
        const Vector4f position = GetForwardLightPosition(*light);
        const ColorRGBAf color = GetForwardLightColor(*light, 1.0f);
        SetForwardBuiltinVector(device, indices.position, position.x, position.y, position.z, position.w);
        SetForwardBuiltinVector(device, indices.color, color.r, color.g, color.b, color.a);
    }
    else
    {
        SetForwardBuiltinVector(device, indices.position, 0.0f, 0.0f, 1.0f, 0.0f);
        SetForwardBuiltinVector(device, indices.color, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    ColorRGBAf ambient(0.0f, 0.0f, 0.0f, 1.0f);
    if (const RenderSettings* settings = GetRenderSettingsIfExists())
        ambient = settings->GetAmbientLightColor();
    SetForwardBuiltinVector(device, indices.ambient, ambient.r, ambient.g, ambient.b, ambient.a);
}

// One per-pixel light of an additive pass: its position and its colour times the factor.
void SetupForwardAddLight(GfxDevice& device, const Light& light, float factor)
{
    static const ForwardLightVectorIndices indices;
    const Vector4f position = GetForwardLightPosition(light);
    const ColorRGBAf color = GetForwardLightColor(light, factor);
    SetForwardBuiltinVector(device, indices.position, position.x, position.y, position.z, position.w);
    SetForwardBuiltinVector(device, indices.color, color.r, color.g, color.b, color.a);
}

// The pass applied last: an object drawn with the same material pass (and, for a lit pass, the same main
// light) only changes the world matrix. An additive pass is applied for each of its lights, and the pass
// after it is applied again.
struct AppliedPass
{
    const Material* material = nullptr;
    size_t pass = 0;
    bool lit = false;
    const Light* light = nullptr;
    int channels = -1;
};

int GetPixelLightLimit()
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    return quality != nullptr ? quality->GetPixelLightCount() : 4;
}

void DrawForwardObjects(const std::vector<RenderObjectData>& objects, const VisibleLightList& lights,
                        GfxDevice& device)
{
    const int32_t forwardBase = ShaderTagMap::GetPassTypeTagID(kPassForwardBase);
    const int32_t forwardAdd = ShaderTagMap::GetPassTypeTagID(kPassForwardAdd);
    const int32_t always = ShaderTagMap::GetPassTypeTagID(kPassAlways);
    const int pixelLightLimit = GetPixelLightLimit();
    AppliedPass applied;
    ForwardLightBlock block;
    for (const RenderObjectData& object : objects)
    {
        Shader* shader = object.material->GetShader();
        ShaderLabShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
        const ShaderLabSubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
        if (subShader == nullptr)
            continue;
        device.SetWorldMatrixAndType(object.renderer->GetTransform(), 0);
        bool blockBuilt = false;
        for (size_t pass = 0; pass < subShader->passes.size(); ++pass)
        {
            const auto tag = subShader->passes[pass]->tags.find(kTagLightMode);
            const int32_t lightMode = tag != subShader->passes[pass]->tags.end() ? tag->second : 0;
            const bool additive = lightMode == forwardAdd;
            if (lightMode != 0 && lightMode != always && lightMode != forwardBase && !additive)
                continue;
            // Passes without a light mode get the main light too (nothing reads it when they are unlit).
            const bool lit = lightMode == forwardBase || lightMode == 0 || additive;
            if (lit && !blockBuilt)
            {
                // Without visible lights the block is empty (no bounds needed).
                const Vector3f center =
                    lights.lights.empty() ? Vector3f(0, 0, 0) : object.renderer->GetWorldBounds().GetCenter();
                BuildForwardLightBlock(lights, object.renderer->GetLayer(), center, pixelLightLimit, block);
                blockBuilt = true;
            }
            if (additive)
            {
                for (size_t i = 0; i < block.pixelLights.size(); ++i)
                {
                    const float factor = i + 1 == block.pixelLights.size() ? block.lastPixelLightFade : 1.0f;
                    SetupForwardAddLight(device, *block.pixelLights[i]->light, factor);
                    const int channels = object.material->SetPass(static_cast<int>(pass), device);
                    if (channels >= 0)
                        object.renderer->Draw(device, object.materialIndex, static_cast<uint32_t>(channels));
                }
                applied = AppliedPass();
                continue;
            }
            const Light* light = lit && block.mainLight != nullptr ? block.mainLight->light : nullptr;
            const bool reuse = applied.material == object.material && applied.pass == pass &&
                               applied.lit == lit && applied.light == light && applied.channels >= 0;
            if (!reuse)
            {
                if (lit)
                    SetupForwardBaseLights(device, light);
                applied = AppliedPass{object.material, pass, lit, light,
                                      object.material->SetPass(static_cast<int>(pass), device)};
            }
            if (applied.channels < 0)
                continue;
            object.renderer->Draw(device, object.materialIndex, static_cast<uint32_t>(applied.channels));
            // The renderer's own values last until the pass is applied again: the next object applies it.
            if (object.renderer->SetsPerDrawProperties())
                applied = AppliedPass();
        }
    }
}
} // namespace

bool IsForwardPassLightMode(int32_t lightModeTag)
{
    return lightModeTag == 0 || lightModeTag == ShaderTagMap::GetPassTypeTagID(kPassAlways) ||
           lightModeTag == ShaderTagMap::GetPassTypeTagID(kPassForwardBase) ||
           lightModeTag == ShaderTagMap::GetPassTypeTagID(kPassForwardAdd);
}

uint32_t GetCoarseSortDistanceKey(float sortDistance)
{
    uint32_t bits;
    std::memcpy(&bits, &sortDistance, sizeof(bits));
    return bits >> 24;
}

bool CompareOpaqueObjects(const RenderObjectData& a, const RenderObjectData& b)
{
    if (a.queue != b.queue)
        return a.queue < b.queue;
    const uint32_t coarseA = GetCoarseSortDistanceKey(a.sortDistance);
    const uint32_t coarseB = GetCoarseSortDistanceKey(b.sortDistance);
    if (coarseA != coarseB)
        return coarseA < coarseB;
    if (a.shaderID != b.shaderID)
        return a.shaderID < b.shaderID;
    if (a.materialID != b.materialID)
        return a.materialID < b.materialID;
    if (a.sortDistance > b.sortDistance)
        return true;
    if (b.sortDistance > a.sortDistance)
        return false;
    return a.order < b.order;
}

bool CompareTransparentObjects(const RenderObjectData& a, const RenderObjectData& b)
{
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (a.sortingLayer != b.sortingLayer)
        return a.sortingLayer < b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder)
        return a.sortingOrder < b.sortingOrder;
    if (a.sortDistance < b.sortDistance)
        return true;
    if (b.sortDistance < a.sortDistance)
        return false;
    return a.order < b.order;
}

void BuildRenderObjects(const CullResults& results, bool orthographic, int sortMode, const Vector3f& sortAxis,
                        std::vector<RenderObjectData>& opaque, std::vector<RenderObjectData>& transparent)
{
    opaque.clear();
    transparent.clear();
    if (sortMode == GraphicsSettings::kSortDefault)
        sortMode = orthographic ? GraphicsSettings::kSortOrthographic : GraphicsSettings::kSortPerspective;
    uint32_t order = 0;
    for (const VisibleRenderer& visible : results.visibleRenderers)
    {
        Renderer& renderer = *visible.renderer;
        float sortDistance = -(visible.distance * visible.distance);
        if (sortMode == GraphicsSettings::kSortOrthographic)
            sortDistance = -visible.viewDepth;
        else if (sortMode == GraphicsSettings::kSortCustomAxis)
            sortDistance = -Dot(renderer.GetWorldBounds().GetCenter(), sortAxis);
        for (int index = 0; index < renderer.GetMaterialCount(); ++index)
        {
            Material* material = renderer.GetMaterial(index);
            if (material == nullptr)
                continue;
            RenderObjectData object;
            object.renderer = &renderer;
            object.material = material;
            object.materialIndex = index;
            object.queue = material->GetActualRenderQueue();
            object.materialID = material->GetInstanceID();
            object.shaderID = material->GetShader() != nullptr ? material->GetShader()->GetInstanceID() : 0;
            object.sortingLayer = renderer.GetSortingLayerID();
            object.sortingOrder = renderer.GetSortingOrder();
            object.sortDistance = sortDistance;
            object.order = order++;
            (object.queue <= kGeometryQueueLast ? opaque : transparent).push_back(object);
        }
    }
    std::sort(opaque.begin(), opaque.end(), &CompareOpaqueObjects);
    std::sort(transparent.begin(), transparent.end(), &CompareTransparentObjects);
}

void RenderForwardLoop(Camera& camera, const CullResults& results, GfxDevice& device)
{
    std::vector<RenderObjectData> opaque, transparent;
    BuildRenderObjects(results, camera.GetOrthographic(), camera.GetTransparencySortMode(),
                       camera.GetTransparencySortAxis(), opaque, transparent);
    camera.ExecuteEvent(kCameraEventBeforeForwardOpaque, device);
    DrawForwardObjects(opaque, results.visibleLights, device);
    camera.ExecuteEvent(kCameraEventAfterForwardOpaque, device);
    camera.ExecuteEvent(kCameraEventBeforeForwardAlpha, device);
    DrawForwardObjects(transparent, results.visibleLights, device);
    camera.ExecuteEvent(kCameraEventAfterForwardAlpha, device);
}
