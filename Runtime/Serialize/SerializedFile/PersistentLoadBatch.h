#pragma once
// The persistent manager's batch read (private to the manager's sources): the objects asked for and
// every object their references name that is not in memory yet, created first (so that references held
// as pointers can point at them) and read afterwards in the same batch.
//
// A batch on the main thread publishes what it read: failed objects are dropped, the others enter the
// id-to-object map and are woken. A threaded batch (on a loading thread) looks objects up under the
// map's lock, reads with the loading-thread transfer flag, and hands what it read to the integration
// wait instead: the main thread publishes those objects later.
#include <vector>
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Serialize/Transfer/TransferBase.h"

class PathNamePersistentManager::LoadBatch
{
  public:
    LoadBatch(PathNamePersistentManager& manager, bool threaded) : m_Manager(manager), m_Threaded(threaded) {}

    // The object of the id: in memory, already in the batch, waiting for integration, or created now
    // (unread) when its file lists it with a class that can be made. Null otherwise.
    Object* Enqueue(int instanceID);
    Object* Find(int instanceID) const;

    // Reads every object of the batch, including those that references add while reading. A threaded
    // batch with a request reports progress before each object and stops once loading is aborted.
    void ReadAll(PersistentLoadRequest* request);
    // Main thread: failed objects are dropped (references to them become null); the others enter the id
    // map and are woken.
    void Publish();
    // Threaded: failed objects are dropped; objects of the scene file lose their persistent bit; the
    // others wait for integration, then the request's callbacks see each of them.
    void PublishForIntegration(PersistentLoadRequest* request, int sceneFileIndex);

  private:
    struct Pending
    {
        int instanceID;
        int fileIndex;
        size_t objectIndex;
        Object* object;
        bool ok;
        // Taken over from the integration wait: already read.
        bool alreadyRead;
    };
    class Context;

    void DropFailed();

    PathNamePersistentManager& m_Manager;
    bool m_Threaded;
    std::vector<Pending> m_Pending;
    IntKeyHashMap<size_t> m_Index{kMemTempAlloc};
};
