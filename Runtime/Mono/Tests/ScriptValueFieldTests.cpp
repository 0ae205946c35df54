// Script fields of the engine value types (in the engine's stored forms, single and in arrays), the data
// writer's declared value fields read back, and the safe read's former names of renamed fields.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "BridgeTestScripts/BridgeTestScripts.gen.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/List.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptTestSupport.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/Transfer/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Transfer/Tests/TransferTestSupport.h"
#include "Runtime/Serialize/Transfer/TypeTree.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
using BridgeTests::MatrixScript;
using BridgeTests::ValueFieldScript;

class ScriptValueFields : public ScriptTest
{
  protected:
    MonoBehaviour* AddScriptWithAsset(GameObject& holder, Korlex::Class* klass)
    {
        MonoScript* asset = CreateMonoScriptForClass(klass);
        auto* behaviour = NewTestObject<MonoBehaviour>();
        behaviour->SetScript(asset->GetInstanceID());
        holder.AddComponentInternal(behaviour);
        return behaviour;
    }

    // Writes the declared fields as the data writer does and reads them into a new component of the
    // script's class through the stored tree (a safe read).
    ValueFieldScript* ReadDeclared(const std::vector<const char*>& texts)
    {
        return static_cast<ValueFieldScript*>(ReadDeclaredAs(ValueFieldScript::StaticClass(), texts));
    }

    // editTree changes the stored tree before the read (older data's versions).
    Korlex::Object* ReadDeclaredAs(Korlex::Class* klass, const std::vector<const char*>& texts,
                                   const std::function<void(TypeTree&)>& editTree = nullptr)
    {
        MonoScript* script = CreateMonoScriptForClass(klass);
        std::vector<DeclaredScriptField> fields(texts.size());
        for (size_t i = 0; i < texts.size(); ++i)
        {
            core::string error;
            EXPECT_TRUE(ParseDeclaredScriptField(texts[i], fields[i], error))
                << texts[i] << ": " << error.c_str();
        }
        auto* stored = NewTestObject<MonoBehaviour>();
        stored->SetScriptForWriting(script, fields);
        TypeTree tree;
        GenerateTypeTree(*stored, tree);
        if (editTree)
            editTree(tree);
        dynamic_array<uint8_t> written;
        EXPECT_TRUE(WriteObjectToBytes(*stored, written));
        const std::vector<uint8_t> bytes(written.begin(), written.end());

        auto* loaded = NewTestObject<MonoBehaviour>();
        transfer_test::BlockSource source(bytes, 8);
        SafeReadTransfer transfer(0, kMemTempAlloc);
        transfer.SetCacheReader(source.GetReader(), 0, bytes.size(), tree);
        loaded->TransferSafeRead(transfer);
        EXPECT_FALSE(transfer.HasFailed());
        EXPECT_EQ(transfer.End(), bytes.size());
        return loaded->GetInstance();
    }
};

TEST_F(ScriptValueFields, EngineValueTypesAreStoredInTheEngineFormsAndComeBack)
{
    GameObject* holder = NewGameObject("Holder");
    MonoBehaviour* source = AddScriptWithAsset(*holder, ValueFieldScript::StaticClass());
    auto* script = static_cast<ValueFieldScript*>(source->GetInstance());
    script->position = {1.5f, -2.0f, 3.25f};
    script->turn = {0.0f, 0.6f, 0.0f, 0.8f};
    script->tint = {0.25f, 0.5f, 0.75f, 1.0f};
    script->tint32 = {0x11, 0x22, 0x33, 0x44};
    std::memcpy(&script->area, (const float[]){10, 20, 300, 400}, 16);
    std::memcpy(&script->box, (const float[]){1, 2, 3, 0.5f, 0.5f, 0.5f}, 24);
    script->size = {640, 480};
    script->plane = {0, 1, 0, -5};
    script->path = ScriptingArrayNew(VelmoEngine::Vector3::StaticClass(), 2);
    auto* points = static_cast<VelmoEngine::Vector3*>(ScriptingArrayElementAddress(script->path, 0, 12));
    points[0] = {1, 1, 1};
    points[1] = {2, 4, 8};
    script->count = 12;
    // Lists: only the items in use are stored (the capacity of 4 holds 2 here).
    script->scores = Korlex::NewList(Korlex::ListClassOf(&Korlex::gInt32Class));
    script->scores->items = ScriptingArrayNew(&Korlex::gInt32Class, 4);
    static_cast<int32_t*>(ScriptingArrayElementAddress(script->scores->items, 0, 4))[0] = 7;
    static_cast<int32_t*>(ScriptingArrayElementAddress(script->scores->items, 0, 4))[1] = -8;
    static_cast<int32_t*>(ScriptingArrayElementAddress(script->scores->items, 0, 4))[2] = 99;
    script->scores->size = 2;
    script->stops = Korlex::NewList(Korlex::ListClassOf(VelmoEngine::Vector3::StaticClass()));
    script->stops->items = ScriptingArrayNew(VelmoEngine::Vector3::StaticClass(), 1);
    *static_cast<VelmoEngine::Vector3*>(ScriptingArrayElementAddress(script->stops->items, 0, 12)) = {5, 6,
                                                                                                      7};
    script->stops->size = 1;
    GameObject* other = NewGameObject("Other");
    script->friends = Korlex::NewList(Korlex::ListClassOf(VelmoEngine::GameObject::StaticClass()));
    script->friends->items = ScriptingArrayNew(VelmoEngine::GameObject::StaticClass(), 2);
    ScriptingArraySetObject(script->friends->items, 1, GetOrCreateScriptingWrapper(other));
    script->friends->size = 2;

    // The stored tree: each field a node of the engine type's name; vectors flow, the box's halves too.
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    struct Expected
    {
        const char* field;
        const char* type;
        int32_t bytes;
        bool flow;
    };
    const Expected expected[] = {
        {"position", "Vector3f", 12, true}, {"turn", "Quaternionf", 16, true},
        {"tint", "ColorRGBA", 16, true},    {"tint32", "ColorRGBA", 4, false},
        {"area", "Rectf", 16, false},       {"box", "AABB", 24, false},
        {"size", "Vector2f", 8, true},      {"plane", "Vector4f", 16, true},
        {"path", "vector", -1, false},      {"tints", "vector", -1, false},
        {"count", "int", 4, false},
    };
    for (const Expected& e : expected)
    {
        const TypeTreeNode* node = FindNode(tree, 1, e.field);
        ASSERT_NE(node, nullptr) << e.field;
        EXPECT_STREQ(tree.GetTypeString(*node), e.type) << e.field;
        EXPECT_EQ(node->byteSize, e.bytes) << e.field;
        EXPECT_EQ((node->metaFlags & kTransferUsingFlowMappingStyle) != 0, e.flow) << e.field;
    }
    EXPECT_EQ(FindNode(tree, 1, "tint32")->version, 2);
    EXPECT_EQ(FindNode(tree, 1, "area")->version, 2);
    const TypeTreeNode* center = FindNode(tree, 2, "m_Center");
    ASSERT_NE(center, nullptr);
    EXPECT_NE(center->metaFlags & kTransferUsingFlowMappingStyle, 0u);
    const TypeTreeNode* element = FindNode(tree, 3, "data", FindNode(tree, 1, "path"));
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*element), "Vector3f");

    auto* copy = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *copy));
    auto* copied = static_cast<ValueFieldScript*>(copy->GetInstance());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(std::memcmp(&copied->position, &script->position, sizeof(script->position)), 0);
    EXPECT_EQ(std::memcmp(&copied->turn, &script->turn, sizeof(script->turn)), 0);
    EXPECT_EQ(std::memcmp(&copied->tint, &script->tint, sizeof(script->tint)), 0);
    EXPECT_EQ(std::memcmp(&copied->tint32, &script->tint32, sizeof(script->tint32)), 0);
    EXPECT_EQ(std::memcmp(&copied->area, &script->area, sizeof(script->area)), 0);
    EXPECT_EQ(std::memcmp(&copied->box, &script->box, sizeof(script->box)), 0);
    EXPECT_EQ(std::memcmp(&copied->size, &script->size, sizeof(script->size)), 0);
    EXPECT_EQ(std::memcmp(&copied->plane, &script->plane, sizeof(script->plane)), 0);
    ASSERT_NE(copied->path, nullptr);
    ASSERT_NE(copied->path, script->path);
    ASSERT_EQ(ScriptingArrayLength(copied->path), 2);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress(copied->path, 0, 12), points, 24), 0);
    ASSERT_NE(copied->tints, nullptr) << "a null array is stored empty and read back as an empty array";
    EXPECT_EQ(ScriptingArrayLength(copied->tints), 0);
    EXPECT_EQ(copied->count, 12);

    ASSERT_NE(copied->scores, nullptr);
    EXPECT_EQ(copied->scores->GetClass(), Korlex::ListClassOf(&Korlex::gInt32Class));
    ASSERT_EQ(copied->scores->size, 2);
    ASSERT_NE(copied->scores->items, nullptr);
    EXPECT_EQ(static_cast<int32_t*>(ScriptingArrayElementAddress(copied->scores->items, 0, 4))[0], 7);
    EXPECT_EQ(static_cast<int32_t*>(ScriptingArrayElementAddress(copied->scores->items, 0, 4))[1], -8);
    ASSERT_NE(copied->names, nullptr) << "a null list is stored empty and read back as an empty list";
    EXPECT_EQ(copied->names->size, 0);
    ASSERT_NE(copied->stops, nullptr);
    ASSERT_EQ(copied->stops->size, 1);
    EXPECT_EQ(
        static_cast<VelmoEngine::Vector3*>(ScriptingArrayElementAddress(copied->stops->items, 0, 12))->z,
        7.0f);
    ASSERT_NE(copied->friends, nullptr);
    ASSERT_EQ(copied->friends->size, 2);
    EXPECT_EQ(ScriptingArrayGetObject(copied->friends->items, 0), nullptr);
    EXPECT_EQ(ScriptingArrayGetObject(copied->friends->items, 1), GetOrCreateScriptingWrapper(other));

    // Read again into the same object: arrays whose length did not change are overwritten in place.
    Korlex::Array* pathBefore = copied->path;
    Korlex::List* scoresBefore = copied->scores;
    Korlex::Array* scoreItemsBefore = copied->scores->items;
    script->scores->size = 3;
    ASSERT_TRUE(CopySerialized(*source, *copy));
    EXPECT_EQ(copied->path, pathBefore);
    EXPECT_EQ(copied->scores, scoresBefore) << "the list object stays";
    EXPECT_NE(copied->scores->items, scoreItemsBefore) << "a new count takes a new array";
    EXPECT_EQ(copied->scores->size, 3);
    EXPECT_EQ(static_cast<int32_t*>(ScriptingArrayElementAddress(copied->scores->items, 0, 4))[2], 99);
    DestroyObjectImmediate(copy);
}

