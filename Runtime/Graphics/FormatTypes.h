#pragma once
// The engine's pixel layouts. GraphicsFormat names an exact device layout (146 values); TextureFormat is
// the value stored in serialized textures and passed through scripts (0 to 65); RenderTextureFormat names
// the layouts render targets are created with (0 to 27, 28 = none). The enumerators of GraphicsFormat and
// the description rows of FormatDesc.cpp come from the two tables below, so a row is written once.
#include <cstdint>

// The plain per-channel formats 1 to 52: thirteen groups of four consecutive values in the channel order
// R, RG, RGB, RGBA. X(bits per component, type suffix, bytes per component, flags).
#define VELMO_GRAPHICS_FORMAT_GROUPS(X)                                                                      \
    X(8, sRGB, 1, 0x1c)                                                                                      \
    X(8, UNorm, 1, 0x18)                                                                                     \
    X(8, SNorm, 1, 0x28)                                                                                     \
    X(8, UInt, 1, 0x50)                                                                                      \
    X(8, SInt, 1, 0x60)                                                                                      \
    X(16, UNorm, 2, 0x18)                                                                                    \
    X(16, SNorm, 2, 0x28)                                                                                    \
    X(16, UInt, 2, 0x50)                                                                                     \
    X(16, SInt, 2, 0x60)                                                                                     \
    X(32, UInt, 4, 0x50)                                                                                     \
    X(32, SInt, 4, 0x60)                                                                                     \
    X(16, SFloat, 2, 0xa0)                                                                                   \
    X(32, SFloat, 4, 0xa0)

