// GUI style script fields: stored as the engine style value while the immediate-mode GUI module's
// interface is registered (a stand-in with a test style class here), and not stored at all without it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "BridgeTestScripts/BridgeTestScripts.gen.h"
#include "Modules/IMGUI/Public/IIMGUI.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/Misc/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptGUIStyle.h"
#include "Runtime/Mono/ScriptNativeRecord.h"
#include "Runtime/Mono/Tests/ScriptTestSupport.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/Transfer/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Transfer/Tests/TransferTestSupport.h"
#include "Runtime/Serialize/Transfer/TypeTree.h"
#include "Runtime/Testing/LogCapture.h"

namespace ScriptGUIStyleTestsInternals
{
int gAfterDeserializeCalls = 0;
bool gAfterDeserializeThrows = false;
} // namespace ScriptGUIStyleTestsInternals

using ScriptGUIStyleTestsInternals::gAfterDeserializeCalls;
using ScriptGUIStyleTestsInternals::gAfterDeserializeThrows;

void BridgeTests::StyleStandIn::ctor()
{
    ScriptNativeRecordInit<GUIStyle>(this, StaticClass());
}

void BridgeTests::StyleStandIn::Finalize()
{
    Korlex::CatchManaged([this] { ScriptNativeRecordCleanup<GUIStyle>(this, StaticClass()); });
}

void BridgeTests::StyleStandIn::InternalOnAfterDeserialize()
{
    ++gAfterDeserializeCalls;
    if (gAfterDeserializeThrows)
        RaiseNullReferenceException("style");
}

namespace ScriptGUIStyleTestsInternals
{
using BridgeTests::StyleFieldScript;
using BridgeTests::StyleStandIn;

class StandInIMGUI : public IIMGUI
{
  public:
    Korlex::Class* GetGUIStyleClass() override { return StyleStandIn::StaticClass(); }
};

class ScriptGUIStyleFields : public ScriptTest
{
  protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        gAfterDeserializeCalls = 0;
        gAfterDeserializeThrows = false;
        SetIIMGUI(&m_IMGUI);
    }

    void TearDown() override
    {
        SetIIMGUI(nullptr);
        ScriptTest::TearDown();
    }

    // A script component of the style script, all of one test sharing the script asset (a read of the
    // same script keeps the instance).
    MonoBehaviour* AddStyleScript()
    {
        if (m_Asset == nullptr)
            m_Asset = CreateMonoScriptForClass(StyleFieldScript::StaticClass());
        auto* behaviour = NewTestObject<MonoBehaviour>();
        behaviour->SetScript(m_Asset->GetInstanceID());
        NewGameObject("Holder")->AddComponentInternal(behaviour);
        return behaviour;
    }

    static StyleFieldScript* Instance(MonoBehaviour* behaviour)
    {
        return static_cast<StyleFieldScript*>(behaviour->GetInstance());
    }

    static StyleStandIn* NewStyle(const GUIStyle& value)
    {
        return static_cast<StyleStandIn*>(StoreScriptGUIStyle(nullptr, value));
    }

    StandInIMGUI m_IMGUI;
    MonoScript* m_Asset = nullptr;
};

// The names of the node's children, in order.
std::vector<std::string> ChildNames(const TypeTree& tree, const TypeTreeNode& parent)
{
    std::vector<std::string> names;
    for (size_t index = static_cast<size_t>(parent.index) + 1; index < tree.GetNodeCount(); ++index)
    {
        const TypeTreeNode& node = tree.GetNode(index);
        if (node.depth <= parent.depth)
            break;
        if (node.depth == parent.depth + 1)
            names.push_back(tree.GetName(node));
    }
    return names;
}

GUIStyle SampleStyle()
{
    GUIStyle style;
    style.name = "Box";
    style.states[1].background.instanceID = 1234;
    style.states[1].textColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    style.states[7].background.instanceID = 5678;
    style.border = ScriptRectOffset{1, 2, 3, 4};
    style.overflow = ScriptRectOffset{-1, 0, 0, 9};
    style.font.instanceID = 77;
    style.fontSize = 12;
    style.alignment = 4;
    style.wordWrap = true;
    style.richText = false;
    style.contentOffset = Vector2f(1.5f, -2.0f);
    style.fixedHeight = 20.0f;
    style.stretchHeight = true;
    return style;
}

