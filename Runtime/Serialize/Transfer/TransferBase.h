#pragma once
// What the five transfer kinds have in common. A class describes its serialized fields once, in a
// template body run by every kind:
//
//     template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
//     {
//         Super::Transfer(transfer);
//         transfer.Transfer(m_LocalRotation, "m_LocalRotation");
//         ...
//     }
//
// and each kind does its own thing with the fields in the same order: the type-tree kind records nodes,
// the streamed kinds write or read bytes, the safe read finds each field by name in a stored type tree,
// and the remapping kind visits object references. The kinds differ in what they do, not in what the
// class body looks like; the questions below let a body branch where a kind needs it.
#include <cstdint>
#include "Runtime/Serialize/Transfer/TransferFlags.h"

class Object;

// How object references are identified and resolved during one transfer. The persistent manager
// installs one per file it reads, the data writer one per file it writes; without one the transfer asks
// the installed persistent manager and the id-to-object map.
class TransferReferenceContext
{
  public:
    virtual ~TransferReferenceContext() = default;
    // Writing a file: the (file id, path id) of an instance id relative to the file being written.
    virtual void InstanceIDToFileIdentifier(int instanceID, int32_t& fileID, int64_t& pathID) = 0;
    // Reading a file: the instance id of a (file id, path id) relative to the file being read.
    virtual int FileIdentifierToInstanceID(int32_t fileID, int64_t pathID) = 0;
    // Reading: the object behind an instance id, for references held as pointers. May hand out an
    // object that is created but whose data is read later in the same load.
    virtual Object* ResolveObject(int instanceID) = 0;
};

class TransferBase
{
  public:
    explicit TransferBase(uint32_t flags) : m_Flags(flags) {}

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kSerializeForFile) != 0; }
    bool ConvertEndianess() const { return (m_Flags & kSwapEndianess) != 0; }
    bool IsSkippingObjectLinks() const { return (m_Flags & kSkipObjectLinksForClone) != 0; }
    bool IsCloningObject() const { return (m_Flags & kIsCloningObject) != 0; }
    bool IsOnLoadingThread() const { return (m_Flags & kLoadingThread) != 0; }

    TransferReferenceContext* GetReferenceContext() const { return m_ReferenceContext; }
    void SetReferenceContext(TransferReferenceContext* context) { m_ReferenceContext = context; }

    // The kinds answer these with constants of their own.
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsTypeTreeTransfer() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsSafeReadTransfer() { return false; }

    // Versions. The class declares its current version; the streamed kinds always see data of the
    // current version, the safe read compares with the stored tree.
    void SetVersion(int version) {}
    bool IsVersionAtMost(int version) const { return false; }
    bool IsStoredVersion(int version) const { return false; }
    bool IsCurrentVersion() const { return true; }
    // Whether the last field asked for was present (the safe read may find it missing).
    bool DidReadLastField() const { return true; }
    // Padding to a multiple of 4 after the last field (only the streamed kinds move, the type tree marks).
    void Align() {}
    // Meta flags for the node being transferred (only the type tree records them).
    void AddMetaFlag(uint32_t flags) {}

  protected:
    uint32_t m_Flags;
    TransferReferenceContext* m_ReferenceContext = nullptr;
};
