#pragma once
// The start-up settings: keys, each with an ordered list of text values, filled from the "boot.config"
// file of the player data folder and from the process's command line before anything else starts.
// Typed start-up parameters read the store afterwards.
//
// Keys compare by length and then byte by byte with ASCII case folding ("Foo" and "foo" are one key).
// A key may have no values (a switch) or several. Everything lives in the C heap (malloc/free)
// because the store is filled before the engine's memory manager is set up.
#include <cstddef>

class BootSettingsStore
{
  public:
    // A "boot.config" larger than this is refused: the file is a short list of settings, and the
    // store's linear key lookup stays cheap well within it.
    static constexpr size_t kMaxFileSize = 64 * 1024;
    // Files up to this size are read into a stack buffer; larger ones into a TempAlloc block.
    static constexpr size_t kStackBufferFileSize = 1998;

    constexpr BootSettingsStore() : m_First(nullptr), m_Last(nullptr) {}
    ~BootSettingsStore() { Clear(); }
    BootSettingsStore(const BootSettingsStore&) = delete;
    BootSettingsStore& operator=(const BootSettingsStore&) = delete;

    // Finds or creates the key (a new key goes to the end of the list); a non-null value is appended
    // to the key's values. The length forms take text that need not be terminated.
    void Append(const char* key, const char* value);
    void Append(const char* key, size_t keyLength, const char* value, size_t valueLength);
    // Finds or creates the key and drops its values; a non-null value becomes its only value.
    void Set(const char* key, const char* value);
    void Set(const char* key, size_t keyLength, const char* value, size_t valueLength);

    bool HasKey(const char* key) const;
    // The index-th value (from 0), or null when the key is missing or has fewer values.
    const char* GetValue(const char* key, int index) const;
    // Number of values of the key (0 when missing).
    int GetValueCount(const char* key) const;
    // Number of keys.
    int GetKeyCount() const;
    // The index-th key in insertion order, or null.
    const char* GetKey(int index) const;

    // Arguments in order, with a current key that starts as "": an argument that begins with '-'
    // followed by anything but a decimal digit or the end is a switch: the text after the first '-'
    // becomes the current key and that key loses its values. Any other argument ("word", "-5", "-")
    // is appended to the current key.
    void ParseCommandLine(const char* const* argv, int argc);

    // Parses "boot.config" text: one "key=value" or bare "key" per line (lines end at NUL, LF, CR, VT
    // and FF), white space around keys and values trimmed, then the command line. The first form
    // reads up to the terminating NUL; the second reads length bytes, NUL bytes among them ending lines.
    void ParseText(const char* text, const char* const* argv, int argc);
    void ParseText(const char* text, size_t length, const char* const* argv, int argc);

    // Reads the file at the formatted path and runs ParseText on its text. False (nothing parsed)
    // when the file cannot be opened; also, with an error message, when it is not a regular file,
    // larger than kMaxFileSize or cannot be read.
    bool ReadFile(const char* const* argv, int argc, const char* pathFormat, ...)
        __attribute__((format(printf, 4, 5)));

    // The boolean reading rule: null (a switch without value) is true; "true", "yes", "1" are true
    // and "false", "no", "0" false, in any ASCII case; any other text gives the default.
    static bool GetBool(const char* value, bool defaultValue);
    // A typed boolean setting: the default when the key is absent, else GetBool of its first value.
    bool GetBoolSetting(const char* key, bool defaultValue) const;

    // Frees every key and value.
    void Clear();

  private:
    struct Value;
    struct Entry;

    Entry* Find(const char* key, size_t keyLength) const;
    Entry* FindOrCreate(const char* key, size_t keyLength);
    static void FreeValues(Entry* entry);
    static void AppendValue(Entry* entry, const char* value, size_t valueLength);

    Entry* m_First;
    Entry* m_Last;
};

// The process's store, filled by the first start-up step; emptied at process exit.
BootSettingsStore& GetBootSettingsStore();
