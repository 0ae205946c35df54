#include "Platform/Korlex/Exception.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/Invoke.h"
#include "Platform/Korlex/String.h"

namespace Korlex
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct ExceptionLayout
{
    static_assert(offsetof(Exception, m_Message) == 16, "the first field of a class lies at offset 16");
};
#pragma GCC diagnostic pop

Class* Exception::StaticClass()
{
    return &gExceptionClass;
}

Class* ArgumentException::StaticClass()
{
    return &gArgumentExceptionClass;
}

ManagedThrow::ManagedThrow(Exception* exception)
    : m_Handle(NewGCHandle(exception, GCHandleKind::kStrong))
{
}

ManagedThrow ManagedThrow::Borrowing(GCHandle handle)
{
    ManagedThrow thrown;
    thrown.m_Handle = handle;
    thrown.m_OwnsHandle = false;
    return thrown;
}

ManagedThrow::ManagedThrow(const ManagedThrow& other)
    : std::exception(other)
    , m_Handle(other.m_OwnsHandle ? NewGCHandle(other.Get(), GCHandleKind::kStrong) : other.m_Handle)
    , m_OwnsHandle(other.m_OwnsHandle)
{
}

ManagedThrow::~ManagedThrow()
{
    if (m_OwnsHandle)
        FreeGCHandle(m_Handle);
}

namespace
{
// The exception raised when the heap is exhausted: made at start-up, since making one then would need
// the memory that is missing.
GCHandle gOutOfMemoryHandle = kNoGCHandle;
} // namespace

void PrepareOutOfMemoryException()
{
    if (gOutOfMemoryHandle == kNoGCHandle)
        gOutOfMemoryHandle =
            NewGCHandle(CreateException(&gOutOfMemoryExceptionClass, "Out of memory."), GCHandleKind::kStrong);
}

Exception* ManagedThrow::Get() const
{
    return static_cast<Exception*>(GetGCHandleTarget(m_Handle));
}

size_t CutAtCharacterBoundary(const char* text, size_t length, size_t maxBytes)
{
    if (length <= maxBytes)
        return length;
    size_t cut = maxBytes;
    // Step back over continuation bytes to the lead byte of the character that crosses the limit.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

Exception* CreateException(Class* klass, const char* message)
{
    Exception* exception = static_cast<Exception*>(NewObject(klass));
    if (message != nullptr && message[0] != '\0')
        exception->SetMessage(NewStringFromUtf8(message));
    return exception;
}

Exception* CreateExceptionV(Class* klass, const char* format, va_list arguments)
{
    // One byte beyond the limit is kept so that the cut can see whether a character crosses it.
    char buffer[kMaxExceptionMessageBytes + 2];
    int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    size_t length = 0;
    if (written > 0)
    {
        size_t kept = std::min(static_cast<size_t>(written), sizeof(buffer) - 1);
        // A text that does not fit ends where a whole character ends, never inside a UTF-8 sequence.
        length = CutAtCharacterBoundary(buffer, kept, kMaxExceptionMessageBytes);
    }
    Exception* exception = static_cast<Exception*>(NewObject(klass));
    if (length > 0)
        exception->SetMessage(NewStringFromUtf8(buffer, length));
    return exception;
}

Exception* CreateExceptionFormatted(Class* klass, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Exception* exception = CreateExceptionV(klass, format, arguments);
    va_end(arguments);
    return exception;
}

void Raise(Exception* exception)
{
    if (exception == nullptr)
        exception = CreateException(&gNullReferenceExceptionClass, nullptr);
    if (exception->GetStackTrace() == nullptr)
    {
        std::string trace = CaptureStackTrace();
        if (!trace.empty())
            exception->SetStackTrace(NewStringFromUtf8(trace));
    }
    throw ManagedThrow(exception);
}

void RaiseException(Class* klass, const char* message)
{
    Raise(CreateException(klass, message));
}

void RaiseExceptionFormatted(Class* klass, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Exception* exception = CreateExceptionV(klass, format, arguments);
    va_end(arguments);
    Raise(exception);
}

void RaiseNullReference(const char* message)
{
    RaiseException(&gNullReferenceExceptionClass, message);
}

void RaiseIndexOutOfRange()
{
    RaiseException(&gIndexOutOfRangeExceptionClass, "Index was outside the bounds of the array.");
}

void RaiseOverflow()
{
    RaiseException(&gOverflowExceptionClass, "Arithmetic operation resulted in an overflow.");
}

void RaiseOutOfMemory()
{
    if (gOutOfMemoryHandle == kNoGCHandle)
        std::abort(); // out of memory before the runtime started: nothing to raise
    throw ManagedThrow::Borrowing(gOutOfMemoryHandle);
}

void RaiseArrayTypeMismatch()
{
    RaiseException(&gArrayTypeMismatchExceptionClass,
                   "Attempted to access an element as a type incompatible with the array.");
}

void RaiseDivideByZero()
{
    RaiseException(&gDivideByZeroExceptionClass, "Attempted to divide by zero.");
}

void RaiseInvalidCast(const Class* from, const Class* to)
{
    std::string message = "Unable to cast object of type '" + GetFullClassName(from) + "' to type '" +
                          GetFullClassName(to) + "'.";
    RaiseException(&gInvalidCastExceptionClass, message.c_str());
}

void RaiseMissingMethod(const char* signature)
{
    RaiseException(&gMissingMethodExceptionClass, signature);
}

void RaiseArgumentNull(const char* paramName)
{
    ArgumentException* exception = static_cast<ArgumentException*>(NewObject(&gArgumentNullExceptionClass));
    exception->SetMessage(NewStringFromUtf8("Value cannot be null."));
    exception->SetParamName(NewStringFromUtf8(paramName));
    Raise(exception);
}

Exception* TranslateCurrentException()
{
    try
    {
        throw;
    }
    catch (const ManagedThrow& thrown)
    {
        return thrown.Get();
    }
    catch (const std::bad_alloc&)
    {
        return static_cast<Exception*>(GetGCHandleTarget(gOutOfMemoryHandle));
    }
    catch (const std::exception& error)
    {
        return CreateException(&gExceptionClass, error.what());
    }
    catch (...)
    {
        return CreateException(&gExceptionClass, "An unknown native exception was thrown.");
    }
}

std::string GetFullClassName(const Class* klass)
{
    if (klass == nullptr)
        return std::string();
    if (klass->declaringClass != nullptr)
        return GetFullClassName(klass->declaringClass) + "+" + klass->name;
    std::string name;
    if (klass->nameSpace != nullptr && klass->nameSpace[0] != '\0')
    {
        name = klass->nameSpace;
        name += '.';
    }
    name += klass->name;
    return name;
}

std::string FormatExceptionText(const Exception* exception)
{
    std::string text;
    for (const Exception* e = exception; e != nullptr; e = e->GetInnerException())
    {
        if (e != exception)
            text += " ---> ";
        text += GetFullClassName(e->GetClass());
        if (e->GetMessage() != nullptr)
        {
            text += ": ";
            text += ToUtf8(e->GetMessage());
        }
    }
    if (exception != nullptr && exception->GetStackTrace() != nullptr)
    {
        text += '\n';
        text += ToUtf8(exception->GetStackTrace());
    }
    return text;
}
} // namespace Korlex
