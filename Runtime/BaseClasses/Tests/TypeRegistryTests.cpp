#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/EngineClassRegistration.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/LogConsole.h"

namespace
{
// A registry with exactly the engine's classes (the process's registry also holds the test classes).
// Registering writes the shared live records, so the process's registry numbers them again afterwards.
class EngineTypeRegistryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Registry = new TypeRegistry(kMemBaseObject);
        RegisterObjectRootType(*m_Registry);
        m_Registry->RegisterAllClasses();
        m_Registry->AssignTypeIndices();
    }
    void TearDown() override
    {
        delete m_Registry;
        GetTypeRegistry().AssignTypeIndices();
    }

    const RuntimeTypeRecord* Type(const char* name) const
    {
        const RuntimeTypeRecord* type = m_Registry->FindTypeByName(name);
        EXPECT_NE(nullptr, type) << name;
        return type;
    }

    static bool IsDerivedByWalk(const RuntimeTypeRecord* type, const RuntimeTypeRecord* base)
    {
        for (; type != nullptr; type = type->base)
            if (type == base)
                return true;
        return false;
    }

    TypeRegistry* m_Registry = nullptr;
};

TEST_F(EngineTypeRegistryTest, NumbersObjectFirstAndTheNonObjectTypesAfterTheTree)
{
    const RuntimeTypeRecord* object = Type("Object");
    EXPECT_EQ(0u, object->runtimeTypeIndex);
    EXPECT_EQ(203u, object->descendantCount);
    EXPECT_EQ(215u, m_Registry->GetTypeCount());
    EXPECT_EQ(static_cast<uint32_t>(kEngineClassCount + kEngineNonObjectTypeCount),
              m_Registry->GetTypeCount());

    size_t count = 0;
    const EngineNonObjectTypeEntry* nonObjectTypes = GetEngineNonObjectTypeList(count);
    ASSERT_EQ(12u, count);
    std::set<uint32_t> indices;
    for (size_t i = 0; i < count; ++i)
    {
        const RuntimeTypeRecord* type = m_Registry->FindTypeByClassID(nonObjectTypes[i].classID);
        ASSERT_NE(nullptr, type);
        EXPECT_STREQ(nonObjectTypes[i].name, type->className);
        EXPECT_EQ(1u, type->descendantCount);
        EXPECT_EQ(nullptr, type->base);
        EXPECT_EQ(nullptr, type->factory);
        EXPECT_EQ(0, type->size);
        indices.insert(type->runtimeTypeIndex);
    }
    EXPECT_EQ(203u, *indices.begin());
    EXPECT_EQ(214u, *indices.rbegin());
    EXPECT_EQ(12u, indices.size());
    for (uint32_t index = 0; index < m_Registry->GetTypeCount(); ++index)
        EXPECT_EQ(index, m_Registry->GetTypeByIndex(index)->runtimeTypeIndex);
}

// The range test agrees with a walk up the base chain for every pair of registered types.
TEST_F(EngineTypeRegistryTest, RangeTestAgreesWithTheBaseChainForEveryPairOfTypes)
{
    const uint32_t count = m_Registry->GetTypeCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const RuntimeTypeRecord* type = m_Registry->GetTypeByIndex(i);
        for (uint32_t j = 0; j < count; ++j)
        {
            const RuntimeTypeRecord* base = m_Registry->GetTypeByIndex(j);
            ASSERT_EQ(IsDerivedByWalk(type, base), IsDerivedFrom(type->runtimeTypeIndex, base))
                << type->className << " / " << base->className;
        }
    }
}

// Every class of the list is registered as written, and the managers' ranges hold exactly their
// subclasses.
TEST_F(EngineTypeRegistryTest, RegistersEveryClassOfTheListAsWritten)
{
    size_t count = 0;
    const EngineClassListEntry* classes = GetEngineClassList(count);
    ASSERT_EQ(203u, count);
    for (size_t i = 0; i < count; ++i)
    {
        const EngineClassListEntry& entry = classes[i];
        const RuntimeTypeRecord* type = m_Registry->FindTypeByClassID(entry.classID);
        ASSERT_NE(nullptr, type) << entry.qualifiedName;
        std::string qualified = type->classNamespace[0] != 0
                                    ? std::string(type->classNamespace) + "::" + type->className
                                    : std::string(type->className);
        EXPECT_EQ(entry.qualifiedName, qualified);
        EXPECT_EQ(entry.isAbstract, type->isAbstract) << qualified;
        EXPECT_EQ(entry.isSealed, type->isSealed) << qualified;
        EXPECT_STREQ("Core", type->module);
        EXPECT_EQ(entry.baseClassID, type->base != nullptr ? type->base->persistentTypeID : -1) << qualified;
        // Only concrete classes with a C++ type can be created, and only where their library is linked: this
        // program links none above the object model.
        const bool linked = entry.library[0] == '\0';
        EXPECT_EQ(entry.hasCppType && !entry.isAbstract && linked, type->factory != nullptr) << qualified;
        if (type->isSealed)
        {
            EXPECT_EQ(1u, type->descendantCount) << qualified;
        }
    }
    for (const char* manager : {"GameManager", "GlobalGameManager", "LevelGameManager"})
    {
        const RuntimeTypeRecord* base = Type(manager);
        int walked = 0;
        for (size_t i = 0; i < count; ++i)
            walked += IsDerivedByWalk(m_Registry->FindTypeByClassID(classes[i].classID), base) ? 1 : 0;
        EXPECT_EQ(static_cast<uint32_t>(walked), base->descendantCount) << manager;
    }
    EXPECT_EQ(24u, Type("GlobalGameManager")->descendantCount);
    EXPECT_EQ(5u, Type("LevelGameManager")->descendantCount);
}

