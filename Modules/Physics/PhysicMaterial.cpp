// Physic materials and their kit materials.
#include "Modules/Physics/PhysicMaterial.h"
#include <cmath>
#include <string>
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsMessages.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Transfer/FieldNameConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
PhysicsKit::CombineMode KitCombine(int storedMode)
{
    return static_cast<PhysicsKit::CombineMode>(storedMode >= 0 && storedMode <= 3 ? storedMode : 0);
}

float ClampUnit(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

void LogValueError(const char* format, const PhysicMaterial& material, float value)
{
    char buffer[512];
    FormatToBuffer(buffer, sizeof(buffer), format, material.GetName(), value);
    ErrorStringObject(buffer, material.GetInstanceID());
}
} // namespace

int PhysicMaterial::MapCombineMode(int mode)
{
    static const int kTable[4] = {0, 2, 1, 3};
    return mode >= 0 && mode <= 3 ? kTable[mode] : 0;
}

PhysicMaterial::PhysicMaterial(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_DynamicFriction(0.6f), m_StaticFriction(0.6f), m_Bounciness(0.0f),
      m_FrictionCombine(0), m_BounceCombine(0), m_KitMaterial(nullptr), m_Owner(0)
{
}

PhysicMaterial::~PhysicMaterial()
{
    ReleaseKitMaterial();
}

void PhysicMaterial::InitializeClass()
{
    RegisterFieldNameConversion("PhysicMaterial", "bouncyness", "bounciness");
}

template <class TransferFunction> void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction");
    transfer.Transfer(m_StaticFriction, "staticFriction");
    transfer.Transfer(m_Bounciness, "bounciness");
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

void PhysicMaterial::Reset()
{
    Super::Reset();
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    PhysicMaterial* defaults = manager != nullptr ? manager->GetCachedDefaultMaterial() : nullptr;
    if (defaults != nullptr && defaults != this)
    {
        std::string name = std::string(defaults->GetName()) + " (Instance)";
        SetName(name.c_str());
        m_FrictionCombine = defaults->m_FrictionCombine;
        m_BounceCombine = defaults->m_BounceCombine;
        m_DynamicFriction = defaults->m_DynamicFriction;
        m_StaticFriction = defaults->m_StaticFriction;
        m_Bounciness = defaults->m_Bounciness;
        return;
    }
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_DynamicFriction = 0.6f;
    m_StaticFriction = 0.6f;
    m_Bounciness = 0.0f;
}

void PhysicMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (GetPhysicsScene() == nullptr)
        return;
    if (m_KitMaterial == nullptr)
    {
        // The kit never sees a NaN or negative coefficient.
        float dynamicFriction =
            std::isnan(m_DynamicFriction) || m_DynamicFriction < 0.0f ? 0.0f : m_DynamicFriction;
        float staticFriction =
            std::isnan(m_StaticFriction) || m_StaticFriction < 0.0f ? 0.0f : m_StaticFriction;
        float bounciness = std::isnan(m_Bounciness) ? 0.0f : ClampUnit(m_Bounciness);
        m_KitMaterial = PhysicsKit::CreateMaterial(staticFriction, dynamicFriction, bounciness);
        if (m_KitMaterial == nullptr)
            ErrorStringObject(kMessageTooManyMaterials, GetInstanceID());
    }
    ApplyTo(nullptr);
    UpdateDefaultKitMaterial();
}

void PhysicMaterial::CleanupBeforeDelete()
{
    ReleaseKitMaterial();
    Super::CleanupBeforeDelete();
}

void PhysicMaterial::ReleaseKitMaterial()
{
    PhysicsKit::ReleaseMaterial(m_KitMaterial);
    m_KitMaterial = nullptr;
}