// Formats 53 to 145, one row each: X(value, name, block bytes, block width, height, depth, swizzle R, G,
// B, A (0-3 = R, G, B, A, 4 = zero, 5 = one), fallback format, alpha format, texture format, render
// texture format (28 = none), colour components, alpha components, flags, family name). 141 to 145 stand
// for render-target formats that are resolved elsewhere (the device's default colour and HDR formats,
// depth, shadow map, video); their blocks describe a 16-bit layout.
#define VELMO_GRAPHICS_FORMAT_ROWS(X)                                                                        \
    X(53, R5G6B5_UNorm, 2, 1, 1, 1, 0, 1, 2, 5, 8, 55, 7, 4, 3, 0, 0x1a, "R5G6B5")                           \
    X(54, RGB5A1_UNorm, 2, 1, 1, 1, 0, 1, 2, 3, 8, 55, 0, 6, 3, 1, 0x1a, "RGB5A1")                           \
    X(55, RGBA4_UNorm, 2, 1, 1, 1, 0, 1, 2, 3, 8, 55, 13, 5, 3, 1, 0x1a, "RGBA4")                            \
    X(56, RGB10A2_UNorm, 4, 1, 1, 1, 0, 1, 2, 3, 0, 56, 0, 8, 3, 1, 0x1a, "RGB10A2")                         \
    X(57, RGB10A2_UInt, 4, 1, 1, 1, 0, 1, 2, 3, 0, 57, 0, 28, 3, 1, 0x52, "RGB10A2")                         \
    X(58, RGB10A2_SInt, 4, 1, 1, 1, 0, 1, 2, 3, 0, 58, 0, 28, 3, 1, 0x62, "RGB10A2")                         \
    X(59, RGB9E5_UFloat, 4, 1, 1, 1, 0, 1, 2, 5, 47, 48, 22, 28, 3, 0, 0x92, "RGB9E5")                       \
    X(60, RG11B10_UFloat, 4, 1, 1, 1, 0, 1, 2, 5, 47, 48, 0, 22, 3, 0, 0x92, "RG11B10")                      \
    X(61, Alpha8_UNorm, 1, 1, 1, 1, 4, 4, 4, 0, 8, 61, 1, 28, 0, 1, 0x18, "")                                \
    X(62, Alpha16_UNorm, 2, 1, 1, 1, 4, 4, 4, 0, 61, 62, 9, 28, 0, 1, 0x18, "")                              \
    X(63, BGR8_sRGB, 3, 1, 1, 1, 2, 1, 0, 5, 3, 64, 8, 28, 3, 0, 0x1c, "")                                   \
    X(64, BGRA8_sRGB, 4, 1, 1, 1, 2, 1, 0, 3, 4, 64, 14, 20, 3, 1, 0x1c, "")                                 \
    X(65, BGR8_UNorm, 3, 1, 1, 1, 2, 1, 0, 5, 7, 66, 8, 28, 3, 0, 0x18, "")                                  \
    X(66, BGRA8_UNorm, 4, 1, 1, 1, 2, 1, 0, 3, 8, 66, 14, 20, 3, 1, 0x18, "")                                \
    X(67, BGR8_SNorm, 3, 1, 1, 1, 2, 1, 0, 5, 11, 68, 0, 28, 3, 0, 0x28, "")                                 \
    X(68, BGRA8_SNorm, 4, 1, 1, 1, 2, 1, 0, 3, 12, 68, 0, 28, 3, 1, 0x28, "")                                \
    X(69, BGR8_UInt, 3, 1, 1, 1, 2, 1, 0, 5, 15, 70, 0, 28, 3, 0, 0x50, "")                                  \
    X(70, BGRA8_UInt, 4, 1, 1, 1, 2, 1, 0, 3, 16, 70, 0, 28, 3, 1, 0x50, "")                                 \
    X(71, BGR8_SInt, 3, 1, 1, 1, 2, 1, 0, 5, 19, 72, 0, 28, 3, 0, 0x60, "")                                  \
    X(72, BGRA8_SInt, 4, 1, 1, 1, 2, 1, 0, 3, 20, 72, 0, 28, 3, 1, 0x60, "")                                 \
    X(73, B5G6B5_UNorm, 2, 1, 1, 1, 2, 1, 0, 5, 53, 75, 0, 28, 3, 0, 0x1a, "B5G6B5")                         \
    X(74, BGR5A1_UNorm, 2, 1, 1, 1, 2, 1, 0, 3, 54, 75, 0, 28, 3, 1, 0x1a, "BGR5A1")                         \
    X(75, BGRA4_UNorm, 2, 1, 1, 1, 2, 1, 0, 3, 55, 75, 2, 28, 3, 1, 0x1a, "BGRA4")                           \
    X(76, BGR10A2_UNorm, 4, 1, 1, 1, 2, 1, 0, 3, 56, 76, 0, 28, 3, 1, 0x1a, "BGR10A2")                       \
    X(77, BGR10A2_UInt, 4, 1, 1, 1, 2, 1, 0, 3, 57, 77, 0, 28, 3, 1, 0x52, "BGR10A2")                        \
    X(78, BGR10A2XR_sRGB, 4, 1, 1, 1, 2, 1, 0, 3, 0, 78, 0, 28, 3, 1, 0x1e, "BGR10A2XR")                     \
    X(79, BGR10A2XR_UNorm, 4, 1, 1, 1, 2, 1, 0, 3, 0, 79, 0, 28, 3, 1, 0x1a, "BGR10A2XR")                    \
    X(80, BGR10XR_sRGB, 4, 1, 1, 1, 2, 1, 0, 5, 0, 82, 0, 28, 3, 0, 0x1e, "BGR10XR")                         \
    X(81, BGR10XR_UNorm, 4, 1, 1, 1, 2, 1, 0, 5, 0, 83, 0, 27, 3, 0, 0x1a, "BGR10XR")                        \
    X(82, BGRA10XR_sRGB, 8, 1, 1, 1, 2, 1, 0, 3, 0, 82, 0, 28, 3, 1, 0x1e, "BGRA10XR")                       \
    X(83, BGRA10XR_UNorm, 8, 1, 1, 1, 2, 1, 0, 3, 0, 83, 0, 26, 3, 1, 0x1a, "BGRA10XR")                      \
    X(84, ARGB8_sRGB, 4, 1, 1, 1, 3, 0, 1, 2, 4, 84, 5, 28, 3, 1, 0x1c, "")                                  \
    X(85, ARGB8_UNorm, 4, 1, 1, 1, 3, 0, 1, 2, 8, 85, 5, 28, 3, 1, 0x18, "")                                 \
    X(86, ARGB32_SFloat, 16, 1, 1, 1, 3, 0, 1, 2, 52, 86, 6, 28, 3, 1, 0xa0, "")                             \
    X(87, D16_UInt, 2, 1, 1, 1, 0, 1, 2, 3, 0, 0, 0, 28, 1, 0, 0x142, "D16 UInt")                            \
    X(88, D24_UInt, 3, 1, 1, 1, 0, 1, 2, 3, 0, 0, 0, 28, 1, 0, 0x142, "D24 UInt")                            \
    X(89, D24_UInt_S8_UInt, 4, 1, 1, 1, 0, 1, 2, 3, 0, 0, 0, 28, 2, 0, 0x342, "D24 UInt S8 UInt")            \
    X(90, D32_SFloat, 4, 1, 1, 1, 0, 1, 2, 3, 0, 0, 0, 28, 1, 0, 0x182, "D32 SFloat")                        \
    X(91, D32_SFloat_S8_UInt, 8, 1, 1, 1, 0, 1, 2, 3, 0, 0, 0, 28, 2, 0, 0x382, "D32 SFloat S8 UInt")        \
    X(92, S8_UInt, 1, 1, 1, 1, 0, 1, 2, 3, 0, 0, 0, 28, 1, 0, 0x242, "S8 UInt")                              \
    X(93, RGB_Compressed_DXT1_sRGB, 8, 4, 4, 1, 0, 1, 2, 5, 4, 97, 10, 28, 3, 0, 0x1d, "DXT1")               \
    X(94, RGB_Compressed_DXT1_UNorm, 8, 4, 4, 1, 0, 1, 2, 5, 8, 98, 10, 28, 3, 0, 0x19, "DXT1")              \
    X(95, RGBA_Compressed_DXT3_sRGB, 16, 4, 4, 1, 0, 1, 2, 3, 4, 95, 11, 28, 3, 1, 0x1d, "DXT3")             \
    X(96, RGBA_Compressed_DXT3_UNorm, 16, 4, 4, 1, 0, 1, 2, 3, 8, 96, 11, 28, 3, 1, 0x19, "DXT3")            \
    X(97, RGBA_Compressed_DXT5_sRGB, 16, 4, 4, 1, 0, 1, 2, 3, 4, 97, 12, 28, 3, 1, 0x1d, "DXT5")             \
    X(98, RGBA_Compressed_DXT5_UNorm, 16, 4, 4, 1, 0, 1, 2, 3, 8, 98, 12, 28, 3, 1, 0x19, "DXT5")            \
    X(99, R_Compressed_BC4_UNorm, 8, 4, 4, 1, 0, 4, 4, 5, 5, 0, 26, 28, 1, 0, 0x19, "BC4")                   \
    X(100, R_Compressed_BC4_SNorm, 8, 4, 4, 1, 0, 4, 4, 5, 10, 0, 0, 28, 1, 0, 0x29, "BC4")                  \
    X(101, RG_Compressed_BC5_UNorm, 16, 4, 4, 1, 0, 1, 4, 5, 6, 0, 27, 28, 2, 0, 0x19, "BC5")                \
    X(102, RG_Compressed_BC5_SNorm, 16, 4, 4, 1, 0, 1, 4, 5, 10, 0, 0, 28, 2, 0, 0x29, "BC5")                \
    X(103, RGB_Compressed_BC6H_UFloat, 16, 4, 4, 1, 0, 1, 2, 5, 48, 0, 24, 28, 3, 0, 0x91, "BC6H")           \
    X(104, RGB_Compressed_BC6H_SFloat, 16, 4, 4, 1, 0, 1, 2, 5, 48, 0, 0, 28, 3, 0, 0xa1, "BC6H")            \
    X(105, RGBA_Compressed_BC7_sRGB, 16, 4, 4, 1, 0, 1, 2, 3, 4, 105, 25, 28, 3, 1, 0x1d, "BC7")             \
    X(106, RGBA_Compressed_BC7_UNorm, 16, 4, 4, 1, 0, 1, 2, 3, 8, 106, 25, 28, 3, 1, 0x19, "BC7")            \
    X(107, RGB_Compressed_PVRTC_2BPP_sRGB, 32, 16, 8, 1, 0, 1, 2, 5, 4, 111, 30, 28, 3, 0, 0x41d,            \
      "PVRTC 2BPP")                                                                                          \
    X(108, RGB_Compressed_PVRTC_2BPP_UNorm, 32, 16, 8, 1, 0, 1, 2, 5, 8, 112, 30, 28, 3, 0, 0x419,           \
      "PVRTC 2BPP")                                                                                          \
    X(109, RGB_Compressed_PVRTC_4BPP_sRGB, 32, 8, 8, 1, 0, 1, 2, 5, 4, 113, 32, 28, 3, 0, 0x41d,             \
      "PVRTC 4BPP")                                                                                          \
    X(110, RGB_Compressed_PVRTC_4BPP_UNorm, 32, 8, 8, 1, 0, 1, 2, 5, 8, 114, 32, 28, 3, 0, 0x419,            \
      "PVRTC 4BPP")                                                                                          \
    X(111, RGBA_Compressed_PVRTC_2BPP_sRGB, 32, 16, 8, 1, 0, 1, 2, 3, 4, 111, 31, 28, 3, 1, 0x41d,           \
      "PVRTC 2BPP")                                                                                          \
    X(112, RGBA_Compressed_PVRTC_2BPP_UNorm, 32, 16, 8, 1, 0, 1, 2, 3, 8, 112, 31, 28, 3, 1, 0x419,          \
      "PVRTC 2BPP")                                                                                          \
    X(113, RGBA_Compressed_PVRTC_4BPP_sRGB, 32, 8, 8, 1, 0, 1, 2, 3, 4, 113, 33, 28, 3, 1, 0x41d,            \
      "PVRTC 4BPP")                                                                                          \
    X(114, RGBA_Compressed_PVRTC_4BPP_UNorm, 32, 8, 8, 1, 0, 1, 2, 3, 8, 114, 33, 28, 3, 1, 0x419,           \
      "PVRTC 4BPP")                                                                                          \
    X(115, RGB_Compressed_ATC_UNorm, 8, 4, 4, 1, 0, 1, 2, 5, 8, 116, 35, 28, 3, 0, 0x19, "ATC")              \
    X(116, RGBA_Compressed_ATC_UNorm, 16, 4, 4, 1, 0, 1, 2, 3, 8, 116, 36, 28, 3, 1, 0x19, "ATC")            \
    X(117, RGB_Compressed_ETC_UNorm, 8, 4, 4, 1, 0, 1, 2, 5, 8, 123, 34, 28, 3, 0, 0x419, "ETC")             \
    X(118, RGB_Compressed_ETC2_sRGB, 8, 4, 4, 1, 0, 1, 2, 5, 4, 122, 45, 28, 3, 0, 0x41d, "ETC2")            \
    X(119, RGB_Compressed_ETC2_UNorm, 8, 4, 4, 1, 0, 1, 2, 5, 8, 123, 45, 28, 3, 0, 0x419, "ETC2")           \
    X(120, RGBA_Compressed_ETC2_punchthrough_sRGB, 8, 4, 4, 1, 0, 1, 2, 3, 4, 122, 46, 28, 3, 1, 0x41d,      \
      "ETC2 punchthrough")                                                                                   \
    X(121, RGBA_Compressed_ETC2_punchthrough_UNorm, 8, 4, 4, 1, 0, 1, 2, 3, 8, 123, 46, 28, 3, 1, 0x419,     \
      "ETC2 punchthrough")                                                                                   \
    X(122, RGBA_Compressed_ETC2_sRGB, 16, 4, 4, 1, 0, 1, 2, 3, 4, 122, 47, 28, 3, 1, 0x41d, "ETC2")          \
    X(123, RGBA_Compressed_ETC2_UNorm, 16, 4, 4, 1, 0, 1, 2, 3, 8, 123, 47, 28, 3, 1, 0x419, "ETC2")         \
    X(124, R_Compressed_EAC_UNorm, 8, 4, 4, 1, 0, 4, 4, 5, 5, 0, 41, 28, 1, 0, 0x419, "EAC")                 \
    X(125, R_Compressed_EAC_SNorm, 8, 4, 4, 1, 0, 4, 4, 5, 10, 0, 42, 28, 1, 0, 0x429, "EAC")                \
    X(126, RG_Compressed_EAC_UNorm, 16, 4, 4, 1, 0, 1, 4, 5, 6, 0, 43, 28, 2, 0, 0x419, "EAC")               \
    X(127, RG_Compressed_EAC_SNorm, 16, 4, 4, 1, 0, 1, 4, 5, 10, 0, 44, 28, 2, 0, 0x429, "EAC")              \
    X(128, RGBA_Compressed_ASTC4X4_sRGB, 16, 4, 4, 1, 0, 1, 2, 3, 4, 128, 48, 28, 3, 1, 0x1d, "ASTC4X4")     \
    X(129, RGBA_Compressed_ASTC4X4_UNorm, 16, 4, 4, 1, 0, 1, 2, 3, 8, 129, 48, 28, 3, 1, 0x19, "ASTC4X4")    \
    X(130, RGBA_Compressed_ASTC5X5_sRGB, 16, 5, 5, 1, 0, 1, 2, 3, 4, 130, 49, 28, 3, 1, 0x1d, "ASTC5X5")     \
    X(131, RGBA_Compressed_ASTC5X5_UNorm, 16, 5, 5, 1, 0, 1, 2, 3, 8, 131, 49, 28, 3, 1, 0x19, "ASTC5X5")    \
    X(132, RGBA_Compressed_ASTC6X6_sRGB, 16, 6, 6, 1, 0, 1, 2, 3, 4, 132, 50, 28, 3, 1, 0x1d, "ASTC6X6")     \
    X(133, RGBA_Compressed_ASTC6X6_UNorm, 16, 6, 6, 1, 0, 1, 2, 3, 8, 133, 50, 28, 3, 1, 0x19, "ASTC6X6")    \
    X(134, RGBA_Compressed_ASTC8X8_sRGB, 16, 8, 8, 1, 0, 1, 2, 3, 4, 134, 51, 28, 3, 1, 0x1d, "ASTC8X8")     \
    X(135, RGBA_Compressed_ASTC8X8_UNorm, 16, 8, 8, 1, 0, 1, 2, 3, 8, 135, 51, 28, 3, 1, 0x19, "ASTC8X8")    \
    X(136, RGBA_Compressed_ASTC10X10_sRGB, 16, 10, 10, 1, 0, 1, 2, 3, 4, 136, 52, 28, 3, 1, 0x1d,            \
      "ASTC10X10")                                                                                           \
    X(137, RGBA_Compressed_ASTC10X10_UNorm, 16, 10, 10, 1, 0, 1, 2, 3, 8, 137, 52, 28, 3, 1, 0x19,           \
      "ASTC10X10")                                                                                           \
    X(138, RGBA_Compressed_ASTC12X12_sRGB, 16, 12, 12, 1, 0, 1, 2, 3, 4, 138, 53, 28, 3, 1, 0x1d,            \
      "ASTC12X12")                                                                                           \
    X(139, RGBA_Compressed_ASTC12X12_UNorm, 16, 12, 12, 1, 0, 1, 2, 3, 8, 139, 53, 28, 3, 1, 0x19,           \
      "ASTC12X12")                                                                                           \
    X(140, YUV, 2, 2, 2, 2, 4, 4, 4, 5, 0, 0, 21, 28, 3, 0, 0x0, "YUV")                                      \
    X(141, DefaultColor, 2, 1, 1, 1, 0, 1, 2, 3, 55, 141, 13, 7, 3, 1, 0x1a, "RGBA4")                        \
    X(142, DefaultHDR, 2, 1, 1, 1, 0, 1, 2, 3, 55, 142, 13, 9, 3, 1, 0x1a, "RGBA4")                          \
    X(143, DepthAuto, 2, 1, 1, 1, 0, 1, 2, 3, 55, 0, 13, 1, 3, 1, 0x11a, "RGBA4")                            \
    X(144, ShadowAuto, 2, 1, 1, 1, 0, 1, 2, 3, 55, 0, 13, 3, 3, 1, 0x11a, "RGBA4")                           \
    X(145, VideoAuto, 2, 2, 2, 2, 4, 4, 4, 5, 0, 0, 0, 21, 3, 0, 0x0, "Video")

