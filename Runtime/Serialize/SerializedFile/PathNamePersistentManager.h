#pragma once
// The persistent manager: the owner of the objects that live in serialized files.
//
// Files are known by path (registering a path opens nothing); paths compare without regard to ASCII
// case, and a path may be remapped to the file actually opened (the default resources are asked for as
// "Library/velmo default resources" and live elsewhere). Every (file, local id) pair that is asked for
// gets a positive instance id from a counter stepped by 2; the object is read the first time the id is
// dereferenced.
//
// A load reads a batch: the object asked for, and every object its references name that is not in
// memory yet. Those are created as soon as a reference names them (so that references held as pointers
// can point at them) and read afterwards in the same batch. When everything is read, objects that failed
// (a broken file, data that did not end where its range ends) are not published: references to them
// become null and they are destroyed; the others enter the id-to-object map and are woken through the
// awake queue (consistency pass, AwakeFromLoad(3)). Dereferencing an object that is not in memory while
// a batch is being read on the same thread is refused ("Recursive Serialization is not supported...").
//
// The manager's lock is recursive; the synchronous loads here run on the calling thread.
//
// Threaded loads (the loading thread of the preload manager) read batches the same way but never
// publish: objects read on the loading thread wait for integration on the main thread, which enters
// them into the id-to-object map and wakes them (IntegrateObject, or on demand when the main thread
// dereferences one first). Scene objects wait in a deferred-awake list instead and are published when
// their scene activates. Locks, always taken in this order: the main lock (paths, identifiers, files, the
// batch; held by a threaded load while it reads), the integration lock (the objects waiting for
// integration; held only for short list edits, and tried, never waited for, by the main thread's
// time-sliced integration), then the id-to-object map's lock.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include "Runtime/BaseClasses/IntKeyHashMap.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/RingBlockQueue.h"

class DeferredAwakeList;
class SerializedFile;

// What a threaded load reports while it reads: progress into a target (share x loaded / total), and
// every object read, to the callbacks (on the loading thread, once the object waits for integration).
struct PersistentLoadRequest
{
    typedef void (*ObjectCallback)(Object& object, void* userData);
    struct Callback
    {
        ObjectCallback function;
        void* userData;
    };

    std::atomic<float>* progressTarget = nullptr;
    float progressShare = 1.0f;
    // Objects the request means to load (loads of whole files add their object count).
    float totalCount = 0.0f;
    float loadedCount = 0.0f;
    dynamic_array<Callback> callbacks{kMemSerialization};
};

// One object of a file's object table.
struct FileObjectInfo
{
    int64_t localID;
    const RuntimeTypeRecord* type;
};

enum LoadFileObjectsMode : int
{
    // Persistent objects of the file, with the ids their identifiers have (or get).
    kLoadFileObjectsAsAssets = 0,
    // The objects of a scene: ids from a fresh block (block start + local id x 2) so that a second load
    // of the same file gives new objects; after the read they are not persistent and the file forgets
    // them.
    kLoadFileObjectsAsSceneObjects = 1,
};

class PathNamePersistentManager : public PersistentManager
{
  public:
    PathNamePersistentManager();
    ~PathNamePersistentManager() override;

    // The path under which a file is asked for is opened as another path (both compared without case).
    void RemapPath(const char* path, const char* actualPath);
    // The path's file index, registering it when new (nothing is opened).
    int InsertPath(const char* path);
    bool IsFileKnown(const char* path) override;
    int GetInstanceIDFromPathAndFileID(const char* path, int64_t localIdentifier)
    {
        return InstanceIDForFileObject(path, localIdentifier);
    }
    // Opens the file when needed: "" or the text of the failure ("Failed to load '...' because its
    // serialized file version is higher..." / "Unknown error occurred while loading '...'.").
    core::string OpenLevelFile(const char* path);
    // The open file of the path, or null (not opened yet, or it failed to open).
    SerializedFile* FindSerializedFile(const char* path);
    // Closes the file; its objects that are in memory stay.
    void CloseSerializedFile(const char* path);
    // Local ids recorded as removed from the path's file (ForgetPersistentObject mode 1).
    dynamic_array<int64_t> GetRemovedObjects(const char* path);