TEST_F(EngineTypeRegistryTest, SiblingsAreNumberedInByteOrderOfTheirNames)
{
    EXPECT_LT(Type("Animation")->runtimeTypeIndex, Type("Animator")->runtimeTypeIndex);
    EXPECT_LT(Type("Animator")->runtimeTypeIndex, Type("AudioBehaviour")->runtimeTypeIndex);
    // Byte order: upper case before lower case.
    EXPECT_LT(Type("GUIElement")->runtimeTypeIndex, Type("GUILayer")->runtimeTypeIndex);
    EXPECT_LT(Type("GUILayer")->runtimeTypeIndex, Type("GridLayout")->runtimeTypeIndex);
    EXPECT_LT(Type("Behaviour")->runtimeTypeIndex, Type("CanvasRenderer")->runtimeTypeIndex);
    EXPECT_EQ(Type("Object")->runtimeTypeIndex + 1, Type("EditorExtension")->runtimeTypeIndex);
}

TEST_F(EngineTypeRegistryTest, FindsTypesByNameExactlyOrIgnoringCase)
{
    const RuntimeTypeRecord* gameObject = m_Registry->FindTypeByClassID(kClassIDGameObject);
    ASSERT_NE(nullptr, gameObject);
    EXPECT_EQ(gameObject, m_Registry->FindTypeByName("GameObject"));
    EXPECT_EQ(gameObject, m_Registry->FindTypeByName("gameobject", true));
    EXPECT_EQ(gameObject, m_Registry->FindTypeByName("GAMEOBJECT", true));
    EXPECT_EQ(nullptr, m_Registry->FindTypeByName("gameobject", false));
    EXPECT_EQ(nullptr, m_Registry->FindTypeByName("GameObjec", true));
    EXPECT_EQ(nullptr, m_Registry->FindTypeByName("NoSuchClass"));
    EXPECT_EQ(nullptr, m_Registry->FindTypeByName(nullptr));
    // Names are keyed without namespace.
    EXPECT_EQ(m_Registry->FindTypeByClassID(kClassIDComponent), m_Registry->FindTypeByName("Component"));
    EXPECT_EQ(nullptr, m_Registry->FindTypeByName("Velmo::Component"));
    EXPECT_STREQ("Velmo", m_Registry->FindTypeByName("Component")->classNamespace);
    EXPECT_EQ(nullptr, m_Registry->FindTypeByClassID(-1));
}

TEST_F(EngineTypeRegistryTest, FindAllDerivedClassesOfTextureLeavesOutTheAbstractOnes)
{
    dynamic_array<const RuntimeTypeRecord*> all(kMemTempAlloc);
    m_Registry->FindAllDerivedClasses(Type("Texture"), all, false);
    EXPECT_EQ(13u, all.size());
    EXPECT_EQ(Type("Texture"), all[0]);

    dynamic_array<const RuntimeTypeRecord*> concrete(kMemTempAlloc);
    m_Registry->FindAllDerivedClasses(Type("Texture"), concrete, true);
    std::set<std::string> names;
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        names.insert(concrete[i]->className);
        if (i > 0)
        {
            EXPECT_LT(concrete[i - 1]->runtimeTypeIndex, concrete[i]->runtimeTypeIndex);
        }
    }
    const std::set<std::string> expected = {
        "CubemapArray",        "LowerResBlitTexture", "ProceduralTexture", "RenderTexture",
        "CustomRenderTexture", "SparseTexture",       "Texture2D",         "Cubemap",
        "Texture2DArray",      "Texture3D",           "WebCamTexture"};
    EXPECT_EQ(expected, names);
}

