// The runtime interface layer: lookups with their messages, the method search and its flags, virtual
// method look-up, element sizes, string conversion, arrays and the table of common classes.
#include <gtest/gtest.h>
#include <string>
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Runtime/Mono/CommonManagedClasses.h"
#include "Runtime/Mono/ManagedRuntime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingReflection.h"
#include "Runtime/Testing/LogCapture.h"

namespace ScriptingApiTests
{
using Korlex::Class;
using Korlex::MethodInfo;
using Korlex::ParameterInfo;

Korlex::Object* InvokeNothing(const MethodInfo*, Korlex::Object*, void* const*)
{
    return nullptr;
}

// Base <- Derived, with Update overloads, a virtual Speak overridden in Derived, an open generic method,
// and a path of nested classes Outer/Inner/Deepest.
Class gBase{.name = "Base", .nameSpace = "Lookup", .parent = &Korlex::gObjectClass};
Class gDerived{.name = "Derived", .nameSpace = "Lookup", .parent = &gBase};
const ParameterInfo kOneInt[] = {{"value", &Korlex::gInt32Class}};
const MethodInfo kBaseMethods[] = {
    {.name = "Speak", .declaringClass = &gBase, .flags = Korlex::kMethodVirtual, .invoker = &InvokeNothing},
    {.name = "Awake", .declaringClass = &gBase, .invoker = &InvokeNothing},
    {.name = "Plain", .declaringClass = &gBase, .invoker = &InvokeNothing},
};
const MethodInfo kDerivedMethods[] = {
    {.name = "Update", .declaringClass = &gDerived, .parameters = kOneInt, .invoker = &InvokeNothing},
    {.name = "Make", .declaringClass = &gDerived, .invoker = &InvokeNothing, .isGenericDefinition = true},
    {.name = "Speak",
     .declaringClass = &gDerived,
     .flags = Korlex::kMethodVirtual,
     .invoker = &InvokeNothing,
     .overrides = &kBaseMethods[0]},
    {.name = "Plain", .declaringClass = &gDerived, .invoker = &InvokeNothing},
};
Class gDeepest{.name = "Deepest", .nameSpace = ""};
Class* const kInnerNested[] = {&gDeepest};
Class gInner{.name = "Inner", .nameSpace = "", .nestedClasses = kInnerNested};
Class* const kOuterNested[] = {&gInner};
Class gOuter{
    .name = "Outer", .nameSpace = "Lookup", .parent = &Korlex::gObjectClass, .nestedClasses = kOuterNested};
Class gMode{.name = "Mode",
            .nameSpace = "Lookup",
            .parent = &Korlex::gEnumClass,
            .elementType = Korlex::kElementValueType,
            .isValueType = true,
            .isEnum = true,
            .containsReferences = false,
            .instanceSize = 20,
            .elementClass = &Korlex::gInt32Class};
Class gTriple{.name = "Triple",
              .nameSpace = "Lookup",
              .parent = &Korlex::gValueTypeClass,
              .elementType = Korlex::kElementValueType,
              .isValueType = true,
              .containsReferences = false,
              .instanceSize = 28};
Korlex::FieldInfo kHolderFields[] = {{.name = "mode", .type = &gMode, .offset = 16}};
Class gHolder{.name = "Holder",
              .nameSpace = "Lookup",
              .parent = &Korlex::gObjectClass,
              .instanceSize = 20,
              .fields = kHolderFields};

class ScriptingApi : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(InitializeManagedRuntime(""));
        static bool registered = false;
        if (registered)
            return;
        registered = true;
        gBase.methods = kBaseMethods;
        gDerived.methods = kDerivedMethods;
        gInner.declaringClass = &gOuter;
        gDeepest.declaringClass = &gInner;
        kHolderFields[0].declaringClass = &gHolder;
        Korlex::Image* image = Korlex::RegisterImage("BridgeLookup.dll");
        for (Class* klass : {&gBase, &gDerived, &gOuter, &gMode, &gTriple, &gHolder})
            Korlex::RegisterClass(image, klass);
    }
};

TEST_F(ScriptingApi, ClassLookupsFollowNestedPathsAndLogWhenMissing)
{
    EXPECT_EQ(ScriptingClassLookup("BridgeLookup.dll", "Lookup", "Outer/Inner/Deepest"), &gDeepest);
    EXPECT_EQ(ScriptingClassLookup("BridgeLookup", "Lookup", "Outer/Deepest"), nullptr);
    EXPECT_EQ(ScriptingClassLookup("BridgeLookup.dll", "Lookup", "Derived"), &gDerived);
    EXPECT_EQ(ScriptingClassLookup("Missing.dll", "Lookup", "Derived"), nullptr);
    LogCapture log;
    EXPECT_EQ(ScriptingClassLookupOrLog("BridgeLookup.dll", "Lookup", "Nothing"), nullptr);
    EXPECT_TRUE(log.Has("Unable to find type [BridgeLookup.dll]Lookup.Nothing", kLogModeError));
    EXPECT_EQ(ScriptingMethodLookupOrLog("BridgeLookup.dll", "Lookup", "Derived", "Fly"), nullptr);
    EXPECT_TRUE(log.Has("Unable to find method Fly in [BridgeLookup.dll]Lookup.Derived"));
    EXPECT_EQ(ScriptingMethodLookup("BridgeLookup.dll", "Lookup", "Derived", "Awake"), &kBaseMethods[1]);
    EXPECT_EQ(ScriptingCorlibClassOrLog("System", "Nothing"), nullptr);
    EXPECT_TRUE(log.Has("Unable to find corlib type System.Nothing"));
    EXPECT_EQ(ScriptingCorlibClassOrLog("System", "String"), &Korlex::gStringClass);
    EXPECT_EQ(ScriptingClassGetDeclaringClass(&gDeepest), &gInner);
}

