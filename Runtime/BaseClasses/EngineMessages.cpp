#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/RuntimeTypeRecord.h"

#define VELMO_MESSAGE_PARAMETER_RECORD(name)                                                                 \
    {                                                                                                        \
        nullptr, nullptr, name, "", "Core", -1, 0, kUndefinedRuntimeTypeIndex, 0, false, false, false, nullptr, \
            0                                                                                                \
    }

RuntimeTypeRecord kSpriteTilingParameterType = VELMO_MESSAGE_PARAMETER_RECORD("SpriteTilingProperty");
RuntimeTypeRecord kControllerColliderHitParameterType = VELMO_MESSAGE_PARAMETER_RECORD("ControllerColliderHit");
RuntimeTypeRecord kTilemapParameterType = VELMO_MESSAGE_PARAMETER_RECORD("TilemapParameter");
RuntimeTypeRecord kTilemapTileChangeParameterType = VELMO_MESSAGE_PARAMETER_RECORD("TilemapTileChange");

// Native only.
MessageDescriptor kOnLayersChanged("OnLayersChanged", kMessageNativeOnly);
MessageDescriptor kOnCullSceneChanged("OnCullSceneChanged", kMessageNativeOnly);
MessageDescriptor kOnDidAddComponent("OnDidAddComponent", kMessageNativeOnly, MessageParameterType::ByClassID(kClassIDComponent));
MessageDescriptor kOnDidRemoveComponent("OnDidRemoveComponent", kMessageNativeOnly, MessageParameterType::ByClassID(kClassIDComponent));
MessageDescriptor kOnDidModifyMeshDelete("OnDidModifyMeshDelete", kMessageNativeOnly, MessageParameterType::ByClassID(kClassIDMesh));
MessageDescriptor kOnDidModifyMeshBounds("OnDidModifyMeshBounds", kMessageNativeOnly);
MessageDescriptor kOnDidModifyMesh("OnDidModifyMesh", kMessageNativeOnly);
MessageDescriptor kOnMeshFilterChanged("OnMeshFilterChanged", kMessageNativeOnly);
MessageDescriptor kOnSetPolygon2D("OnSetPolygon2D", kMessageNativeOnly, MessageParameterType::ByClassID(kTypeIDPolygon2D));
MessageDescriptor kOnSpriteTilingPropertyChange("OnSpriteTilingPropertyChange", kMessageNativeOnly, &kSpriteTilingParameterType);
MessageDescriptor kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", kMessageNativeOnly, MessageParameterType::ByClassID(kTypeIDRootMotionData));
MessageDescriptor kForceRecreateCollider("ForceRecreateCollider", kMessageNativeOnly);
MessageDescriptor kOnDidModifyMotion("OnDidModifyMotion", kMessageNativeOnly);
MessageDescriptor kOnDidDeleteMotion("OnDidDeleteMotion", kMessageNativeOnly);
MessageDescriptor kOnDidChangeMotionEvents("OnDidChangeMotionEvents", kMessageNativeOnly, MessageParameterType::ByClassID(kClassIDAnimationClip));
MessageDescriptor kOnDidModifyAvatar("OnDidModifyAvatar", kMessageNativeOnly);
MessageDescriptor kOnDidModifyAnimatorController("OnDidModifyAnimatorController", kMessageNativeOnly);
MessageDescriptor kOnDidModifyOverrideClip("OnDidModifyOverrideClip", kMessageNativeOnly);
MessageDescriptor kOnGridDimensionsChanged("OnGridDimensionsChanged", kMessageNativeOnly);
MessageDescriptor kOnCompositeColliderAdded("OnCompositeColliderAdded", kMessageNativeOnly, MessageParameterType::ByClassID(kClassIDCompositeCollider2D));
MessageDescriptor kOnCompositeColliderRemoved("OnCompositeColliderRemoved", kMessageNativeOnly, MessageParameterType::ByClassID(kClassIDCompositeCollider2D));
MessageDescriptor kOnTilemapChanged("OnTilemapChanged", kMessageNativeOnly, &kTilemapParameterType);
MessageDescriptor kOnTilemapTilePreChange("kOnTilemapTilePreChange", kMessageNativeOnly, &kTilemapTileChangeParameterType);
MessageDescriptor kOnTilemapTileChanged("kOnTilemapTileChanged", kMessageNativeOnly, &kTilemapTileChangeParameterType);

