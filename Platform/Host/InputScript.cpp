#include "Platform/Host/InputScript.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/UTF16String.h"

namespace
{
struct KindName
{
    InputEventKind kind;
    const char* name;
};

constexpr KindName kKindNames[] = {
    {InputEventKind::kTouchBegin, "touch-begin"},
    {InputEventKind::kTouchMove, "touch-move"},
    {InputEventKind::kTouchEnd, "touch-end"},
    {InputEventKind::kTouchCancel, "touch-cancel"},
    {InputEventKind::kAccel, "accel"},
    {InputEventKind::kKeyText, "key-text"},
    {InputEventKind::kKeyboardDone, "keyboard-done"},
    {InputEventKind::kResignActive, "resign-active"},
    {InputEventKind::kBecomeActive, "become-active"},
    {InputEventKind::kMemoryWarning, "memory-warning"},
    {InputEventKind::kExitDialogQuit, "exit-dialog-quit"},
    {InputEventKind::kExitDialogStay, "exit-dialog-stay"},
    {InputEventKind::kQuit, "quit"},
};
static_assert(sizeof(kKindNames) / sizeof(kKindNames[0]) == static_cast<size_t>(InputEventKind::kQuit) + 1,
              "every event kind has a command word");

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Splits a line into words; a word that starts with a double quote runs to the closing quote (escapes
// kept for the text decoder). "#" outside quotes ends the line. Answers false with a message for an
// unterminated quote.
bool SplitWords(std::string_view line, std::vector<std::string_view>& words, std::string& error)
{
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size() || line[i] == '#')
            break;
        const size_t start = i;
        if (line[i] == '"')
        {
            ++i;
            while (i < line.size() && line[i] != '"')
                i += (line[i] == '\\' && i + 1 < line.size()) ? 2 : 1;
            if (i >= line.size())
            {
                error = "the quoted text has no closing quote";
                return false;
            }
            ++i;
            if (i < line.size() && !IsBlank(line[i]) && line[i] != '#')
            {
                error = "a quoted text must be followed by a blank";
                return false;
            }
        }
        else
        {
            while (i < line.size() && !IsBlank(line[i]))
                ++i;
        }
        words.push_back(line.substr(start, i - start));
    }
    return true;
}

bool ParseUnsigned(std::string_view word, uint64_t limit, uint64_t& out)
{
    if (word.empty() || word.size() > 20)
        return false;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 10);
    if (ec != std::errc() || end != word.data() + word.size() || value > limit)
        return false;
    out = value;
    return true;
}

