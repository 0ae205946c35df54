#pragma once
// What the immediate-mode GUI module publishes for core code (its slot: GetIIMGUI/SetIIMGUI in
// Runtime/Misc/ModuleInterfaces.h; null while the module is not loaded).
namespace Korlex
{
class Class;
}

class IIMGUI
{
  public:
    virtual ~IIMGUI() = default;

    // The managed GUI style class of the module's assembly. Its objects keep a pointer to their engine
    // style value (GUIStyle) in the field "m_Ptr"; its parameterless constructor makes that value.
    virtual Korlex::Class* GetGUIStyleClass() = 0;
};
