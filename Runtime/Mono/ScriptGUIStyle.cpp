#include "Runtime/Mono/ScriptGUIStyle.h"
#include "Modules/IMGUI/Public/IIMGUI.h"
#include "Runtime/Misc/ModuleInterfaces.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"

namespace
{
// The engine value behind the managed style: its "m_Ptr" field (looked up on the style's own class, which
// may derive from the module's); null when the class has no such field or the style no value.
GUIStyle* StyleValue(Korlex::Object* style)
{
    const ScriptingField* field = ScriptingClassGetField(ScriptingObjectGetClass(style), "m_Ptr");
    if (field == nullptr)
        return nullptr;
    return *reinterpret_cast<GUIStyle**>(reinterpret_cast<char*>(style) + field->offset);
}
} // namespace

Korlex::Class* GetScriptGUIStyleClass()
{
    IIMGUI* imgui = GetIIMGUI();
    return imgui != nullptr ? imgui->GetGUIStyleClass() : nullptr;
}

GUIStyle GetScriptGUIStyle(Korlex::Object* style)
{
    const GUIStyle* value = style != nullptr ? StyleValue(style) : nullptr;
    return value != nullptr ? *value : GUIStyle{};
}

Korlex::Object* StoreScriptGUIStyle(Korlex::Object* style, const GUIStyle& value)
{
    if (style == nullptr)
    {
        ScriptingClass* klass = GetScriptGUIStyleClass();
        Korlex::Object* made = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
        if (made == nullptr)
            return nullptr;
        Korlex::Exception* exception = nullptr;
        ScriptingObjectInit(made, &exception);
        if (exception != nullptr)
        {
            LogScriptingException(exception, 0, nullptr, true);
            return nullptr;
        }
        style = made;
    }
    // A style whose constructor made no value keeps none: there is nothing to copy into.
    if (GUIStyle* target = StyleValue(style))
        *target = value;
    return style;
}

void CallScriptGUIStyleAfterDeserialize(Korlex::Object* style)
{
    if (style == nullptr)
        return;
    const ScriptingMethod* method =
        ScriptingClassFindMethod(ScriptingObjectGetClass(style), "InternalOnAfterDeserialize", 0, 0);
    if (method == nullptr || method->invoker == nullptr)
        return;
    // The call logs what it throws; the transfer goes on.
    ManagedMethodCall call(style, method);
    Korlex::Exception* exception = nullptr;
    call.Invoke(&exception);
}
