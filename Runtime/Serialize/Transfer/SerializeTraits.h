#pragma once
// How a C++ type is transferred: its type string in type trees and the body that every transfer kind
// runs over it. Primitives are leaves ("int", "float", ...); strings, vectors and maps are arrays
// ("Array" with a "size" and a "data" element); classes and structs transfer their fields through a
// member template:
//
//     struct SortingLayerEntry
//     {
//         VELMO_DECLARE_SERIALIZE(SortingLayerEntry)
//         core::string name;
//         uint32_t uniqueID;
//     };
//     template <class TransferFunction> void SortingLayerEntry::Transfer(TransferFunction& transfer)
//     {
//         transfer.Transfer(name, "name");
//         transfer.Transfer(uniqueID, "uniqueID");
//     }
#include <cstddef>
#include <cstdint>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/Transfer/TransferFlags.h"

// Inside a class or struct: its type string and its transfer body (defined beside it).
#define VELMO_DECLARE_SERIALIZE(TypeName)                                                                    \
    static const char* GetTypeString()                                                                       \
    {                                                                                                        \
        return #TypeName;                                                                                    \
    }                                                                                                        \
    static constexpr bool kMightContainPPtr = true;                                                          \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

// The same for types that hold no object references (the remapping kind skips them).
#define VELMO_DECLARE_SERIALIZE_NO_PPTR(TypeName)                                                            \
    static const char* GetTypeString()                                                                       \
    {                                                                                                        \
        return #TypeName;                                                                                    \
    }                                                                                                        \
    static constexpr bool kMightContainPPtr = false;                                                         \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

// The fewest stream bytes one value of a class can take: what the class declares as kMinByteSize,
// else 1. Readers check element counts against the bytes left with it before they allocate.
template <class T> constexpr size_t DeclaredMinByteSize()
{
    if constexpr (requires { T::kMinByteSize; })
        return T::kMinByteSize;
    else
        return 1;
}

