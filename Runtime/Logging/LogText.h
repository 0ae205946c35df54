#pragma once
// The temporary text the logger builds per message (message plus stack trace) and the stack-trace
// provider fills. Short texts stay in an inline buffer; longer ones live in a block of label String.
// Its interface follows the engine string's names (assign, append, c_str, size, empty) so the logger
// can move to the engine string without touching its callers.
#include <cstddef>

class LogText
{
  public:
    LogText();
    ~LogText();
    LogText(const LogText&) = delete;
    LogText& operator=(const LogText&) = delete;

    void assign(const char* text);
    void assign(const char* text, size_t length);
    void append(const char* text);
    void append(const char* text, size_t length);
    void clear();

    const char* c_str() const { return m_Data; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }

  private:
    static constexpr size_t kInlineCapacity = 256;

    void Reserve(size_t capacity);
    bool IsInside(const char* text) const;

    char* m_Data;
    size_t m_Size;
    size_t m_Capacity; // characters that fit without the terminating zero
    char m_Inline[kInlineCapacity];
};
