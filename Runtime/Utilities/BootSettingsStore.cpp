#include "Runtime/Utilities/BootSettingsStore.h"
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringComparison.h"
#include "Runtime/Utilities/StringFormat.h"

// One value: the node, then its terminated text in the same C-heap block.
struct BootSettingsStore::Value
{
    Value* next;
    char* text;
};

// One key: the node, then its terminated text in the same C-heap block.
struct BootSettingsStore::Entry
{
    Entry* next;
    Value* firstValue;
    Value* lastValue;
    size_t keyLength;
    char* key;
};

namespace BootSettingsStoreLocal
{
// Copies length bytes after a header of headerSize bytes into one malloc block and terminates them;
// null (reported) when the C heap has no room.
char* AllocateWithText(size_t headerSize, const char* text, size_t length, void** block)
{
    *block = length <= SIZE_MAX - headerSize - 1 ? malloc(headerSize + length + 1) : nullptr;
    if (*block == nullptr)
    {
        ErrorString("Out of memory while storing a boot setting");
        return nullptr;
    }
    char* copy = static_cast<char*>(*block) + headerSize;
    if (length != 0)
        memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Lines of "boot.config" end at NUL and at every white-space character but space and tab.
bool IsBootLineEnd(char c)
{
    return c == '\0' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsBootBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsCommandLineSwitch(const char* argument)
{
    return argument[0] == '-' && argument[1] != '\0' && !IsAsciiDigit(argument[1]);
}

// Reads at most size bytes (stops early at the end of the file); -1 on a read error.
ssize_t ReadWholeFile(int fd, char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        ssize_t got = read(fd, buffer + done, size - done);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

void LogBootConfigError(const char* format, const char* path, const char* detail)
{
    char message[PATH_MAX + 256];
    FormatToBuffer(message, sizeof(message), format, path, detail);
    ErrorString(message);
}
} // namespace BootSettingsStoreLocal

void BootSettingsStore::FreeValues(Entry* entry)
{
    for (Value* node = entry->firstValue; node != nullptr;)
    {
        Value* next = node->next;
        free(node);
        node = next;
    }
    entry->firstValue = nullptr;
    entry->lastValue = nullptr;
}

BootSettingsStore::Entry* BootSettingsStore::Find(const char* key, size_t keyLength) const
{
    for (Entry* entry = m_First; entry != nullptr; entry = entry->next)
    {
        if (entry->keyLength == keyLength &&
            CompareStringsNoCase(std::string_view(entry->key, keyLength), std::string_view(key, keyLength)) == 0)
            return entry;
    }
    return nullptr;
}

BootSettingsStore::Entry* BootSettingsStore::FindOrCreate(const char* key, size_t keyLength)
{
    if (Entry* entry = Find(key, keyLength))
        return entry;
    void* block;
    char* text = BootSettingsStoreLocal::AllocateWithText(sizeof(Entry), key, keyLength, &block);
    if (text == nullptr)
        return nullptr;
    Entry* entry = static_cast<Entry*>(block);
    entry->next = nullptr;
    entry->firstValue = nullptr;
    entry->lastValue = nullptr;
    entry->keyLength = keyLength;
    entry->key = text;
    if (m_Last != nullptr)
        m_Last->next = entry;
    else
        m_First = entry;
    m_Last = entry;
    return entry;
}

void BootSettingsStore::Append(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    Append(key, strlen(key), value, value != nullptr ? strlen(value) : 0);
}

void BootSettingsStore::Append(const char* key, size_t keyLength, const char* value, size_t valueLength)
{
    if (key == nullptr)
        return;
    if (Entry* entry = FindOrCreate(key, keyLength))
        AppendValue(entry, value, valueLength);
}

void BootSettingsStore::AppendValue(Entry* entry, const char* value, size_t valueLength)
{
    if (value == nullptr)
        return;
    void* block;
    char* text = BootSettingsStoreLocal::AllocateWithText(sizeof(Value), value, valueLength, &block);
    if (text == nullptr)
        return;
    Value* node = static_cast<Value*>(block);
    node->next = nullptr;
    node->text = text;
    if (entry->lastValue != nullptr)
        entry->lastValue->next = node;
    else
        entry->firstValue = node;
    entry->lastValue = node;
}

void BootSettingsStore::Set(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    Set(key, strlen(key), value, value != nullptr ? strlen(value) : 0);
}

void BootSettingsStore::Set(const char* key, size_t keyLength, const char* value, size_t valueLength)
{
    if (key == nullptr)
        return;
    if (Entry* entry = FindOrCreate(key, keyLength))
    {
        FreeValues(entry);
        AppendValue(entry, value, valueLength);
    }
}

bool BootSettingsStore::HasKey(const char* key) const
{
    return key != nullptr && Find(key, strlen(key)) != nullptr;
}

const char* BootSettingsStore::GetValue(const char* key, int index) const
{
    if (key == nullptr || index < 0)
        return nullptr;
    const Entry* entry = Find(key, strlen(key));
    if (entry == nullptr)
        return nullptr;
    const Value* node = entry->firstValue;
    for (int i = 0; node != nullptr && i < index; ++i)
        node = node->next;
    return node != nullptr ? node->text : nullptr;
}

int BootSettingsStore::GetValueCount(const char* key) const
{
    const Entry* entry = key != nullptr ? Find(key, strlen(key)) : nullptr;
    int count = 0;
    for (const Value* node = entry != nullptr ? entry->firstValue : nullptr; node != nullptr;
         node = node->next)
        ++count;
    return count;
}

int BootSettingsStore::GetKeyCount() const
{
    int count = 0;
    for (const Entry* entry = m_First; entry != nullptr; entry = entry->next)
        ++count;
    return count;
}

const char* BootSettingsStore::GetKey(int index) const
{
    const Entry* entry = index >= 0 ? m_First : nullptr;
    for (int i = 0; entry != nullptr && i < index; ++i)
        entry = entry->next;
    return entry != nullptr ? entry->key : nullptr;
}

void BootSettingsStore::ParseCommandLine(const char* const* argv, int argc)
{
    if (argv == nullptr)
        return;
    // The current key is kept as a view of the argument that named it (arguments outlive the parse).
    const char* currentKey = "";
    size_t currentKeyLength = 0;
    for (int i = 0; i < argc; ++i)
    {
        const char* argument = argv[i];
        if (argument == nullptr)
            continue;
        if (BootSettingsStoreLocal::IsCommandLineSwitch(argument))
        {
            currentKey = argument + 1;
            currentKeyLength = strlen(currentKey);
            Set(currentKey, currentKeyLength, nullptr, 0);
        }
        else
        {
            Append(currentKey, currentKeyLength, argument, strlen(argument));
        }
    }
}

void BootSettingsStore::ParseText(const char* text, const char* const* argv, int argc)
{
    ParseText(text, text != nullptr ? strlen(text) : 0, argv, argc);
}

void BootSettingsStore::ParseText(const char* text, size_t length, const char* const* argv, int argc)
{
    using BootSettingsStoreLocal::IsBootBlank;
    using BootSettingsStoreLocal::IsBootLineEnd;
    size_t p = 0;
    while (text != nullptr)
    {
        while (p < length && (IsBootBlank(text[p]) || IsBootLineEnd(text[p])))
            ++p;
        if (p >= length)
            break;

        const size_t keyStart = p;
        while (p < length && text[p] != '=' && !IsBootLineEnd(text[p]))
            ++p;
        size_t keyEnd = p;
        while (keyEnd > keyStart && IsBootBlank(text[keyEnd - 1]))
            --keyEnd;

        if (p < length && text[p] == '=')
        {
            ++p;
            while (p < length && IsBootBlank(text[p]))
                ++p;
            const size_t valueStart = p;
            while (p < length && !IsBootLineEnd(text[p]))
                ++p;
            size_t valueEnd = p;
            while (valueEnd > valueStart && IsBootBlank(text[valueEnd - 1]))
                --valueEnd;
            Append(text + keyStart, keyEnd - keyStart, text + valueStart, valueEnd - valueStart);
        }
        else
        {
            Append(text + keyStart, keyEnd - keyStart, nullptr, 0);
        }
    }
    ParseCommandLine(argv, argc);
}

bool BootSettingsStore::ReadFile(const char* const* argv, int argc, const char* pathFormat, ...)
{
    using BootSettingsStoreLocal::LogBootConfigError;
    char path[PATH_MAX];
    va_list args;
    va_start(args, pathFormat);
    int pathLength = FormatToBufferVAList(path, sizeof(path), pathFormat, args);
    va_end(args);
    // A path too long for the system cannot name an openable file.
    if (pathLength < 0 || static_cast<size_t>(pathLength) >= sizeof(path))
        return false;

    // Non-blocking so that a FIFO at the path cannot hold start-up; it is refused below anyway.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;

    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        LogBootConfigError("Boot config '%s' is not a regular file%s", path, "");
        return false;
    }
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > kMaxFileSize)
    {
        close(fd);
        char detail[96];
        FormatToBuffer(detail, sizeof(detail), " (%lld bytes, at most %zu)",
                       static_cast<long long>(info.st_size), kMaxFileSize);
        LogBootConfigError("Boot config '%s' is too large%s", path, detail);
        return false;
    }

    const size_t size = static_cast<size_t>(info.st_size);
    char stackBuffer[kStackBufferFileSize + 1];
    char* buffer = stackBuffer;
    if (size > kStackBufferFileSize)
    {
        buffer = static_cast<char*>(MallocWithLabel(size + 1, 16, kMemTempAlloc,
                                                    kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
        if (buffer == nullptr)
        {
            close(fd);
            LogBootConfigError("Boot config '%s' could not be read%s", path, ": out of memory");
            return false;
        }
    }

    ssize_t got = BootSettingsStoreLocal::ReadWholeFile(fd, buffer, size);
    const int readError = errno;
    close(fd);
    bool ok = got >= 0;
    if (ok)
    {
        buffer[got] = '\0';
        ParseText(buffer, static_cast<size_t>(got), argv, argc);
    }
    else
    {
        char detail[128];
        FormatToBuffer(detail, sizeof(detail), ": %s", strerror(readError));
        LogBootConfigError("Boot config '%s' could not be read%s", path, detail);
    }
    if (buffer != stackBuffer)
        FreeWithLabel(buffer, kMemTempAlloc);
    return ok;
}

bool BootSettingsStore::GetBool(const char* value, bool defaultValue)
{
    if (value == nullptr)
        return true;
    if (CompareStringsNoCase(value, "true") == 0 || CompareStringsNoCase(value, "yes") == 0 ||
        CompareStringsNoCase(value, "1") == 0)
        return true;
    if (CompareStringsNoCase(value, "false") == 0 || CompareStringsNoCase(value, "no") == 0 ||
        CompareStringsNoCase(value, "0") == 0)
        return false;
    return defaultValue;
}

bool BootSettingsStore::GetBoolSetting(const char* key, bool defaultValue) const
{
    if (!HasKey(key))
        return defaultValue;
    return GetBool(GetValue(key, 0), defaultValue);
}

void BootSettingsStore::Clear()
{
    for (Entry* entry = m_First; entry != nullptr;)
    {
        FreeValues(entry);
        Entry* nextEntry = entry->next;
        free(entry);
        entry = nextEntry;
    }
    m_First = nullptr;
    m_Last = nullptr;
}

namespace
{
constinit BootSettingsStore gBootSettingsStore;
}

BootSettingsStore& GetBootSettingsStore()
{
    return gBootSettingsStore;
}
