// The common-string block.
//
// FROZEN: stored type trees refer to these names by byte offset. Never reorder, rename, insert or remove
// an entry; the first name stays "AABB" and the last "BoundsInt", 104 names in all. The tests pin the
// block's size and checksum so that an accidental edit fails the build's tests.
#include "Runtime/Misc/CommonStrings.h"
#include <cstring>
#include <string>

namespace CommonStringsData
{
constexpr const char* kNames[] = {
    "AABB",
    // primitive type names
    "bool",
    "char",
    "SInt8",
    "UInt8",
    "SInt16",
    "UInt16",
    "short",
    "unsigned short",
    "int",
    "unsigned int",
    "SInt32",
    "UInt32",
    "SInt64",
    "UInt64",
    "long long",
    "unsigned long long",
    "float",
    "double",
    "string",
    "Type*",
    "TypelessData",
    "BitField",
    // containers and their parts
    "Array",
    "size",
    "data",
    "vector",
    "staticvector",
    "map",
    "set",
    "pair",
    "first",
    "second",
    "Base",
    // value types and their fields
    "Vector2f",
    "Vector3f",
    "Vector4f",
    "Vector2Int",
    "Vector3Int",
    "Quaternionf",
    "Matrix3x3f",
    "Matrix4x4f",
    "ColorRGBA",
    "Rectf",
    "RectInt",
    "AnimationCurve",
    "Keyframe",
    "Gradient",
    "GUID",
    "Hash128",
    "x",
    "y",
    "z",
    "w",
    "r",
    "g",
    "b",
    "a",
    "m_Center",
    "m_Extent",
    // object references
    "PPtr<Object>",
    "PPtr<GameObject>",
    "PPtr<Component>",
    "PPtr<Transform>",
    "PPtr<MonoScript>",
    "PPtr<MonoBehaviour>",
    "PPtr<Material>",
    "PPtr<Texture>",
    "PPtr<Texture2D>",
    "PPtr<Sprite>",
    "PPtr<Mesh>",
    "PPtr<Shader>",
    "m_FileID",
    "m_PathID",
    // engine classes
    "Object",
    "GameObject",
    "Component",
    "Transform",
    "RectTransform",
    "Behaviour",
    "MonoBehaviour",
    "MonoScript",
    "Material",
    "Texture2D",
    "Mesh",
    "Sprite",
    "TextAsset",
    // field names
    "m_Name",
    "m_GameObject",
    "m_Enabled",
    "m_Script",
    "m_Component",
    "component",
    "m_Layer",
    "m_Tag",
    "m_IsActive",
    "m_LocalRotation",
    "m_LocalPosition",
    "m_LocalScale",
    "m_Children",
    "m_Father",
    "m_ObjectHideFlags",
    "m_Curve",
    "BoundsInt",
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kCommonStringCount, "exactly 104 common strings");

constexpr size_t ComputeBlockSize()
{
    size_t size = 1; // the final empty string
    for (const char* name : kNames)
        size += std::char_traits<char>::length(name) + 1;
    return size;
}

constexpr size_t kBlockSize = ComputeBlockSize();

struct Block
{
    char bytes[kBlockSize];
    int offsets[kCommonStringCount];
};

constexpr Block MakeBlock()
{
    Block block{};
    size_t at = 0;
    for (int i = 0; i < kCommonStringCount; ++i)
    {
        block.offsets[i] = static_cast<int>(at);
        for (const char* c = kNames[i]; *c != 0; ++c)
            block.bytes[at++] = *c;
        block.bytes[at++] = 0;
    }
    block.bytes[at] = 0;
    return block;
}

constinit const Block kBlock = MakeBlock();
} // namespace CommonStringsData

const char* GetCommonStringBlock()
{
    return CommonStringsData::kBlock.bytes;
}

size_t GetCommonStringBlockSize()
{
    return CommonStringsData::kBlockSize;
}

const char* GetCommonString(int index)
{
    if (index < 0 || index >= kCommonStringCount)
        return nullptr;
    return CommonStringsData::kBlock.bytes + CommonStringsData::kBlock.offsets[index];
}

int GetCommonStringOffset(int index)
{
    if (index < 0 || index >= kCommonStringCount)
        return -1;
    return CommonStringsData::kBlock.offsets[index];
}

int FindCommonStringOffset(const char* text)
{
    if (text == nullptr)
        return -1;
    for (int i = 0; i < kCommonStringCount; ++i)
    {
        if (strcmp(CommonStringsData::kNames[i], text) == 0)
            return CommonStringsData::kBlock.offsets[i];
    }
    return -1;
}

const char* GetCommonStringAtOffset(uint32_t offset)
{
    if (offset >= CommonStringsData::kBlockSize)
        return nullptr;
    if (offset != 0 && CommonStringsData::kBlock.bytes[offset - 1] != 0)
        return nullptr;
    return CommonStringsData::kBlock.bytes + offset;
}

bool IsInCommonStringBlock(const char* pointer)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    uintptr_t begin = reinterpret_cast<uintptr_t>(CommonStringsData::kBlock.bytes);
    return p >= begin && p < begin + CommonStringsData::kBlockSize;
}

const char* GetCommonEmptyString()
{
    return CommonStringsData::kBlock.bytes + CommonStringsData::kBlockSize - 1;
}
