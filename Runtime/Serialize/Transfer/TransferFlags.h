#pragma once
// The constants shared by every transfer: the transfer flags (the first field of each transfer object,
// telling what the transfer is for) and the meta flags of type-tree nodes.
#include <cstdint>

// What a transfer is for. Callers pass combinations of these; classes test single bits.
enum TransferFlags : uint32_t
{
    kNoTransferFlags = 0,
    // The transfer reads or writes a serialized file: object references travel as (file id, path id)
    // pairs. Without it they travel as instance ids (copies in memory). With it the tag manager's write
    // leaves out empty user tag names.
    kSerializeForFile = 0x1,
    // Script mapper: skip the name map unless shaders are preloaded.
    kSkipScriptMapperNames = 0x2,
    // The transfer is part of an object clone: script objects skip their after-deserialization callback.
    kIsCloningObject = 0x80,
    // The data has the other byte order: stored multi-byte values are byte-swapped (4-byte colours keep
    // their byte order).
    kSwapEndianess = 0x200,
    // Streamed write of a clone source: the links between a game object and its components and a
    // transform's "m_Children" and "m_Father" are left out.
    kSkipObjectLinksForClone = 0x4000,
    // The transfer runs on the loading thread: references resolve through the loading-time lookup.
    kLoadingThread = 0x800000,
    // Textures keep their pixels in memory even when they are not readable.
    kKeepCpuCopy = 0x1000000,
    // The streamed read fills a clone.
    kReadIntoClone = 0x10000000,

    // Reference remapping during instantiation.
    kInstantiateRemapFlags = kIsCloningObject | kSkipObjectLinksForClone,
    // The streamed read of instantiation.
    kInstantiateReadFlags = kReadIntoClone | kIsCloningObject | kSkipObjectLinksForClone,
};

// Flags of one type-tree node (32-bit). A node's flags are the ones it is given plus its parent's
// (without kAnyChildUsesAlignBytes).
enum TransferMetaFlags : uint32_t
{
    kNoTransferMetaFlags = 0,
    // Passed by callers for fields that are not shown (references, internal values).
    kHideInEditorMask = 0x1,
    // A reference that owns what it points at (a transform's children, a game object's components):
    // walks that follow only owning references follow it.
    kStrongPPtrMask = 0x40,
    // A managed Boolean stored as "UInt8".
    kIsManagedBooleanFlag = 0x100,
    // The field's data is followed by padding to a multiple of 4.
    kAlignBytesFlag = 0x4000,
    // One of the node's children carries kAlignBytesFlag (so the node's byte size says nothing about
    // where its data ends).
    kAnyChildUsesAlignBytesFlag = 0x8000,
    // A vector-like value: vectors, quaternions, float colours.
    kTransferUsingFlowMappingStyle = 0x200000,
    // The bits of a bit field.
    kBitFieldFlag = 0x400000,
    // The fields of an object reference ("m_FileID", "m_PathID").
    kObjectReferenceFlag = 0x800000,
    kObjectReferenceFieldFlags = kObjectReferenceFlag | kHideInEditorMask,
    // A managed Char stored as "UInt16".
    kIsManagedCharFlag = 0x2000000,
    // A string of arbitrary bytes (not checked as UTF-8).
    kDontValidateUTF8Flag = 0x4000000,
    // A fixed buffer of a managed object.
    kFixedBufferFlag = 0x8000000,
};

inline constexpr TransferMetaFlags operator|(TransferMetaFlags a, TransferMetaFlags b)
{
    return static_cast<TransferMetaFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// The modes with which AwakeFromLoad is called (beside kDefaultAwakeFromLoad 0, kDidLoadFromDisk 3,
// kInstantiateOrCreateFromCodeAwakeFromLoad 4 and kActivateAwakeFromLoad 8 of the object model): bit 1
// marks an object that was read on the loading thread.
inline constexpr int kDidLoadThreadedAwakeFromLoadBit = 0x2;

// The number of lists of the awake queue; every awake group at or above it goes to the last list.
inline constexpr int kAwakeQueueListCount = 20;