void ExpectSameStyle(const GUIStyle& actual, const GUIStyle& expected)
{
    EXPECT_STREQ(actual.name.c_str(), expected.name.c_str());
    for (int state = 0; state < GUIStyle::kStateCount; ++state)
    {
        SCOPED_TRACE(state);
        EXPECT_EQ(actual.states[state].background.instanceID, expected.states[state].background.instanceID);
        EXPECT_EQ(actual.states[state].textColor.g, expected.states[state].textColor.g);
        EXPECT_EQ(actual.states[state].textColor.a, expected.states[state].textColor.a);
    }
    EXPECT_EQ(actual.border.bottom, expected.border.bottom);
    EXPECT_EQ(actual.overflow.left, expected.overflow.left);
    EXPECT_EQ(actual.font.instanceID, expected.font.instanceID);
    EXPECT_EQ(actual.fontSize, expected.fontSize);
    EXPECT_EQ(actual.alignment, expected.alignment);
    EXPECT_EQ(actual.wordWrap, expected.wordWrap);
    EXPECT_EQ(actual.richText, expected.richText);
    EXPECT_EQ(actual.contentOffset.y, expected.contentOffset.y);
    EXPECT_EQ(actual.fixedHeight, expected.fixedHeight);
    EXPECT_EQ(actual.stretchWidth, expected.stretchWidth);
    EXPECT_EQ(actual.stretchHeight, expected.stretchHeight);
}

// Little-endian words and bytes appended by hand from the stored layout.
class Bytes
{
  public:
    Bytes& Int(int32_t value) { return Raw(&value, 4); }
    Bytes& Long(int64_t value) { return Raw(&value, 8); }
    Bytes& Float(float value) { return Raw(&value, 4); }
    Bytes& Byte(uint8_t value) { return Raw(&value, 1); }
    std::vector<uint8_t> bytes;

  private:
    Bytes& Raw(const void* data, size_t size)
    {
        const auto* begin = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), begin, begin + size);
        return *this;
    }
};

// Without the module the class is no style: the stand-in (a serializable class of the test scripts) is then
// stored as any nested object, by its stored fields, of which it has none.
TEST_F(ScriptGUIStyleFields, WithoutTheModuleAStyleClassIsNoStyle)
{
    SetIIMGUI(nullptr);
    MonoBehaviour* source = AddStyleScript();
    Instance(source)->style = NewStyle(SampleStyle());
    Instance(source)->count = 3;
    EXPECT_EQ(Instance(source)->style, nullptr) << "no style class, no style made";
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    for (const TypeTreeNode& node : tree.GetNodes())
        EXPECT_STRNE(tree.GetTypeString(node), "GUIStyle") << tree.GetName(node);
    const TypeTreeNode* style = FindNode(tree, 1, "style");
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(ChildNames(tree, *style).empty());
    auto* copy = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *copy));
    EXPECT_EQ(Instance(copy)->count, 3);
    EXPECT_EQ(gAfterDeserializeCalls, 0);
    DestroyObjectImmediate(copy);
}

TEST_F(ScriptGUIStyleFields, TheStoredFormHasTheStylesChildrenInOrder)
{
    MonoBehaviour* source = AddStyleScript();
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    const TypeTreeNode* style = FindNode(tree, 1, "style");
    ASSERT_NE(style, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*style), "GUIStyle");
    EXPECT_EQ(ChildNames(tree, *style),
              (std::vector<std::string>{
                  "m_Name",          "m_Normal",        "m_Hover",      "m_Active",      "m_Focused",
                  "m_OnNormal",      "m_OnHover",       "m_OnActive",   "m_OnFocused",   "m_Border",
                  "m_Margin",        "m_Padding",       "m_Overflow",   "m_Font",        "m_FontSize",
                  "m_FontStyle",     "m_Alignment",     "m_WordWrap",   "m_RichText",    "m_TextClipping",
                  "m_ImagePosition", "m_ContentOffset", "m_FixedWidth", "m_FixedHeight", "m_StretchWidth",
                  "m_StretchHeight"}));
    const TypeTreeNode* hover = FindNode(tree, 2, "m_Hover", style);
    ASSERT_NE(hover, nullptr);
    EXPECT_STREQ(tree.GetTypeString(*hover), "GUIStyleState");
    EXPECT_EQ(ChildNames(tree, *hover), (std::vector<std::string>{"m_Background", "m_TextColor"}));
    const struct
    {
        int depth;
        const char* name;
        const char* type;
    } typed[] = {{3, "m_Background", "PPtr<Texture2D>"},
                 {3, "m_TextColor", "ColorRGBA"},
                 {2, "m_Border", "RectOffset"},
                 {2, "m_Font", "PPtr<Font>"},
                 {2, "m_WordWrap", "bool"},
                 {2, "m_ContentOffset", "Vector2f"},
                 {2, "m_StretchHeight", "bool"}};
    for (const auto& entry : typed)
    {
        const TypeTreeNode* node = FindNode(tree, entry.depth, entry.name, style);
        ASSERT_NE(node, nullptr) << entry.name;
        EXPECT_STREQ(tree.GetTypeString(*node), entry.type) << entry.name;
    }
    EXPECT_NE(FindNode(tree, 1, "styles"), nullptr);
}

