#pragma once
// The requirement tables of component classes: which classes a component needs beside it on its game
// object, which classes it cannot share a game object with, and whether more than one component of a
// class may sit on one game object.
//
// The rules are (class, other class) pairs by ClassID (generated from the [components] section of
// Runtime/BaseClasses/EngineClasses.toml). Each rule applies to the class and all its subclasses, so the
// tables are expanded per runtime type index when they are built: a class's required classes are the
// union of the pairs of the class and of its bases, kept as a list sorted by record address (searched by
// bisection); its conflicting classes likewise. A class is repeatable when it or one of its bases is in
// the repeatable set.
//
// The engine's tables (GetComponentRequirementTables) are built once on first use, after the type
// registry has numbered the class tree; they are read-only afterwards and read on the main thread.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/EngineClassRegistration.h"
#include "Runtime/BaseClasses/RuntimeTypeRecord.h"
#include "Runtime/Containers/dynamic_array.h"

class TypeRegistry;

class ComponentRequirementTables
{
  public:
    explicit ComponentRequirementTables(MemLabelId label = kMemBaseObject);

    // Fills the tables from the rules, resolving ClassIDs through the registry (whose type indices must be
    // assigned). Rules naming a ClassID the registry does not know are left out. Replaces earlier content.
    void Build(const TypeRegistry& registry, const ComponentClassPair* requirements, size_t requirementCount,
               const ComponentClassPair* conflicts, size_t conflictCount, const int32_t* repeatable,
               size_t repeatableCount);

    // The classes a component of the type needs, sorted by record address; count 0 (and a null result)
    // for a class without requirements or a type outside the numbered tree.
    const RuntimeTypeRecord* const* GetRequiredClasses(const RuntimeTypeRecord* type, size_t& count) const;
    // Whether requiredClass (exactly that record) is among the type's required classes (bisection).
    bool IsClassRequired(const RuntimeTypeRecord* type, const RuntimeTypeRecord* requiredClass) const;
    // The classes a component of the type conflicts with, sorted by record address.
    const RuntimeTypeRecord* const* GetConflictingClasses(const RuntimeTypeRecord* type, size_t& count) const;
    // Whether more than one component of the type may sit on one game object.
    bool IsRepeatable(const RuntimeTypeRecord* type) const;

  private:
    struct Span
    {
        uint32_t offset = 0;
        uint32_t count = 0;
    };
    // One expanded rule: the runtime type index it applies to and the other class.
    struct IndexedClass
    {
        uint32_t typeIndex;
        const RuntimeTypeRecord* other;
    };

    static void ExpandPairs(const TypeRegistry& registry, const ComponentClassPair* pairs, size_t count,
                            dynamic_array<IndexedClass>& expanded);
    void FillLists(dynamic_array<IndexedClass>& expanded, dynamic_array<Span>& spans,
                   dynamic_array<const RuntimeTypeRecord*>& classes);
    static const RuntimeTypeRecord* const* Lookup(const dynamic_array<Span>& spans,
                                                  const dynamic_array<const RuntimeTypeRecord*>& classes,
                                                  const RuntimeTypeRecord* type, size_t& count);

    MemLabelId m_Label;
    uint32_t m_TypeCount;
    // Indexed by runtime type index.
    dynamic_array<Span> m_RequiredSpans;
    dynamic_array<Span> m_ConflictSpans;
    dynamic_array<const RuntimeTypeRecord*> m_RequiredClasses;
    dynamic_array<const RuntimeTypeRecord*> m_ConflictingClasses;
    dynamic_array<uint8_t> m_Repeatable;
};

// The engine's tables, built from the generated rules on first use (or the tables installed with
// SetComponentRequirementTables).
const ComponentRequirementTables& GetComponentRequirementTables();
// Installs other tables in place of the engine's (tests); null goes back to the engine's. Returns the
// previously installed tables (null when the engine's were in use).
const ComponentRequirementTables* SetComponentRequirementTables(const ComponentRequirementTables* tables);
