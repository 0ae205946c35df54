#include "Platform/Korlex/ICall.h"
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include "Platform/Korlex/Exception.h"

namespace Korlex
{
namespace
{
struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};

std::shared_mutex gTableMutex;
std::unordered_map<std::string, ICallFunction, NameHash, std::equal_to<>> gTable;

ICallFunction FindLocked(std::string_view name)
{
    auto found = gTable.find(name);
    return found != gTable.end() ? found->second : nullptr;
}
} // namespace

void AddInternalCall(const char* name, ICallFunction body)
{
    std::unique_lock<std::shared_mutex> lock(gTableMutex);
    gTable.insert_or_assign(std::string(name), body);
}

ICallFunction LookupInternalCall(std::string_view signature)
{
    std::shared_lock<std::shared_mutex> lock(gTableMutex);
    if (ICallFunction body = FindLocked(signature))
        return body;
    size_t paren = signature.find('(');
    if (paren == std::string_view::npos)
        return nullptr;
    return FindLocked(signature.substr(0, paren));
}

ICallFunction ResolveInternalCallOrRaise(const char* signature)
{
    ICallFunction body = LookupInternalCall(signature);
    if (body == nullptr)
        RaiseMissingMethod(signature);
    return body;
}

size_t InternalCallCount()
{
    std::shared_lock<std::shared_mutex> lock(gTableMutex);
    return gTable.size();
}
} // namespace Korlex
