#include "Runtime/Input/KeyNames.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Names that stand alone.
struct NamedKey
{
    int code;
    const char* name;
};
const NamedKey kNamedKeys[] = {
    {8, "backspace"},      {9, "tab"},          {12, "clear"},        {13, "return"},
    {19, "pause"},         {27, "escape"},      {32, "space"},        {127, "delete"},
    {266, "[.]"},          {267, "[/]"},        {268, "[*]"},         {269, "[-]"},
    {270, "[+]"},          {271, "enter"},      {272, "equals"},      {273, "up"},
    {274, "down"},         {275, "right"},      {276, "left"},        {277, "insert"},
    {278, "home"},         {279, "end"},        {280, "page up"},     {281, "page down"},
    {300, "numlock"},      {301, "caps lock"},  {302, "scroll lock"}, {303, "right shift"},
    {304, "left shift"},   {305, "right ctrl"}, {306, "left ctrl"},   {307, "right alt"},
    {308, "left alt"},     {309, "right cmd"},  {310, "left cmd"},    {311, "left super"},
    {312, "right super"},  {313, "alt gr"},     {314, "compose"},     {315, "help"},
    {316, "print screen"}, {317, "sys req"},    {318, "break"},       {319, "menu"},
    {320, "power"},        {321, "euro"},       {322, "undo"},
};

// Runs of codes whose names follow one pattern: code c gets the pattern formatted with
// firstNumber + (c - first). "%c" patterns take the code itself (single ASCII characters).
struct NumberedKeys
{
    int first;
    int last;
    const char* pattern;
    int firstNumber;
};
const NumberedKeys kNumberedKeys[] = {
    {33, 36, "%c", 33},        {38, 64, "%c", 38},
    {91, 122, "%c", 91},       {160, 255, "world %d", 0},
    {256, 265, "[%d]", 0},     {282, 296, "f%d", 1},
    {323, 329, "mouse %d", 0}, {330, 349, "joystick button %d", 0},
};

// "joystick 16 button 19" is the longest name.
constexpr size_t kNameCapacity = 24;

class KeyNameTable
{
  public:
    KeyNameTable()
    {
        std::memset(m_Names, 0, sizeof(m_Names));
        for (const NamedKey& key : kNamedKeys)
            Set(key.code, "%s", key.name);
        for (const NumberedKeys& run : kNumberedKeys)
            for (int code = run.first; code <= run.last; ++code)
                Set(code, run.pattern, run.firstNumber + (code - run.first));
        for (int code = kFirstJoystickButtonKey; code < kKeyCodeCount; ++code)
        {
            const int index = code - kFirstJoystickButtonKey;
            Set(code, "joystick %d button %d", index / kJoystickButtonsPerJoystick + 1,
                index % kJoystickButtonsPerJoystick);
        }

        // Named codes sorted by name, for lookups by name.
        for (int code = 1; code < kKeyCodeCount; ++code)
            if (m_Names[code][0] != '\0')
                m_ByName[m_NamedCount++] = static_cast<short>(code);
        std::sort(m_ByName, m_ByName + m_NamedCount,
                  [this](short a, short b) { return std::strcmp(m_Names[a], m_Names[b]) < 0; });
    }

    const char* Name(int code) const { return m_Names[code]; }

    int Find(std::string_view name) const
    {
        if (name.empty())
            return 0;
        const short* found = std::lower_bound(m_ByName, m_ByName + m_NamedCount, name,
                                              [this](short code, std::string_view key)
                                              { return std::string_view(m_Names[code]) < key; });
        if (found == m_ByName + m_NamedCount || name != std::string_view(m_Names[*found]))
            return 0;
        return *found;
    }

  private:
    template <class... Args> void Set(int code, const char* pattern, Args... args)
    {
        std::snprintf(m_Names[code], kNameCapacity, pattern, args...);
    }

    char m_Names[kKeyCodeCount][kNameCapacity];
    short m_ByName[kKeyCodeCount];
    int m_NamedCount = 0;
};

const KeyNameTable& GetKeyNameTable()
{
    static const KeyNameTable table;
    return table;
}
} // namespace

int KeyNameToCode(std::string_view name)
{
    return GetKeyNameTable().Find(name);
}

int StringToKey(const char* name)
{
    return name != nullptr ? KeyNameToCode(name) : 0;
}

const char* KeyCodeToName(int code)
{
    return IsKeyCodeInRange(code) ? GetKeyNameTable().Name(code) : "";
}
