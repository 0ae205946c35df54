// Fuzz entry of the rendering classes read from bytes (Camera, Light, MeshFilter, MeshRenderer,
// RenderSettings, GraphicsSettings): the input is opened as a serialized file, every such object it lists is
// read through its stored type tree into a fresh object, checked for consistency, woken, asked for what the
// render loop reads and deleted. The seeds are the data writer's rendering sample files.
#include <cstdint>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Tools/DataWriter/Fuzz/SerializedObjectFuzzing.h"

namespace
{
const size_t kMaxObjectsRead = 16;

bool IsRenderingClass(const RuntimeTypeRecord& type)
{
    return type.IsDerivedFrom(TypeOf<Camera>()) || type.IsDerivedFrom(TypeOf<Light>()) ||
           type.IsDerivedFrom(TypeOf<MeshFilter>()) || type.IsDerivedFrom(TypeOf<Renderer>()) ||
           type.IsDerivedFrom(TypeOf<RenderSettings>()) || type.IsDerivedFrom(TypeOf<GraphicsSettings>());
}

void Exercise(Object* object)
{
    object->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (Camera* camera = ObjectDynamicCast<Camera>(object))
    {
        (void)camera->GetProjectionMatrix();
        (void)camera->IsValidToRender();
        (void)camera->GetPixelRect();
    }
    else if (Renderer* renderer = ObjectDynamicCast<Renderer>(object))
    {
        for (int i = -1; i <= renderer->GetMaterialCount(); ++i)
            (void)renderer->GetMaterialID(i);
    }
    else if (GraphicsSettings* settings = ObjectDynamicCast<GraphicsSettings>(object))
    {
        for (int tier = -1; tier <= GraphicsSettings::kTierCount; ++tier)
            (void)settings->HasShaderDefine(tier, 31);
    }
    Object::DeleteObject(object);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedObjectFuzzing::InitializeOnce();
    SerializedObjectFuzzing::ReadObjects(data, size, kMaxObjectsRead, &IsRenderingClass, &Exercise);
    return 0;
}
