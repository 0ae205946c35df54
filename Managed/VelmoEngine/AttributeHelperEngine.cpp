// The managed logic of VelmoEngine.AttributeHelperEngine: a script class's attributes, read through the
// runtime's attribute records of the class and its bases, stopping at MonoBehaviour (never examined).
#include <vector>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/SystemType.h"
#include "Runtime/Mono/ScriptingApi.h"

namespace
{
// The classes of the walk: the given class, then its bases, up to MonoBehaviour.
std::vector<Korlex::Class*> ScriptClassWalk(Korlex::Type* type)
{
    std::vector<Korlex::Class*> walk;
    Korlex::Class* stop = VelmoEngine::MonoBehaviour::StaticClass();
    for (Korlex::Class* klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
         klass != nullptr && klass != stop; klass = klass->parent)
        walk.push_back(klass);
    return walk;
}

// The class's own attributes of the attribute class, made as objects, in declaration order.
std::vector<Korlex::Object*> AttributesOf(const Korlex::Class* klass, const Korlex::Class* attributeClass)
{
    std::vector<Korlex::Object*> found;
    for (const Korlex::AttributeInfo& attribute : klass->attributes)
        if (attribute.klass == attributeClass && attribute.make != nullptr)
            if (Korlex::Object* made = attribute.make())
                found.push_back(made);
    return found;
}

bool Carries(const Korlex::Class* klass, const Korlex::Class* attributeClass)
{
    for (const Korlex::AttributeInfo& attribute : klass->attributes)
        if (attribute.klass == attributeClass)
            return true;
    return false;
}
} // namespace

namespace VelmoEngine
{
Korlex::Type* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Korlex::Type* type)
{
    // The class nearest to MonoBehaviour that carries the attribute.
    const std::vector<Korlex::Class*> walk = ScriptClassWalk(type);
    for (auto it = walk.rbegin(); it != walk.rend(); ++it)
        if (Carries(*it, DisallowMultipleComponent::StaticClass()))
            return Korlex::GetSystemType(*it);
    return nullptr;
}

Korlex::Array* AttributeHelperEngine::GetRequiredComponents(Korlex::Type* klass)
{
    if (klass == nullptr)
        return nullptr;
    Korlex::Class* typeClass = &Korlex::gTypeClass;
    bool haveList = false;
    std::vector<Korlex::Object*> list;
    for (Korlex::Class* current : ScriptClassWalk(klass))
    {
        const std::vector<Korlex::Object*> attributes =
            AttributesOf(current, RequireComponent::StaticClass());
        for (Korlex::Object* object : attributes)
        {
            auto* attribute = static_cast<RequireComponent*>(object);
            Korlex::Type* types[] = {attribute->m_Type0, attribute->m_Type1, attribute->m_Type2};
            if (!haveList && attributes.size() == 1 && current->parent == MonoBehaviour::StaticClass())
            {
                Korlex::Array* direct = ScriptingArrayNew(typeClass, 3);
                for (int i = 0; direct != nullptr && i < 3; ++i)
                    ScriptingArraySetObject(direct, i, types[i]);
                return direct;
            }
            haveList = true;
            for (Korlex::Type* required : types)
                if (required != nullptr)
                    list.push_back(required);
        }
    }
    return haveList ? ScriptingArrayNewFromObjects(list.data(), static_cast<int>(list.size()), typeClass)
                    : nullptr;
}

bool AttributeHelperEngine::CheckIsEditorScript(Korlex::Type* klass)
{
    for (Korlex::Class* current : ScriptClassWalk(klass))
        if (Carries(current, ExecuteInEditMode::StaticClass()))
            return true;
    return false;
}

int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(Korlex::Type* klass)
{
    // Inherited attributes count: the first found from the class towards its bases.
    for (Korlex::Class* current = klass != nullptr ? ScriptingClassFromSystemType(klass) : nullptr;
         current != nullptr; current = current->parent)
    {
        const std::vector<Korlex::Object*> orders =
            AttributesOf(current, DefaultExecutionOrder::StaticClass());
        if (!orders.empty())
            return static_cast<DefaultExecutionOrder*>(orders.front())->get_order();
    }
    return 0;
}

int32_t DefaultExecutionOrder::get_order()
{
    return m_Order;
}
} // namespace VelmoEngine
