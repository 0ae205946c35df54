#pragma once
// The stored forms of the engine's value types: vectors, quaternions, colours, rectangles, boxes,
// matrices and 128-bit hashes. Vector-like nodes carry kTransferUsingFlowMappingStyle.
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Utilities/Hash128.h"

static_assert(sizeof(Vector3f) == 12 && sizeof(Quaternionf) == 16 && sizeof(ColorRGBAf) == 16 &&
                  sizeof(Rectf) == 16 && sizeof(AABB) == 24 && sizeof(ColorRGBA32) == 4 && sizeof(Hash128) == 16,
              "the value types are stored as their packed fields");

// Memcpyable: the stream holds the value's memory bytes in memory order (not so for the matrix, whose
// stream is row by row).
template <class T, bool Memcpyable = true> struct SerializeTraitsForValueType
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr bool kAcceptAnyStoredType = true;
    // Every value type here is stored as its floats (or bytes), without padding.
    static constexpr size_t kMinByteSize = sizeof(T);
    static constexpr bool kIsMemcpyable = Memcpyable;
};

template <> struct SerializeTraits<Vector2f> : SerializeTraitsForValueType<Vector2f>
{
    static const char* GetTypeString(const Vector2f*) { return "Vector2f"; }
    template <class TransferFunction> static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template <> struct SerializeTraits<Vector3f> : SerializeTraitsForValueType<Vector3f>
{
    static const char* GetTypeString(const Vector3f*) { return "Vector3f"; }
    template <class TransferFunction> static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template <> struct SerializeTraits<Vector4f> : SerializeTraitsForValueType<Vector4f>
{
    static const char* GetTypeString(const Vector4f*) { return "Vector4f"; }
    template <class TransferFunction> static void Transfer(Vector4f& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template <> struct SerializeTraits<Quaternionf> : SerializeTraitsForValueType<Quaternionf>
{
    static const char* GetTypeString(const Quaternionf*) { return "Quaternionf"; }
    template <class TransferFunction> static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template <> struct SerializeTraits<ColorRGBAf> : SerializeTraitsForValueType<ColorRGBAf>
{
    static const char* GetTypeString(const ColorRGBAf*) { return "ColorRGBA"; }
    template <class TransferFunction> static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
        transfer.Transfer(data.r, "r");
        transfer.Transfer(data.g, "g");
        transfer.Transfer(data.b, "b");
        transfer.Transfer(data.a, "a");
    }
};

// The 4-byte colour: one "rgba" word whose bytes are r, g, b, a in that order whatever the byte order of
// the data (the word is never swapped).
template <> struct SerializeTraits<ColorRGBA32> : SerializeTraitsForValueType<ColorRGBA32>
{
    static const char* GetTypeString(const ColorRGBA32*) { return "ColorRGBA"; }
    template <class TransferFunction> static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t rgba = data.AsUInt32();
        const uint32_t flags = transfer.GetFlags();
        transfer.SetFlags(flags & ~static_cast<uint32_t>(kSwapEndianess));
        transfer.Transfer(rgba, "rgba", kHideInEditorMask);
        transfer.SetFlags(flags);
        if (transfer.IsReading())
            data = ColorRGBA32::FromUInt32(rgba);
    }
};

template <> struct SerializeTraits<Rectf> : SerializeTraitsForValueType<Rectf>
{
    static const char* GetTypeString(const Rectf*) { return "Rectf"; }
    template <class TransferFunction> static void Transfer(Rectf& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

template <> struct SerializeTraits<AABB> : SerializeTraitsForValueType<AABB>
{
    static const char* GetTypeString(const AABB*) { return "AABB"; }
    template <class TransferFunction> static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Center, "m_Center");
        transfer.Transfer(data.m_Extent, "m_Extent");
    }
};

// "e<row><column>", row by row, from the column-major matrix.
template <> struct SerializeTraits<Matrix4x4f> : SerializeTraitsForValueType<Matrix4x4f, false>
{
    static const char* GetTypeString(const Matrix4x4f*) { return "Matrix4x4f"; }
    template <class TransferFunction> static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row * 4 + column]);
    }
};

// Sixteen "UInt8" named "bytes[0]" to "bytes[15]".
template <> struct SerializeTraits<Hash128> : SerializeTraitsForValueType<Hash128>
{
    static const char* GetTypeString(const Hash128*) { return "Hash128"; }
    template <class TransferFunction> static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(data.hashData.u8[i], kNames[i]);
    }
};
