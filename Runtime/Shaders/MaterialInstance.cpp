// Per-renderer copies of materials, made when scripts ask a renderer for a material they may change.
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

Material* Material::GetDefaultMaterial()
{
    return GetBuiltinDefaultMaterial();
}

Material* Material::InstantiateForRenderer(Material* material, const Object& renderer, int quiet)
{
    Material* source = material != nullptr ? material : GetDefaultMaterial();
    if (source == nullptr)
        return nullptr;
    const int32_t rendererID = renderer.GetInstanceID();
    if (source->m_InstantiationOwner == rendererID)
        return source;
    if ((quiet & 1) == 0 && !IsInPlayMode())
        ErrorStringObject(
            "Instantiating material due to calling renderer.material during edit mode. This will "
            "leak materials into the scene. You most likely want to use "
            "renderer.sharedMaterial instead.",
            rendererID);
    source->BuildIfNeeded();
    Material* copy = CreateMaterialObject(kMemBaseObject);
    if (copy == nullptr)
        return nullptr;
    copy->NamedObject::SetName((std::string(source->GetName()) + " (Instance)").c_str());
    copy->m_Shader = source->m_Shader;
    copy->m_InstantiationOwner = rendererID;
    if (copy->m_SharedData != nullptr)
        copy->m_SharedData->Release();
    copy->m_SharedData = nullptr;
    if (source->m_SharedData != nullptr)
    {
        copy->m_SharedData =
            VELMO_NEW_ALIGNED(SharedMaterialData, kMemMaterial, 16)(kMemMaterial, *source->m_SharedData);
        copy->m_SharedData->ownerID = copy->GetInstanceID();
    }
    copy->CopySettingsFrom(*source);
    copy->m_SavedProperties = source->m_SavedProperties;
    return copy;
}