// The value's stream against the layout written out by hand: the name padded to four, eight states of
// reference and colour, four insets, the font, then the settings with each pair of flags sharing four bytes.
TEST_F(ScriptGUIStyleFields, TheStyleStreamFollowsItsLayout)
{
    transfer_test::Holder<GUIStyle> holder;
    holder.v = SampleStyle();
    holder.v.name = "ab";
    Bytes expected;
    expected.Int(2).Byte('a').Byte('b').Byte(0).Byte(0);
    for (int state = 0; state < GUIStyle::kStateCount; ++state)
    {
        // A copy in memory stores the instance id as the file id and a zero path id.
        const GUIStyleState& value = holder.v.states[state];
        expected.Int(value.background.instanceID).Long(0);
        expected.Float(value.textColor.r)
            .Float(value.textColor.g)
            .Float(value.textColor.b)
            .Float(value.textColor.a);
    }
    for (const ScriptRectOffset& inset :
         {holder.v.border, holder.v.margin, holder.v.padding, holder.v.overflow})
        expected.Int(inset.left).Int(inset.right).Int(inset.top).Int(inset.bottom);
    expected.Int(77).Long(0);
    expected.Int(12).Int(0).Int(4);
    expected.Byte(1).Byte(0).Byte(0).Byte(0);
    expected.Int(0).Int(0);
    expected.Float(1.5f).Float(-2.0f).Float(0.0f).Float(20.0f);
    expected.Byte(1).Byte(1).Byte(0).Byte(0);
    const std::vector<uint8_t> written = transfer_test::WriteStream(holder);
    EXPECT_EQ(transfer_test::Hex(written), transfer_test::Hex(expected.bytes));

    transfer_test::Holder<GUIStyle> read;
    ASSERT_TRUE(transfer_test::ReadStream(written, read));
    ExpectSameStyle(read.v, holder.v);
}

TEST_F(ScriptGUIStyleFields, StylesComeBackAndHearThatTheyWereRead)
{
    MonoBehaviour* source = AddStyleScript();
    StyleFieldScript* script = Instance(source);
    script->style = NewStyle(SampleStyle());
    script->styles = ScriptingArrayNew(StyleStandIn::StaticClass(), 3);
    GUIStyle second;
    second.name = "Second";
    ScriptingArraySetObject(script->styles, 0, NewStyle(second));
    ScriptingArraySetObject(script->styles, 2, NewStyle(SampleStyle()));

    auto* copy = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *copy));
    EXPECT_EQ(ScriptingArrayGetObject(script->styles, 1), nullptr) << "writing leaves a null element null";
    StyleFieldScript* copied = Instance(copy);
    ASSERT_NE(copied->style, nullptr);
    EXPECT_NE(copied->style, script->style);
    ExpectSameStyle(GetScriptGUIStyle(copied->style), SampleStyle());
    ASSERT_NE(copied->styles, nullptr);
    ASSERT_EQ(ScriptingArrayLength(copied->styles), 3);
    ExpectSameStyle(GetScriptGUIStyle(ScriptingArrayGetObject(copied->styles, 0)), second);
    ASSERT_NE(ScriptingArrayGetObject(copied->styles, 1), nullptr)
        << "a null element is read as a default style";
    ExpectSameStyle(GetScriptGUIStyle(ScriptingArrayGetObject(copied->styles, 1)), GUIStyle{});
    ExpectSameStyle(GetScriptGUIStyle(ScriptingArrayGetObject(copied->styles, 2)), SampleStyle());
    EXPECT_EQ(gAfterDeserializeCalls, 4) << "the single style and the three of the array";

    // A style that throws after being read is logged; the rest of the read goes on.
    gAfterDeserializeThrows = true;
    Instance(source)->count = 9;
    {
        LogCapture log;
        ASSERT_TRUE(CopySerialized(*source, *copy));
        EXPECT_EQ(log.Count("NullReferenceException"), 4);
    }
    EXPECT_EQ(copied->count, 9);
    EXPECT_EQ(gAfterDeserializeCalls, 8);
    DestroyObjectImmediate(copy);
}