#define VELMO_GRAPHICS_FORMAT_GROUP_ENUM(bits, type, bytes, flags)                                           \
    kFormatR##bits##_##type, kFormatR##bits##G##bits##_##type, kFormatR##bits##G##bits##B##bits##_##type,    \
        kFormatR##bits##G##bits##B##bits##A##bits##_##type,
#define VELMO_GRAPHICS_FORMAT_ROW_ENUM(value, name, ...) kFormat##name = value,

enum GraphicsFormat : int32_t
{
    kFormatNone = 0,
    VELMO_GRAPHICS_FORMAT_GROUPS(VELMO_GRAPHICS_FORMAT_GROUP_ENUM)
        VELMO_GRAPHICS_FORMAT_ROWS(VELMO_GRAPHICS_FORMAT_ROW_ENUM) kGraphicsFormatCount
};
#undef VELMO_GRAPHICS_FORMAT_GROUP_ENUM
#undef VELMO_GRAPHICS_FORMAT_ROW_ENUM

static_assert(kFormatR32G32B32A32_SFloat == 52, "the plain groups fill 1 to 52");
static_assert(kFormatR5G6B5_UNorm == 53, "the rows start right after the groups");
static_assert(kGraphicsFormatCount == 146, "146 graphics formats");

enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUV422 = 21,
    kTexFormatRGB9E5Float = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB_2BPP = 30,
    kTexFormatPVRTC_RGBA_2BPP = 31,
    kTexFormatPVRTC_RGB_4BPP = 32,
    kTexFormatPVRTC_RGBA_4BPP = 33,
    kTexFormatETC_RGB = 34,
    kTexFormatATC_RGB = 35,
    kTexFormatATC_RGBA = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_Signed = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_Signed = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA_Punchthrough = 46,
    kTexFormatETC2_RGBA = 47,
    kTexFormatASTC_4X4 = 48,
    kTexFormatASTC_5X5 = 49,
    kTexFormatASTC_6X6 = 50,
    kTexFormatASTC_8X8 = 51,
    kTexFormatASTC_10X10 = 52,
    kTexFormatASTC_12X12 = 53,
    kTexFormatASTC_RGBA_4X4 = 54,
    kTexFormatASTC_RGBA_5X5 = 55,
    kTexFormatASTC_RGBA_6X6 = 56,
    kTexFormatASTC_RGBA_8X8 = 57,
    kTexFormatASTC_RGBA_10X10 = 58,
    kTexFormatASTC_RGBA_12X12 = 59,
    kTexFormatETCStyle_RGB4 = 60,
    kTexFormatETCStyle_RGBA8 = 61,
    kTexFormatRG16 = 62,
    kTexFormatR8 = 63,
    kTexFormatETC_RGBCrunched = 64,
    kTexFormatETC2_RGBACrunched = 65,
    kTextureFormatCount = 66,
    // Internal layouts of the image converters; never stored or sent to the device.
    kTexFormatInternalColor32 = 1000,
    kTexFormatInternalLuminance8 = 1001,
    kTexFormatInternalColor16 = 1002,
};

