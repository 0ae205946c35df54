// The class caches of the engine modules' assemblies, each in its fixed slot order. Included by
// ModuleManagedClassTable.cpp only.
#pragma once

inline constexpr ModuleManagedClassEntry kPhysicsModuleClassEntries[11] = {
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "BoxCollider", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "CapsuleCollider", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "Collider", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "Collision", nullptr},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "ContactPoint", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "ControllerColliderHit", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "MeshCollider", nullptr},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "Physics", "Raycast"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "Physics", "RaycastAll"},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "RaycastHit", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "SphereCollider", nullptr},
};

inline constexpr ModuleManagedClassEntry kAIModuleClassEntries[3] = {
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.AI", "NavMesh", "Internal_CallOnNavMeshPreUpdate"},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine.AI", "NavMeshBuildSource", nullptr},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine.AI", "NavMeshTriangulation", nullptr},
};

inline constexpr ModuleManagedClassEntry kAnimationModuleClassEntries[18] = {
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "AnimationEvent", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Animations", "AnimationClipPlayable", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Animations", "AnimationLayerMixerPlayable", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Animations", "AnimationMixerPlayable", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Animations", "AnimationMotionXToDeltaPlayable", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Animations", "AnimationOffsetPlayable", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Animations", "AnimationPlayableOutput", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Animations", "AnimatorControllerPlayable", nullptr},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "AnimationState", nullptr},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "Animator", nullptr},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "AnimatorClipInfo", nullptr},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "AnimatorControllerParameter", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "AnimatorStateInfo", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "AnimatorTransitionInfo", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "HumanBone", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "SharedBetweenAnimatorsAttribute", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "SkeletonBone", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "StateMachineBehaviour", nullptr},
};

inline constexpr ModuleManagedClassEntry kTextRenderingModuleClassEntries[6] = {
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "CharacterInfo", nullptr},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "Font", "InvokeTextureRebuilt_Internal"},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "TextGenerator", nullptr},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "UICharInfo", nullptr},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "UILineInfo", nullptr},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "UIVertex", nullptr},
};

inline constexpr ModuleManagedClassEntry kUIModuleClassEntries[1] = {
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "Canvas", "SendWillRenderCanvases"},
};

inline constexpr ModuleManagedClassEntry kIMGUIModuleClassEntries[13] = {
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "Event", "Internal_MakeMasterEventCurrent"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "GUI", "CallWindowDelegate"},
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "GUISkin", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "GUIStyle", nullptr},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "GUITargetAttribute", "GetGUITargetAttrValue"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "GUIUtility", "EndContainerGUIFromException"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "GUIUtility", "EndGUIFromException"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "GUIUtility", "ProcessEvent"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "GUIUtility", "BeginGUI"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "GUIUtility", "EndGUI"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "GUIUtility", "RemoveCapture"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "GUIUtility", "TakeCapture"},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "StylePainter", nullptr},
};

inline constexpr ModuleManagedClassEntry kVelmoConnectModuleClassEntries[4] = {
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Analytics", "AnalyticsSessionInfo", nullptr},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.Analytics", "AnalyticsSessionInfo",
     "CallSessionStateChanged"},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Analytics", "AnalyticsSessionState", nullptr},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "RemoteSettings", "CallOnUpdate"},
};

inline constexpr ModuleManagedClassEntry kAudioModuleClassEntries[9] = {
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Audio", "AudioClipPlayable", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Audio", "AudioMixerPlayable", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Audio", "AudioPlayableOutput", nullptr},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "AudioClip", "InvokePCMReaderCallback_Internal"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "AudioSettings", "InvokeOnAudioManagerUpdate"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "AudioSettings", "InvokeOnAudioSourcePlay"},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "WebCamDevice", nullptr},
};

inline constexpr ModuleManagedClassEntry kGameCenterModuleClassEntries[26] = {
    {ModuleManagedClassEntry::kClass, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     nullptr},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "AchievementCallbackWrapper"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "AuthenticateCallbackWrapper"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "ClearAchievementDescriptions"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "ClearFriends"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "ClearUsers"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "LeaderboardCallbackWrapper"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "PopulateLocalUser"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "ProgressCallbackWrapper"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "SafeSetUserImage"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "ScoreCallbackWrapper"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "ScoreLoaderCallbackWrapper"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "SetAchievementDescription"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "SetAchievementDescriptionImage"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "SetFriendImage"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "SetFriends"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "SetUser"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "SetUserImage"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "TriggerAchievementDescriptionCallback"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "TriggerFriendsCallbackWrapper"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "TriggerResetAchievementCallback"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "TriggerUsersCallbackWrapper"},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.SocialPlatforms.GameCenter", "GcAchievementData", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.SocialPlatforms.GameCenter",
     "GcAchievementDescriptionData", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.SocialPlatforms.GameCenter", "GcScoreData", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.SocialPlatforms.GameCenter", "GcUserProfileData", nullptr},
};

