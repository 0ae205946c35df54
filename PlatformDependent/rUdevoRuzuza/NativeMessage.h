#pragma once
// Messages from native code to script objects: (object name, method name, argument), with an argument
// of kind none, integer, float, string or array of arguments. Copies are deep.
#include <cstdint>

// A heap copy of a text with its terminating zero; an empty or absent text has length 0 and no buffer.
class CountedString
{
  public:
    CountedString() = default;
    // A length of -1 takes the length from the text.
    CountedString(const char* text, int length = -1) { Assign(text, length); }
    CountedString(const CountedString& other) { Assign(other.m_Text, static_cast<int>(other.m_Length)); }
    CountedString(CountedString&& other) noexcept;
    CountedString& operator=(const CountedString& other);
    CountedString& operator=(CountedString&& other) noexcept;
    ~CountedString() { Clear(); }

    void Assign(const char* text, int length = -1);
    void Clear();
    uint32_t GetLength() const { return m_Length; }
    // Never null: an empty string gives "".
    const char* GetText() const { return m_Text != nullptr ? m_Text : ""; }
    bool HasBuffer() const { return m_Text != nullptr; }

  private:
    uint32_t m_Length = 0;
    char* m_Text = nullptr;
};

enum NativeMessageArgumentKind : uint32_t
{
    kNativeArgumentNone = 1,
    kNativeArgumentInteger = 2,
    kNativeArgumentFloat = 3,
    kNativeArgumentString = 4,
    kNativeArgumentArray = 5,
};

class NativeMessageArgument
{
  public:
    NativeMessageArgument() = default;
    NativeMessageArgument(const NativeMessageArgument& other) { CopyFrom(other); }
    NativeMessageArgument(NativeMessageArgument&& other) noexcept;
    NativeMessageArgument& operator=(const NativeMessageArgument& other);
    NativeMessageArgument& operator=(NativeMessageArgument&& other) noexcept;
    ~NativeMessageArgument() { ClearArray(); }

    static NativeMessageArgument Integer(int32_t value);
    static NativeMessageArgument Float(float value);
    static NativeMessageArgument String(const char* text, int length = -1);
    // An array of count default (kind none) elements, filled through GetElement.
    static NativeMessageArgument Array(uint32_t count);

    uint32_t GetKind() const { return m_Kind; }
    int32_t GetInteger() const { return m_Integer; }
    float GetFloat() const { return m_Float; }
    const CountedString& GetString() const { return m_String; }
    uint32_t GetElementCount() const { return m_ElementCount; }
    NativeMessageArgument& GetElement(uint32_t index) { return m_Elements[index]; }
    const NativeMessageArgument& GetElement(uint32_t index) const { return m_Elements[index]; }

  private:
    void CopyFrom(const NativeMessageArgument& other);
    void MoveFrom(NativeMessageArgument& other);
    void ClearArray();

    uint32_t m_Kind = kNativeArgumentNone;
    int32_t m_Integer = 0;
    float m_Float = 0.0f;
    CountedString m_String;
    uint32_t m_ElementCount = 0;
    NativeMessageArgument* m_Elements = nullptr; // one allocation of m_ElementCount elements
};

struct NativeMessage
{
    CountedString objectName;
    CountedString methodName;
    NativeMessageArgument argument;
};

// Converts an argument into the scripting side's values through a builder with
//     Value Null(); Value Integer(int32_t); Value Float(float); Value String(const char*, uint32_t);
//     Value Array(const NativeMessageArgument& array, Convert element) // element(j) converts element j
// At most kMaxNativeArgumentDepth levels are converted; deeper ones become Null().
inline constexpr int kMaxNativeArgumentDepth = 10;

template <class Builder>
auto ConvertNativeMessageArgument(const NativeMessageArgument& argument, Builder& builder, int depth = 0)
    -> decltype(builder.Null())
{
    if (depth >= kMaxNativeArgumentDepth)
        return builder.Null();
    switch (argument.GetKind())
    {
    case kNativeArgumentInteger:
        return builder.Integer(argument.GetInteger());
    case kNativeArgumentFloat:
        return builder.Float(argument.GetFloat());
    case kNativeArgumentString:
        return builder.String(argument.GetString().GetText(), argument.GetString().GetLength());
    case kNativeArgumentArray:
        return builder.Array(argument, [&](uint32_t j) {
            return ConvertNativeMessageArgument(argument.GetElement(j), builder, depth + 1);
        });
    default:
        return builder.Null();
    }
}
