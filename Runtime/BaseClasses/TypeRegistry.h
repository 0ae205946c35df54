#pragma once
// The registry of run-time type records. At start-up every class registers its record (the generated
// list from Runtime/BaseClasses/EngineClasses.toml, through RegisterAllClasses); AssignTypeIndices then
// numbers the class tree depth-first with siblings in ascending name order, so that every class and
// its subclasses occupy one contiguous index range. After that the records, indices and the table of
// types by index are read-only (lookups take no lock), except for the placeholder records handed out
// for ClassIDs that no class carries, which are guarded by the registry's reader-writer lock.
#include <cstdint>
#include "Runtime/BaseClasses/IntKeyHashMap.h"
#include "Runtime/BaseClasses/ReadWriteLock.h"
#include "Runtime/BaseClasses/RuntimeTypeRecord.h"
#include "Runtime/Containers/dynamic_array.h"

// 32-bit FNV-1a over the name's bytes; names compared bytewise.
struct TypeNameHashTraits
{
    static uint32_t Hash(const char* name)
    {
        uint32_t hash = 0x811C9DC5u;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
            hash = (hash ^ *p) * 16777619u;
        return hash;
    }
    static bool Equal(const char* a, const char* b);
};

class TypeRegistry
{
  public:
    explicit TypeRegistry(MemLabelId label = kMemBaseObject);
    ~TypeRegistry();
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    // Registers one class: copies the descriptor's record into the live record and enters it into the
    // ClassID and name maps. A ClassID that is already registered is a fatal error.
    void RegisterRuntimeType(const RuntimeTypeDescriptor& descriptor);
    // A record without base, factory or size, module "Core".
    void RegisterNonObjectType(int32_t classID, RuntimeTypeRecord* liveRecord, const char* name,
                               const char* classNamespace);
    // The start-up list: the types that are not objects, then every class of the class list except
    // Object (registered by the object model's initialisation).
    void RegisterAllClasses();
    // Numbers the class tree and fills the table of types by index and the attribute class sets. Run
    // after every registration and before the first object is created (running it again renumbers).
    void AssignTypeIndices();

    // Initialise and post-initialise callbacks in ascending ClassID order; cleanups in descending order.
    void CallClassInitializers();
    void CallClassPostInitializers();
    void CallClassCleanups();

    // Exact: the name map. Case-insensitive (ASCII): the first match in the name map's order.
    const RuntimeTypeRecord* FindTypeByName(const char* name, bool caseInsensitive = false) const;
    const RuntimeTypeRecord* FindTypeByClassID(int32_t classID) const;
    // The placeholder record of a ClassID that is not registered (name "[UNREGISTERED]", size -1, no
    // factory); the same record for the same ClassID every time. Never null. Thread-safe.
    const RuntimeTypeRecord* FindOrCreatePlaceholder(int32_t classID);
    // Appends the type and all its subclasses in index order; onlyConcrete leaves out abstract ones.
    void FindAllDerivedClasses(const RuntimeTypeRecord* type, dynamic_array<const RuntimeTypeRecord*>& result,
                               bool onlyConcrete) const;

    const RuntimeTypeRecord* GetTypeByIndex(uint32_t index) const
    {
        return index < m_TypeCount ? m_TypesByIndex[index] : nullptr;
    }
    uint32_t GetTypeCount() const { return m_TypeCount; }
    uint32_t GetRegisteredCount() const { return m_ClassIDMap.GetCount(); }

    // The attribute's class set: bit i is set when the class with runtime type index i carries the
    // attribute. Null for an attribute type that the registry does not know.
    const uint32_t* GetAttributeClassSet(const RuntimeTypeRecord* attributeType) const;
    static bool IsClassInAttributeSet(const uint32_t* classSet, uint32_t runtimeTypeIndex)
    {
        return classSet != nullptr && runtimeTypeIndex < kMaxRuntimeTypeCount &&
               ((classSet[runtimeTypeIndex >> 5] >> (runtimeTypeIndex & 31)) & 1u) != 0;
    }

  private:
    struct ClassCallbacks
    {
        int32_t classID;
        RuntimeTypeCallback initialize;
        RuntimeTypeCallback postInitialize;
        RuntimeTypeCallback cleanup;
    };
    struct AttributeClassSet
    {
        const RuntimeTypeRecord* attributeType;
        uint32_t bits[kMaxRuntimeTypeCount / 32];
    };
    struct TreeNode
    {
        RuntimeTypeRecord* record;
        int32_t firstChild;
        int32_t nextSibling;
    };

    void RegisterRecord(const RuntimeTypeRecord& record, RuntimeTypeRecord* liveRecord);
    int32_t InsertTreeNode(dynamic_array<TreeNode>& nodes, RuntimeTypeRecord* record);
    uint32_t NumberTreeNode(dynamic_array<TreeNode>& nodes, int32_t node, uint32_t& counter);
    void FillAttributeClassSets();

    MemLabelId m_Label;
    IntKeyHashMap<RuntimeTypeRecord*> m_ClassIDMap;
    OpenAddressingHashMap<const char*, RuntimeTypeRecord*, TypeNameHashTraits> m_NameMap;
    IntKeyHashMap<RuntimeTypeRecord*> m_PlaceholderMap;
    ReadWriteLock m_PlaceholderLock;
    // Sorted by ClassID.
    dynamic_array<ClassCallbacks> m_Callbacks;
    dynamic_array<AttributeClassSet> m_AttributeClassSets;
    uint32_t m_TypeCount;
    const RuntimeTypeRecord* m_TypesByIndex[kMaxRuntimeTypeCount];
};

// The process's registry, created by the object model's runtime initialisation.
TypeRegistry& GetTypeRegistry();
bool HasTypeRegistry();
void CreateTypeRegistry();
void DestroyTypeRegistry();

template <class T> const RuntimeTypeRecord* TypeOf()
{
    return T::GetTypeStatic();
}