TEST_F(ScriptValueFields, AMatrixIsStoredRowByRow)
{
    GameObject* holder = NewGameObject("Holder");
    MonoBehaviour* source = AddScriptWithAsset(*holder, MatrixScript::StaticClass());
    auto* script = static_cast<MatrixScript*>(source->GetInstance());
    float columns[16];
    for (int i = 0; i < 16; ++i)
        columns[i] = static_cast<float>(100 + i); // element (row r, column c) = 100 + r + 4c
    columns[4] = 5.0f;                            // row 0, column 1
    std::memcpy(&script->matrix, columns, sizeof(columns));

    dynamic_array<uint8_t> written;
    ASSERT_TRUE(WriteObjectToBytes(*source, written));
    ASSERT_GE(written.size(), 64u);
    float stream[16];
    std::memcpy(stream, written.data() + written.size() - 64, 64);
    // Rows one after the other: e00, e01, e02, e03, e10, ...
    const int order[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(stream[i], columns[order[i]]) << i;
    EXPECT_EQ(stream[1], 5.0f);
}

TEST_F(ScriptValueFields, TheWritersDeclaredValuesAndFormerNamesAreRead)
{
    ValueFieldScript* read = ReadDeclared({"position:vector3:1,2.5,-3", "turn:quaternion:0,0.6,0,0.8",
                                           "tint:color:1,0.5,0.25,1", "size:vector2:640,480",
                                           "plane:vector4:0,1,0,-5", "oldCount:int:9", "caption:string:old"});
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->position.x, 1.0f);
    EXPECT_EQ(read->position.y, 2.5f);
    EXPECT_EQ(read->position.z, -3.0f);
    EXPECT_EQ(read->turn.y, 0.6f);
    EXPECT_EQ(read->turn.w, 0.8f);
    EXPECT_EQ(read->tint.g, 0.5f);
    EXPECT_EQ(read->size.y, 480.0f);
    EXPECT_EQ(read->plane.w, -5.0f);
    EXPECT_EQ(read->count, 9) << "stored under its former name";
    EXPECT_EQ(ScriptingStringToCoreString(read->heading), "old") << "the second former name";

    // The current name wins over a former one; the first former name over the second.
    ValueFieldScript* both =
        ReadDeclared({"oldCount:int:1", "count:int:2", "caption:string:b", "title:string:a"});
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->count, 2);
    EXPECT_EQ(ScriptingStringToCoreString(both->heading), "a");

    // A value stored as another kind: its components are not found, the field keeps its value.
    ValueFieldScript* retyped = ReadDeclared({"position:float:3", "size:string:wide"});
    ASSERT_NE(retyped, nullptr);
    EXPECT_EQ(retyped->position.x, 0.0f);
    EXPECT_EQ(retyped->size.x, 0.0f);
}

// Little-endian 32-bit words, as the stream holds them on this machine.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    return bytes;
}

template <class T> void SetValue(T& field, std::initializer_list<int32_t> values)
{
    static_assert(std::is_trivially_copyable_v<T>);
    ASSERT_EQ(values.size() * 4, sizeof(T));
    std::memcpy(static_cast<void*>(&field), values.begin(), sizeof(T));
}

template <class T> std::vector<int32_t> ValueOf(const T& field)
{
    std::vector<int32_t> values(sizeof(T) / 4);
    std::memcpy(values.data(), &field, sizeof(T));
    return values;
}