// Also delivered to scripts.
MessageDescriptor kOnBecameVisible("OnBecameVisible", kMessageSendToScripts);
MessageDescriptor kOnBecameInvisible("OnBecameInvisible", kMessageSendToScripts);
MessageDescriptor kOnParticleCollision("OnParticleCollision", kMessageSendToScripts, MessageParameterType::ByClassID(kClassIDGameObject));
MessageDescriptor kOnParticleTrigger("OnParticleTrigger", kMessageSendToScripts);
MessageDescriptor kOnParticleSystemStopped("OnParticleSystemStopped", kMessageSendToScripts);
MessageDescriptor kOnTriggerEnter("OnTriggerEnter", kMessageSendToScripts, MessageParameterType::ByClassID(kClassIDCollider));
MessageDescriptor kOnTriggerExit("OnTriggerExit", kMessageSendToScripts, MessageParameterType::ByClassID(kClassIDCollider));
MessageDescriptor kOnJointBreak("OnJointBreak", kMessageSendToScripts, MessageParameterType::ByClassID(kTypeIDFloat));
MessageDescriptor kOnApplicationPause("OnApplicationPause", kMessageSendToScripts, MessageParameterType::ByClassID(kTypeIDBool));
MessageDescriptor kOnApplicationFocus("OnApplicationFocus", kMessageSendToScripts, MessageParameterType::ByClassID(kTypeIDBool));
MessageDescriptor kOnApplicationQuit("OnApplicationQuit", kMessageSendToScripts);
MessageDescriptor kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kMessageSendToScripts, MessageParameterType::ByClassID(kTypeIDInt), "NetworkConnectionError");
MessageDescriptor kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kMessageSendToScripts, MessageParameterType::ByClassID(kTypeIDInt), "NetworkDisconnection");
MessageDescriptor kOnMasterServerEvent("OnMasterServerEvent", kMessageSendToScripts, MessageParameterType::ByClassID(kTypeIDInt), "MasterServerEvent");
MessageDescriptor kOnServerInitialized("OnServerInitialized", kMessageSendToScripts, MessageParameterType::ByClassID(kTypeIDInt), "NetworkPlayer");
MessageDescriptor kOnPlayerConnected("OnPlayerConnected", kMessageSendToScripts, MessageParameterType::ByClassID(kTypeIDInt), "NetworkPlayer");
MessageDescriptor kOnConnectedToServer("OnConnectedToServer", kMessageSendToScripts);
MessageDescriptor kOnPlayerDisconnected("OnPlayerDisconnected", kMessageSendToScripts, MessageParameterType::ByClassID(kTypeIDInt), "NetworkPlayer");
MessageDescriptor kOnDisconnectedFromServer("OnDisconnectedFromServer", kMessageSendToScripts, MessageParameterType::ByClassID(kTypeIDInt), "NetworkDisconnection");
MessageDescriptor kOnFailedToConnect("OnFailedToConnect", kMessageSendToScripts, MessageParameterType::ByClassID(kTypeIDInt), "NetworkConnectionError");
MessageDescriptor kOnLevelWasLoaded("OnLevelWasLoaded", kMessageSendToScripts, MessageParameterType::ByClassID(kTypeIDInt));
MessageDescriptor kOnRectTransformRemoved("OnRectTransformRemoved", kMessageSendToScripts);
MessageDescriptor kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange", kMessageSendToScripts);
MessageDescriptor kOnBeforeTransformParentChanged("OnBeforeTransformParentChanged", kMessageSendToScripts);
MessageDescriptor kOnTransformParentChanged("OnTransformParentChanged", kMessageSendToScripts);
MessageDescriptor kOnTransformChildrenChanged("OnTransformChildrenChanged", kMessageSendToScripts);
MessageDescriptor kOnControllerColliderHit("OnControllerColliderHit", kMessageSendToScripts, &kControllerColliderHitParameterType);
MessageDescriptor kOnCanvasHierarchyChanged("OnCanvasHierarchyChanged", kMessageSendToScripts);
MessageDescriptor kOnCanvasGroupChanged("OnCanvasGroupChanged", kMessageSendToScripts);
MessageDescriptor kOnTriggerEnter2D("OnTriggerEnter2D", kMessageSendToScripts, MessageParameterType::ByClassID(kClassIDCollider2D));
MessageDescriptor kOnTriggerExit2D("OnTriggerExit2D", kMessageSendToScripts, MessageParameterType::ByClassID(kClassIDCollider2D));
MessageDescriptor kOnTriggerStay2D("OnTriggerStay2D", kMessageSendToScripts, MessageParameterType::ByClassID(kClassIDCollider2D));
MessageDescriptor kOnJointBreak2D("OnJointBreak2D", kMessageSendToScripts, MessageParameterType::ByClassID(kClassIDJoint2D));
MessageDescriptor kOnTerrainChanged("OnTerrainChanged", kMessageSendToScripts, MessageParameterType::ByClassID(kTypeIDInt), "TerrainChangedFlags");

