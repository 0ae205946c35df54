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
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"

class SerializedFile;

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
        dynamic_array<int64_t> removedObjects;
    };
    struct Identifier
    {
        int fileIndex;
        int64_t localID;
        bool operator<(const Identifier& other) const
        {
            return fileIndex != other.fileIndex ? fileIndex < other.fileIndex : localID < other.localID;
        }
    };

    static core::string FoldCase(const char* path);
    int FindPathIndex(const char* path) const;
    // The file of an index, opened on first use; null when it cannot be opened.
    SerializedFile* GetOpenFile(int fileIndex);
    // The id of an identifier, allocated when new; 0 when the id range is used up.
    int FindOrAllocateInstanceID(int fileIndex, int64_t localID);
    bool FindIdentifier(int instanceID, Identifier& identifier) const;
    void LoadBatchOf(const int* instanceIDs, size_t count);

    Mutex m_Lock;
    dynamic_array<FileEntry*> m_Files;
    std::map<core::string, int> m_PathIndices;
    std::map<core::string, core::string> m_Remaps;
    std::unordered_map<int, Identifier> m_IdentifierOfID;
    std::map<Identifier, int> m_IDOfIdentifier;
    int m_NextInstanceID;
    LoadBatch* m_CurrentBatch;
};

// The player's persistent manager: made and installed with SetPersistentManager at start-up (before the
// global managers load), uninstalled and destroyed at shut-down. Null outside that time.
PathNamePersistentManager* CreatePersistentManager();
void DestroyPersistentManager();
PathNamePersistentManager* GetPathNamePersistentManager();
