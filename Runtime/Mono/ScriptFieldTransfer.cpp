#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingReflection.h"

bool IsSerializableScriptField(const Korlex::FieldInfo& field)
{
    if ((field.flags & (Korlex::kFieldStatic | Korlex::kFieldNotSerialized | Korlex::kFieldInitOnly |
                        Korlex::kFieldLiteral)) != 0)
        return false;
    constexpr uint16_t kFieldAccessMask = 0x7;
    if ((field.flags & kFieldAccessMask) == Korlex::kFieldPublic)
        return true;
    return ScriptingFieldHasAttribute(&field, VelmoEngine::SerializeField::StaticClass());
}

std::vector<const Korlex::Class*> ScriptFieldClassLevels(const Korlex::Class* klass)
{
    const Korlex::Class* stops[] = {VelmoEngine::MonoBehaviour::StaticClass(), VelmoEngine::Object::StaticClass()};
    std::vector<const Korlex::Class*> levels;
    for (const Korlex::Class* current = klass; current != nullptr; current = current->parent)
    {
        if (current == stops[0] || current == stops[1] || current->image == ScriptingGetCorlib())
            break;
        levels.insert(levels.begin(), current);
    }
    return levels;
}
