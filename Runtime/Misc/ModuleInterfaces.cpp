#include "Runtime/Misc/ModuleInterfaces.h"

namespace
{
// One process-wide slot per interface type, null until its module sets it.
template <class Interface> Interface*& ModuleInterfaceSlot()
{
    static Interface* slot = nullptr;
    return slot;
}
} // namespace

TextRendering::ITextRendering* GetITextRendering() { return ModuleInterfaceSlot<TextRendering::ITextRendering>(); }
void SetITextRendering(TextRendering::ITextRendering* textRendering) { ModuleInterfaceSlot<TextRendering::ITextRendering>() = textRendering; }

IUISystem* GetIUISystem() { return ModuleInterfaceSlot<IUISystem>(); }
void SetIUISystem(IUISystem* uiSystem) { ModuleInterfaceSlot<IUISystem>() = uiSystem; }

IUmbra* GetIUmbra() { return ModuleInterfaceSlot<IUmbra>(); }
void SetIUmbra(IUmbra* umbra) { ModuleInterfaceSlot<IUmbra>() = umbra; }

IVehicles* GetIVehicles() { return ModuleInterfaceSlot<IVehicles>(); }
void SetIVehicles(IVehicles* vehicles) { ModuleInterfaceSlot<IVehicles>() = vehicles; }

IVideo* GetIVideo() { return ModuleInterfaceSlot<IVideo>(); }
void SetIVideo(IVideo* video) { ModuleInterfaceSlot<IVideo>() = video; }

IVRDevice* GetIVRDevice() { return ModuleInterfaceSlot<IVRDevice>(); }
void SetIVRDevice(IVRDevice* device) { ModuleInterfaceSlot<IVRDevice>() = device; }