TEST_F(ScriptValueFields, IntegerAndIdValueTypesAreStoredInTheirFormsAndComeBack)
{
    using BridgeTests::IntValueFieldScript;
    GameObject* holder = NewGameObject("Holder");
    MonoBehaviour* source = AddScriptWithAsset(*holder, IntValueFieldScript::StaticClass());
    auto* script = static_cast<IntValueFieldScript*>(source->GetInstance());
    SetValue(script->cell, {3, -4});
    SetValue(script->voxel, {5, 6, -7});
    SetValue(script->region, {10, 20, 300, 400});
    SetValue(script->volume, {1, 2, 3, 8, 9, 10});
    SetValue(script->layers, {static_cast<int32_t>(0x80000021u)});
    SetValue(script->property, {0x6d6a83c9}); // the id of "_MainTex"
    script->cells = ScriptingArrayNew(VelmoEngine::Vector2Int::StaticClass(), 2);
    const int32_t cells[] = {1, 2, -3, -4};
    std::memcpy(ScriptingArrayElementAddress(script->cells, 0, 8), cells, sizeof(cells));
    script->properties = ScriptingArrayNew(VelmoEngine::PropertyName::StaticClass(), 1);
    const int32_t glow = 0x4a4e1e2b; // the id of "Glow"
    std::memcpy(ScriptingArrayElementAddress(script->properties, 0, 4), &glow, 4);

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    struct Expected
    {
        const char* field;
        const char* type;
        int32_t bytes;
        bool flow;
        int version;
    };
    const Expected expected[] = {
        {"cell", "int2_storage", 8, true, 1}, {"voxel", "int3_storage", 12, true, 1},
        {"region", "RectInt", 16, false, 1},  {"volume", "BoundsInt", 24, false, 1},
        {"layers", "BitField", 4, false, 2},  {"property", "string", 4, false, 1},
        {"cells", "vector", -1, false, 1},    {"properties", "vector", -1, false, 1},
    };
    for (const Expected& e : expected)
    {
        const TypeTreeNode* node = FindNode(tree, 1, e.field);
        ASSERT_NE(node, nullptr) << e.field;
        EXPECT_STREQ(tree.GetTypeString(*node), e.type) << e.field;
        EXPECT_EQ(node->byteSize, e.bytes) << e.field;
        EXPECT_EQ((node->metaFlags & kTransferUsingFlowMappingStyle) != 0, e.flow) << e.field;
        EXPECT_EQ(node->version, e.version) << e.field;
    }
    // The box's halves flow, the box does not; the mask's word is a bit field hidden in the editor; the id
    // aligns after itself.
    for (const char* half : {"m_Position", "m_Size"})
    {
        const TypeTreeNode* node = FindNode(tree, 2, half, FindNode(tree, 1, "volume"));
        ASSERT_NE(node, nullptr) << half;
        EXPECT_STREQ(tree.GetTypeString(*node), "int3_storage");
        EXPECT_NE(node->metaFlags & kTransferUsingFlowMappingStyle, 0u) << half;
    }
    const TypeTreeNode* bits = FindNode(tree, 2, "m_Bits", FindNode(tree, 1, "layers"));
    ASSERT_NE(bits, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*bits), "unsigned int");
    EXPECT_EQ(bits->metaFlags & 0x400001u, 0x400001u);
    const TypeTreeNode* id = FindNode(tree, 2, "id", FindNode(tree, 1, "property"));
    ASSERT_NE(id, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*id), "int");
    EXPECT_NE(id->metaFlags & kAlignBytesFlag, 0u);
    const TypeTreeNode* element = FindNode(tree, 3, "data", FindNode(tree, 1, "properties"));
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*element), "string");

    // The stream: the fields' integers back to back, the arrays as a count and their elements.
    std::vector<uint8_t> expectedTail;
    for (const std::vector<uint8_t>& part :
         {Words({3, static_cast<uint32_t>(-4)}), Words({5, 6, static_cast<uint32_t>(-7)}),
          Words({10, 20, 300, 400}), Words({1, 2, 3, 8, 9, 10}), Words({0x80000021u}), Words({0x6d6a83c9u}),
          Words({2, 1, 2, static_cast<uint32_t>(-3), static_cast<uint32_t>(-4)}), Words({1, 0x4a4e1e2bu})})
        expectedTail.insert(expectedTail.end(), part.begin(), part.end());
    dynamic_array<uint8_t> written;
    ASSERT_TRUE(WriteObjectToBytes(*source, written));
    ASSERT_GE(written.size(), expectedTail.size());
    EXPECT_EQ(
        std::vector<uint8_t>(written.end() - static_cast<ptrdiff_t>(expectedTail.size()), written.end()),
        expectedTail);

    auto* copy = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *copy));
    auto* copied = static_cast<IntValueFieldScript*>(copy->GetInstance());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(ValueOf(copied->cell), (std::vector<int32_t>{3, -4}));
    EXPECT_EQ(ValueOf(copied->voxel), (std::vector<int32_t>{5, 6, -7}));
    EXPECT_EQ(ValueOf(copied->region), (std::vector<int32_t>{10, 20, 300, 400}));
    EXPECT_EQ(ValueOf(copied->volume), (std::vector<int32_t>{1, 2, 3, 8, 9, 10}));
    EXPECT_EQ(ValueOf(copied->layers), (std::vector<int32_t>{static_cast<int32_t>(0x80000021u)}));
    EXPECT_EQ(ValueOf(copied->property), (std::vector<int32_t>{0x6d6a83c9}));
    ASSERT_NE(copied->cells, nullptr);
    ASSERT_EQ(ScriptingArrayLength(copied->cells), 2);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress(copied->cells, 0, 8), cells, sizeof(cells)), 0);
    ASSERT_NE(copied->properties, nullptr);
    ASSERT_EQ(ScriptingArrayLength(copied->properties), 1);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress(copied->properties, 0, 4), &glow, 4), 0);
    DestroyObjectImmediate(copy);
}

TEST_F(ScriptValueFields, TheWritersIntegerAndIdValuesAreReadAndOldMasksWidened)
{
    using BridgeTests::IntValueFieldScript;
    auto* read = static_cast<IntValueFieldScript*>(ReadDeclaredAs(
        IntValueFieldScript::StaticClass(),
        {"cell:vector2int:3,-4", "voxel:vector3int:5,6,-7", "region:rectint:10,20,300,400",
         "volume:boundsint:1,2,3,8,9,10", "layers:layermask:0x20", "property:propertyname:_MainTex"}));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(ValueOf(read->cell), (std::vector<int32_t>{3, -4}));
    EXPECT_EQ(ValueOf(read->voxel), (std::vector<int32_t>{5, 6, -7}));
    EXPECT_EQ(ValueOf(read->region), (std::vector<int32_t>{10, 20, 300, 400}));
    EXPECT_EQ(ValueOf(read->volume), (std::vector<int32_t>{1, 2, 3, 8, 9, 10}));
    EXPECT_EQ(ValueOf(read->layers), (std::vector<int32_t>{0x20})) << "stored at version 2: as it is";
    // zlib.crc32(b"_MainTex")
    EXPECT_EQ(ValueOf(read->property), (std::vector<int32_t>{0x6d6a83c9}));

    // A mask stored at version 1: bit 5 stood for the upper sixteen layers as well.
    struct MaskCase
    {
        int16_t version;
        const char* text;
        uint32_t expected;
    };
    const MaskCase masks[] = {
        {1, "layers:layermask:0x20", 0xFFFF0020u},
        {1, "layers:layermask:0x21", 0xFFFF0021u},
        {1, "layers:layermask:0x10", 0x10u},
        {2, "layers:layermask:0x20", 0x20u},
    };
    for (const MaskCase& mask : masks)
    {
        SCOPED_TRACE(testing::Message() << mask.text << " at version " << mask.version);
        // The older data's tree: the same node at the older version.
        auto* instance = static_cast<IntValueFieldScript*>(
            ReadDeclaredAs(IntValueFieldScript::StaticClass(), {mask.text},
                           [&](TypeTree& tree)
                           {
                               const TypeTreeNode* node = FindNode(tree, 1, "layers");
                               ASSERT_NE(node, nullptr);
                               const_cast<TypeTreeNode*>(node)->version = mask.version;
                           }));
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(static_cast<uint32_t>(ValueOf(instance->layers)[0]), mask.expected);
    }

    // Retyped: a rectangle stored as a vector keeps the matching children only; an integer vector stored
    // as a string is not found at all.
    auto* retyped = static_cast<IntValueFieldScript*>(
        ReadDeclaredAs(IntValueFieldScript::StaticClass(), {"region:vector2int:7,8", "cell:string:wide"}));
    ASSERT_NE(retyped, nullptr);
    EXPECT_EQ(ValueOf(retyped->region), (std::vector<int32_t>{7, 8, 0, 0}));
    EXPECT_EQ(ValueOf(retyped->cell), (std::vector<int32_t>{0, 0}));
}

