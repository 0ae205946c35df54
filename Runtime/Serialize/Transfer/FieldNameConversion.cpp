#include "Runtime/Serialize/Transfer/FieldNameConversion.h"
#include <cstring>
#include <mutex>
#include <string>
#include <deque>

namespace
{
struct FieldRename
{
    std::string className;
    std::string oldName;
    std::string newName;
};

// A deque keeps the names in place while it grows. Registration may happen from class initialisers of several modules; lookups run on loading threads.
std::mutex& GetRenameMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::deque<FieldRename>& GetRenames()
{
    static std::deque<FieldRename> renames;
    return renames;
}
} // namespace

void RegisterFieldNameConversion(const char* className, const char* oldName, const char* newName)
{
    std::lock_guard<std::mutex> lock(GetRenameMutex());
    for (const FieldRename& rename : GetRenames())
        if (rename.className == className && rename.oldName == oldName && rename.newName == newName)
            return;
    GetRenames().push_back(FieldRename{className, oldName, newName});
}

const char* FindOldFieldName(const char* className, const char* newName, size_t index)
{
    std::lock_guard<std::mutex> lock(GetRenameMutex());
    for (const FieldRename& rename : GetRenames())
        if (rename.className == className && rename.newName == newName && index-- == 0)
            return rename.oldName.c_str();
    return nullptr;
}

void ClearFieldNameConversions()
{
    std::lock_guard<std::mutex> lock(GetRenameMutex());
    GetRenames().clear();
}