// To scripts, only while their behaviour is enabled.
MessageDescriptor kOnPreCull("OnPreCull", kMessageSendToScripts | kMessageSendToScriptsOnlyEnabled);
MessageDescriptor kOnPostRender("OnPostRender", kMessageSendToScripts | kMessageSendToScriptsOnlyEnabled);
MessageDescriptor kOnPreRender("OnPreRender", kMessageSendToScripts | kMessageSendToScriptsOnlyEnabled);

// To scripts; with a bit in the component message mask.
MessageDescriptor kOnTriggerStay("OnTriggerStay", kMessageSendToScripts | kMessageUsedInMask, MessageParameterType::ByClassID(kClassIDCollider));
MessageDescriptor kOnCollisionEnter("OnCollisionEnter", kMessageSendToScripts | kMessageUsedInMask, MessageParameterType::ByClassID(kTypeIDCollision));
MessageDescriptor kOnCollisionExit("OnCollisionExit", kMessageSendToScripts | kMessageUsedInMask, MessageParameterType::ByClassID(kTypeIDCollision));
MessageDescriptor kOnCollisionStay("OnCollisionStay", kMessageSendToScripts | kMessageUsedInMask, MessageParameterType::ByClassID(kTypeIDCollision));
MessageDescriptor kOnCollisionEnter2D("OnCollisionEnter2D", kMessageSendToScripts | kMessageUsedInMask, MessageParameterType::ByClassID(kTypeIDCollision2D));
MessageDescriptor kOnCollisionExit2D("OnCollisionExit2D", kMessageSendToScripts | kMessageUsedInMask, MessageParameterType::ByClassID(kTypeIDCollision2D));
MessageDescriptor kOnCollisionStay2D("OnCollisionStay2D", kMessageSendToScripts | kMessageUsedInMask, MessageParameterType::ByClassID(kTypeIDCollision2D));

// Native only, with a mask bit; enabled components only.
MessageDescriptor kOnDidVelocityChange("OnDidVelocityChange", kMessageSendToScriptsOnlyEnabled | kMessageUsedInMask, MessageParameterType::ByClassID(kTypeIDVector3f));

// To scripts while enabled; with a mask bit.
MessageDescriptor kOnWillRenderObject("OnWillRenderObject", kMessageSendToScripts | kMessageSendToScriptsOnlyEnabled | kMessageUsedInMask);
MessageDescriptor kOnAnimatorMove("OnAnimatorMove", kMessageSendToScripts | kMessageSendToScriptsOnlyEnabled | kMessageUsedInMask);
MessageDescriptor kOnAnimatorIK("OnAnimatorIK", kMessageSendToScripts | kMessageSendToScriptsOnlyEnabled | kMessageUsedInMask, MessageParameterType::ByClassID(kTypeIDInt));
