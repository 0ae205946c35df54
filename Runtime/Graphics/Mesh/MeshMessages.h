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


// Indices and submeshes.
inline constexpr const char* kMsgTrianglesNull = "failed setting triangles. triangles is NULL";
inline constexpr const char* kMsgSetTrianglesSubmeshOutOfBounds = "Failed setting triangles. Submesh index is out of bounds.";
inline constexpr const char* kMsgTrianglesNotMultipleOf3 =
    "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.";
inline constexpr const char* kMsgIndicesOutOfRange =
    "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, VertexCount: %d";
// 32-bit input into a 16-bit index buffer: values that do not fit are refused rather than cut to 16 bits.
inline constexpr const char* kMsgIndicesDoNotFit16Bit =
    "Failed setting triangles. Index %u does not fit the mesh's 16-bit index format; set the index format to 32-bit first.";
inline constexpr const char* kMsgGetTrianglesSubmeshOutOfBounds = "Failed getting triangles. Submesh index is out of bounds.";
inline constexpr const char* kMsgGetTrianglesLinesOrPoints = "Failed getting triangles. Submesh topology is lines or points.";
inline constexpr const char* kMsgGetIndicesSubmeshOutOfBounds = "Failed getting indices. Submesh index is out of bounds.";

// Stored meshes.
inline constexpr const char* kMsgCorruptCompressedMesh = "Corrupt compressed mesh";
inline constexpr const char* kMsgBadStoredMesh = "Mesh '%s': %s; its geometry is loaded empty";
inline constexpr const char* kMsgBoneIndexOutOfRange = "Bone index is not within the number of bones.";
inline constexpr const char* kMsgAbnormalMeshBounds =
    "Mesh '%s': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs) due to "
    "errors exporting.\nMesh bounds min=(%.2f, %.2f, %.2f), max=(%.2f, %.2f, %.2f). Please make sure the mesh is "
    "exported without any errors.";
