// The managed logic of VelmoEngine.Object: liveness and the engine's equality of object references.
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"

namespace VelmoEngine
{
void* Object::GetCachedPtr()
{
    return m_CachedPtr;
}

bool Object::IsNativeObjectAlive(Object* o)
{
    return o != nullptr && o->m_CachedPtr != nullptr;
}

bool Object::CompareBaseObjects(Object* lhs, Object* rhs)
{
    const bool lhsNull = !IsNativeObjectAlive(lhs);
    const bool rhsNull = !IsNativeObjectAlive(rhs);
    if (lhsNull || rhsNull)
        return lhsNull && rhsNull;
    return lhs == rhs;
}

void GameObject::ctor(Korlex::String* name)
{
    Internal_CreateGameObject(this, name);
}

void MonoBehaviour::ctor()
{
}

void ScriptableObject::ctor()
{
    Internal_CreateScriptableObject(this);
}
} // namespace VelmoEngine