// Parses each case's text: a text that is right gives the case's values in the list `pick` returns, one
// that is wrong gives a reason.
template <class Case, size_t N, class Pick> void CheckDeclaredTexts(const Case (&cases)[N], Pick pick)
{
    for (const Case& c : cases)
    {
        DeclaredScriptField field;
        core::string error;
        EXPECT_EQ(ParseDeclaredScriptField(c.text, field, error), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(std::memcmp(pick(field), c.values, sizeof(c.values)), 0) << c.text;
        else
            EXPECT_FALSE(error.empty()) << c.text;
    }
}

TEST(DeclaredScriptValueFields, IntegerTextsAreChecked)
{
    struct Case
    {
        const char* text;
        bool ok;
        int32_t values[6];
    };
    const Case cases[] = {
        {"p:vector2int:1,-2", true, {1, -2}},
        {"p:boundsint:1,2,3,4,5,6", true, {1, 2, 3, 4, 5, 6}},
        {"p:rectint:-2147483648,2147483647,0,0", true, {INT32_MIN, INT32_MAX}},
        {"p:layermask:0xFFFFFFFF", true, {-1}},
        {"p:layermask:4294967295", true, {-1}},
        {"p:layermask:4294967296", false, {}},
        {"p:layermask:-1", false, {}},
        {"p:vector2int:1.5,2", false, {}},
        {"p:vector3int:1,2", false, {}},
        {"p:rectint:1,2,3,2147483648", false, {}},
        {"p:boundsint:", false, {}},
    };
    CheckDeclaredTexts(cases, [](const DeclaredScriptField& field) { return field.integers; });
    DeclaredScriptField name;
    core::string error;
    ASSERT_TRUE(ParseDeclaredScriptField("p:propertyname:_Color", name, error));
    EXPECT_EQ(name.kind, DeclaredScriptField::kPropertyName);
    EXPECT_EQ(name.text, "_Color");
}

TEST(DeclaredScriptValueFields, ComponentTextsAreChecked)
{
    struct Case
    {
        const char* text;
        bool ok;
        float values[4];
    };
    const Case cases[] = {
        {"p:vector3:1,2,3", true, {1, 2, 3, 0}},
        {"p:vector2:-1.5,2e3", true, {-1.5f, 2000, 0, 0}},
        {"p:color:0,0,0,1", true, {0, 0, 0, 1}},
        {"p:vector3:1,2", false, {}},
        {"p:vector3:1,2,3,4", false, {}},
        {"p:vector3:1,,3", false, {}},
        {"p:quaternion:1,2,3,nan", false, {}},
        {"p:vector2:1e39,0", false, {}},
        {"p:vector4:", false, {}},
        {"p:matrix:1", false, {}},
    };
    CheckDeclaredTexts(cases, [](const DeclaredScriptField& field) { return field.components; });
}
VelmoEngine::RectOffset* NewRectOffset(int left, int right, int top, int bottom)
{
    auto* offset =
        static_cast<VelmoEngine::RectOffset*>(ScriptingObjectNew(VelmoEngine::RectOffset::StaticClass()));
    offset->ctor();
    offset->set_left(left);
    offset->set_right(right);
    offset->set_top(top);
    offset->set_bottom(bottom);
    return offset;
}

std::vector<int> InsetsOf(VelmoEngine::RectOffset* offset)
{
    return {offset->get_left(), offset->get_right(), offset->get_top(), offset->get_bottom()};
}

TEST_F(ScriptValueFields, RectOffsetsAreStoredAsTheirInsets)
{
    GameObject* holder = NewGameObject("Holder");
    MonoBehaviour* source = AddScriptWithAsset(*holder, ValueFieldScript::StaticClass());
    auto* script = static_cast<ValueFieldScript*>(source->GetInstance());
    script->padding = NewRectOffset(1, 2, 5, 6);
    script->margins = ScriptingArrayNew(VelmoEngine::RectOffset::StaticClass(), 2);
    ScriptingArraySetObject(script->margins, 0, NewRectOffset(-1, 0, 0, 9));

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    const TypeTreeNode* padding = FindNode(tree, 1, "padding");
    ASSERT_NE(padding, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*padding), "RectOffset");
    EXPECT_EQ(padding->byteSize, 16);
    ASSERT_NE(FindNode(tree, 2, "m_Bottom", padding), nullptr);

    auto* copy = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *copy));
    EXPECT_EQ(script->border, nullptr) << "writing a null field stores zeros and leaves the field null";
    auto* copied = static_cast<ValueFieldScript*>(copy->GetInstance());
    ASSERT_NE(copied->padding, nullptr);
    EXPECT_NE(copied->padding, script->padding);
    EXPECT_EQ(InsetsOf(copied->padding), (std::vector<int>{1, 2, 5, 6}));
    ASSERT_NE(copied->border, nullptr) << "a read makes the object of a null field";
    EXPECT_EQ(InsetsOf(copied->border), (std::vector<int>{0, 0, 0, 0}));
    ASSERT_NE(copied->margins, nullptr);
    ASSERT_EQ(ScriptingArrayLength(copied->margins), 2);
    auto* first = static_cast<VelmoEngine::RectOffset*>(ScriptingArrayGetObject(copied->margins, 0));
    auto* second = static_cast<VelmoEngine::RectOffset*>(ScriptingArrayGetObject(copied->margins, 1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr) << "a null element comes back as an object of zeros";
    EXPECT_EQ(InsetsOf(first), (std::vector<int>{-1, 0, 0, 9}));
    EXPECT_EQ(InsetsOf(second), (std::vector<int>{0, 0, 0, 0}));

    // Reading into existing objects writes their records in place.
    VelmoEngine::RectOffset* kept = copied->padding;
    script->padding->set_left(40);
    ASSERT_TRUE(CopySerialized(*source, *copy));
    EXPECT_EQ(copied->padding, kept);
    EXPECT_EQ(kept->get_left(), 40);
    DestroyObjectImmediate(copy);
}

// Reports every reference unchanged.
class IdentityRemap : public PPtrRemapTransfer::Functor
{
  public:
    int Remap(int instanceID, uint32_t) override { return instanceID; }
};

TEST_F(ScriptValueFields, RemappingGivesNullReferenceClassElementsDefaultObjects)
{
    GameObject* holder = NewGameObject("Holder");
    MonoBehaviour* source = AddScriptWithAsset(*holder, ValueFieldScript::StaticClass());
    auto* script = static_cast<ValueFieldScript*>(source->GetInstance());
    VelmoEngine::RectOffset* kept = NewRectOffset(1, 2, 3, 4);
    script->margins = ScriptingArrayNew(VelmoEngine::RectOffset::StaticClass(), 3);
    ScriptingArraySetObject(script->margins, 1, kept);
    script->curves = ScriptingArrayNew(VelmoEngine::AnimationCurve::StaticClass(), 1);

    for (const bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack ? "writing back" : "visiting");
        IdentityRemap functor;
        PPtrRemapTransfer transfer(0, functor, writeBack);
        source->TransferRemapPPtr(transfer);
        ASSERT_EQ(ScriptingArrayLength(script->margins), 3);
        EXPECT_EQ(ScriptingArrayGetObject(script->margins, 1), kept) << "an element that was there stays";
        EXPECT_EQ(InsetsOf(kept), (std::vector<int>{1, 2, 3, 4}));
        for (int i : {0, 2})
        {
            auto* made = static_cast<VelmoEngine::RectOffset*>(ScriptingArrayGetObject(script->margins, i));
            ASSERT_NE(made, nullptr) << i;
            EXPECT_EQ(InsetsOf(made), (std::vector<int>{0, 0, 0, 0})) << i;
        }
        Korlex::Object* curve = ScriptingArrayGetObject(script->curves, 0);
        ASSERT_NE(curve, nullptr);
        AnimationCurve engineCurve;
        GetScriptAnimationCurve(curve, engineCurve);
        EXPECT_EQ(engineCurve.GetKeyCount(), 0);
        EXPECT_NE(script->border, nullptr) << "a null field gets a default object too";
    }
    // The objects made by the first walk are the ones the second finds.
    Korlex::Object* first = ScriptingArrayGetObject(script->margins, 0);
    IdentityRemap functor;
    PPtrRemapTransfer again(0, functor, true);
    source->TransferRemapPPtr(again);
    EXPECT_EQ(ScriptingArrayGetObject(script->margins, 0), first);
}