TEST_F(EngineTypeRegistryTest, ReferenceScanExclusionSetHoldsExactlyTheMarkedClasses)
{
    const uint32_t* classSet = m_Registry->GetAttributeClassSet(&gExcludeFromReferenceScanAttribute);
    ASSERT_NE(nullptr, classSet);
    const std::set<std::string> marked = {"AssetBundle",
                                          "TagManager",
                                          "ResourceManager",
                                          "NetworkManager",
                                          "PreloadData",
                                          "MonoScript",
                                          "Mesh",
                                          "Texture",
                                          "Texture2D",
                                          "Cubemap",
                                          "Texture2DArray",
                                          "Texture3D",
                                          "CubemapArray",
                                          "SparseTexture",
                                          "RenderTexture",
                                          "CustomRenderTexture",
                                          "LowerResBlitTexture",
                                          "BaseVideoTexture",
                                          "WebCamTexture"};
    for (uint32_t index = 0; index < m_Registry->GetTypeCount(); ++index)
    {
        const RuntimeTypeRecord* type = m_Registry->GetTypeByIndex(index);
        const bool expected = marked.count(type->className) != 0;
        EXPECT_EQ(expected, TypeRegistry::IsClassInAttributeSet(classSet, index)) << type->className;
        EXPECT_EQ(expected, type->HasAttribute(&gExcludeFromReferenceScanAttribute)) << type->className;
    }
    EXPECT_EQ(nullptr, m_Registry->GetAttributeClassSet(TypeOf<Object>()));
}

TEST_F(EngineTypeRegistryTest, ComponentRequirementDataNamesRegisteredComponentClasses)
{
    size_t count = 0;
    const ComponentClassPair* pairs = GetComponentRequirementPairs(count);
    ASSERT_EQ(3u, count);
    const RuntimeTypeRecord* component = Type("Component");
    std::set<std::pair<std::string, std::string>> names;
    for (size_t i = 0; i < count; ++i)
    {
        const RuntimeTypeRecord* type = m_Registry->FindTypeByClassID(pairs[i].classID);
        const RuntimeTypeRecord* required = m_Registry->FindTypeByClassID(pairs[i].otherClassID);
        ASSERT_TRUE(type != nullptr && required != nullptr);
        EXPECT_TRUE(type->IsDerivedFrom(component));
        EXPECT_TRUE(required->IsDerivedFrom(component));
        names.emplace(type->className, required->className);
    }
    const std::set<std::pair<std::string, std::string>> expected = {
        {"MeshFilter", "Transform"}, {"Joint", "Rigidbody"}, {"Canvas", "RectTransform"}};
    EXPECT_EQ(expected, names);
}

TEST(TypeRegistryTest, ObjectWithoutIdIsOfNoType)
{
    const TypeRegistry& registry = GetTypeRegistry();
    for (uint32_t index = 0; index < registry.GetTypeCount(); ++index)
        EXPECT_FALSE(IsDerivedFrom(Object::kNoCachedTypeIndex, registry.GetTypeByIndex(index)));
}

TEST(TypeRegistryTest, PlaceholderIsTheSameRecordForTheSameClassID)
{
    TypeRegistry& registry = GetTypeRegistry();
    EXPECT_EQ(nullptr, registry.FindTypeByClassID(777001));
    const RuntimeTypeRecord* first = registry.FindOrCreatePlaceholder(777001);
    const RuntimeTypeRecord* second = registry.FindOrCreatePlaceholder(777001);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, registry.FindOrCreatePlaceholder(777002));
    EXPECT_STREQ("[UNREGISTERED]", first->className);
    EXPECT_EQ(-1, first->size);
    EXPECT_EQ(777001, first->persistentTypeID);
    EXPECT_EQ(nullptr, first->factory);
    EXPECT_EQ(kUndefinedRuntimeTypeIndex, first->runtimeTypeIndex);
    EXPECT_EQ(0u, first->descendantCount);
    // A placeholder is not a registered class, and creating it yields null.
    EXPECT_EQ(nullptr, registry.FindTypeByClassID(777001));
    EXPECT_EQ(nullptr,
              Object::CreateObjectOfType(TypeOf<Object>(), first, 0, kMemBaseObject, kCreateObjectDefault));
}

