#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
void DisableBehaviours(const GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        if (component->Is<Behaviour>())
            component->SetEnabled(false);
    }
}
} // namespace

void ScriptingDestroyObject(int32_t instanceID, float delay)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;
    if (delay <= 0.0f)
    {
        if (object->Is<Behaviour>())
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->Is<GameObject>())
        {
            const GameObject& gameObject = *static_cast<GameObject*>(object);
            DisableBehaviours(gameObject);
            if (const auto* transform = static_cast<const Transform*>(gameObject.GetTransformComponent()))
                for (int i = 0; i < transform->GetChildCount(); ++i)
                    DisableBehaviours(transform->GetChild(i)->GetGameObject());
        }
    }
    if (CheckDestructionAllowed(object))
        DestroyObjectDelayed(object, delay);
}

void ScriptingDestroyObjectImmediate(Object* object)
{
    if (object != nullptr && CheckDestructionAllowed(object))
        DestroyObjectImmediate(object);
}