TEST_F(ScriptValueFields, RectOffsetArithmeticAndItsRecord)
{
    VelmoEngine::RectOffset* offset = NewRectOffset(1, 2, 3, 4);
    EXPECT_EQ(offset->get_horizontal(), 3);
    EXPECT_EQ(offset->get_vertical(), 7);
    const float rect[4] = {10, 20, 100, 50};
    VelmoEngine::Rect in{};
    std::memcpy(&in, rect, sizeof(rect));
    float grown[4];
    const VelmoEngine::Rect added = offset->Add(in);
    std::memcpy(grown, &added, sizeof(grown));
    EXPECT_EQ(std::vector<float>(grown, grown + 4), (std::vector<float>{9, 17, 103, 57}));
    float shrunk[4];
    const VelmoEngine::Rect removed = offset->Remove(in);
    std::memcpy(shrunk, &removed, sizeof(shrunk));
    EXPECT_EQ(std::vector<float>(shrunk, shrunk + 4), (std::vector<float>{11, 23, 97, 43}));

    // A freed record: the accessors raise NullReferenceException "GetRef"; freeing twice frees once.
    offset->Cleanup();
    offset->Cleanup();
    Korlex::Exception* exception = Korlex::CatchManaged([&] { offset->get_left(); });
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(Korlex::GetFullClassName(exception->GetClass()), "System.NullReferenceException");
    EXPECT_EQ(ScriptingStringToCoreString(exception->GetMessage()), "GetRef");
    // The finaliser after an explicit clean-up frees nothing either.
    Korlex::Class* klass = VelmoEngine::RectOffset::StaticClass();
    ASSERT_NE(klass->finalize, nullptr);
    klass->finalize(offset);
}

VelmoEngine::AnimationCurve* NewCurve(std::initializer_list<std::pair<float, float>> keys)
{
    Korlex::Array* array =
        ScriptingArrayNew(VelmoEngine::Keyframe::StaticClass(), static_cast<int64_t>(keys.size()));
    int i = 0;
    for (const auto& [time, value] : keys)
        static_cast<VelmoEngine::Keyframe*>(ScriptingArrayElementAddress(array, i++, 16))->ctor(time, value);
    auto* curve = static_cast<VelmoEngine::AnimationCurve*>(
        ScriptingObjectNew(VelmoEngine::AnimationCurve::StaticClass()));
    curve->ctor(array);
    return curve;
}

std::vector<float> KeyTimes(VelmoEngine::AnimationCurve* curve)
{
    std::vector<float> times;
    Korlex::Array* keys = curve->get_keys();
    for (int i = 0; i < ScriptingArrayLength(keys); ++i)
        times.push_back(
            static_cast<VelmoEngine::Keyframe*>(ScriptingArrayElementAddress(keys, i, 16))->get_time());
    return times;
}

std::string ExceptionText(Korlex::Exception* exception)
{
    if (exception == nullptr)
        return "none";
    return Korlex::GetFullClassName(exception->GetClass()) + ": " +
           std::string(ScriptingStringToCoreString(exception->GetMessage()).c_str());
}