TEST(TypeRegistryTest, ConcurrentPlaceholderRequestsAgreeOnOneRecord)
{
    TypeRegistry registry(kMemBaseObject);
    const int kThreads = 8;
    const int kClassIDs = 64;
    std::vector<std::vector<const RuntimeTypeRecord*>> seen(kThreads,
                                                            std::vector<const RuntimeTypeRecord*>(kClassIDs));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                while (!go.load())
                {
                }
                for (int round = 0; round < 50; ++round)
                    for (int i = 0; i < kClassIDs; ++i)
                    {
                        const int id = 800000 + (i * 7 + t) % kClassIDs;
                        const RuntimeTypeRecord* record = registry.FindOrCreatePlaceholder(id);
                        if (round == 0)
                            seen[t][id - 800000] = record;
                        else if (seen[t][id - 800000] != record)
                            seen[t][id - 800000] = nullptr;
                    }
            });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kClassIDs; ++i)
        for (int t = 0; t < kThreads; ++t)
        {
            ASSERT_NE(nullptr, seen[t][i]);
            EXPECT_EQ(seen[0][i], seen[t][i]);
            EXPECT_EQ(800000 + i, seen[t][i]->persistentTypeID);
        }
}

// Class callbacks run initialisers by ascending ClassID and cleanups in exactly the reverse order.
std::vector<std::string> gCallbackOrder;
template <int N> void InitializeCallback()
{
    gCallbackOrder.push_back("init" + std::to_string(N));
}
template <int N> void PostInitializeCallback()
{
    gCallbackOrder.push_back("post" + std::to_string(N));
}
template <int N> void CleanupCallback()
{
    gCallbackOrder.push_back("cleanup" + std::to_string(N));
}

TEST(TypeRegistryTest, ClassCallbacksRunByClassIDAndCleanupsInReverse)
{
    static RuntimeTypeRecord records[4] = {VELMO_UNREGISTERED_TYPE_RECORD, VELMO_UNREGISTERED_TYPE_RECORD,
                                           VELMO_UNREGISTERED_TYPE_RECORD, VELMO_UNREGISTERED_TYPE_RECORD};
    TypeRegistry registry(kMemBaseObject);
    struct
    {
        int32_t classID;
        RuntimeTypeCallback init, post, cleanup;
    } classes[] = {
        {30, &InitializeCallback<30>, nullptr, &CleanupCallback<30>},
        {5, &InitializeCallback<5>, &PostInitializeCallback<5>, &CleanupCallback<5>},
        {7, nullptr, nullptr, nullptr},
        {12, &InitializeCallback<12>, &PostInitializeCallback<12>, &CleanupCallback<12>},
    };
    for (int i = 0; i < 4; ++i)
    {
        RuntimeTypeDescriptor descriptor = MakeRecordOnlyTypeDescriptor(&records[i], nullptr, "CallbackClass",
                                                                        "", classes[i].classID, false, false);
        descriptor.initialize = classes[i].init;
        descriptor.postInitialize = classes[i].post;
        descriptor.cleanup = classes[i].cleanup;
        registry.RegisterRuntimeType(descriptor);
    }
    gCallbackOrder.clear();
    registry.CallClassInitializers();
    registry.CallClassPostInitializers();
    registry.CallClassCleanups();
    const std::vector<std::string> expected = {"init5",  "init12",    "init30",    "post5",
                                               "post12", "cleanup30", "cleanup12", "cleanup5"};
    EXPECT_EQ(expected, gCallbackOrder);
}

TEST(TypeRegistryDeathTest, SecondClassWithARegisteredClassIDStopsTheProcess)
{
    static RuntimeTypeRecord first = VELMO_UNREGISTERED_TYPE_RECORD;
    static RuntimeTypeRecord second = VELMO_UNREGISTERED_TYPE_RECORD;
    EXPECT_DEATH(
        {
            SetConsoleOutputFile(stderr);
            TypeRegistry registry(kMemBaseObject);
            registry.RegisterRuntimeType(
                MakeRecordOnlyTypeDescriptor(&first, nullptr, "First", "", 4242, false, false));
            registry.RegisterRuntimeType(
                MakeRecordOnlyTypeDescriptor(&second, nullptr, "Second", "", 4242, false, false));
        },
        "ClassID 4242 \\(Second\\) conflicts with that of another class \\(First\\)\\. Please resolve the "
        "conflict\\.");
}

// The reader-writer lock: writers exclude everyone, readers run together.
TEST(ReadWriteLockTest, WritersAreExclusiveAndReadersSeeConsistentState)
{
    ReadWriteLock lock;
    int first = 0;
    int second = 0;
    std::atomic<int> activeWriters{0};
    std::atomic<bool> broken{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    if ((i + t) % 4 == 0)
                    {
                        ReadWriteLock::AutoWriteLock write(lock);
                        if (activeWriters.fetch_add(1) != 0)
                            broken = true;
                        ++first;
                        ++second;
                        activeWriters.fetch_sub(1);
                    }
                    else
                    {
                        ReadWriteLock::AutoReadLock read(lock);
                        if (first != second || activeWriters.load() != 0)
                            broken = true;
                    }
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(broken.load());
    EXPECT_EQ(6 * 5000, first);
    EXPECT_EQ(0u, lock.GetState());
}
} // namespace
