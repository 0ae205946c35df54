#pragma once
// The texture classes' own messages.

inline constexpr const char kTextureMirrorOnceUnsupported[] =
    "Using mirror once texture wrap mode which is not supported by the platform. Using mirror wrap mode instead, "
    "check SystemInfo.supportsTextureWrapMirrorOnce before using.\n";
inline constexpr const char kTextureUserMinAnisoBelowOne[] = "gUserMinAniso < 1";
inline constexpr const char kTextureUserMaxAnisoAbove16[] = "gUserMaxAniso > 16";

inline constexpr const char kTextureOutOfRangeSize[] = "Texture has out of range width / height";
inline constexpr const char kTextureFormatInvalid[] = "TextureFormat is invalid!";
inline constexpr const char kTextureFormatUnsupported[] = "TextureFormat %d is not supported on this platform";
inline constexpr const char kTextureNoDataToUpload[] = "No texture data available to upload";
inline constexpr const char kTextureExternalUpload[] =
    "You are trying to upload data for texture created with external texture pointer";
inline constexpr const char kTextureRebuildCompressedMips[] =
    "Rebuilding mipmaps of compressed textures is not supported";
inline constexpr const char kTextureNotAccessible[] = "Texture is not accessible.";
inline constexpr const char kTextureDecrunchFailed[] = "Decrunching failed.";
inline constexpr const char kTextureCrunchDecompressFailed[] =
    "Failed to decompress Crunch texture data (size %dx%d format %d mips %d)";
inline constexpr const char kTextureStreamedNoData[] =
    "No texture data available. Please mark the texture readable or don't instantiate it.";

// Stored data that does not fit the level-size rules; the read fails and the texture stays empty.
inline constexpr const char kTextureStoredDataInvalid[] = "Texture '%s' has invalid stored data: %s";