// Classes and structs with a member Transfer.
template <class T> struct SerializeTraits
{
    static const char* GetTypeString(const T*) { return T::GetTypeString(); }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = T::kMightContainPPtr;
    static constexpr size_t kMinByteSize = DeclaredMinByteSize<T>();
    // Arrays of values whose stream bytes equal their memory bytes are copied in one piece.
    static constexpr bool kIsMemcpyable = false;
    // The safe read matches the children of a compound value by name, whatever the stored type says.
    static constexpr bool kAcceptAnyStoredType = true;
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Leaves: one value of a fixed size.
template <class T> struct SerializeTraitsForBasicType
{
    static constexpr bool kIsBasicType = true;
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinByteSize = sizeof(T);
    static constexpr bool kIsMemcpyable = true;
    static constexpr bool kAcceptAnyStoredType = false;
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define VELMO_SERIALIZE_BASIC_TYPE(CType, TypeString)                                                        \
    template <> struct SerializeTraits<CType> : SerializeTraitsForBasicType<CType>                           \
    {                                                                                                        \
        static const char* GetTypeString(const CType*) { return TypeString; }                               \
    };

VELMO_SERIALIZE_BASIC_TYPE(bool, "bool")
VELMO_SERIALIZE_BASIC_TYPE(char, "char")
VELMO_SERIALIZE_BASIC_TYPE(int8_t, "SInt8")
VELMO_SERIALIZE_BASIC_TYPE(uint8_t, "UInt8")
VELMO_SERIALIZE_BASIC_TYPE(int16_t, "SInt16")
VELMO_SERIALIZE_BASIC_TYPE(uint16_t, "UInt16")
VELMO_SERIALIZE_BASIC_TYPE(int32_t, "int")
VELMO_SERIALIZE_BASIC_TYPE(uint32_t, "unsigned int")
VELMO_SERIALIZE_BASIC_TYPE(int64_t, "SInt64")
VELMO_SERIALIZE_BASIC_TYPE(uint64_t, "UInt64")
VELMO_SERIALIZE_BASIC_TYPE(float, "float")
VELMO_SERIALIZE_BASIC_TYPE(double, "double")
#undef VELMO_SERIALIZE_BASIC_TYPE

// Element access of the array-like containers, so that every kind runs one array algorithm.
template <class Container> struct ArrayAccess;

template <class T> struct ArrayAccess<dynamic_array<T>>
{
    typedef T value_type;
    static size_t Size(const dynamic_array<T>& c) { return c.size(); }
    static void Resize(dynamic_array<T>& c, size_t n) { c.resize_initialized(n); }
    static T* Data(dynamic_array<T>& c) { return c.data(); }
};

template <class T, class A> struct ArrayAccess<std::vector<T, A>>
{
    typedef T value_type;
    static size_t Size(const std::vector<T, A>& c) { return c.size(); }
    static void Resize(std::vector<T, A>& c, size_t n) { c.resize(n); }
    static T* Data(std::vector<T, A>& c) { return c.data(); }
};

template <> struct ArrayAccess<core::string>
{
    typedef char value_type;
    static size_t Size(const core::string& c) { return c.size(); }
    static void Resize(core::string& c, size_t n) { c.resize(n); }
    static char* Data(core::string& c) { return c.data(); }
};

// Strings: "string" holding an "Array" (meta flag 1) of "data" "char"; the characters are followed by
// padding to 4 (the flag sits on "Array").
template <> struct SerializeTraits<core::string>
{
    static const char* GetTypeString(const core::string*) { return "string"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinByteSize = 4;
    static constexpr bool kIsMemcpyable = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr bool kAcceptAnyStoredType = false;
    template <class TransferFunction> static void Transfer(core::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kHideInEditorMask);
        transfer.Align();
    }
};

// Vectors: "vector" holding an "Array" of "data" elements. Whether padding follows is the class's
// choice (it calls Align after the field).
template <class Container> struct SerializeTraitsForVector
{
    typedef typename ArrayAccess<Container>::value_type Element;
    static const char* GetTypeString(const Container*) { return "vector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinByteSize = 4;
    static constexpr bool kIsMemcpyable = false;
    static constexpr bool kMightContainPPtr = SerializeTraits<Element>::kMightContainPPtr;
    static constexpr bool kAcceptAnyStoredType = false;
    template <class TransferFunction> static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
    }
};

template <class T> struct SerializeTraits<dynamic_array<T>> : SerializeTraitsForVector<dynamic_array<T>>
{
};
template <class T, class A> struct SerializeTraits<std::vector<T, A>> : SerializeTraitsForVector<std::vector<T, A>>
{
};

// Pairs: "pair" with "first" and "second".
template <class First, class Second> struct SerializeTraits<std::pair<First, Second>>
{
    static const char* GetTypeString(const std::pair<First, Second>*) { return "pair"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinByteSize = SerializeTraits<First>::kMinByteSize + SerializeTraits<Second>::kMinByteSize;
    static constexpr bool kIsMemcpyable = false;
    static constexpr bool kMightContainPPtr =
        SerializeTraits<First>::kMightContainPPtr || SerializeTraits<Second>::kMightContainPPtr;
    static constexpr bool kAcceptAnyStoredType = true;
    template <class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// Maps and multimaps: "map" holding an "Array" of "data" "pair" elements, in key order. Reading inserts
// each entry after the entries with an equal key, so a multimap keeps the stored order of equal keys.
template <class Map> struct SerializeTraitsForMap
{
    static const char* GetTypeString(const Map*) { return "map"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinByteSize = 4;
    static constexpr bool kIsMemcpyable = false;
    static constexpr bool kMightContainPPtr = SerializeTraits<typename Map::key_type>::kMightContainPPtr ||
                                              SerializeTraits<typename Map::mapped_type>::kMightContainPPtr;
    static constexpr bool kAcceptAnyStoredType = false;
    template <class TransferFunction> static void Transfer(Map& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data, kNoTransferMetaFlags);
    }
};

template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
    : SerializeTraitsForMap<std::map<Key, Value, Compare, Allocator>>
{
};
template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
    : SerializeTraitsForMap<std::multimap<Key, Value, Compare, Allocator>>
{
};

// The type string of a value, for the kinds that need one.
template <class T> const char* GetSerializeTypeString(const T& data)
{
    return SerializeTraits<T>::GetTypeString(&data);
}