// A safe read starts each style from the default value: a child missing from the stored data is the
// default's, not what the style held before; a style field missing from the stored data is left alone and
// hears nothing.
TEST_F(ScriptGUIStyleFields, ASafeReadStartsFromTheDefaultStyle)
{
    MonoBehaviour* source = AddStyleScript();
    GUIStyle stored = SampleStyle();
    Instance(source)->style = NewStyle(stored);
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    dynamic_array<uint8_t> written;
    ASSERT_TRUE(WriteObjectToBytes(*source, written));
    const std::vector<uint8_t> bytes(written.begin(), written.end());
    const auto safeRead = [&](const TypeTree& storedTree)
    {
        MonoBehaviour* target = AddStyleScript();
        GUIStyle before;
        before.richText = false;
        before.fontSize = 99;
        StyleStandIn* existing = NewStyle(before);
        Instance(target)->style = existing;
        transfer_test::BlockSource blocks(bytes, 8);
        SafeReadTransfer transfer(0, kMemTempAlloc);
        transfer.SetCacheReader(blocks.GetReader(), 0, bytes.size(), storedTree);
        target->TransferSafeRead(transfer);
        EXPECT_FALSE(transfer.HasFailed());
        EXPECT_EQ(Instance(target)->style, existing) << "read into the style the field holds";
        return GetScriptGUIStyle(existing);
    };

    // "m_RichText" stored under another name: the read style has the default, true.
    TypeTree renamed = tree;
    const TypeTreeNode* style = FindNode(renamed, 1, "style");
    ASSERT_NE(style, nullptr);
    const TypeTreeNode* richText = FindNode(renamed, 2, "m_RichText", style);
    ASSERT_NE(richText, nullptr);
    renamed.GetNode(static_cast<size_t>(richText->index)).nameStringOffset = renamed.InternString("m_Rich");
    GUIStyle expected = SampleStyle();
    expected.richText = true;
    ExpectSameStyle(safeRead(renamed), expected);
    EXPECT_EQ(gAfterDeserializeCalls, 1);

    // The whole field stored under another name: the style keeps its value and hears nothing.
    TypeTree missing = tree;
    missing.GetNode(static_cast<size_t>(FindNode(missing, 1, "style")->index)).nameStringOffset =
        missing.InternString("oldStyle");
    const GUIStyle kept = safeRead(missing);
    EXPECT_EQ(kept.fontSize, 99);
    EXPECT_FALSE(kept.richText);
    EXPECT_EQ(gAfterDeserializeCalls, 1);
}

// Maps every reference to the id plus 1000.
class ShiftRemap : public PPtrRemapTransfer::Functor
{
  public:
    int Remap(int instanceID, uint32_t) override
    {
        seen.push_back(instanceID);
        return instanceID + 1000;
    }
    std::vector<int> seen;
};

TEST_F(ScriptGUIStyleFields, RemappingVisitsTheNineReferencesAndFillsNullStyles)
{
    MonoBehaviour* source = AddStyleScript();
    StyleFieldScript* script = Instance(source);
    script->styles = ScriptingArrayNew(StyleStandIn::StaticClass(), 2);
    ScriptingArraySetObject(script->styles, 1, NewStyle(SampleStyle()));
    {
        ShiftRemap functor;
        PPtrRemapTransfer visit(0, functor, false);
        source->TransferRemapPPtr(visit);
        // After the component's own references (its game object and script): the null field's default
        // style, then the array's default element and the sample, nine each.
        ASSERT_EQ(functor.seen.size(), 2u + 27u);
        const std::vector<int> styles(functor.seen.begin() + 2, functor.seen.end());
        EXPECT_EQ(styles, (std::vector<int>{0, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0,    0, 0,
                                            0, 0, 0, 0, 0, 1234, 0, 0, 0, 0, 0, 5678, 77}));
    }
    ASSERT_NE(script->style, nullptr) << "a null style field gets a default style";
    ExpectSameStyle(GetScriptGUIStyle(script->style), GUIStyle{});
    ASSERT_NE(ScriptingArrayGetObject(script->styles, 0), nullptr);
    EXPECT_EQ(GetScriptGUIStyle(ScriptingArrayGetObject(script->styles, 1)).font.instanceID, 77)
        << "visiting changes nothing";

    ShiftRemap functor;
    PPtrRemapTransfer writeBack(0, functor, true);
    source->TransferRemapPPtr(writeBack);
    const GUIStyle remapped = GetScriptGUIStyle(ScriptingArrayGetObject(script->styles, 1));
    EXPECT_EQ(remapped.states[1].background.instanceID, 2234);
    EXPECT_EQ(remapped.states[7].background.instanceID, 6678);
    EXPECT_EQ(remapped.states[0].background.instanceID, 1000);
    EXPECT_EQ(remapped.font.instanceID, 1077);
    EXPECT_EQ(gAfterDeserializeCalls, 0) << "remapping is no read";
}
} // namespace ScriptGUIStyleTestsInternals
