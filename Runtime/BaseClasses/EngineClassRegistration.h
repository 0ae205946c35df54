#pragma once
// What the registration generated from Runtime/BaseClasses/EngineClasses.toml provides (the source is
// written into the build tree by Tools/ClassRegistryGenerator). The ClassID constants and the attribute
// type records are in the generated header "Runtime/BaseClasses/EngineClassIDs.h".
#include <cstddef>
#include <cstdint>

class TypeRegistry;
struct RuntimeTypeRecord;

// Registers Object's own record (the object model's runtime initialisation does this).
void RegisterObjectRootType(TypeRegistry& registry);
// Registers the types that are not objects, then every class of the list except Object whose library the
// program links: the object model's own classes, then those of each library above it (see the class list).
void RegisterEngineTypes(TypeRegistry& registry);

// The attribute types of the build (each identified by its record's address).
const RuntimeTypeRecord* const* GetEngineAttributeTypes(size_t& count);

// The class list as written: qualified name, ClassID and the base's ClassID (-1 for Object).
struct EngineClassListEntry
{
    const char* qualifiedName;
    int32_t classID;
    int32_t baseClassID;
    bool isAbstract;
    bool isSealed;
    bool hasCppType;
    // The library that holds the class ("" for the object model's own): registered only where linked.
    const char* library;
};
const EngineClassListEntry* GetEngineClassList(size_t& count);

struct EngineNonObjectTypeEntry
{
    const char* name;
    int32_t classID;
};
const EngineNonObjectTypeEntry* GetEngineNonObjectTypeList(size_t& count);

// The component requirement tables' data, by ClassID. Each rule applies to the class and its
// subclasses.
struct ComponentClassPair
{
    int32_t classID;
    int32_t otherClassID;
};
// (class, required class)
const ComponentClassPair* GetComponentRequirementPairs(size_t& count);
// (class, conflicting class)
const ComponentClassPair* GetComponentConflictPairs(size_t& count);
// Classes of which more than one component may sit on one game object.
const int32_t* GetRepeatableComponentClassIDs(size_t& count);
