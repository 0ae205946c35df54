#pragma once
// The data writer's serialized-file writer: lays live engine objects out as a serialized file with the
// engine's own transfers (the type-tree kind for the stored trees, the streamed write for the data).
// Deterministic: the same objects with the same local ids give the same bytes.
//
// Object references become (file id, path id) pairs through a write session that knows where every
// object of the files being written goes (never through the live persistent manager): a reference to an
// object of the same file is (0, its local id); one to an object of another file of the session names
// that file in the external table (file id = position + 1); one to an object the session does not know
// is written as null.
#include <cstdint>
#include <functional>
#include <map>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializedFile/SerializedFileFormat.h"
#include "Runtime/Serialize/Transfer/TransferBase.h"

class Object;
class TypeTreeDocument;

// Where each object of the files being written is stored.
class SerializedWriteSession
{
  public:
    struct Location
    {
        core::string path;
        int64_t localID;
    };
    // Records (or moves) the object's place; also for objects that live in files written elsewhere.
    void Assign(int instanceID, const core::string& path, int64_t localID);
    const Location* Find(int instanceID) const;

  private:
    std::map<int, Location> m_Locations;
};

struct SerializedFileWriteOptions
{
    bool typeTrees = true;
    bool bigEndian = false;
    // Tests write versions the reader does not know.
    uint32_t formatVersion = SerializedFileFormat::kCurrentVersion;
    // Called for every object with its stored tree and data (this machine's byte order) open for
    // editing: renamed, retyped, removed or added fields, other versions. The edited tree is what the
    // file stores for the object's type.
    std::function<void(Object& object, TypeTreeDocument& document)> alterObject;
};

class SerializedFileWriter : public TransferReferenceContext
{
  public:
    SerializedFileWriter(SerializedWriteSession& session, const core::string& path,
                         const SerializedFileWriteOptions& options = SerializedFileWriteOptions());

    // Adds the object under the local id (0: one more than the highest so far). Returns the local id.
    int64_t AddObject(Object& object, int64_t localID = 0);
    const core::string& GetPath() const { return m_Path; }

    // The whole file. False (with a log) when an object could not be written or the file would reach
    // 4 GiB.
    bool Write(dynamic_array<uint8_t>& bytes);
    bool WriteToFile(const char* filePath);

    // Reference identification of the session (the reading side is not used when writing).
    void InstanceIDToFileIdentifier(int instanceID, int32_t& fileID, int64_t& pathID) override;
    int FileIdentifierToInstanceID(int32_t fileID, int64_t pathID) override { return 0; }
    Object* ResolveObject(int instanceID) override { return nullptr; }

  private:
    struct PendingObject
    {
        Object* object;
        int64_t localID;
    };
    // The object's stored tree and data as they go into the file.
    bool SerializeObject(Object& object, TypeTree& tree, dynamic_array<uint8_t>& data);
    uint32_t FindOrAddType(int32_t classID, TypeTree& tree, SerializedFileMetadata& metadata);

    SerializedWriteSession& m_Session;
    core::string m_Path;
    SerializedFileWriteOptions m_Options;
    std::map<int64_t, Object*> m_Objects;
    // The external files named so far while writing (file id = index + 1).
    dynamic_array<core::string> m_Externals;
};
