// Class records, images, relations, System.Type objects, static constructors and element sizes.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/SystemType.h"
#include "Platform/Korlex/Tests/KorlexTestSupport.h"

using namespace Korlex;

namespace
{
// A small hierarchy: IShape <- IRound (interfaces), Base <- Derived (implements IRound), nested classes.
Class gIShape{.name = "IShape", .nameSpace = "Geo", .flags = kTypeInterface | kTypeAbstract};
Class* const kIRoundBases[] = {&gIShape};
Class gIRound{.name = "IRound", .nameSpace = "Geo", .flags = kTypeInterface | kTypeAbstract, .interfaces = kIRoundBases};
Class gBase{.name = "Base", .nameSpace = "Geo", .parent = &gObjectClass, .instanceSize = 24};
Class* const kDerivedInterfaces[] = {&gIRound};
const FieldInfo kBaseFields[] = {{.name = "m_Id", .flags = kFieldPrivate, .type = &gInt32Class, .offset = 16}};
const FieldInfo kDerivedFields[] = {{.name = "m_Radius", .flags = kFieldPublic, .type = &gSingleClass, .offset = 24},
                                    {.name = "m_Id", .flags = kFieldPublic, .type = &gInt64Class, .offset = 32}};
Class gDerived{.name = "Derived",
               .nameSpace = "Geo",
               .parent = &gBase,
               .instanceSize = 40,
               .fields = kDerivedFields,
               .interfaces = kDerivedInterfaces};
Class gDeepest{.name = "Deepest", .nameSpace = "", .instanceSize = 16};
Class* const kInnerNested[] = {&gDeepest};
Class gInner{.name = "Inner", .nameSpace = "", .instanceSize = 16, .nestedClasses = kInnerNested};
Class* const kOuterNested[] = {&gInner};
Class gOuter{.name = "Outer", .nameSpace = "Geo", .parent = &gObjectClass, .nestedClasses = kOuterNested};

Class gInt32Enum{.name = "Mode", .nameSpace = "Geo", .parent = &gEnumClass, .elementType = kElementValueType,
                 .isValueType = true, .isEnum = true, .containsReferences = false, .instanceSize = 20,
                 .elementClass = &gInt32Class};
Class gStruct28{.name = "Triple", .nameSpace = "Geo", .parent = &gValueTypeClass, .elementType = kElementValueType,
                .isValueType = true, .containsReferences = false, .instanceSize = 28};

class KorlexClasses : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        gBase.fields = kBaseFields;
        gDeepest.declaringClass = &gInner;
        gInner.declaringClass = &gOuter;
        Image* image = RegisterImage("Geometry.dll");
        AddImageAlias(image, "Shapes.dll");
        for (Class* klass : {&gIShape, &gIRound, &gBase, &gDerived, &gOuter, &gInt32Enum, &gStruct28})
            RegisterClass(image, klass);
    }
};

TEST_F(KorlexClasses, ImagesAreFoundByFileNameAliasAndBareName)
{
    Image* image = FindImage("Geometry.dll");
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(GetImageFileName(image), "Geometry.dll");
    for (const char* name : {"Geometry", "Shapes.dll", "Shapes", "Data/Managed/Geometry.dll", "Geometry.exe"})
        EXPECT_EQ(FindImage(name), image) << name;
    EXPECT_EQ(FindImage("Geometry2.dll"), nullptr);
    EXPECT_EQ(FindImage("mscorlib"), GetCorlibImage());
    EXPECT_EQ(RegisterImage("Geometry.dll"), image);
}

TEST_F(KorlexClasses, ClassesAreFoundByNamespaceNameAndNestedPath)
{
    Image* image = FindImage("Geometry.dll");
    EXPECT_EQ(FindClass(image, "Geo", "Derived"), &gDerived);
    EXPECT_EQ(gDerived.image, image);
    EXPECT_EQ(FindClass(image, "", "Derived"), nullptr);
    EXPECT_EQ(FindClass(image, "Geo", "Inner"), nullptr); // nested classes are not top-level
    EXPECT_EQ(FindClassByPath(image, "Geo", "Outer/Inner/Deepest"), &gDeepest);
    EXPECT_EQ(FindClassByPath(image, "Geo", "Outer/Deepest"), nullptr);
    EXPECT_EQ(FindClassByPath(image, "Geo", "Outer"), &gOuter);
    EXPECT_EQ(FindClassInAnyImage("System", "String"), &gStringClass);
    EXPECT_EQ(FindClass(GetCorlibImage(), "System", "MissingMethodException"), &gMissingMethodExceptionClass);
    EXPECT_EQ(GetFullClassName(&gDeepest), "Geo.Outer+Inner+Deepest");
    // A second class under a taken name is refused.
    Class duplicate{.name = "Base", .nameSpace = "Geo"};
    EXPECT_FALSE(RegisterClass(image, &duplicate));
    EXPECT_EQ(FindClass(image, "Geo", "Base"), &gBase);
}

