#pragma once
// The texts the mesh area logs, in one table.

inline constexpr const char* kMsgUnsupportedVertexConversion =
    "Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)";
inline constexpr const char* kMsgUnknownShaderChannelCount = "Unknown shader channel count";
inline constexpr const char* kMsgVerticesTooSmall =
    "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the "
    "triangles array.";
inline constexpr const char* kMsgChannelOutOfBounds =
    "Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
inline constexpr const char* kMsgInstantiatingInEditMode =
    "Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please use "
    "MeshFilter.sharedMesh instead.";

// Stored vertex data that does not hold up (checked before anything is allocated or read).
inline constexpr const char* kMsgBadStoredChannel =
    "Mesh '%s': stored vertex channel %d is invalid (stream %d, format %d, dimension %d)";
inline constexpr const char* kMsgStoredVertexSizeTooSmall =
    "Mesh '%s': stored vertex data holds %llu bytes but its layout needs %llu for %u vertices";