    Object* LoadObject(int instanceID) override;
    Object* LoadObjectOnLoadingThread(int instanceID) override;
    Object* FindObjectBeingLoaded(int instanceID) override;
    void LoadObjects(const int* instanceIDs, size_t count) override;
    int FinishLoadingFile(const char* path) override;
    void ForgetPersistentObject(int instanceID, ForgetPersistentObjectMode mode) override;
    int InstanceIDForFileObject(const char* path, int64_t localIdentifier) override;
    // Without a transfer's own context the file id is the manager's file index + 1 (0: no identifier).
    void InstanceIDToSerializedIdentifier(int instanceID, SerializedObjectIdentifier& identifier) override;
    void SerializedIdentifierToInstanceID(const SerializedObjectIdentifier& identifier, int& instanceID) override;
    bool IsObjectAvailable(int instanceID) override;
    const RuntimeTypeRecord* GetPersistentClassOfInstanceID(int instanceID) override;

    void Lock() { m_Lock.Lock(); }
    void Unlock() { m_Lock.Unlock(); }

    // Threaded loading (any thread but the main one; the main thread only integrates).
    // Reads the listed objects (and what their references name) as one batch, with sorting in the
    // files' own order first; progress before each object; stops early once loading is aborted.
    void LoadObjectsThreaded(const int* instanceIDs, size_t count, PersistentLoadRequest& request, bool sort);
    // Reads objects of a file (localIDs null: all of them, adding their number to the request's total)
    // and appends their instance ids (0 for an object that failed) to outIDs.
    void LoadFileObjects(const char* path, const int64_t* localIDs, size_t count, dynamic_array<int>& outIDs,
                         LoadFileObjectsMode mode, PersistentLoadRequest& request);
    // The file's object table; empty when the file does not open.
    void ListFileObjects(const char* path, dynamic_array<FileObjectInfo>& objects);
    // Pushes every object waiting for integration that was not handed over yet (in awake order) into
    // the queue of an operation, whose main-thread integration then calls IntegrateObject for each.
    void HandOverIntegrations(RingBlockQueue<int>& queue);
    // Moves the listed objects from the integration wait into the list, which publishes and wakes them
    // later (a scene's activation).
    void FillDeferredAwakeList(const int* instanceIDs, size_t count, DeferredAwakeList& list);
    // Set: threaded loads stop before their next object.
    void SetAbortLoading(bool abort) { m_AbortLoading.store(abort); }

    // Main thread. The integration lock, to be taken with TryLock before IntegrateObject.
    Mutex& GetIntegrationLock() { return m_IntegrationLock; }
    // With the integration lock held: publishes and wakes the object read for the id, and releases the
    // lock. An id without a waiting object (integrated already) only releases the lock.
    void IntegrateObject(int instanceID);
    // Objects read on a loading thread that wait for integration.
    size_t GetAwaitingIntegrationCount();

    // File bookkeeping.
    // The memory label of the objects read from the file from now on (kMemBaseObject by default).
    void SetFileObjectLabel(const char* path, MemLabelId label);
    // A kept file stays open while something (a loaded bundle) needs it.
    void SetFileKept(const char* path, bool kept);
    bool IsFileKept(const char* path);
    // Instance ids of the file's objects that are in memory.
    void CollectFileObjectIDs(const char* path, dynamic_array<int>& instanceIDs);
    // Forgets every identifier of the file: objects in memory stay, no longer persistent.
    void ForgetFileObjects(const char* path);
    // Forgets the id's identifier (an object in memory keeps its persistent bit).
    void ForgetInstanceID(int instanceID);
    // Closes every open file none of whose objects is in memory (kept files excepted) and prints
    // "Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n". Returns the count.
    int UnloadUnusedSerializedFiles();

