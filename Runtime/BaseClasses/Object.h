#pragma once
// The root of every engine object: game objects, components, assets and global managers.
//
// Every object carries an instance id (0 while it has none), a flags word and the handle of its
// managed wrapper. The flags word holds the memory label the object was allocated with (bits 0-11;
// the object is freed with it), the hide flags (bits 13-19), the persistent bit (20) and the cached
// runtime type index of its class (bits 21-31; all ones until the id is assigned).
//
// Objects are created only through their class's factory (Object::CreateObjectOfType, or the
// persistent manager) and destroyed only through the deletion operations here, never with delete.
// Run-time objects get negative even ids from one global counter (-12, -14, ...); positive ids come
// from the persistent manager. Both kinds live in the one ObjectIDMap.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ManagedObjectHandle.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/RuntimeTypeRecord.h"
#include "Runtime/Containers/dynamic_array.h"

struct SerializedObjectIdentifier;

// The transfer kinds (defined by the serialization layer).
class StreamedWriteTransfer;
class StreamedReadTransfer;
class PPtrRemapTransfer;
class TypeTreeTransfer;
class SafeReadTransfer;

// The modes with which AwakeFromLoad is called.
enum AwakeFromLoadMode : int
{
    kDefaultAwakeFromLoad = 0,
    kDidLoadFromDisk = 3,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kActivateAwakeFromLoad = 8,
};

// Event kind sent to an object's listeners when it is being deleted; the other kinds belong to the
// classes that send them.
inline constexpr int kObjectEventWillBeDestroyed = 2;

typedef void (*ObjectEventCallback)(void* userData, Object* sender, int eventKind);

// One listener of an object, from the "EventManager" pool. A node on a list holds one reference; an
// invocation in progress holds another, so a node removed during the invocation lives until the
// invocation has passed it.
struct ObjectEventNode
{
    void* userData;
    ObjectEventNode* next;
    ObjectEventCallback callback;
    std::atomic<int32_t> referenceCount;
};

class Object
{
  public:
    static constexpr uint32_t kMemLabelMask = 0xFFFu;
    static constexpr int kHideFlagsShift = 13;
    static constexpr uint32_t kHideFlagsMask = 0x7Fu;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr int kTypeIndexShift = 21;
    static constexpr uint32_t kTypeIndexMask = 0x7FFu;
    // The cached type index of an object that has no id yet.
    static constexpr uint32_t kNoCachedTypeIndex = 0x7FFu;

    static RuntimeTypeRecord s_TypeRecord;
    static const RuntimeTypeRecord* GetTypeStatic() { return &s_TypeRecord; }