enum RenderTextureFormat : int32_t
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowmap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7,
    kRTFormatA2R10G10B10 = 8,
    kRTFormatDefaultHDR = 9,
    kRTFormatARGB64 = 10,
    kRTFormatARGBFloat = 11,
    kRTFormatRGFloat = 12,
    kRTFormatRGHalf = 13,
    kRTFormatRFloat = 14,
    kRTFormatRHalf = 15,
    kRTFormatR8 = 16,
    kRTFormatARGBInt = 17,
    kRTFormatRGInt = 18,
    kRTFormatRInt = 19,
    kRTFormatBGRA32 = 20,
    kRTFormatVideo = 21,
    kRTFormatRGB111110Float = 22,
    kRTFormatRG32 = 23,
    kRTFormatRGBAUShort = 24,
    kRTFormatRG16 = 25,
    kRTFormatBGRA10101010_XR = 26,
    kRTFormatBGR101010_XR = 27,
    kRenderTextureFormatCount = 28, // also "none" in the format descriptions
};

// Depth formats of render targets.
enum DepthBufferFormat : int32_t
{
    kDepthFormatNone = 0,
    kDepthFormatMin16bitsNoStencil = 1,
    kDepthFormatMin24bitsStencil = 2,
    kDepthFormatCount = 3,
};
