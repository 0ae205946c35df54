#include "Runtime/Utilities/StringFormat.h"
#include <cstdio>
#include <cstring>

namespace string_format_detail
{
core::string FormatIntoFixedBuffer(MemLabelId label, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

core::string FormatIntoFixedBuffer(MemLabelId label, const char* format, va_list args)
{
    char buffer[kFormatStringBufferSize];
    int length = vsnprintf(buffer, sizeof(buffer), format, args);
    if (length < 0)
        length = 0;
    if (static_cast<size_t>(length) >= sizeof(buffer))
        length = static_cast<int>(sizeof(buffer) - 1);
    return core::string(buffer, static_cast<size_t>(length), label);
}

// One pass over the message: measures when output is null, writes otherwise. Returns the length.
size_t ExpandPlaceholders(const char* message, const char* const* arguments, int argumentCount, char* output)
{
    size_t length = 0;
    auto put = [&](const char* chars, size_t count) {
        if (output != nullptr)
            memcpy(output + length, chars, count);
        length += count;
    };

    const char* p = message;
    while (*p != 0)
    {
        if (*p == '{')
        {
            if (p[1] == '{')
            {
                put("{", 1);
                p += 2;
                continue;
            }
            const char* close = strchr(p + 1, '}');
            const char* after = close != nullptr ? close + 1 : p + strlen(p);
            if (p[1] >= '0' && p[1] <= '9')
            {
                int index = p[1] - '0';
                if (index < argumentCount)
                    put(arguments[index], strlen(arguments[index]));
                else
                    put(p, static_cast<size_t>(after - p));
            }
            p = after;
            continue;
        }
        if (*p == '}' && p[1] == '}')
        {
            put("}", 1);
            p += 2;
            continue;
        }
        put(p, 1);
        ++p;
    }
    return length;
}
} // namespace string_format_detail

core::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string result = string_format_detail::FormatIntoFixedBuffer(kMemString, format, args);
    va_end(args);
    return result;
}

core::string FormatStringVAList(const char* format, va_list args)
{
    return string_format_detail::FormatIntoFixedBuffer(kMemString, format, args);
}

core::string FormatStringTemp(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string result = string_format_detail::FormatIntoFixedBuffer(kMemTempAlloc, format, args);
    va_end(args);
    return result;
}

core::string FormatStringTempVAList(const char* format, va_list args)
{
    return string_format_detail::FormatIntoFixedBuffer(kMemTempAlloc, format, args);
}

int FormatToBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}

int FormatToBufferVAList(char* buffer, size_t size, const char* format, va_list args)
{
    return vsnprintf(buffer, size, format, args);
}

core::string FormatBytes(int64_t bytes)
{
    if (bytes < 0)
        return core::string("Unknown", kMemTempAlloc);
    if (bytes <= 511)
        return FormatStringTemp("%lld B", static_cast<long long>(bytes));
    if (bytes <= 0x7FFFF)
        return FormatStringTemp("%01.1f KB", static_cast<double>(bytes) / 1024.0);
    if (bytes <= 536870911)
        return FormatStringTemp("%01.1f MB", static_cast<double>(bytes / 1024) / 1024.0);
    return FormatStringTemp("%01.2f GB", static_cast<double>(bytes / 1048576) / 1024.0);
}

core::string FormatWithArgumentArray(const char* message, const char* const* arguments, int argumentCount)
{
    if (argumentCount <= 0)
        return core::string(message, kMemString);
    size_t length = string_format_detail::ExpandPlaceholders(message, arguments, argumentCount, nullptr);
    core::string result(kMemString);
    char* text = result.resize_uninitialized(length);
    string_format_detail::ExpandPlaceholders(message, arguments, argumentCount, text);
    return result;
}

core::string FormatWithArguments(const char* message, ...)
{
    const int kMaxArguments = 10;
    const char* arguments[kMaxArguments];
    int count = 0;
    va_list args;
    va_start(args, message);
    while (count < kMaxArguments)
    {
        const char* argument = va_arg(args, const char*);
        if (argument == nullptr)
            break;
        arguments[count++] = argument;
    }
    va_end(args);
    return FormatWithArgumentArray(message, arguments, count);
}
