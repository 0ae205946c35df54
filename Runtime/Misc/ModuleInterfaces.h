#pragma once
// Process-wide slots of the interfaces that engine modules publish for core code. A module sets its
// slot when it loads and clears it when it unloads; core code asks the getter and skips the feature
// when it gets null (module not loaded, or not part of the build). The slots are plain pointers,
// written during module load on the main thread and read from any thread afterwards.
namespace TextRendering
{
class ITextRendering;
}
class AnimationStateNetworkProvider;
class GIRuntimeManager;
class IAnimation;
class IAudio;
class IClothModule;
class IEnlighten;
class IIMGUI;
class IPhysics;
class IPhysics2D;
class IRaycast;
class ITerrainManager;
class IUISystem;
class IUmbra;
class IVehicles;
class IVideo;
class IVRDevice;

TextRendering::ITextRendering* GetITextRendering();
void SetITextRendering(TextRendering::ITextRendering* textRendering);

IUISystem* GetIUISystem();
void SetIUISystem(IUISystem* uiSystem);

IUmbra* GetIUmbra();
void SetIUmbra(IUmbra* umbra);

IVehicles* GetIVehicles();
void SetIVehicles(IVehicles* vehicles);

IVideo* GetIVideo();
void SetIVideo(IVideo* video);

IVRDevice* GetIVRDevice();
void SetIVRDevice(IVRDevice* device);

IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);

IAudio* GetIAudio();
void SetIAudio(IAudio* audio);

IClothModule* GetClothModule();
void SetClothModule(IClothModule* cloth);

IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* enlighten);

IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* imgui);

IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* physics);

IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* physics2D);

IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* raycast);

ITerrainManager* GetITerrainManager();
void SetITerrainManager(ITerrainManager* terrainManager);

GIRuntimeManager* GetGIRuntimeManager();
void SetGIRuntimeManager(GIRuntimeManager* manager);

AnimationStateNetworkProvider* GetAnimationStateNetworkProvider();
void SetAnimationStateNetworkProvider(AnimationStateNetworkProvider* provider);