inline constexpr ModuleManagedClassEntry kPhysics2DModuleClassEntries[5] = {
    {ModuleManagedClassEntry::kClass, "VelmoEngine", "Collision2D", nullptr},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "ContactPoint2D", nullptr},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "Physics2D", "Raycast"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine", "Physics2D", "GetRayIntersectionAll"},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine", "RaycastHit2D", nullptr},
};

inline constexpr ModuleManagedClassEntry kTilemapModuleClassEntries[10] = {
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Tilemaps", "ITilemap", nullptr},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.Tilemaps", "ITilemap", "CreateInstance"},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Tilemaps", "Tile", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Tilemaps", "TileAnimationData", nullptr},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Tilemaps", "TileBase", nullptr},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.Tilemaps", "TileBase", "GetTileAnimationData"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.Tilemaps", "TileBase", "StartUp"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.Tilemaps", "TileBase", "GetTileData"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.Tilemaps", "TileBase", "RefreshTile"},
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Tilemaps", "TileData", nullptr},
};

inline constexpr ModuleManagedClassEntry kVelmoWebRequestModuleClassEntries[6] = {
    {ModuleManagedClassEntry::kOptionalMethod, "VelmoEngine.Networking", "DownloadHandler", "ReceiveData"},
    {ModuleManagedClassEntry::kOptionalMethod, "VelmoEngine.Networking", "DownloadHandler", "GetProgress"},
    {ModuleManagedClassEntry::kOptionalMethod, "VelmoEngine.Networking", "DownloadHandler",
     "CompleteContent"},
    {ModuleManagedClassEntry::kOptionalMethod, "VelmoEngine.Networking", "DownloadHandler",
     "ReceiveContentLength"},
    {ModuleManagedClassEntry::kOptionalClass, "VelmoEngine.Networking", "VelmoWebRequestAsyncOperation",
     nullptr},
    {ModuleManagedClassEntry::kMethod, "VelmoEngineInternal", "WebRequestUtils", "RedirectTo"},
};

inline constexpr ModuleManagedClassEntry kVideoModuleClassEntries[9] = {
    {ModuleManagedClassEntry::kClass, "VelmoEngine.Experimental.Video", "VideoClipPlayable", nullptr},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.Video", "VideoPlayer",
     "InvokeClockResyncOccurredCallback_Internal"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.Video", "VideoPlayer",
     "InvokeErrorReceivedCallback_Internal"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.Video", "VideoPlayer",
     "InvokeFrameDroppedCallback_Internal"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.Video", "VideoPlayer",
     "InvokeFrameReadyCallback_Internal"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.Video", "VideoPlayer",
     "InvokeLoopPointReachedCallback_Internal"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.Video", "VideoPlayer",
     "InvokePrepareCompletedCallback_Internal"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.Video", "VideoPlayer",
     "InvokeSeekCompletedCallback_Internal"},
    {ModuleManagedClassEntry::kMethod, "VelmoEngine.Video", "VideoPlayer", "InvokeStartedCallback_Internal"},
};

#define VELMO_ENGINE_MODULE_CLASS_CACHES(X)                                                                  \
    X(Physics, "VelmoEngine.PhysicsModule.dll")                                                              \
    X(AI, "VelmoEngine.AIModule.dll")                                                                        \
    X(Animation, "VelmoEngine.AnimationModule.dll")                                                          \
    X(TextRendering, "VelmoEngine.TextRenderingModule.dll")                                                  \
    X(UI, "VelmoEngine.UIModule.dll")                                                                        \
    X(IMGUI, "VelmoEngine.IMGUIModule.dll")                                                                  \
    X(VelmoConnect, "VelmoEngine.VelmoConnectModule.dll")                                                    \
    X(Audio, "VelmoEngine.AudioModule.dll")                                                                  \
    X(GameCenter, "VelmoEngine.GameCenterModule.dll")                                                        \
    X(Physics2D, "VelmoEngine.Physics2DModule.dll")                                                          \
    X(Tilemap, "VelmoEngine.TilemapModule.dll")                                                              \
    X(VelmoWebRequest, "VelmoEngine.VelmoWebRequestModule.dll")                                              \
    X(Video, "VelmoEngine.VideoModule.dll")