    Object(MemLabelId label, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The virtual operations, in this order in every class.
    virtual ~Object();
    // Runs during deletion after the object has left ObjectIDMap and before its destructor.
    virtual void CleanupBeforeDelete() {}
    virtual void AwakeFromLoad(AwakeFromLoadMode mode) {}
    virtual void AfterDataRead() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void SmartReset() {}
    virtual bool IsScriptObject() const { return false; }
    virtual const RuntimeTypeRecord* GetType() const { return &s_TypeRecord; }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual bool ExcludedFromReferenceScan() const { return false; }
    virtual void SetHideFlags(int flags);
    virtual size_t GetExtraMemorySize() const { return 0; }
    // With a managed object: takes a strong handle on it. With null: cuts the held wrapper loose from
    // this object and releases the handle.
    virtual void SetManagedWrapper(ScriptingObjectPtr managedObject);
    virtual bool HasPerObjectTypeTree() const { return false; }
    // The transfer kinds; Object transfers nothing. Derived classes run their base's body first.
    virtual void TransferStreamedWrite(StreamedWriteTransfer& transfer) {}
    virtual void TransferStreamedRead(StreamedReadTransfer& transfer) {}
    virtual void TransferRemapPPtr(PPtrRemapTransfer& transfer) {}
    virtual void TransferTypeTree(TypeTreeTransfer& transfer) {}
    virtual void ReservedVirtualOperation1() {}
    virtual void TransferSafeRead(SafeReadTransfer& transfer) {}
    virtual void ReservedVirtualOperation2() {}
    // The transfer body that derived classes run first (Super::Transfer): Object stores no fields.
    template <class TransferFunction> void Transfer(TransferFunction& transfer) {}

    int GetInstanceID() const { return m_InstanceID; }
    MemLabelId GetMemoryLabel() const { return MemLabelId(static_cast<int32_t>(m_Flags & kMemLabelMask)); }
    int GetHideFlags() const { return static_cast<int>((m_Flags >> kHideFlagsShift) & kHideFlagsMask); }
    bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
    // Written by the persistent manager only.
    void SetIsPersistent(bool persistent);
    uint32_t GetCachedTypeIndex() const { return m_Flags >> kTypeIndexShift; }
    // Caches GetType()'s runtime type index in the flags word.
    void CacheTypeIndex();
    uint32_t GetFlagsWord() const { return m_Flags; }

    // The class test on the cached index: false for every type while the object has no id.
    bool IsDerivedFrom(const RuntimeTypeRecord* type) const
    {
        return ::IsDerivedFrom(GetCachedTypeIndex(), type);
    }
    template <class T> bool Is() const { return IsDerivedFrom(T::GetTypeStatic()); }
    const char* GetClassName() const { return GetType()->className; }
    int32_t GetClassID() const { return GetType()->persistentTypeID; }

    const ManagedObjectHandle& GetManagedHandle() const { return m_ManagedHandle; }
    ScriptingObjectPtr GetCachedManagedObject() const { return m_ManagedHandle.cachedObject; }

    // Listeners.
    void AddEvent(ObjectEventCallback callback, void* userData);
    // Unlinks the first node with this callback and user data; nothing when none matches.
    void RemoveEvent(ObjectEventCallback callback, void* userData);
    bool HasEvent(ObjectEventCallback callback, void* userData) const;
    // Calls every listener with (user data, this, kind). Listeners removed during the call are not
    // called afterwards; listeners added during the call are called from the next invocation on.
    void InvokeEvent(int eventKind);
    bool HasEventListeners() const { return m_EventList != nullptr; }

    // Instance ids and the map.
    // Steps the id counter by -2, gives the object the new id, caches its type index and enters it
    // into ObjectIDMap (under the lock). Returns the object.
    static Object* AllocateNextInstanceID(Object* object);
    static Object* AllocateNextInstanceIDUnlocked(Object* object);
    // A new id from the same counter for run-time handles that are not objects.
    static int NewInstanceID();
    // Enters an object whose id is already set (a persistent id) into ObjectIDMap under the lock.
    static void RegisterInstanceID(Object* object);
    // The same for callers holding the lock; also caches the type index first.
    static void RegisterInstanceIDUnlocked(Object* object);

    // 0 gives null; otherwise the map's entry, or the persistent manager's load for a positive id.
    // Reads the map without its lock: main thread only.
    static Object* IDToPointer(int instanceID);
    // Null for ids <= 0; otherwise what the persistent manager loads for the id.
    static Object* LoadPersistentObject(int instanceID);
    // Bit 0 of flags: look the id up under the lock and fall back to the object being loaded under
    // that id (never starting a load). Without it: IDToPointer.
    static Object* IDToPointerThreadSafe(int instanceID, int flags);
    // onLoadingThread: the persistent manager's loading-thread lookup; otherwise IDToPointer.
    static Object* IDToPointerForLoad(int instanceID, bool onLoadingThread);
    static bool IsObjectAvailable(int instanceID);
    // Sets to 0 every id that ObjectIDMap holds, leaving the ids of objects not in memory.
    static void DropLoadedIDs(int* instanceIDs, size_t count);
    static void InstanceIDToSerializedIdentifier(int instanceID, SerializedObjectIdentifier& identifier);
    static void SerializedIdentifierToInstanceID(const SerializedObjectIdentifier& identifier,
                                                 int& instanceID);
    // Managed code reads the instance id of a native object at this byte offset.
    static int GetOffsetOfInstanceIDInCPlusPlusObject() { return 8; }

    // Creation: null when the type has no factory, the factory fails, or the object is not of the
    // expected type (it is then reset and deleted first). A given instance id is stored (and entered
    // into the map unless mode 1); id 0 allocates a run-time id.
    static Object* CreateObjectOfType(const RuntimeTypeRecord* expectedType,
                                      const RuntimeTypeRecord* typeToCreate, int instanceID, MemLabelId label,
                                      ObjectCreationMode mode);

    // Deletion. DeleteObject: a persistent object is first forgotten by the persistent manager (its
    // local id recorded as removed); then, under the lock, PrepareForDelete, the destructor and the
    // release of the memory with the object's label. Null is ignored.
    static void DeleteObject(Object* object);
    // forgetPersistent: the persistent manager forgets the id first. Then the object of the id, if
    // loaded, is deleted.
    static void DeleteObjectByID(int instanceID, bool forgetPersistent);
    static void DeleteObjectNoLock(Object* object);
    // Destructor and release, for an object that never entered ObjectIDMap.
    static void DestroyAndFree(Object* object);
    // Listeners told (kind 2) and released, id erased from the map, CleanupBeforeDelete, id 0, managed
    // wrapper cut loose. Runs with the map's lock held.
    static void PrepareForDelete(Object* object);

    // Every object in ObjectIDMap of the type or a subclass, in map order or sorted by id. No lock.
    static void FindAllDerivedObjects(const RuntimeTypeRecord* type, dynamic_array<Object*>& result,
                                      bool sorted);
    static void FindAllDerivedObjectIDs(const RuntimeTypeRecord* type, dynamic_array<int>& result,
                                        bool sorted);

  private:
    void ReleaseAllEvents();

    int32_t m_InstanceID;
    uint32_t m_Flags;
    ObjectEventNode* m_EventList;
    ManagedObjectHandle m_ManagedHandle;
};

// The object as T when it is a T (or a subclass), else null.
template <class T> T* ObjectDynamicCast(Object* object)
{
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}
template <class T> const T* ObjectDynamicCast(const Object* object)
{
    return object != nullptr && object->Is<T>() ? static_cast<const T*>(object) : nullptr;
}

// The global mask of operations forbidden at the moment (0: everything allowed).
enum DisallowedOperations : int
{
    kDisallowImmediateDestroy = 1,
    kDisallowSendMessage = 4,
};
int GetDisallowedOperationsMask();
// Returns the previous mask.
int SetDisallowedOperationsMask(int mask);

// ORs operations into the mask for its lifetime and restores the saved mask afterwards.
class DisallowedOperationsScope
{
  public:
    explicit DisallowedOperationsScope(int operations)
        : m_SavedMask(SetDisallowedOperationsMask(GetDisallowedOperationsMask() | operations))
    {
    }
    ~DisallowedOperationsScope() { SetDisallowedOperationsMask(m_SavedMask); }
    DisallowedOperationsScope(const DisallowedOperationsScope&) = delete;
    DisallowedOperationsScope& operator=(const DisallowedOperationsScope&) = delete;

  private:
    int m_SavedMask;
};

// Hide-flag values the loading side tests: objects under DontDestroyOnLoad roots carry 4 while a
// single-mode scene load destroys the previous scenes' objects; objects with 32 are never unloaded as
// unused assets.
inline constexpr int kHideFlagDontSaveInEditor = 4;
inline constexpr int kHideFlagDontUnloadUnusedAsset = 32;

// This system always runs in play mode.
inline constexpr bool kIsInPlayMode = true;
inline bool IsInPlayMode()
{
    return kIsInPlayMode;
}
