#pragma once
// Test classes of the serialization tests (ClassIDs 919xxx): a behaviour and a named asset with fields
// of every stored form, object references among them; and helpers that write an object to bytes and read
// bytes into an object with the streamed kinds.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"

enum SerializeTestClassID : int32_t
{
    kClassIDSerializeTestBehaviour = 919001,
    kClassIDSerializeTestAsset = 919002,
};

// What the test classes' AwakeFromLoad and CheckConsistency record, in order ("Awake(asset,3)", ...).
std::vector<std::string>& SerializeTestJournal();

// A behaviour with a target transform and a list of other objects.
class SerializeTestBehaviour : public Behaviour
{
    VELMO_DECLARE_OBJECT(SerializeTestBehaviour, Behaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    SerializeTestBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override { ++addCount; }
    void RemoveFromManager() override { ++removeCount; }

    PPtr<Transform> target;
    std::vector<PPtr<Object>> others;
    float speed = 0.0f;
    int addCount = 0;
    int removeCount = 0;
};

// A named asset with a value of most stored forms and a reference to another asset.
class SerializeTestAsset : public NamedObject
{
    VELMO_DECLARE_OBJECT(SerializeTestAsset, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    SerializeTestAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // With s_DereferenceAfterRead, AfterDataRead dereferences an object that is not loaded (an id of the
    // persistent range that nothing has).
    void AfterDataRead() override;
    static bool s_DereferenceAfterRead;

    int32_t number = 0;
    uint8_t small = 0;
    std::vector<core::string> words;
    Vector3f point;
    Quaternionf rotation = Quaternionf::identity();
    ColorRGBA32 colour;
    PPtr<SerializeTestAsset> next;
    std::vector<int> awakeModes;
};

namespace serialize_test
{
std::vector<uint8_t> WriteObject(Object& object, uint32_t flags = 0);
// Reads the bytes into the object; true when the read ended exactly at their end without failing.
bool ReadObject(const std::vector<uint8_t>& bytes, Object& object, uint32_t flags = 0);
// The instance ids an object references with the meta flags in force, in visiting order (the
// remapping kind without write-back).
std::vector<std::pair<int, uint32_t>> CollectReferences(Object& object, uint32_t flags = 0);
} // namespace serialize_test