TEST_F(KorlexClasses, RelationsFollowBasesAndInterfaces)
{
    struct Row
    {
        const Class* klass;
        const Class* other;
        bool subclass, hasParent, assignableFromKlass;
    };
    const Row rows[] = {
        {&gDerived, &gDerived, true, true, true},
        {&gDerived, &gBase, true, true, true},
        {&gDerived, &gObjectClass, true, true, true},
        {&gDerived, &gIRound, true, false, true},
        {&gDerived, &gIShape, true, false, true}, // through the interface's own base
        {&gBase, &gIRound, false, false, false},
        {&gBase, &gDerived, false, false, false},
        {&gInt32Class, &gValueTypeClass, true, true, true},
        {&gInt32Enum, &gEnumClass, true, true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.klass->name) + " / " + row.other->name);
        EXPECT_EQ(IsSubclassOf(row.klass, row.other), row.subclass);
        EXPECT_EQ(HasParent(row.klass, row.other), row.hasParent);
        EXPECT_EQ(IsAssignableFrom(row.other, row.klass), row.assignableFromKlass);
    }
    // Arrays of references are covariant, arrays of values are not.
    EXPECT_TRUE(IsAssignableFrom(ArrayClassOf(&gBase), ArrayClassOf(&gDerived)));
    EXPECT_FALSE(IsAssignableFrom(ArrayClassOf(&gDerived), ArrayClassOf(&gBase)));
    EXPECT_FALSE(IsAssignableFrom(ArrayClassOf(&gInt64Class), ArrayClassOf(&gInt32Class)));
    EXPECT_EQ(ArrayClassOf(&gBase), ArrayClassOf(&gBase));
    EXPECT_STREQ(ArrayClassOf(&gBase, 2)->name, "Base[,]");
}

TEST_F(KorlexClasses, FieldSearchFindsTheFirstOfTheNameFromTheClassUp)
{
    EXPECT_EQ(FindField(&gDerived, "m_Id"), &kDerivedFields[1]);
    EXPECT_EQ(FindField(&gBase, "m_Id"), &kBaseFields[0]);
    EXPECT_EQ(FindField(&gDerived, "m_Radius")->offset, 24u);
    EXPECT_EQ(FindField(&gDerived, "missing"), nullptr);
}

TEST_F(KorlexClasses, ArrayElementSizes)
{
    struct Row
    {
        const Class* klass;
        int32_t size;
    };
    const Row rows[] = {{&gBooleanClass, 1}, {&gByteClass, 1}, {&gCharClass, 2}, {&gInt16Class, 2},
                        {&gInt32Class, 4},   {&gSingleClass, 4}, {&gInt64Class, 8}, {&gDoubleClass, 8},
                        {&gIntPtrClass, 8},  {&gVoidClass, 0},   {&gInt32Enum, 4},  {&gStruct28, 12},
                        {&gDerived, 8},      {&gStringClass, 8}, {&gObjectClass, 8}, {ArrayClassOf(&gByteClass), 8}};
    for (const Row& row : rows)
        EXPECT_EQ(ArrayElementSize(row.klass), row.size) << row.klass->name;
}

TEST_F(KorlexClasses, SystemTypeIsOnePerClass)
{
    Type* type = GetSystemType(&gDerived);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(GetSystemType(&gDerived), type);
    EXPECT_NE(GetSystemType(&gBase), type);
    EXPECT_EQ(ClassFromSystemType(type), &gDerived);
    EXPECT_EQ(type->GetClass(), &gTypeClass);
    EXPECT_EQ(GetSystemType(nullptr), nullptr);
    EXPECT_EQ(ClassFromSystemType(nullptr), nullptr);
}

// A class that adds no fields and leaves its size out gets its base's size, so the base's C++ object fits.
Class gSizeLeftOut{.name = "SizeLeftOut", .nameSpace = "Geo", .parent = &gDerived};

TEST_F(KorlexClasses, AnInstanceIsNeverSmallerThanItsBase)
{
    Object* object = NewObject(&gSizeLeftOut);
    EXPECT_EQ(object->GetClass(), &gSizeLeftOut);
    EXPECT_EQ(gSizeLeftOut.instanceSize, 40u);
    EXPECT_EQ(NewObject(&gMissingMethodExceptionClass)->GetClass()->instanceSize, gExceptionClass.instanceSize);
}