TEST_F(ScriptValueFields, AnimationCurvesKeepTheirKeysSortedAndFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    VelmoEngine::AnimationCurve* curve = NewCurve({{2, 20}, {nan, 1}, {1, 10}, {3, infinity}, {0, 0}});
    EXPECT_EQ(KeyTimes(curve), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(curve->get_length(), 3);
    EXPECT_FLOAT_EQ(curve->Evaluate(1.0f), 10.0f);

    VelmoEngine::Keyframe key{};
    key.ctor(1, 99);
    EXPECT_EQ(VelmoEngine::AnimationCurve::INTERNAL_CALL_AddKey_Internal(curve, key), -1)
        << "a key at that time";
    key.ctor(1.5f, 15);
    EXPECT_EQ(VelmoEngine::AnimationCurve::INTERNAL_CALL_AddKey_Internal(curve, key), 2);
    curve->RemoveKey(0);
    EXPECT_EQ(KeyTimes(curve), (std::vector<float>{1, 1.5f, 2}));

    // Wrap modes: a new curve clamps (8); 1 and 3 read back as 8, 0 and 4 as themselves.
    EXPECT_EQ(curve->get_preWrapMode(), 8);
    for (const auto& [set, read] : {std::pair{1, 8}, std::pair{0, 0}, std::pair{4, 4}, std::pair{2, 2}})
    {
        curve->set_preWrapMode(set);
        EXPECT_EQ(curve->get_preWrapMode(), read) << set;
    }

    EXPECT_EQ(ExceptionText(Korlex::CatchManaged([&] { curve->RemoveKey(-1); })),
              "System.IndexOutOfRangeException: RemoveKey");
    EXPECT_EQ(ExceptionText(Korlex::CatchManaged([&] { curve->RemoveKey(3); })),
              "System.IndexOutOfRangeException: RemoveKey");
    EXPECT_EQ(ExceptionText(Korlex::CatchManaged(
                  [&] { VelmoEngine::AnimationCurve::INTERNAL_CALL_GetKey_Internal(curve, 3, key); })),
              "System.IndexOutOfRangeException: GetKey");
    curve->Cleanup();
    curve->Cleanup();
    EXPECT_EQ(ExceptionText(Korlex::CatchManaged([&] { curve->get_length(); })),
              "System.NullReferenceException: GetRef");
    EXPECT_EQ(ExceptionText(Korlex::CatchManaged([&] { curve->RemoveKey(-1); })),
              "System.IndexOutOfRangeException: RemoveKey")
        << "the index is checked before the curve";
    VelmoEngine::AnimationCurve::StaticClass()->finalize(curve);
}

// Every key as (time, value, in tangent, out tangent).
std::vector<std::vector<float>> KeysOf(VelmoEngine::AnimationCurve* curve)
{
    std::vector<std::vector<float>> keys;
    for (int i = 0; i < curve->get_length(); ++i)
    {
        VelmoEngine::Keyframe key = curve->get_Item(i);
        keys.push_back({key.get_time(), key.get_value(), key.get_inTangent(), key.get_outTangent()});
    }
    return keys;
}

VelmoEngine::Keyframe Key(float time, float value, float in = 0, float out = 0)
{
    VelmoEngine::Keyframe key{};
    key.ctor(time, value);
    key.set_inTangent(in);
    key.set_outTangent(out);
    return key;
}

using Keys = std::vector<std::vector<float>>;

TEST_F(ScriptValueFields, AnimationCurveFactoriesAndKeyframeTangentMode)
{
    EXPECT_EQ(KeysOf(VelmoEngine::AnimationCurve::Linear(0, 0, 2, 4)), (Keys{{0, 0, 0, 2}, {2, 4, 2, 0}}));
    EXPECT_EQ(KeysOf(VelmoEngine::AnimationCurve::Constant(1, 3, 5)), (Keys{{1, 5, 0, 0}, {3, 5, 0, 0}}));
    EXPECT_EQ(KeysOf(VelmoEngine::AnimationCurve::EaseInOut(0, 1, 1, 1)), (Keys{{0, 1, 0, 0}, {1, 1, 0, 0}}));
    // Equal times: the slope is not a number (0/0), in both keys, and nothing is raised.
    VelmoEngine::Keyframe first = VelmoEngine::AnimationCurve::Linear(1, 0, 1, 0)->get_Item(0);
    EXPECT_TRUE(std::isnan(first.get_outTangent()));

    VelmoEngine::Keyframe key = Key(1, 2);
    key.set_tangentMode(3);
    EXPECT_EQ(key.get_tangentMode(), 0);
    EXPECT_EQ(key.get_inTangent(), 0.0f);
}

TEST_F(ScriptValueFields, AnimationCurveKeysAreAddedSmoothedMovedAndChecked)
{
    // Adding (1, 1) between (0, 0) and (2, 4): slopes 1 in and 3 out, so the new key takes their mean 2,
    // the first key the slope 1 to it, the last the slope 3 from it.
    VelmoEngine::AnimationCurve* curve = NewCurve({{0, 0}, {2, 4}});
    EXPECT_EQ(curve->AddKey(1, 1), 1);
    EXPECT_EQ(KeysOf(curve), (Keys{{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 4, 3, 3}}));
    EXPECT_EQ(curve->AddKey(1, 9), -1) << "a key has that time";
    EXPECT_EQ(KeysOf(curve).size(), 3u);
    EXPECT_EQ(curve->AddKey_Internal(Key(3, 3, 7, 8)), 3) << "a whole key keeps its tangents";
    EXPECT_EQ(KeysOf(curve)[3], (std::vector<float>{3, 3, 7, 8}));
    curve->RemoveKey(3);

    // Smoothing the middle key with a weight: (1 + w)/2 of the incoming slope and (1 - w)/2 of the outgoing.
    struct SmoothCase
    {
        float weight;
        float slope;
    };
    for (const SmoothCase& c :
         {SmoothCase{0, 2}, SmoothCase{1, 1}, SmoothCase{-1, 3}, SmoothCase{0.5f, 1.5f}})
    {
        curve->SmoothTangents(1, c.weight);
        EXPECT_EQ(KeysOf(curve)[1], (std::vector<float>{1, 1, c.slope, c.slope})) << c.weight;
    }
    // A neighbour within 1e-5 counts a slope of 0.
    VelmoEngine::AnimationCurve* close = NewCurve({{0, 0}, {1, 1}, {1.000001f, 5}});
    close->SmoothTangents(1, 0);
    EXPECT_EQ(KeysOf(close)[1], (std::vector<float>{1, 1, 0.5f, 0.5f}));
    VelmoEngine::AnimationCurve* single = NewCurve({{0, 0}});
    single->SmoothTangents(0, 0);
    EXPECT_EQ(KeysOf(single), (Keys{{0, 0, 0, 0}})) << "one key: nothing to smooth";

    // Moving: the key goes to its new place in time order...
    VelmoEngine::AnimationCurve* moving = NewCurve({{0, 0}, {1, 1}, {2, 4}});
    EXPECT_EQ(moving->MoveKey(0, Key(1.5f, 7)), 1);
    EXPECT_EQ(KeyTimes(moving), (std::vector<float>{1, 1.5f, 2}));
    // ...but keeps its old time when the new one lies within 1e-5 of a key around its place or the last.
    EXPECT_EQ(moving->MoveKey(1, Key(2.000001f, 9)), 1);
    EXPECT_EQ(KeysOf(moving)[1], (std::vector<float>{1.5f, 9, 0, 0}));
    EXPECT_EQ(moving->MoveKey(2, Key(-1, 2)), 0);
    EXPECT_EQ(KeyTimes(moving), (std::vector<float>{-1, 1, 1.5f}));

    // A move that cannot insert (two keys share a time, so the old time is taken) gives -1 and keeps the
    // key that was moved.
    VelmoEngine::AnimationCurve* shared = NewCurve({{1, 10}, {1, 20}, {3, 30}});
    const Keys before = KeysOf(shared);
    EXPECT_EQ(shared->MoveKey(0, Key(1.000001f, 99)), -1);
    EXPECT_EQ(KeysOf(shared), before);

    struct ErrorCase
    {
        const char* what;
        std::function<void()> call;
        const char* text;
    };
    const ErrorCase errors[] = {
        {"move -1", [&] { moving->MoveKey(-1, Key(0, 0)); }, "System.IndexOutOfRangeException: MoveKey"},
        {"move 3", [&] { moving->MoveKey(3, Key(0, 0)); }, "System.IndexOutOfRangeException: MoveKey"},
        {"smooth 3", [&] { moving->SmoothTangents(3, 0); },
         "System.IndexOutOfRangeException: SmoothTangents"},
        {"smooth -1", [&] { moving->SmoothTangents(-1, 0); },
         "System.IndexOutOfRangeException: SmoothTangents"},
        {"item -1", [&] { moving->get_Item(-1); }, "System.IndexOutOfRangeException: GetKey"},
    };
    for (const ErrorCase& e : errors)
        EXPECT_EQ(ExceptionText(Korlex::CatchManaged(e.call)), e.text) << e.what;

    // Without its engine curve: the index is checked first, then the curve.
    auto* bare = static_cast<VelmoEngine::AnimationCurve*>(
        ScriptingObjectNew(VelmoEngine::AnimationCurve::StaticClass()));
    EXPECT_EQ(ExceptionText(Korlex::CatchManaged([&] { bare->MoveKey(0, Key(0, 0)); })),
              "System.NullReferenceException: GetRef");
    EXPECT_EQ(ExceptionText(Korlex::CatchManaged([&] { bare->MoveKey(-1, Key(0, 0)); })),
              "System.IndexOutOfRangeException: MoveKey");
    EXPECT_EQ(ExceptionText(Korlex::CatchManaged([&] { bare->AddKey(0, 0); })),
              "System.NullReferenceException: GetRef");
}

TEST_F(ScriptValueFields, AnimationCurveFieldsAreStoredAsEngineCurves)
{
    GameObject* holder = NewGameObject("Holder");
    MonoBehaviour* source = AddScriptWithAsset(*holder, ValueFieldScript::StaticClass());
    auto* script = static_cast<ValueFieldScript*>(source->GetInstance());
    script->curve = NewCurve({{0, 1}, {2, 5}});
    script->curve->set_postWrapMode(2);
    script->curves = ScriptingArrayNew(VelmoEngine::AnimationCurve::StaticClass(), 2);
    ScriptingArraySetObject(script->curves, 1, NewCurve({{4, 4}}));

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    const TypeTreeNode* curve = FindNode(tree, 1, "curve");
    ASSERT_NE(curve, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*curve), "AnimationCurve");
    EXPECT_EQ(curve->version, 2);
    const TypeTreeNode* keys = FindNode(tree, 2, "m_Curve", curve);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->metaFlags & kHideInEditorMask, kHideInEditorMask);
    const TypeTreeNode* key = FindNode(tree, 4, "data", keys);
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*key), "Keyframe");
    EXPECT_EQ(key->version, 2);
    ASSERT_NE(FindNode(tree, 2, "m_RotationOrder", curve), nullptr);

    auto* copy = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *copy));
    auto* copied = static_cast<ValueFieldScript*>(copy->GetInstance());
    ASSERT_NE(copied->curve, nullptr);
    EXPECT_NE(copied->curve, script->curve);
    EXPECT_EQ(KeyTimes(copied->curve), (std::vector<float>{0, 2}));
    EXPECT_FLOAT_EQ(copied->curve->Evaluate(1.0f), script->curve->Evaluate(1.0f));
    EXPECT_FLOAT_EQ(copied->curve->Evaluate(1.0f), 3.0f);
    EXPECT_EQ(copied->curve->get_postWrapMode(), 2);
    EXPECT_EQ(copied->curve->get_preWrapMode(), 8);
    ASSERT_NE(copied->curves, nullptr);
    ASSERT_EQ(ScriptingArrayLength(copied->curves), 2);
    auto* first = static_cast<VelmoEngine::AnimationCurve*>(ScriptingArrayGetObject(copied->curves, 0));
    auto* second = static_cast<VelmoEngine::AnimationCurve*>(ScriptingArrayGetObject(copied->curves, 1));
    ASSERT_NE(first, nullptr) << "a null element comes back as an empty curve";
    EXPECT_EQ(first->get_length(), 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(KeyTimes(second), (std::vector<float>{4}));
    DestroyObjectImmediate(copy);
}

