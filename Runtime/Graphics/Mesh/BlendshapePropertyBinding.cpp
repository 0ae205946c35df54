#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include <cstdlib>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/ModuleInterfaces.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr char kAttributePrefix[] = "blendShape.";
constexpr char kPathPrefix[] = "m_BlendShapeWeights.Array.data[";

BlendshapeRendererServices gServices;
BlendshapePropertyBinding* gBinding = nullptr;

Mesh* RendererMesh(Object* target)
{
    if (target == nullptr || gServices.isRenderer == nullptr || gServices.getMesh == nullptr || !gServices.isRenderer(target))
        return nullptr;
    return gServices.getMesh(target);
}
} // namespace

void SetBlendshapeRendererServices(const BlendshapeRendererServices& services)
{
    gServices = services;
}

float BlendshapePropertyBinding::GetFloatValue(const BoundProperty& bound) const
{
    if (gServices.getWeight == nullptr || bound.targetObject == nullptr)
        return 0.0f;
    return gServices.getWeight(bound.targetObject, static_cast<int>(bound.GetBoundIndex()));
}

void BlendshapePropertyBinding::SetFloatValue(const BoundProperty& bound, float value) const
{
    if (gServices.setWeight != nullptr && bound.targetObject != nullptr)
        gServices.setWeight(bound.targetObject, static_cast<int>(bound.GetBoundIndex()), value);
}

bool BlendshapePropertyBinding::ResolveAttribute(const core::string& attribute, bool isObjectReferenceCurve,
                                                 CurveBinding& binding) const
{
    const size_t prefix = sizeof(kAttributePrefix) - 1;
    if (isObjectReferenceCurve || attribute.size() < prefix || std::memcmp(attribute.c_str(), kAttributePrefix, prefix) != 0)
        return false;
    binding.attribute = CRC32Compute(attribute.c_str() + prefix, attribute.size() - prefix);
    return true;
}

const RuntimeTypeRecord* BlendshapePropertyBinding::BindToTarget(Object* target, const CurveBinding& binding,
                                                                 BoundProperty& bound) const
{
    Mesh* mesh = RendererMesh(target);
    if (mesh == nullptr)
        return nullptr;
    const dynamic_array<MeshBlendShapeChannel>& channels = mesh->GetBlendShapeData().channels;
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].nameHash == binding.attribute)
        {
            bound.SetBoundIndex(i);
            return HasTypeRegistry() ? GetTypeRegistry().FindTypeByName("float") : nullptr;
        }
    return nullptr;
}

core::string BlendshapePropertyBinding::PropertyPathToAttribute(Object* target, const char* propertyPath) const
{
    const size_t prefix = sizeof(kPathPrefix) - 1;
    if (propertyPath == nullptr || std::strncmp(propertyPath, kPathPrefix, prefix) != 0)
        return core::string();
    const long index = std::atol(propertyPath + prefix);
    Mesh* mesh = RendererMesh(target);
    if (mesh == nullptr || index >= static_cast<long>(mesh->GetBlendShapeData().channels.size()))
        return core::string();
    core::string result(kAttributePrefix);
    if (index >= 0)
        result += mesh->GetBlendShapeData().channels[static_cast<size_t>(index)].name;
    return result;
}

core::string BlendshapePropertyBinding::BoundPropertyToPropertyPath(const BoundProperty& bound) const
{
    return FormatString("%s%i]", kPathPrefix, static_cast<int>(static_cast<uint32_t>(bound.GetBoundIndex())));
}

void RegisterBlendshapeBinding()
{
    if (GetIAnimation() == nullptr || gBinding != nullptr)
        return;
    gBinding = VELMO_NEW_ALIGNED(BlendshapePropertyBinding, kMemAnimation, 16)();
}

void UnregisterBlendshapeBinding()
{
    VELMO_DELETE(gBinding, kMemAnimation);
    gBinding = nullptr;
}

BlendshapePropertyBinding* GetBlendshapeBinding()
{
    return gBinding;
}