std::atomic<int> gCctorRuns{0};
std::atomic<bool> gCctorRelease{false};
void CountingCctor()
{
    ++gCctorRuns;
    while (!gCctorRelease.load())
        std::this_thread::yield();
}
Class gWithCctor{.name = "WithCctor", .nameSpace = "Geo", .parent = &gObjectClass, .cctor = &CountingCctor};

TEST(KorlexStaticConstructors, RunOnceWhateverTheNumberOfThreads)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            AttachCurrentThread();
            EnsureClassInitialized(&gWithCctor);
            EXPECT_TRUE(IsClassInitialized(&gWithCctor));
        });
    // Let them all reach the class before the constructor may finish.
    while (gCctorRuns.load() == 0)
        std::this_thread::yield();
    gCctorRelease = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(gCctorRuns.load(), 1);
    NewObject(&gWithCctor);
    EXPECT_EQ(gCctorRuns.load(), 1);
}

int gFailingRuns = 0;
void FailingCctor()
{
    ++gFailingRuns;
    RaiseException(&gFormatExceptionClass, "bad table");
}
Class gFailing{.name = "Failing", .nameSpace = "Geo", .parent = &gObjectClass, .cctor = &FailingCctor};

TEST(KorlexStaticConstructors, AFailureIsRaisedAgainOnEveryUse)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        Exception* raised = KorlexTests::CaptureManaged([] { NewObject(&gFailing); });
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(raised->GetClass(), &gTypeInitializationExceptionClass);
        EXPECT_EQ(ToUtf8(raised->GetMessage()), "The type initializer for 'Geo.Failing' threw an exception.");
        ASSERT_NE(raised->GetInnerException(), nullptr);
        EXPECT_EQ(raised->GetInnerException()->GetClass(), &gFormatExceptionClass);
        EXPECT_EQ(ToUtf8(raised->GetInnerException()->GetMessage()), "bad table");
    }
    EXPECT_EQ(gFailingRuns, 1);
}
} // namespace

namespace
{
const ParameterInfo kOneFloat[] = {{.name = "deltaTime", .type = &gSingleClass}};
Class gBehaviour{.name = "Behaviour", .nameSpace = "Geo", .parent = &gObjectClass};
Class gScript{.name = "Script", .nameSpace = "Geo", .parent = &gBehaviour};
const MethodInfo kBehaviourMethods[] = {
    {.name = "Awake", .declaringClass = &gBehaviour},
    {.name = "Reset", .declaringClass = &gBehaviour, .flags = kMethodStatic},
};
const MethodInfo kScriptMethods[] = {
    {.name = "Update", .declaringClass = &gScript, .isGenericDefinition = true},
    {.name = "Update", .declaringClass = &gScript, .parameters = kOneFloat},
    {.name = "Update", .declaringClass = &gScript},
    {.name = "Tick", .declaringClass = &gScript, .flags = kMethodStatic},
    {.name = "Tick", .declaringClass = &gScript},
};

TEST(KorlexMethodSearch, NameCountFlagsAndBases)
{
    gBehaviour.methods = kBehaviourMethods;
    gScript.methods = kScriptMethods;
    struct Row
    {
        const char* name;
        int count;
        uint32_t flags;
        const MethodInfo* expected;
    };
    const Row rows[] = {
        {"Update", -1, 0, &kScriptMethods[1]}, // the open generic definition is skipped
        {"Update", 0, 0, &kScriptMethods[2]},
        {"Update", 1, 0, &kScriptMethods[1]},
        {"Update", -1, kMethodSearchNoParameters, &kScriptMethods[2]},
        {"Update", 2, 0, nullptr},
        {"update", -1, 0, nullptr},
        {"Tick", -1, kMethodSearchInstanceOnly, &kScriptMethods[4]},
        {"Tick", -1, kMethodSearchStaticOnly, &kScriptMethods[3]},
        {"Awake", -1, 0, &kBehaviourMethods[0]},
        {"Awake", -1, kMethodSearchDeclaredOnly, nullptr},
        {"Reset", -1, kMethodSearchInstanceOnly, nullptr},
        {"Reset", 0, kMethodSearchStaticOnly, &kBehaviourMethods[1]},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FindMethod(&gScript, row.name, row.count, row.flags), row.expected)
            << row.name << " " << row.count << " " << row.flags;
}
} // namespace
