#include "Runtime/Mono/CommonManagedClasses.h"
#include <cstring>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"

namespace
{
CommonManagedClasses gCommonClasses{};

struct CorlibSlot
{
    ScriptingClass* CommonManagedClasses::*slot;
    const char* nameSpace;
    const char* name;
};
const CorlibSlot kCorlibSlots[] = {
    {&CommonManagedClasses::system_Enum, "System", "Enum"},
    {&CommonManagedClasses::iEnumerator, "System.Collections", "IEnumerator"},
    {&CommonManagedClasses::system_Object, "System", "Object"},
    {&CommonManagedClasses::system_Type, "System", "Type"},
    {&CommonManagedClasses::system_ValueType, "System", "ValueType"},
    {&CommonManagedClasses::system_Attribute, "System", "Attribute"},
    {&CommonManagedClasses::fixedBufferAttribute, "System.Runtime.CompilerServices", "FixedBufferAttribute"},
    {&CommonManagedClasses::intPtr, "System", "IntPtr"},
    {&CommonManagedClasses::uInt16, "System", "UInt16"},
    {&CommonManagedClasses::uInt32, "System", "UInt32"},
    {&CommonManagedClasses::uInt64, "System", "UInt64"},
    {&CommonManagedClasses::int16, "System", "Int16"},
    {&CommonManagedClasses::int32, "System", "Int32"},
    {&CommonManagedClasses::int64, "System", "Int64"},
    {&CommonManagedClasses::boolean, "System", "Boolean"},
    {&CommonManagedClasses::multicastDelegate, "System", "MulticastDelegate"},
    {&CommonManagedClasses::attributeUsageAttribute, "System", "AttributeUsageAttribute"},
    {&CommonManagedClasses::hashtable, "System.Collections", "Hashtable"},
    {&CommonManagedClasses::arrayList, "System.Collections", "ArrayList"},
    {&CommonManagedClasses::dateTime, "System", "DateTime"},
    {&CommonManagedClasses::iDictionary, "System.Collections", "IDictionary"},
    {&CommonManagedClasses::iList, "System.Collections", "IList"},
    {&CommonManagedClasses::sByte, "System", "SByte"},
    {&CommonManagedClasses::byte, "System", "Byte"},
    {&CommonManagedClasses::character, "System", "Char"},
    {&CommonManagedClasses::string, "System", "String"},
    {&CommonManagedClasses::single, "System", "Single"},
    {&CommonManagedClasses::floatDouble, "System", "Double"},
};

struct CorlibMethodSlot
{
    const ScriptingMethod* CommonManagedClasses::*slot;
    const char* nameSpace;
    const char* className;
    const char* methodName;
};
const CorlibMethodSlot kCorlibMethodSlots[] = {
    {&CommonManagedClasses::iEnumerator_MoveNext, "System.Collections", "IEnumerator", "MoveNext"},
    {&CommonManagedClasses::iEnumerator_Current, "System.Collections", "IEnumerator", "get_Current"},
    {&CommonManagedClasses::iDisposable_Dispose, "System", "IDisposable", "Dispose"},
};
} // namespace

CommonManagedClasses& GetCommonManagedClasses()
{
    return gCommonClasses;
}

void SetupCommonManagedClasses(CommonManagedClasses& table)
{
    RunModuleClassCacheBuilders();
    table.velmoEngineImage = VelmoEngine::Object::StaticClass()->image;
    for (const CorlibSlot& entry : kCorlibSlots)
        table.*entry.slot = ScriptingCorlibClassOrLog(entry.nameSpace, entry.name);
    table.floatSingleArray = table.single != nullptr ? ScriptingClassGetArrayClass(table.single, 1) : nullptr;
    for (const CorlibMethodSlot& entry : kCorlibMethodSlots)
        table.*entry.slot = ScriptingCorlibMethodOrLog(entry.nameSpace, entry.className, entry.methodName);
}

void ClearCommonManagedClasses(CommonManagedClasses& table)
{
    RunModuleClassCacheCleanups();
    std::memset(static_cast<void*>(&table), 0, sizeof(table));
}
