#pragma once
// The persistent manager as the object model sees it: the owner of objects that live in serialized
// files. It hands out their (positive) instance ids, maps them to (file, local identifier) pairs and
// loads an object the first time a reference to it is followed.
//
// This class is the interface and its do-nothing form: every operation answers "nothing known"
// (no object, id 0, not available). The serialization layer derives the real manager from it and
// installs it with SetPersistentManager; until then the do-nothing manager is in place.
#include <cstddef>
#include <cstdint>

class Object;
struct RuntimeTypeRecord;

// The persistent identifier of an object: the file (an index into the referencing file's list of
// external files, 0 for the file itself) and the object's local identifier in that file.
struct SerializedObjectIdentifier
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

enum ForgetPersistentObjectMode : int
{
    // Forget the id <-> identifier binding only.
    kForgetPersistentObject = 0,
    // Also record the object's local identifier in its file's list of removed objects.
    kForgetPersistentObjectAndRecordRemoval = 1,
};

class PersistentManager
{
  public:
    PersistentManager() = default;
    virtual ~PersistentManager() = default;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // The object in memory for the id, else read from its file on the calling thread; null when the id
    // has no identifier or the file or object is missing (and while another object is being read on
    // the same path).
    virtual Object* LoadObject(int instanceID);
    // The loading thread's lookup: the object in the id-to-object map (under its lock), else one of the
    // batch being loaded, else read from its file; null when the id has no identifier. The do-nothing
    // manager does the map lookup only.
    virtual Object* LoadObjectOnLoadingThread(int instanceID);
    // The object already created for the id in the batch being read; never starts a load.
    virtual Object* FindObjectBeingLoaded(int instanceID);
    // Loads every listed object that is not in memory yet as one batch.
    virtual void LoadObjects(const int* instanceIDs, size_t count);
    // Completes the integration of the objects read from the file; 0 on success.
    virtual int FinishLoadingFile(const char* path);
    // When the object is not loaded or is persistent: forgets the id <-> identifier binding and clears
    // the object's persistent bit, so the id is not loaded again.
    virtual void ForgetPersistentObject(int instanceID, ForgetPersistentObjectMode mode);
    // The instance id of (file path, local identifier), assigning a new positive id to a new pair; 0
    // when the manager knows no files.
    virtual int InstanceIDForFileObject(const char* path, int64_t localIdentifier);
    // The identifier of a persistent id; (0, 0) for id 0 or an id without identifier.
    virtual void InstanceIDToSerializedIdentifier(int instanceID, SerializedObjectIdentifier& identifier);
    // The reverse, relative to the file being read; 0 when unknown.
    virtual void SerializedIdentifierToInstanceID(const SerializedObjectIdentifier& identifier,
                                                  int& instanceID);
    // Whether the id has an identifier whose file lists the object with a class that is not abstract.
    virtual bool IsObjectAvailable(int instanceID);
    // The class that the object table of the id's file gives for it, without loading the object; null
    // when the id is unknown or its file is not open.
    virtual const RuntimeTypeRecord* GetPersistentClassOfInstanceID(int instanceID);
    // Whether the path is registered (no file is opened).
    virtual bool IsFileKnown(const char* path);
};

// The installed persistent manager (the do-nothing one until another is installed).
PersistentManager& GetPersistentManager();
// Installs a manager (null reinstalls the do-nothing one) and returns the previous one.
PersistentManager* SetPersistentManager(PersistentManager* manager);