TEST_F(ScriptValueFields, GradientFieldsAreStoredAsEngineGradients)
{
    GameObject* holder = NewGameObject("Holder");
    MonoBehaviour* source = AddScriptWithAsset(*holder, ValueFieldScript::StaticClass());
    auto* script = static_cast<ValueFieldScript*>(source->GetInstance());
    script->colors =
        static_cast<VelmoEngine::Gradient*>(ScriptingObjectNew(VelmoEngine::Gradient::StaticClass()));
    script->colors->ctor();
    Korlex::Array* colorKeys = ScriptingArrayNew(VelmoEngine::GradientColorKey::StaticClass(), 3);
    auto* colors =
        static_cast<VelmoEngine::GradientColorKey*>(ScriptingArrayElementAddress(colorKeys, 0, 20));
    colors[0] = {{1, 0, 0, 1}, 0.0f};
    colors[1] = {{0, 1, 0, 1}, 0.5f};
    colors[2] = {{0, 0, 1, 1}, 1.0f};
    Korlex::Array* alphaKeys = ScriptingArrayNew(VelmoEngine::GradientAlphaKey::StaticClass(), 2);
    auto* alphas = static_cast<VelmoEngine::GradientAlphaKey*>(ScriptingArrayElementAddress(alphaKeys, 0, 8));
    alphas[0] = {1.0f, 0.0f};
    alphas[1] = {0.0f, 1.0f};
    script->colors->SetKeys(colorKeys, alphaKeys);
    script->colors->set_mode(1);

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    const TypeTreeNode* node = FindNode(tree, 1, "colors");
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*node), "Gradient");
    EXPECT_EQ(node->version, 2);
    ASSERT_NE(FindNode(tree, 2, "ctime7", node), nullptr);
    ASSERT_NE(FindNode(tree, 2, "m_NumAlphaKeys", node), nullptr);

    auto* copy = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *copy));
    auto* copied = static_cast<ValueFieldScript*>(copy->GetInstance());
    ASSERT_NE(copied->colors, nullptr);
    EXPECT_NE(copied->colors, script->colors);
    EXPECT_EQ(copied->colors->get_mode(), 1);
    EXPECT_EQ(ScriptingArrayLength(copied->colors->get_colorKeys()), 3);
    EXPECT_EQ(ScriptingArrayLength(copied->colors->get_alphaKeys()), 2);
    for (float time : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        const VelmoEngine::Color before = script->colors->Evaluate(time);
        const VelmoEngine::Color after = copied->colors->Evaluate(time);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0) << time;
    }
    EXPECT_EQ(copied->colors->Evaluate(0.75f).b, 1.0f) << "fixed mode holds the key that ends the range";
    DestroyObjectImmediate(copy);
}

TEST_F(ScriptValueFields, UnloadingKeepsAnObjectThatOnlyAListFieldReferences)
{
    MonoScript* script = CreateMonoScriptForClass(ValueFieldScript::StaticClass());
    script->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    GameObject* gameObject = NewGameObject("Holder");
    auto* holder = NewTestObject<MonoBehaviour>();
    holder->SetScript(script->GetInstanceID());
    gameObject->AddComponentInternal(holder);
    // Two free-standing script objects: one held by the component's list, one held by nothing.
    auto* kept = NewTestObject<MonoBehaviour>();
    kept->SetScript(script->GetInstanceID());
    auto* dropped = NewTestObject<MonoBehaviour>();
    dropped->SetScript(script->GetInstanceID());
    auto* instance = static_cast<ValueFieldScript*>(holder->GetInstance());
    instance->helpers = Korlex::NewList(Korlex::ListClassOf(VelmoEngine::MonoBehaviour::StaticClass()));
    instance->helpers->items = ScriptingArrayNew(VelmoEngine::MonoBehaviour::StaticClass(), 4);
    ScriptingArraySetObject(instance->helpers->items, 1, kept->GetInstance());
    instance->helpers->size = 2;
    const int keptID = kept->GetInstanceID();
    const int droppedID = dropped->GetInstanceID();

    GenericSlowGarbageCollector(false).Run();
    EXPECT_EQ(Object::IDToPointer(keptID), kept);
    EXPECT_EQ(Object::IDToPointer(droppedID), nullptr);

    DestroyObjectImmediate(kept);
    DestroyObjectImmediate(gameObject);
    DestroyObjectImmediate(script);
}

TEST_F(ScriptValueFields, StructuresAreStoredInPlaceWithTheirFields)
{
    GameObject* holder = NewGameObject("Holder");
    MonoBehaviour* source = AddScriptWithAsset(*holder, ValueFieldScript::StaticClass());
    auto* script = static_cast<ValueFieldScript*>(source->GetInstance());
    script->spot.level = 4;
    script->spot.where = {1, 2, 3};
    script->spot.inner.weight = 0.5f;
    script->spot.inner.flag = true;

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    const TypeTreeNode* spot = FindNode(tree, 1, "spot");
    ASSERT_NE(spot, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*spot), "Spot");
    const TypeTreeNode* inner = FindNode(tree, 2, "inner", spot);
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*inner), "SpotDetail");
    EXPECT_EQ(FindNode(tree, 2, "unstored", spot), nullptr) << "a private field without SerializeField";
    ASSERT_NE(FindNode(tree, 3, "flag", inner), nullptr);

    auto* copy = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *copy));
    auto* copied = static_cast<ValueFieldScript*>(copy->GetInstance());
    EXPECT_EQ(copied->spot.level, 4);
    EXPECT_EQ(copied->spot.where.z, 3.0f);
    EXPECT_EQ(copied->spot.inner.weight, 0.5f);
    EXPECT_TRUE(copied->spot.inner.flag);
    DestroyObjectImmediate(copy);
}