TEST_F(ScriptingApi, TheMethodSearchHonoursCountsFlagsAndGenericDefinitions)
{
    EXPECT_EQ(ScriptingClassFindMethod(&gDerived, "Update", -1, 0), &kDerivedMethods[0]);
    EXPECT_EQ(ScriptingClassFindMethod(&gDerived, "Update", 0, 0), nullptr);
    EXPECT_EQ(ScriptingClassFindMethod(&gDerived, "Awake", -1, 0), &kBaseMethods[1]);
    EXPECT_EQ(ScriptingClassFindMethod(&gDerived, "Awake", -1, Korlex::kMethodSearchDeclaredOnly), nullptr);
    EXPECT_EQ(ScriptingClassFindMethod(&gDerived, "Make", -1, 0), nullptr);
    EXPECT_EQ(ScriptingClassFindMethod(&gDerived, "Update", -1, Korlex::kMethodSearchNoParameters), nullptr);
    EXPECT_EQ(ScriptingClassFindMethodInHierarchy(&gDerived, "Awake", 0), &kBaseMethods[1]);
    EXPECT_EQ(ScriptingClassFindMethodUpTo("Awake", &gDerived, &gBase), nullptr);
    EXPECT_EQ(ScriptingClassFindMethodUpTo("Awake", &gDerived, &Korlex::gObjectClass), &kBaseMethods[1]);
    EXPECT_EQ(ScriptingMethodGetParameterType(&kDerivedMethods[0], 0), &Korlex::gInt32Class);
    EXPECT_EQ(ScriptingMethodGetParameterType(&kDerivedMethods[0], 1), nullptr);
    dynamic_array<const ScriptingMethod*> declared;
    ScriptingClassGetMethods(&gDerived, declared);
    EXPECT_EQ(declared.size(), 4u);
}

TEST_F(ScriptingApi, VirtualMethodsResolveToTheObjectsOverride)
{
    Korlex::Object* derived = ScriptingObjectNew(&gDerived);
    Korlex::Object* base = ScriptingObjectNew(&gBase);
    EXPECT_EQ(ScriptingObjectGetVirtualMethod(derived, &kBaseMethods[0]), &kDerivedMethods[2]);
    EXPECT_EQ(ScriptingObjectGetVirtualMethod(base, &kBaseMethods[0]), &kBaseMethods[0]);
    // A non-virtual method comes back unchanged even when the derived class hides it.
    EXPECT_EQ(ScriptingObjectGetVirtualMethod(derived, &kBaseMethods[2]), &kBaseMethods[2]);
}

TEST_F(ScriptingApi, ElementSizesFollowTheElementKinds)
{
    struct Row
    {
        Class* klass;
        int size;
    };
    const Row rows[] = {{&Korlex::gBooleanClass, 1},
                        {&gMode, 4},
                        {&gTriple, 12},
                        {&gDerived, 8},
                        {&Korlex::gStringClass, 8},
                        {&Korlex::gDoubleClass, 8},
                        {&Korlex::gCharClass, 2}};
    for (const Row& row : rows)
        EXPECT_EQ(ScriptingClassArrayElementSize(row.klass), row.size) << row.klass->name;
    EXPECT_EQ(ScriptingClassGetArrayElementSize(ScriptingClassGetArrayClass(&gTriple, 1)), 12);
    EXPECT_EQ(ScriptingClassGetEnumBaseType(&gMode), &Korlex::gInt32Class);
    EXPECT_EQ(ScriptingClassGetEnumBaseType(&gTriple), nullptr);
    EXPECT_EQ(FormatUnsupportedEnumTypeMessage(&kHolderFields[0]),
              "Unsupported enum type 'System.Int32' used for field 'mode' in class 'Holder'");
}

