#include "Runtime/BaseClasses/ComponentRequirementTables.h"
#include <algorithm>
#include <functional>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace ComponentRequirementTablesInternals
{
ComponentRequirementTables* gEngineTables = nullptr;
const ComponentRequirementTables* gInstalledTables = nullptr;

bool RecordAddressLess(const RuntimeTypeRecord* a, const RuntimeTypeRecord* b)
{
    return std::less<const RuntimeTypeRecord*>()(a, b);
}

// The type indices a rule on the class reaches, the class's and its subclasses', as [first, end); empty
// when the class is unknown or was never numbered.
void RuleIndexRange(const RuntimeTypeRecord* type, uint32_t typeCount, uint32_t& first, uint32_t& end)
{
    first = 0;
    end = 0;
    if (type == nullptr || type->runtimeTypeIndex == kUndefinedRuntimeTypeIndex)
        return;
    first = type->runtimeTypeIndex;
    end = std::min(type->runtimeTypeIndex + type->descendantCount, typeCount);
}

void FreeEngineRequirementTables(void*)
{
    if (gEngineTables != nullptr)
        VELMO_DELETE(gEngineTables, kMemBaseObject);
    gEngineTables = nullptr;
    gInstalledTables = nullptr;
}

RegisterRuntimeInitializeAndCleanup gRequirementTablesCleanup(nullptr, FreeEngineRequirementTables, 1);
} // namespace ComponentRequirementTablesInternals

using namespace ComponentRequirementTablesInternals;

ComponentRequirementTables::ComponentRequirementTables(MemLabelId label)
    : m_Label(label), m_TypeCount(0), m_RequiredSpans(label), m_ConflictSpans(label),
      m_RequiredClasses(label), m_ConflictingClasses(label), m_Repeatable(label)
{
}

void ComponentRequirementTables::ExpandPairs(const TypeRegistry& registry, const ComponentClassPair* pairs,
                                             size_t count, dynamic_array<IndexedClass>& expanded)
{
    for (size_t i = 0; i < count; ++i)
    {
        const RuntimeTypeRecord* type = registry.FindTypeByClassID(pairs[i].classID);
        const RuntimeTypeRecord* other = registry.FindTypeByClassID(pairs[i].otherClassID);
        if (other == nullptr)
            continue;
        uint32_t first, end;
        RuleIndexRange(type, registry.GetTypeCount(), first, end);
        for (uint32_t index = first; index < end; ++index)
            expanded.push_back(IndexedClass{index, other});
    }
}

void ComponentRequirementTables::FillLists(dynamic_array<IndexedClass>& expanded, dynamic_array<Span>& spans,
                                           dynamic_array<const RuntimeTypeRecord*>& classes)
{
    std::sort(expanded.begin(), expanded.end(),
              [](const IndexedClass& a, const IndexedClass& b) {
                  return a.typeIndex != b.typeIndex ? a.typeIndex < b.typeIndex
                                                    : RecordAddressLess(a.other, b.other);
              });
    spans.clear();
    spans.resize(m_TypeCount);
    classes.clear();
    for (size_t i = 0; i < expanded.size(); ++i)
    {
        const IndexedClass& entry = expanded[i];
        // A class reached by two rules (its own and a base's) is listed once.
        if (i > 0 && expanded[i - 1].typeIndex == entry.typeIndex && expanded[i - 1].other == entry.other)
            continue;
        Span& span = spans[entry.typeIndex];
        if (span.count == 0)
            span.offset = static_cast<uint32_t>(classes.size());
        ++span.count;
        classes.push_back(entry.other);
    }
}

void ComponentRequirementTables::Build(const TypeRegistry& registry, const ComponentClassPair* requirements,
                                       size_t requirementCount, const ComponentClassPair* conflicts,
                                       size_t conflictCount, const int32_t* repeatable,
                                       size_t repeatableCount)
{
    m_TypeCount = registry.GetTypeCount();
    dynamic_array<IndexedClass> expanded(kMemTempAlloc);
    ExpandPairs(registry, requirements, requirementCount, expanded);
    FillLists(expanded, m_RequiredSpans, m_RequiredClasses);
    expanded.clear();
    ExpandPairs(registry, conflicts, conflictCount, expanded);
    FillLists(expanded, m_ConflictSpans, m_ConflictingClasses);

    m_Repeatable.clear();
    m_Repeatable.resize(m_TypeCount, 0);
    for (size_t i = 0; i < repeatableCount; ++i)
    {
        uint32_t first, end;
        RuleIndexRange(registry.FindTypeByClassID(repeatable[i]), m_TypeCount, first, end);
        for (uint32_t index = first; index < end; ++index)
            m_Repeatable[index] = 1;
    }
}

const RuntimeTypeRecord* const*
ComponentRequirementTables::Lookup(const dynamic_array<Span>& spans,
                                   const dynamic_array<const RuntimeTypeRecord*>& classes,
                                   const RuntimeTypeRecord* type, size_t& count)
{
    count = 0;
    if (type == nullptr || type->runtimeTypeIndex >= spans.size())
        return nullptr;
    const Span& span = spans[type->runtimeTypeIndex];
    if (span.count == 0)
        return nullptr;
    count = span.count;
    return classes.data() + span.offset;
}

const RuntimeTypeRecord* const* ComponentRequirementTables::GetRequiredClasses(const RuntimeTypeRecord* type,
                                                                               size_t& count) const
{
    return Lookup(m_RequiredSpans, m_RequiredClasses, type, count);
}

bool ComponentRequirementTables::IsClassRequired(const RuntimeTypeRecord* type,
                                                 const RuntimeTypeRecord* requiredClass) const
{
    size_t count;
    const RuntimeTypeRecord* const* classes = GetRequiredClasses(type, count);
    return count != 0 && std::binary_search(classes, classes + count, requiredClass, RecordAddressLess);
}

const RuntimeTypeRecord* const*
ComponentRequirementTables::GetConflictingClasses(const RuntimeTypeRecord* type, size_t& count) const
{
    return Lookup(m_ConflictSpans, m_ConflictingClasses, type, count);
}

bool ComponentRequirementTables::IsRepeatable(const RuntimeTypeRecord* type) const
{
    return type != nullptr && type->runtimeTypeIndex < m_Repeatable.size() &&
           m_Repeatable[type->runtimeTypeIndex] != 0;
}

const ComponentRequirementTables& GetComponentRequirementTables()
{
    if (gInstalledTables != nullptr)
        return *gInstalledTables;
    if (gEngineTables == nullptr)
    {
        gEngineTables = VELMO_NEW(ComponentRequirementTables, kMemBaseObject)(kMemBaseObject);
        size_t requirementCount, conflictCount, repeatableCount;
        const ComponentClassPair* requirements = GetComponentRequirementPairs(requirementCount);
        const ComponentClassPair* conflicts = GetComponentConflictPairs(conflictCount);
        const int32_t* repeatable = GetRepeatableComponentClassIDs(repeatableCount);
        gEngineTables->Build(GetTypeRegistry(), requirements, requirementCount, conflicts, conflictCount,
                             repeatable, repeatableCount);
    }
    return *gEngineTables;
}

const ComponentRequirementTables* SetComponentRequirementTables(const ComponentRequirementTables* tables)
{
    const ComponentRequirementTables* previous = gInstalledTables;
    gInstalledTables = tables;
    return previous;
}