void PhysicMaterial::ApplyTo(PhysicsKit::Material* material) const
{
    PhysicsKit::Material* target = material != nullptr ? material : m_KitMaterial;
    if (target == nullptr)
        return;
    if (!std::isnan(m_DynamicFriction) && m_DynamicFriction >= 0.0f)
        target->SetDynamicFriction(m_DynamicFriction);
    if (!std::isnan(m_StaticFriction) && m_StaticFriction >= 0.0f)
        target->SetStaticFriction(m_StaticFriction);
    target->SetRestitution(std::isnan(m_Bounciness) ? 0.0f : ClampUnit(m_Bounciness));
    target->SetFrictionCombineMode(KitCombine(m_FrictionCombine));
    target->SetRestitutionCombineMode(KitCombine(m_BounceCombine));
}

void PhysicMaterial::SetDynamicFriction(float value)
{
    if (std::isnan(value) || value < 0.0f)
    {
        LogValueError(kMessageMaterialDynamicFriction, *this, value);
        value = 0.0f;
    }
    m_DynamicFriction = value;
    if (m_KitMaterial != nullptr)
        m_KitMaterial->SetDynamicFriction(value);
}

void PhysicMaterial::SetStaticFriction(float value)
{
    if (std::isnan(value) || value < 0.0f)
    {
        LogValueError(kMessageMaterialStaticFriction, *this, value);
        value = 0.0f;
    }
    m_StaticFriction = value;
    if (m_KitMaterial != nullptr)
        m_KitMaterial->SetStaticFriction(value);
}

void PhysicMaterial::SetBounciness(float value)
{
    if (std::isnan(value) || value < 0.0f || value > 1.0f)
    {
        LogValueError(kMessageMaterialBounciness, *this, value);
        value = std::isnan(value) ? 0.0f : ClampUnit(value);
    }
    m_Bounciness = value;
    if (m_KitMaterial != nullptr)
        m_KitMaterial->SetRestitution(value);
    UpdateDefaultKitMaterial();
}

int PhysicMaterial::GetFrictionCombine() const
{
    return MapCombineMode(m_FrictionCombine);
}
int PhysicMaterial::GetBounceCombine() const
{
    return MapCombineMode(m_BounceCombine);
}

void PhysicMaterial::SetFrictionCombine(int scriptMode)
{
    m_FrictionCombine = MapCombineMode(scriptMode);
    if (m_KitMaterial != nullptr)
        m_KitMaterial->SetFrictionCombineMode(KitCombine(m_FrictionCombine));
    UpdateDefaultKitMaterial();
}

void PhysicMaterial::SetBounceCombine(int scriptMode)
{
    m_BounceCombine = MapCombineMode(scriptMode);
    if (m_KitMaterial != nullptr)
        m_KitMaterial->SetRestitutionCombineMode(KitCombine(m_BounceCombine));
    UpdateDefaultKitMaterial();
}

void PhysicMaterial::UpdateDefaultKitMaterial()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager != nullptr && manager->GetCachedDefaultMaterial() == this)
        ApplyTo(GetDefaultKitMaterial());
}

PhysicMaterial* PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* material, int owner)
{
    if (material != nullptr && material->m_Owner == owner)
        return material;
    PhysicMaterial* copy = static_cast<PhysicMaterial*>(Object::CreateObjectOfType(
        TypeOf<PhysicMaterial>(), TypeOf<PhysicMaterial>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (material != nullptr)
    {
        std::string name = std::string(material->GetName()) + " (Instance)";
        copy->SetName(name.c_str());
        copy->m_FrictionCombine = material->m_FrictionCombine;
        copy->m_BounceCombine = material->m_BounceCombine;
        copy->m_DynamicFriction = material->m_DynamicFriction;
        copy->m_StaticFriction = material->m_StaticFriction;
        copy->m_Bounciness = material->m_Bounciness;
    }
    else
    {
        copy->Reset();
    }
    copy->m_Owner = owner;
    copy->AwakeFromLoad(kDefaultAwakeFromLoad);
    return copy;
}

void ReleaseAllKitMaterials()
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<PhysicMaterial>(), materials, false);
    for (Object* object : materials)
        static_cast<PhysicMaterial*>(object)->ReleaseKitMaterial();
}
