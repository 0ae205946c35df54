#include "Runtime/VirtualFileSystem/FileRecord.h"
#include <cstring>
#include <string>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileMessages.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

FileRecord::FileRecord() : m_PathLength(0), m_Owner(nullptr), m_IOHandler(nullptr), m_HandlerData(nullptr), m_Error(0)
{
    m_Path[0] = '\0';
}

FileRecord::FileRecord(std::string_view path) : FileRecord()
{
    SetPath(path);
}

FileRecord::~FileRecord()
{
    Release();
}

void FileRecord::Release()
{
    if (m_Owner != nullptr)
        m_Owner->Detach(*this);
    m_Owner = nullptr;
    m_IOHandler = nullptr;
    m_HandlerData = nullptr;
}

bool FileRecord::SetPath(std::string_view path)
{
    Release();
    m_Error = kFileErrorNone;
    if (path.size() > kMaxPathLength || path.find('\0') != std::string_view::npos)
    {
        std::string shown(path.substr(0, path.find('\0')));
        if (path.size() > kMaxPathLength)
            ErrorString(FormatString(kPathTooLong, shown.c_str(), int(kMaxPathLength)).c_str());
        else
            ErrorString(FormatString(kPathHasNul, shown.c_str()).c_str());
        m_Path[0] = '\0';
        m_PathLength = 0;
        m_Error = kFileErrorPathTooLong;
        return false;
    }
    std::memcpy(m_Path, path.data(), path.size());
    m_Path[path.size()] = '\0';
    m_PathLength = path.size();
    for (size_t i = 0; i < m_PathLength; ++i)
    {
        if (m_Path[i] == '\\')
            m_Path[i] = '/';
    }
    SetHandler(GetFileSystem().GetHandlerForPath(m_Path));
    return true;
}

void FileRecord::SetHandler(FileSystemHandler* handler)
{
    if (handler == m_Owner)
        return;
    Release();
    m_Owner = handler;
    m_IOHandler = handler;
    if (handler != nullptr)
        handler->Attach(*this);
}
