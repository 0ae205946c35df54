#pragma once
// The engine's messages. Each is declared once here and numbered at start-up (MessageHandler). The
// parameter types that are registered classes or non-object types are named by ClassID and resolved
// at numbering; the four below have records of their own, are not registered and are compared by
// identity only.
#include "Runtime/BaseClasses/MessageDescriptor.h"

struct RuntimeTypeRecord;

// Sprite tiling data (OnSpriteTilingPropertyChange).
extern RuntimeTypeRecord kSpriteTilingParameterType;
// A character controller's collision (OnControllerColliderHit).
extern RuntimeTypeRecord kControllerColliderHitParameterType;
// A tilemap (OnTilemapChanged).
extern RuntimeTypeRecord kTilemapParameterType;
// A tile change of a tilemap (kOnTilemapTilePreChange, kOnTilemapTileChanged).
extern RuntimeTypeRecord kTilemapTileChangeParameterType;

// Native only.
extern MessageDescriptor kOnLayersChanged;
extern MessageDescriptor kOnCullSceneChanged;
extern MessageDescriptor kOnDidAddComponent;
extern MessageDescriptor kOnDidRemoveComponent;
extern MessageDescriptor kOnDidModifyMeshDelete;
extern MessageDescriptor kOnDidModifyMeshBounds;
extern MessageDescriptor kOnDidModifyMesh;
extern MessageDescriptor kOnMeshFilterChanged;
extern MessageDescriptor kOnSetPolygon2D;
extern MessageDescriptor kOnSpriteTilingPropertyChange;
extern MessageDescriptor kOnAnimatorMoveBuiltin;
extern MessageDescriptor kForceRecreateCollider;
extern MessageDescriptor kOnDidModifyMotion;
extern MessageDescriptor kOnDidDeleteMotion;
extern MessageDescriptor kOnDidChangeMotionEvents;
extern MessageDescriptor kOnDidModifyAvatar;
extern MessageDescriptor kOnDidModifyAnimatorController;
extern MessageDescriptor kOnDidModifyOverrideClip;
extern MessageDescriptor kOnGridDimensionsChanged;
extern MessageDescriptor kOnCompositeColliderAdded;
extern MessageDescriptor kOnCompositeColliderRemoved;
extern MessageDescriptor kOnTilemapChanged;
extern MessageDescriptor kOnTilemapTilePreChange;
extern MessageDescriptor kOnTilemapTileChanged;

// Also delivered to scripts.
extern MessageDescriptor kOnBecameVisible;
extern MessageDescriptor kOnBecameInvisible;
extern MessageDescriptor kOnParticleCollision;
extern MessageDescriptor kOnParticleTrigger;
extern MessageDescriptor kOnParticleSystemStopped;
extern MessageDescriptor kOnTriggerEnter;
extern MessageDescriptor kOnTriggerExit;
extern MessageDescriptor kOnJointBreak;
extern MessageDescriptor kOnApplicationPause;
extern MessageDescriptor kOnApplicationFocus;
extern MessageDescriptor kOnApplicationQuit;
extern MessageDescriptor kOnFailedToConnectToMasterServer;
extern MessageDescriptor kOnDisconnectedFromMasterServer;
extern MessageDescriptor kOnMasterServerEvent;
extern MessageDescriptor kOnServerInitialized;
extern MessageDescriptor kOnPlayerConnected;
extern MessageDescriptor kOnConnectedToServer;
extern MessageDescriptor kOnPlayerDisconnected;
extern MessageDescriptor kOnDisconnectedFromServer;
extern MessageDescriptor kOnFailedToConnect;
extern MessageDescriptor kOnLevelWasLoaded;
extern MessageDescriptor kOnRectTransformRemoved;
extern MessageDescriptor kOnRectTransformDimensionsChange;
extern MessageDescriptor kOnBeforeTransformParentChanged;
extern MessageDescriptor kOnTransformParentChanged;
extern MessageDescriptor kOnTransformChildrenChanged;
extern MessageDescriptor kOnControllerColliderHit;
extern MessageDescriptor kOnCanvasHierarchyChanged;
extern MessageDescriptor kOnCanvasGroupChanged;
extern MessageDescriptor kOnTriggerEnter2D;
extern MessageDescriptor kOnTriggerExit2D;
extern MessageDescriptor kOnTriggerStay2D;
extern MessageDescriptor kOnJointBreak2D;
extern MessageDescriptor kOnTerrainChanged;

// To scripts, only while their behaviour is enabled.
extern MessageDescriptor kOnPreCull;
extern MessageDescriptor kOnPostRender;
extern MessageDescriptor kOnPreRender;

// To scripts; with a bit in the component message mask.
extern MessageDescriptor kOnTriggerStay;
extern MessageDescriptor kOnCollisionEnter;
extern MessageDescriptor kOnCollisionExit;
extern MessageDescriptor kOnCollisionStay;
extern MessageDescriptor kOnCollisionEnter2D;
extern MessageDescriptor kOnCollisionExit2D;
extern MessageDescriptor kOnCollisionStay2D;

// Native only, with a mask bit; enabled components only.
extern MessageDescriptor kOnDidVelocityChange;

// To scripts while enabled; with a mask bit.
extern MessageDescriptor kOnWillRenderObject;
extern MessageDescriptor kOnAnimatorMove;
extern MessageDescriptor kOnAnimatorIK;

// How many messages this list declares.
inline constexpr int kEngineMessageCount = 72;