bool ParseFloat(std::string_view word, float& out)
{
    if (word.empty() || word.size() > 64)
        return false;
    float value = 0.0f;
    auto [end, ec] =
        std::from_chars(word.data(), word.data() + word.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

void AppendUtf8(uint32_t codePoint, std::string& out)
{
    if (codePoint < 0x80)
        out.push_back(static_cast<char>(codePoint));
    else if (codePoint < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Whether the bytes are well-formed UTF-8: the conversion to UTF-16 replaces every ill-formed byte, so
// only well-formed text comes back unchanged.
bool IsValidUtf8(std::string_view text)
{
    std::u16string units(text.size(), u'\0');
    units.resize(ConvertUTF8ToUTF16(text.data(), text.size(), units.data()));
    const core::string back = ConvertUTF16ToUTF8(units.data(), units.size());
    return back.size() == text.size() && memcmp(back.data(), text.data(), text.size()) == 0;
}

// Decodes a quoted word (quotes included) into UTF-8 text.
bool DecodeQuoted(std::string_view word, std::string& out, std::string& error)
{
    if (word.size() < 2 || word.front() != '"' || word.back() != '"')
    {
        error = "the text must be in double quotes";
        return false;
    }
    std::string_view body = word.substr(1, word.size() - 2);
    out.clear();
    for (size_t i = 0; i < body.size(); ++i)
    {
        if (body[i] != '\\')
        {
            out.push_back(body[i]);
            continue;
        }
        if (i + 1 >= body.size())
        {
            error = "the text ends with a lone backslash";
            return false;
        }
        const char escape = body[++i];
        switch (escape)
        {
        case '"':
            out.push_back('"');
            break;
        case '\\':
            out.push_back('\\');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 'u':
        {
            uint32_t codePoint = 0;
            if (body.size() - (i + 1) < 4)
            {
                error = "\\u needs four hexadecimal digits";
                return false;
            }
            auto [end, ec] = std::from_chars(body.data() + i + 1, body.data() + i + 5, codePoint, 16);
            if (ec != std::errc() || end != body.data() + i + 5)
            {
                error = "\\u needs four hexadecimal digits";
                return false;
            }
            if (codePoint == 0 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            {
                error = "\\u may not name U+0000 or a surrogate";
                return false;
            }
            AppendUtf8(codePoint, out);
            i += 4;
            break;
        }
        default:
            error = std::string("unknown escape \\") +
                    (escape >= 0x20 && escape < 0x7F ? std::string(1, escape) : "?");
            return false;
        }
    }
    if (!IsValidUtf8(out))
    {
        error = "the text is not valid UTF-8";
        return false;
    }
    return true;
}

// A word of the script for a message: at most 64 bytes, control and non-ASCII bytes shown as "?".
std::string Printable(std::string_view word)
{
    std::string text(word.substr(0, 64));
    for (char& c : text)
    {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            c = '?';
    }
    return text;
}

const KindName* FindKind(std::string_view word)
{
    for (const KindName& entry : kKindNames)
    {
        if (word == entry.name)
            return &entry;
    }
    return nullptr;
}
} // namespace

const char* InputEventKindName(InputEventKind kind)
{
    for (const KindName& entry : kKindNames)
    {
        if (entry.kind == kind)
            return entry.name;
    }
    return "?";
}

void InputScript::Fail(const char* name, int lineNumber, const std::string& what)
{
    std::string message =
        std::string(name != nullptr ? name : "<script>") + ":" + std::to_string(lineNumber) + ": " + what;
    ErrorString(message.c_str());
    m_Errors.push_back(std::move(message));
}

bool InputScript::ParseLine(std::string_view line, const char* name, int lineNumber)
{
    if (line.size() > kMaxLineBytes)
    {
        Fail(name, lineNumber, "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
        return false;
    }
    if (line.find('\0') != std::string_view::npos)
    {
        Fail(name, lineNumber, "the line holds a NUL byte");
        return false;
    }
    std::vector<std::string_view> words;
    std::string error;
    if (!SplitWords(line, words, error))
    {
        Fail(name, lineNumber, error);
        return false;
    }
    if (words.empty())
        return true;

    if (words[0] != "frame")
    {
        Fail(name, lineNumber, "a line must start with \"frame N\"");
        return false;
    }
    ScriptInputEvent event;
    event.line = lineNumber;
    if (words.size() < 2 || !ParseUnsigned(words[1], kMaxFrame, event.frame))
    {
        Fail(name, lineNumber,
             "the frame number must be a whole number from 0 to " + std::to_string(kMaxFrame));
        return false;
    }
    if (words.size() < 3)
    {
        Fail(name, lineNumber, "the event is missing after the frame number");
        return false;
    }
    const KindName* kind = FindKind(words[2]);
    if (kind == nullptr)
    {
        Fail(name, lineNumber, "unknown event \"" + Printable(words[2]) + "\"");
        return false;
    }
    event.kind = kind->kind;
    const size_t argumentCount = words.size() - 3;
    const std::string_view* arguments = words.data() + 3;
    auto wrongArguments = [&](const char* expected)
    {
        Fail(name, lineNumber,
             std::string(kind->name) + " takes " + expected + ", not " + std::to_string(argumentCount) +
                 " argument(s)");
        return false;
    };

    switch (event.kind)
    {
    case InputEventKind::kTouchBegin:
    case InputEventKind::kTouchMove:
    case InputEventKind::kTouchEnd:
    case InputEventKind::kTouchCancel:
    {
        const bool positionOptional =
            event.kind == InputEventKind::kTouchEnd || event.kind == InputEventKind::kTouchCancel;
        if (argumentCount != 3 && !(positionOptional && argumentCount == 1))
            return wrongArguments(positionOptional ? "a finger id and optionally x y"
                                                   : "a finger id, x and y");
        uint64_t id = 0;
        if (!ParseUnsigned(arguments[0], kMaxTouchId, id))
        {
            Fail(name, lineNumber,
                 "the finger id must be a whole number from 0 to " + std::to_string(kMaxTouchId));
            return false;
        }
        event.touchId = static_cast<int>(id);
        if (argumentCount == 3)
        {
            if (!ParseFloat(arguments[1], event.x) || !ParseFloat(arguments[2], event.y))
            {
                Fail(name, lineNumber, "the touch position must be two finite numbers");
                return false;
            }
            event.hasPosition = true;
        }
        break;
    }
    case InputEventKind::kAccel:
        if (argumentCount != 3)
            return wrongArguments("x, y and z");
        if (!ParseFloat(arguments[0], event.x) || !ParseFloat(arguments[1], event.y) ||
            !ParseFloat(arguments[2], event.z))
        {
            Fail(name, lineNumber, "the acceleration must be three finite numbers");
            return false;
        }
        break;
    case InputEventKind::kKeyText:
        if (argumentCount != 1)
            return wrongArguments("one quoted text");
        if (!DecodeQuoted(arguments[0], event.text, error))
        {
            Fail(name, lineNumber, error);
            return false;
        }
        break;
    default:
        if (argumentCount != 0)
            return wrongArguments("no arguments");
        break;
    }
    if (m_Events.size() >= kMaxEvents)
    {
        Fail(name, lineNumber, "the script has more than " + std::to_string(kMaxEvents) + " events");
        return false;
    }
    m_Events.push_back(std::move(event));
    return true;
}

bool InputScript::Parse(std::string_view text, const char* name)
{
    if (text.size() > kMaxScriptBytes)
    {
        Fail(name, 0, "the script is larger than " + std::to_string(kMaxScriptBytes) + " bytes");
        return false;
    }
    bool ok = true;
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++lineNumber;
        ok = ParseLine(line, name, lineNumber) && ok;
        start = end + 1;
    }
    std::stable_sort(m_Events.begin(), m_Events.end(),
                     [](const ScriptInputEvent& a, const ScriptInputEvent& b) { return a.frame < b.frame; });
    return ok;
}

bool InputScript::ReadFile(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        Fail(path, 0, std::string("cannot open the script: ") + strerror(errno));
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        Fail(path, 0, "the script is not a regular file");
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxScriptBytes)
    {
        close(fd);
        Fail(path, 0, "the script is larger than " + std::to_string(kMaxScriptBytes) + " bytes");
        return false;
    }
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    // A file that shrank while it was read is parsed as far as it was read.
    bytes.resize(done);
    return Parse(bytes, path);
}
