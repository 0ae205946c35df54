// The demo's script class: its methods are the managed class's bodies, written in C++.
#include "DemoScripts/DemoScripts.gen.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The demo's classes join the player's managed classes before the runtime starts.
const bool gDemoScriptsAdded =
    AddGameClassSet(&RegisterManagedClasses_DemoScripts, &RegisterInternalCalls_DemoScripts,
                    &GetManagedWrapperSignatures_DemoScripts);

MonoBehaviour* ComponentOf(Korlex::Object* self)
{
    return static_cast<MonoBehaviour*>(ScriptingObjectGetNativePtr(self));
}

core::string Describe(Korlex::Object* self, Korlex::String* label)
{
    ::MonoBehaviour* component = ComponentOf(self);
    return FormatString("Spinner '%s' on '%s'", ScriptingStringToCoreString(label).c_str(),
                        component != nullptr ? component->GetName() : "?");
}
} // namespace

void VelmoDemo::Spinner::Awake()
{
    LogString(FormatString("%s: Awake (speed %g degrees per second)", Describe(this, label).c_str(), speed)
                  .c_str());
}

void VelmoDemo::Spinner::Start()
{
    LogString(FormatString("%s: Start", Describe(this, label).c_str()).c_str());
}

void VelmoDemo::Spinner::Update()
{
    ::MonoBehaviour* component = ComponentOf(this);
    if (component == nullptr)
        return;
    ++frames;
    angle += speed * GetTimeManager().GetDeltaTime();
    if (::Transform* transform = component->GetGameObject().QueryComponent<::Transform>())
        transform->SetLocalEulerAngles(Vector3f(0.0f, angle, 0.0f), kOrderZXY);
    if (frames == 1 || frames % 100 == 0)
        LogString(FormatString("%s: Update, frame %d, turned %.1f degrees", Describe(this, label).c_str(),
                               frames, angle)
                      .c_str());
}

void VelmoDemo::Spinner::OnDestroy()
{
    LogString(FormatString("%s: OnDestroy after %d frames, turned %.1f degrees",
                           Describe(this, label).c_str(), frames, angle)
                  .c_str());
}
