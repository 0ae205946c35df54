// The managed logic of VelmoEngine.Debug: the message object's text through the engine's central log.
#include <atomic>
#include <cstdio>
#include <string>
#include "Managed/VelmoEngine/DebugLogSwitch.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/String.h"
#include "Runtime/Logging/LogAssert.h"

namespace VelmoEngine
{
namespace
{
// Strings as they are, booleans and numbers by value, null as "Null", other objects by class name.
std::string MessageText(Korlex::Object* message)
{
    if (message == nullptr)
        return "Null";
    const Korlex::Class* klass = message->GetClass();
    char number[64];
    if (klass == &Korlex::gStringClass)
        return Korlex::ToUtf8(static_cast<Korlex::String*>(message));
    if (klass == &Korlex::gBooleanClass)
        return Korlex::Unbox<bool>(message) ? "True" : "False";
    if (klass == &Korlex::gInt32Class)
        return std::to_string(Korlex::Unbox<int32_t>(message));
    if (klass == &Korlex::gInt64Class)
        return std::to_string(Korlex::Unbox<int64_t>(message));
    if (klass == &Korlex::gSingleClass)
    {
        std::snprintf(number, sizeof(number), "%g", Korlex::Unbox<float>(message));
        return number;
    }
    if (klass == &Korlex::gDoubleClass)
    {
        std::snprintf(number, sizeof(number), "%.15g", Korlex::Unbox<double>(message));
        return number;
    }
    return Korlex::GetFullClassName(klass);
}

std::atomic<bool> gDefaultLoggerEnabled{true};

void LogMessage(Korlex::Object* message, int mode)
{
    if (!gDefaultLoggerEnabled.load(std::memory_order_relaxed))
        return;
    const std::string text = MessageText(message);
    LogEngineMessage(text.c_str(), 0, "", 0, mode);
}
} // namespace

void SetDefaultLoggerEnabled(bool enabled)
{
    gDefaultLoggerEnabled.store(enabled, std::memory_order_relaxed);
}

bool IsDefaultLoggerEnabled()
{
    return gDefaultLoggerEnabled.load(std::memory_order_relaxed);
}

void Debug::Log(Korlex::Object* message)
{
    LogMessage(message, kLogModePlainLog);
}

void Debug::LogError(Korlex::Object* message)
{
    LogMessage(message, kLogModeErrorNoStackTrace);
}

void Debug::LogWarning(Korlex::Object* message)
{
    LogMessage(message, kLogModeWarningNoStackTrace);
}
} // namespace VelmoEngine
