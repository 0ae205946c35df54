#pragma once
// The engine value of a managed GUI style as script fields store it: its name, the eight states (a
// background texture and a text colour each), the four inset rectangles, the font and the layout settings.
// The managed style class belongs to the immediate-mode GUI module (IIMGUI); a managed style holds a
// pointer to its engine value in its "m_Ptr" field. Without the module no field holds a style.
//
// Stored form: a "GUIStyle" node with, in order, "m_Name" (string, then one more alignment),
// "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"
// ("GUIStyleState": "m_Background" as "PPtr<Texture2D>", "m_TextColor" as "ColorRGBA"), "m_Border",
// "m_Margin", "m_Padding", "m_Overflow" ("RectOffset"), "m_Font" ("PPtr<Font>"), "m_FontSize",
// "m_FontStyle", "m_Alignment" (int), "m_WordWrap", "m_RichText" (bool, the pair aligned once),
// "m_TextClipping", "m_ImagePosition" (int), "m_ContentOffset" (Vector2f), "m_FixedWidth", "m_FixedHeight"
// (float), "m_StretchWidth", "m_StretchHeight" (bool, the pair aligned once).
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/ScriptRectOffset.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"

namespace Korlex
{
class Class;
class Object;
} // namespace Korlex

// An object reference of a style (a texture or a font) by instance id, stored under its fixed type
// string: the style's storage needs neither class registered.
struct GUIStyleObjectReference
{
    explicit GUIStyleObjectReference(const char* typeString) : typeString(typeString) {}
    int instanceID = 0;
    const char* typeString;
};

template <> struct SerializeTraits<GUIStyleObjectReference>
{
    static const char* GetTypeString(const GUIStyleObjectReference* data) { return data->typeString; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = true;
    static constexpr bool kAcceptAnyStoredType = true;
    static constexpr size_t kMinByteSize = 12;
    static constexpr bool kIsMemcpyable = false;
    template <class TransferFunction>
    static void Transfer(GUIStyleObjectReference& data, TransferFunction& transfer)
    {
        TransferPPtrInstanceID(data.instanceID, transfer);
    }
};

struct GUIStyleState
{
    GUIStyleObjectReference background{"PPtr<Texture2D>"};
    ColorRGBAf textColor{0.0f, 0.0f, 0.0f, 1.0f};
};

template <> struct SerializeTraits<GUIStyleState>
{
    static const char* GetTypeString(const GUIStyleState*) { return "GUIStyleState"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = true;
    static constexpr bool kAcceptAnyStoredType = true;
    static constexpr size_t kMinByteSize = 28;
    static constexpr bool kIsMemcpyable = false;
    template <class TransferFunction> static void Transfer(GUIStyleState& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.background, "m_Background");
        transfer.Transfer(data.textColor, "m_TextColor");
    }
};

struct GUIStyle
{
    static constexpr int kStateCount = 8;

    core::string name;
    // Normal, hover, active, focused, then the four "on" states in the same order.
    GUIStyleState states[kStateCount];
    ScriptRectOffset border;
    ScriptRectOffset margin;
    ScriptRectOffset padding;
    ScriptRectOffset overflow;
    GUIStyleObjectReference font{"PPtr<Font>"};
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    int32_t alignment = 0;
    bool wordWrap = false;
    bool richText = true;
    int32_t textClipping = 0;
    int32_t imagePosition = 0;
    Vector2f contentOffset{0.0f, 0.0f};
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    bool stretchWidth = true;
    bool stretchHeight = false;
};

template <> struct SerializeTraits<GUIStyle>
{
    static const char* GetTypeString(const GUIStyle*) { return "GUIStyle"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = true;
    static constexpr bool kAcceptAnyStoredType = true;
    static constexpr size_t kMinByteSize = 4;
    static constexpr bool kIsMemcpyable = false;
    template <class TransferFunction> static void Transfer(GUIStyle& data, TransferFunction& transfer)
    {
        static const char* const kStateNames[GUIStyle::kStateCount] = {
            "m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
            "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        transfer.Transfer(data.name, "m_Name");
        transfer.Align();
        for (int state = 0; state < GUIStyle::kStateCount; ++state)
            transfer.Transfer(data.states[state], kStateNames[state]);
        transfer.Transfer(data.border, "m_Border");
        transfer.Transfer(data.margin, "m_Margin");
        transfer.Transfer(data.padding, "m_Padding");
        transfer.Transfer(data.overflow, "m_Overflow");
        transfer.Transfer(data.font, "m_Font");
        transfer.Transfer(data.fontSize, "m_FontSize");
        transfer.Transfer(data.fontStyle, "m_FontStyle");
        transfer.Transfer(data.alignment, "m_Alignment");
        transfer.Transfer(data.wordWrap, "m_WordWrap");
        transfer.Transfer(data.richText, "m_RichText");
        transfer.Align();
        transfer.Transfer(data.textClipping, "m_TextClipping");
        transfer.Transfer(data.imagePosition, "m_ImagePosition");
        transfer.Transfer(data.contentOffset, "m_ContentOffset");
        transfer.Transfer(data.fixedWidth, "m_FixedWidth");
        transfer.Transfer(data.fixedHeight, "m_FixedHeight");
        transfer.Transfer(data.stretchWidth, "m_StretchWidth");
        transfer.Transfer(data.stretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};

// The style class of the immediate-mode GUI module; null without the module.
Korlex::Class* GetScriptGUIStyleClass();
// The managed style's engine value (the default value for a null style or one without a value).
GUIStyle GetScriptGUIStyle(Korlex::Object* style);
// Writes the value into the managed style, made (with its constructor) when it is null; the style written,
// null when none could be made.
Korlex::Object* StoreScriptGUIStyle(Korlex::Object* style, const GUIStyle& value);
// Calls the style's "InternalOnAfterDeserialize" (looked up on its class and bases) after it was read;
// nothing for a null style or a class without the method. An exception it throws is logged.
void CallScriptGUIStyleAfterDeserialize(Korlex::Object* style);
