#pragma once
// Instantiation: deep copies of engine objects. Copying a game object, or any component of one, copies
// the whole game object with its components and its complete child hierarchy; copying any other object
// copies that one object. References between objects of the copied set point at the copies afterwards;
// references to anything outside the set stay as they were. Copies are named after their source with
// "(Clone)" appended, woken with AwakeFromLoad(4) and optionally placed under a parent and at a world
// position and rotation. Main thread only.
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/Transfer/PPtrRemapTransfer.h"

class Object;
class Transform;
struct Quaternionf;
struct Vector3f;

// One copied object: its source's instance id and its copy's.
struct TempRemapPair
{
    int32_t source;
    int32_t clone;
};
// The pairs of one instantiation, sorted by source id once the copies exist.
typedef dynamic_array<TempRemapPair> TempRemapTable;

// The remapping that redirects references to copies: a source id found in the (sorted) table becomes its
// copy's id; any other id stays.
class RemapFunctorTempRemapTable : public PPtrRemapTransfer::Functor
{
  public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    int Remap(int instanceID, uint32_t metaFlags) override;

  private:
    const TempRemapTable& m_Table;
};

// The four entry points; each returns the copy of source (null when nothing could be copied).
Object* CloneObject(Object& source);
// A persistent parent logs an error and gives an unparented copy. With worldPositionStays the copy takes
// the source's world pose; otherwise it keeps the source's local values, now under the parent.
Object* CloneObjectWithParent(Object& source, Transform& parent, bool worldPositionStays);
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
// A parent whose game object is being destroyed, or a persistent parent, logs an error and gives an
// unparented copy.
Object* InstantiateObjectWithParent(Object& source, Transform& parent, const Vector3f& position,
                                    const Quaternionf& rotation);

// The steps: produces the copies and copies their data (no renaming, placing or waking).
Object* CloneObjectImpl(Object& source, Transform* parent, TempRemapTable& table);
// CloneObjectImpl, renaming, then the copy's transform at the world position and rotation.
Object* InstantiateObjectImpl(Object& source, Transform* parent, const Vector3f& position,
                              const Quaternionf& rotation, TempRemapTable& table);
// Clears the copies' hide flags and wakes them (mode 4, no consistency pass); a copy that is a transform
// is replaced by the transform its game object has afterwards.
void AwakeAndActivateClonedObjects(Object*& clone, const TempRemapTable& table);
