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

IAnimation* GetIAnimation() { return ModuleInterfaceSlot<IAnimation>(); }
void SetIAnimation(IAnimation* animation) { ModuleInterfaceSlot<IAnimation>() = animation; }

IAudio* GetIAudio() { return ModuleInterfaceSlot<IAudio>(); }
void SetIAudio(IAudio* audio) { ModuleInterfaceSlot<IAudio>() = audio; }

IClothModule* GetClothModule() { return ModuleInterfaceSlot<IClothModule>(); }
void SetClothModule(IClothModule* cloth) { ModuleInterfaceSlot<IClothModule>() = cloth; }

IEnlighten* GetIEnlighten() { return ModuleInterfaceSlot<IEnlighten>(); }
void SetIEnlighten(IEnlighten* enlighten) { ModuleInterfaceSlot<IEnlighten>() = enlighten; }

IIMGUI* GetIIMGUI() { return ModuleInterfaceSlot<IIMGUI>(); }
void SetIIMGUI(IIMGUI* imgui) { ModuleInterfaceSlot<IIMGUI>() = imgui; }

IPhysics* GetIPhysics() { return ModuleInterfaceSlot<IPhysics>(); }
void SetIPhysics(IPhysics* physics) { ModuleInterfaceSlot<IPhysics>() = physics; }

IPhysics2D* GetIPhysics2D() { return ModuleInterfaceSlot<IPhysics2D>(); }
void SetIPhysics2D(IPhysics2D* physics2D) { ModuleInterfaceSlot<IPhysics2D>() = physics2D; }

IRaycast* GetIRaycast() { return ModuleInterfaceSlot<IRaycast>(); }
void SetIRaycast(IRaycast* raycast) { ModuleInterfaceSlot<IRaycast>() = raycast; }

ITerrainManager* GetITerrainManager() { return ModuleInterfaceSlot<ITerrainManager>(); }
void SetITerrainManager(ITerrainManager* terrainManager) { ModuleInterfaceSlot<ITerrainManager>() = terrainManager; }

GIRuntimeManager* GetGIRuntimeManager() { return ModuleInterfaceSlot<GIRuntimeManager>(); }
void SetGIRuntimeManager(GIRuntimeManager* manager) { ModuleInterfaceSlot<GIRuntimeManager>() = manager; }

AnimationStateNetworkProvider* GetAnimationStateNetworkProvider() { return ModuleInterfaceSlot<AnimationStateNetworkProvider>(); }
void SetAnimationStateNetworkProvider(AnimationStateNetworkProvider* provider) { ModuleInterfaceSlot<AnimationStateNetworkProvider>() = provider; }