    // For tests: the id counter's next value, and setting it (to test the end of the id range).
    int GetNextInstanceIDForTests() const { return m_NextInstanceID; }
    void SetNextInstanceIDForTests(int next) { m_NextInstanceID = next; }

  private:
    class LoadBatch;
    friend class LoadBatch;

    struct FileEntry
    {
        core::string path;
        std::unique_ptr<SerializedFile> file;
        // Set once an open failed; the reason was logged then.
        core::string openError;
        bool openTried = false;
        bool kept = false;
        MemLabelId objectLabel = kMemBaseObject;
        dynamic_array<int64_t> removedObjects;
    };
    struct Identifier
    {
        int fileIndex;
        int64_t localID;
        bool operator==(const Identifier& other) const
        {
            return fileIndex == other.fileIndex && localID == other.localID;
        }
    };
    struct IdentifierHashTraits
    {
        static uint32_t Hash(const Identifier& identifier)
        {
            const uint64_t mixed = static_cast<uint64_t>(identifier.localID) * 0x9E3779B97F4A7C15ull +
                                   static_cast<uint32_t>(identifier.fileIndex);
            return HashIntKeyJenkins(static_cast<uint32_t>(mixed ^ (mixed >> 32)));
        }
        static bool Equal(const Identifier& a, const Identifier& b) { return a == b; }
    };

    static core::string FoldCase(const char* path, MemLabelId label = kMemTempAlloc);
    int FindPathIndex(const char* path) const;
    // The file of an index, opened on first use; null when it cannot be opened.
    SerializedFile* GetOpenFile(int fileIndex);
    // The id of an identifier, allocated when new; 0 when the id range is used up.
    int FindOrAllocateInstanceID(int fileIndex, int64_t localID);
    bool FindIdentifier(int instanceID, Identifier& identifier) const;
    void LoadBatchOf(const int* instanceIDs, size_t count);
    // Binds every listed object of the file to a fresh block of ids (one by one when the block would not
    // fit below the end of the id range); returns the ids in the order given.
    void BindSceneObjectIDs(int fileIndex, const dynamic_array<int64_t>& localIDs, dynamic_array<int>& ids);
    // Reads the listed objects as one threaded batch (main lock held). Objects of sceneFileIndex (-1:
    // none) lose their persistent bit before they wait for integration.
    void LoadObjectsThreadedLocked(const int* instanceIDs, size_t count, PersistentLoadRequest* request, bool sort,
                                   int sceneFileIndex);
    // Whether the calling thread is reading a batch (a load started now would be a recursive one).
    static bool IsReadingOnThisThread();
    // The object waiting for integration under the id, taken out of the wait (integration lock held).
    Object* TakeAwaitingIntegration(int instanceID);
    // Publishes and wakes one object read on a loading thread.
    static void PublishIntegratedObject(Object& object);

    Mutex m_Lock;
    dynamic_array<FileEntry*> m_Files;
    std::map<core::string, int> m_PathIndices;
    std::map<core::string, core::string> m_Remaps;
    // Open addressing: scene loads bind and forget tens of thousands of identifiers.
    IntKeyHashMap<Identifier> m_IdentifierOfID;
    OpenAddressingHashMap<Identifier, int, IdentifierHashTraits> m_IDOfIdentifier;
    int m_NextInstanceID;
    LoadBatch* m_CurrentBatch;

    Mutex m_IntegrationLock;
    // Objects read on a loading thread, by id, until they are integrated or moved to a deferred list.
    IntKeyHashMap<Object*> m_AwaitingIntegration;
    // The ids of those not handed over to an operation's queue yet, in read order.
    dynamic_array<int> m_NotHandedOver;
    std::atomic<bool> m_AbortLoading;
};

// The player's persistent manager: made and installed with SetPersistentManager at start-up (before the
// global managers load), uninstalled and destroyed at shut-down. Null outside that time.
PathNamePersistentManager* CreatePersistentManager();
void DestroyPersistentManager();
// The installed persistent manager when it is a PathNamePersistentManager (the player's, or one a test
// installed); null otherwise.
PathNamePersistentManager* GetPathNamePersistentManager();
