#pragma once
// The 3D physics module's own message texts and the layout of the shapes' filter words.
#include <cstddef>
#include <cstdint>

// Kit reports are logged with this prefix, cut to the buffer's size.
inline constexpr const char* kPhysicsKitLogPrefix = "[Physics.Kit] ";
inline constexpr size_t kPhysicsKitMessageBufferSize = 10240;

inline constexpr const char* kMessageCouldNotLoadPhysics = "Couldn't load physics";
inline constexpr const char* kMessageLayerRange = "layer numbers must be between 0 and %d";
inline constexpr const char* kMessageContactOffset = "The default contact offset must be greater than zero";
inline constexpr const char* kMessageNonFiniteGravity = "Gravity must be a finite vector";
inline constexpr const char* kMessageSimulateNegative =
    "Physics.Simulate(...) was called with a negative time. This is not supported therefore the simulation "
    "was not run.";
inline constexpr const char* kMessageSimulateNonFinite =
    "Physics.Simulate(...) was called with a time that is not a finite number. The simulation was not run.";
inline constexpr const char* kMessageSimulateFromCallback =
    "Physics.Simulate(...) was called from a physics callback. This is not supported as it can cause many "
    "side effects "
    "therefore the simulation was not run.";
inline constexpr const char* kMessageMaterialDynamicFriction =
    "Physics material %s cannot have dynamicFriction = %f";
inline constexpr const char* kMessageMaterialStaticFriction =
    "Physics material %s cannot have staticFriction = %f";
inline constexpr const char* kMessageMaterialBounciness = "Physics material %s cannot have bounciness = %f";
inline constexpr const char* kMessageTooManyMaterials =
    "Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.";

// Word 2 of a shape's simulation filter data: what kind of shape it is.
inline constexpr uint32_t kFilterKindStatic = 0x1;
inline constexpr uint32_t kFilterKindDynamic = 0x2;
inline constexpr uint32_t kFilterKindContinuous = 0x4;
inline constexpr uint32_t kFilterKindContinuousDynamic = 0x8;
inline constexpr uint32_t kFilterKindContactsOff = 0x10;
inline constexpr uint32_t kFilterKindMesh = 0x20;

// Word 0 above the layer byte: the kit's report flags shifted left by 8.
inline constexpr uint32_t kReportBitsStay = 0x21C00;
inline constexpr uint32_t kReportBitsEnterExit = 0x21400;

// The player-loop slots of 3D physics (PhysicsStep.cpp).
void InstallPhysicsPlayerLoop();
void RemovePhysicsPlayerLoop();
// The kit materials of every live physic material are released (kit shut-down).
void ReleaseAllKitMaterials();
