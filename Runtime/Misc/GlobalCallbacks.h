#pragma once
// The process-wide record of engine-wide hook lists. Whoever owns an event invokes its array; interested
// subsystems register into it. The record lives in static storage and is zero-initialised at load time
// (no constructor runs), so modules may register from their own static initialisation in any order.
// The member order is fixed: 62 arrays, indices given beside each member.
#include <cstdint>
#include "Runtime/Misc/CallbackArray.h"

struct LogRecord;
enum LogType : int;
class GameObject;
class Camera;
class BaseRenderer;
class Matrix4x4f;
class GenericSlowGarbageCollector;
class MonoScriptCache;
class DeferredAwakeList;
struct CullingOutput;
struct SceneCullingInput;
struct CameraCullingParameters;
struct ActiveLights;

inline constexpr int kGlobalCallbacksRendererTypeCount = 12;

struct GlobalCallbacks
{
    typedef CallbackArray<void()> Plain;
    // (scene handle, objects loaded with the scene, load mode)
    typedef CallbackArray<void(int sceneHandle, DeferredAwakeList* objects, int loadMode)> SceneLoadCallbacks;
    // (visible renderers of one type, their count, the camera's culling parameters, world-to-camera matrix)
    typedef CallbackArray<void(BaseRenderer* const* renderers, int count,
                               const CameraCullingParameters& camera, const Matrix4x4f& worldToCamera)>
        VisibleRendererCallbacks;

    static GlobalCallbacks& Get();

    Plain legacyParticlesReset; // 0: registered by legacy particles; not invoked
    Plain clearManagedCaches;   // 1: modules drop cached managed classes and script tables
    CallbackArray<void(int sceneHandle)> sceneUnloaded; // 2: the scene manager, one scene handle
    Plain scenesUnloaded;                // 3: end of a scene unload, after its objects are destroyed
    Plain levelLoaded;                   // 4: asynchronous load operations, after integration
    SceneLoadCallbacks beforeSceneAwake; // 5: load-operation step, before a loaded scene wakes
    SceneLoadCallbacks afterSceneAwake;  // 6: load-operation step, after the scene woke
    CallbackArray<void(GameObject* root)> rootAddedToScene; // 7: a root transform joined a scene's root list
    CallbackArray<void(GenericSlowGarbageCollector* collector)>
        unusedAssetRoots;                                           // 8: unused-asset pass, extra roots
    CallbackArray<void(MonoScriptCache* cache)> scriptCacheCreated; // 9: a managed script cache was built
    Plain levelFinished;           // 10: loading step that releases temporary render textures
    Plain reserved11;              // 11: no users
    Plain engineStartNoGraphics;   // 12: engine start without graphics
    Plain graphicsDeviceSet;       // 13: the graphics device was set
    Plain graphicsInitialised;     // 14: engine graphics initialisation finished
    Plain engineStartWithGraphics; // 15: engine start with graphics
    CallbackArray<void(int eventType)>
        graphicsDeviceEvent;         // 16: device-set step after the device pointer is stored
    Plain reflectionProbesRefresh;   // 17: registered by reflection probes; not invoked
    Plain shutdownReleaseCaches;     // 18: player shutdown, first of three
    Plain shutdownDestroyData;       // 19: player shutdown, second of three
    Plain shutdownFinal;             // 20: player shutdown, third of three
    Plain beforeDomainUnload;        // 21: before the managed domain unloads; not invoked
    Plain reserved22;                // 22: no users
    Plain managedDomainReady;        // 23: the managed domain is ready; not invoked
    Plain afterAssemblyLoad;         // 24: the scripting manager loaded its assemblies
    Plain scriptsReloaded;           // 25: after scripts were reloaded; not invoked
    Plain reserved26;                // 26: no users
    Plain afterDomainReload;         // 27: after the managed domain reloaded; not invoked
    Plain audioConfigurationChanged; // 28: audio configuration changes
    CallbackArray<void(uint32_t state, uint64_t sessionId, uint64_t playTime)> sessionStateChanged; // 29
    CallbackArray<void(bool paused)> playerPaused;          // 30: application pause and resume
    Plain enterPlayMode;                                    // 31: not invoked
    Plain lowMemory;                                        // 32: low-memory warnings
    Plain playerShutdown;                                   // 33: player shutdown, before its other clean-up
    Plain editorPauseChanged;                               // 34: not invoked
    Plain playModeStateChanged;                             // 35: not invoked
    Plain deviceSettingsChanged;                            // 36: not invoked
    Plain playablesPreviewHook;                             // 37: not invoked
    Plain exitPlayMode;                                     // 38: not invoked
    Plain beforeFirstSceneLoad;                             // 39: the first scene load after start-up
    CallbackArray<void(Camera* camera)> beforeCameraRender; // 40: every camera render, before it renders
    CallbackArray<void(Camera* camera)> beforeScriptCameraRender; // 41: a script-requested camera render
    CallbackArray<void(CullingOutput* visible, SceneCullingInput* input)> cameraCullingFinished; // 42
    VisibleRendererCallbacks
        visibleRenderers[kGlobalCallbacksRendererTypeCount]; // 43-54: one per renderer type
    CallbackArray<void(const LogRecord& record, LogType type, bool isMainThread)>
        logMessage;                                                           // 55: every log record
    CallbackArray<void(int previousScene, int newScene)> activeSceneSwitched; // 56: the scene manager
    CallbackArray<void(int sourceScene, int destinationScene)> scenesMerged;  // 57: the scene manager
    CallbackArray<void(void* jobParameters, void* cullingOutput, ActiveLights* extraLights, int* count,
                       int lightType)>
        customLightCulling;   // 58: light culling
    Plain lightProbesChanged; // 59: light and lighting changes
    Plain asyncLoadFinished;  // 60: asynchronous load operations
    Plain graphicsCapsReady;  // 61: the device's capabilities are final
};

inline constexpr int kGlobalCallbacksMemberCount = 62;