TEST_F(ScriptingApi, StringsConvertLenientlyWithAndWithoutTheStackBuffer)
{
    EXPECT_EQ(ScriptingStringToCoreString(nullptr), "");
    EXPECT_EQ(ScriptingStringToCoreString(ScriptingStringNew("")), "");
    const char16_t loneHigh[] = {u'a', 0xD800, u'b'};
    EXPECT_EQ(ScriptingStringToCoreString(Korlex::NewString({loneHigh, 3})), "a\xED\xA0\x80"
                                                                             "b");
    for (int units : {499, 500, 1200})
    {
        std::string text;
        for (int i = 0; i < units; ++i)
            text += (i % 2 == 0) ? "\xE2\x82\xAC" : "x"; // the euro sign takes 3 bytes
        ScriptingString* managed = ScriptingStringNewWithLength(text.data(), text.size());
        ASSERT_EQ(ScriptingStringGetLength(managed), units);
        EXPECT_EQ(ScriptingStringToCoreString(managed), text.c_str()) << units;
    }
    const char withNul[] = {'a', '\0', 'b'};
    EXPECT_EQ(ScriptingStringGetLength(ScriptingStringNewWithLength(withNul, 3)), 3);
}

TEST_F(ScriptingApi, ArraysAndTypesAtTheirEdges)
{
    EXPECT_EQ(ScriptingArrayLength(nullptr), 0);
    EXPECT_EQ(ScriptingClassGetSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(ScriptingClassGetSystemType(&gDerived)), &gDerived);
    Korlex::Exception* overflow =
        Korlex::CatchManaged([] { ScriptingArrayNew(&Korlex::gInt32Class, 2147483648LL); });
    ASSERT_NE(overflow, nullptr);
    EXPECT_EQ(overflow->GetClass(), &Korlex::gOverflowExceptionClass);
    EXPECT_EQ(Korlex::ToUtf8(overflow->GetMessage()), "Arithmetic operation resulted in an overflow.");

    ScriptingArray* strings = ScriptingArrayNew(&Korlex::gStringClass, 3);
    ScriptingArraySetString(strings, 2, ScriptingStringNew("last"));
    EXPECT_EQ(ScriptingArrayLength(strings), 3);
    EXPECT_EQ(ScriptingArrayGetObject(strings, 0), nullptr);
    EXPECT_EQ(ScriptingStringToCoreString(static_cast<ScriptingString*>(ScriptingArrayGetObject(strings, 2))),
              "last");
    EXPECT_EQ(ScriptingArrayElementAddress(strings, 1, 8), reinterpret_cast<char*>(strings) + 40);
    Korlex::Object* const objects[] = {ScriptingStringNew("a"), nullptr, ScriptingArrayGetString(strings, 2)};
    ScriptingArray* copied = ScriptingArrayNewFromObjects(objects, 3, &Korlex::gStringClass);
    EXPECT_EQ(ScriptingArrayLength(copied), 3);
    EXPECT_EQ(ScriptingArrayGetObject(copied, 0), objects[0]);
    EXPECT_EQ(ScriptingArrayGetObject(copied, 1), nullptr);
    EXPECT_EQ(ScriptingStringToUTF8(ScriptingArrayGetString(copied, 2)), "last");
    EXPECT_EQ(ScriptingStringGetChars(ScriptingArrayGetString(copied, 2))[0], u'l');

    const ScriptingType* arrayType = ScriptingClassGetArrayClass(&Korlex::gInt32Class, 1);
    EXPECT_EQ(ScriptingTypeGetKind(arrayType), Korlex::kElementSzArray);
    EXPECT_EQ(ScriptingClassFromTypeOrElement(arrayType), &Korlex::gInt32Class);
    EXPECT_EQ(ScriptingClassFromType(arrayType), arrayType);
    char* name = ScriptingTypeGetName(arrayType);
    EXPECT_STREQ(name, "System.Int32[]");
    ScriptingFree(name);
}

int gBuilderRuns = 0;
int gCleanupRuns = 0;
void CountBuilder()
{
    ++gBuilderRuns;
}
void CountCleanup()
{
    ++gCleanupRuns;
}

TEST_F(ScriptingApi, CommonClassesFillWhatTheCorlibHasAndLogWhatItLacks)
{
    RegisterModuleClassCache(&CountBuilder, &CountCleanup);
    RegisterModuleClassCache(&CountBuilder, &CountCleanup);
    CommonManagedClasses table{};
    LogCapture log;
    gBuilderRuns = gCleanupRuns = 0;
    SetupCommonManagedClasses(table);
    EXPECT_EQ(gBuilderRuns, 1);
    EXPECT_NE(table.velmoEngineImage, nullptr);
    EXPECT_EQ(table.string, &Korlex::gStringClass);
    EXPECT_EQ(table.multicastDelegate, &Korlex::gMulticastDelegateClass);
    EXPECT_EQ(table.floatSingleArray, ScriptingClassGetArrayClass(&Korlex::gSingleClass, 1));
    EXPECT_EQ(table.hashtable, nullptr);
    EXPECT_TRUE(log.Has("Unable to find corlib type System.Collections.Hashtable", kLogModeError));
    ClearCommonManagedClasses(table);
    EXPECT_EQ(gCleanupRuns, 1);
    EXPECT_EQ(table.string, nullptr);
}
} // namespace ScriptingApiTests