TEST_F(ScriptValueFields, ArraysAndListsOfStructuresAreStoredElementByElement)
{
    GameObject* holder = NewGameObject("Holder");
    MonoBehaviour* source = AddScriptWithAsset(*holder, ValueFieldScript::StaticClass());
    auto* script = static_cast<ValueFieldScript*>(source->GetInstance());
    script->spots = ScriptingArrayNew(BridgeTests::Spot::StaticClass(), 2);
    const int spotSize = static_cast<int>(sizeof(BridgeTests::Spot));
    auto* spots = static_cast<BridgeTests::Spot*>(ScriptingArrayElementAddress(script->spots, 0, spotSize));
    spots[0].level = 1;
    spots[1].level = 2;
    spots[1].where = {7, 8, 9};
    spots[1].scores[3] = 44;
    spots[1].inner.weight = 2.5f;
    script->spotList = Korlex::NewList(Korlex::ListClassOf(BridgeTests::SpotDetail::StaticClass()));
    script->spotList->items = ScriptingArrayNew(BridgeTests::SpotDetail::StaticClass(), 3);
    static_cast<BridgeTests::SpotDetail*>(ScriptingArrayElementAddress(script->spotList->items, 0, 8))[0]
        .weight = 6;
    script->spotList->size = 1;

    auto* copy = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *copy));
    auto* copied = static_cast<ValueFieldScript*>(copy->GetInstance());
    ASSERT_NE(copied->spots, nullptr);
    ASSERT_EQ(ScriptingArrayLength(copied->spots), 2);
    auto* read = static_cast<BridgeTests::Spot*>(ScriptingArrayElementAddress(copied->spots, 0, spotSize));
    EXPECT_EQ(read[0].level, 1);
    EXPECT_EQ(read[1].level, 2);
    EXPECT_EQ(read[1].where.y, 8.0f);
    EXPECT_EQ(read[1].scores[3], 44);
    EXPECT_EQ(read[1].inner.weight, 2.5f);
    ASSERT_NE(copied->spotList, nullptr);
    ASSERT_EQ(copied->spotList->size, 1);
    EXPECT_EQ(
        static_cast<BridgeTests::SpotDetail*>(ScriptingArrayElementAddress(copied->spotList->items, 0, 8))[0]
            .weight,
        6.0f);
    DestroyObjectImmediate(copy);
}

TEST_F(ScriptValueFields, FixedBuffersInStructuresAreStoredWhole)
{
    GameObject* holder = NewGameObject("Holder");
    MonoBehaviour* source = AddScriptWithAsset(*holder, ValueFieldScript::StaticClass());
    auto* script = static_cast<ValueFieldScript*>(source->GetInstance());
    for (int i = 0; i < 4; ++i)
        script->spot.scores[i] = 10 * (i + 1);
    script->spot.marks[2] = 200;

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    const TypeTreeNode* scores = FindNode(tree, 2, "scores", FindNode(tree, 1, "spot"));
    ASSERT_NE(scores, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*scores), "vector");
    EXPECT_EQ(scores->metaFlags & kFixedBufferFlag, kFixedBufferFlag);
    const TypeTreeNode* element = FindNode(tree, 4, "data", scores);
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*element), "int");

    auto* copy = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *copy));
    auto* copied = static_cast<ValueFieldScript*>(copy->GetInstance());
    EXPECT_EQ(std::vector<int>(copied->spot.scores, copied->spot.scores + 4),
              (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(copied->spot.marks[2], 200);
    DestroyObjectImmediate(copy);
}

// A script class made by hand: fields of an 8-bit enumeration, a 64-bit one (not storable), an array of
// the 8-bit one, an explicit interface member's field (its name holds a '.') and a plain integer.
class EnumScript : public VelmoEngine::MonoBehaviour
{
  public:
    uint8_t mode;
    int64_t big;
    Korlex::Array* modes;
    int32_t hiddenByName;
    int32_t after;
};

Korlex::Class gByteMode{.name = "ByteMode",
                        .nameSpace = "EnumTests",
                        .parent = &Korlex::gEnumClass,
                        .flags = Korlex::kTypeSealed | Korlex::kTypeSerializable,
                        .elementType = Korlex::kElementValueType,
                        .isValueType = true,
                        .isEnum = true,
                        .containsReferences = false,
                        .instanceSize = Korlex::kObjectHeaderSize + 1,
                        .elementClass = &Korlex::gByteClass};
Korlex::Class gLongMode{.name = "LongMode",
                        .nameSpace = "EnumTests",
                        .parent = &Korlex::gEnumClass,
                        .flags = Korlex::kTypeSealed | Korlex::kTypeSerializable,
                        .elementType = Korlex::kElementValueType,
                        .isValueType = true,
                        .isEnum = true,
                        .containsReferences = false,
                        .instanceSize = Korlex::kObjectHeaderSize + 8,
                        .elementClass = &Korlex::gInt64Class};
extern Korlex::Class gEnumScript;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
Korlex::FieldInfo gEnumScriptFields[] = {
    {.name = "mode",
     .flags = Korlex::kFieldPublic,
     .type = &gByteMode,
     .offset = offsetof(EnumScript, mode),
     .declaringClass = &gEnumScript},
    {.name = "big",
     .flags = Korlex::kFieldPublic,
     .type = &gLongMode,
     .offset = offsetof(EnumScript, big),
     .declaringClass = &gEnumScript},
    {.name = "modes",
     .flags = Korlex::kFieldPublic,
     .type = nullptr,
     .offset = offsetof(EnumScript, modes),
     .declaringClass = &gEnumScript},
    {.name = "IThing.hidden",
     .flags = Korlex::kFieldPublic,
     .type = &Korlex::gInt32Class,
     .offset = offsetof(EnumScript, hiddenByName),
     .declaringClass = &gEnumScript},
    {.name = "after",
     .flags = Korlex::kFieldPublic,
     .type = &Korlex::gInt32Class,
     .offset = offsetof(EnumScript, after),
     .declaringClass = &gEnumScript},
};
#pragma GCC diagnostic pop
Korlex::Class gEnumScript{.name = "EnumScript",
                          .nameSpace = "EnumTests",
                          .parent = VelmoEngine::MonoBehaviour::StaticClass(),
                          .flags = Korlex::kTypeSerializable,
                          .instanceSize = sizeof(EnumScript),
                          .fields = gEnumScriptFields,
                          .construct = &Korlex::ConstructAs<EnumScript>};

TEST_F(ScriptValueFields, EnumerationsAreStoredAsTheirIntegersExceptSixtyFourBitOnes)
{
    static const bool registered = []
    {
        gEnumScriptFields[2].type = Korlex::ArrayClassOf(&gByteMode);
        return Korlex::RegisterClass(Korlex::RegisterImage("EnumTests.dll"), &gEnumScript);
    }();
    ASSERT_TRUE(registered);
    GameObject* holder = NewGameObject("Holder");
    MonoBehaviour* source = AddScript(*holder, &gEnumScript);
    auto* script = static_cast<EnumScript*>(source->GetInstance());
    ASSERT_NE(script, nullptr);
    script->mode = 3;
    script->big = 1234567890123ll;
    script->modes = ScriptingArrayNew(&gByteMode, 2);
    *static_cast<uint8_t*>(ScriptingArrayElementAddress(script->modes, 1, 1)) = 9;
    script->hiddenByName = 5;
    script->after = 77;

    LogCapture capture;
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    EXPECT_TRUE(capture.Has("Unsupported enum type 'System.Int64' used for field 'big' in class 'EnumScript'",
                            kLogModeError));
    const TypeTreeNode* mode = FindNode(tree, 1, "mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*mode), "UInt8");
    EXPECT_EQ(FindNode(tree, 1, "big"), nullptr);
    EXPECT_EQ(FindNode(tree, 1, "IThing.hidden"), nullptr);
    ASSERT_NE(FindNode(tree, 1, "modes"), nullptr);

    auto* copy = NewTestObject<MonoBehaviour>();
    copy->SetScriptClass(&gEnumScript);
    ASSERT_TRUE(CopySerialized(*source, *copy));
    auto* copied = static_cast<EnumScript*>(copy->GetInstance());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->mode, 3);
    EXPECT_EQ(copied->big, 0);
    EXPECT_EQ(copied->hiddenByName, 0);
    EXPECT_EQ(copied->after, 77);
    ASSERT_NE(copied->modes, nullptr);
    ASSERT_EQ(ScriptingArrayLength(copied->modes), 2);
    EXPECT_EQ(*static_cast<uint8_t*>(ScriptingArrayElementAddress(copied->modes, 1, 1)), 9);
    EXPECT_EQ(copied->modes->GetClass(), Korlex::ArrayClassOf(&gByteMode));
    DestroyObjectImmediate(copy);
}
} // namespace
