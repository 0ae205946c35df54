#include "PlatformDependent/rUdevoRuzuza/UserDefaultsStore.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
enum class ReadResult
{
    kRead,
    kMissing,
    kFailed,
};

// Reads at most limit + 1 bytes, so that an oversized file is seen without reading all of it.
ReadResult ReadWholeFile(const std::string& path, size_t limit, std::string& bytes, std::string& error)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return ReadResult::kMissing;
        error = std::strerror(errno);
        return ReadResult::kFailed;
    }
    bytes.clear();
    char chunk[65536];
    while (bytes.size() <= limit)
    {
        ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            error = std::strerror(errno);
            close(fd);
            return ReadResult::kFailed;
        }
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return ReadResult::kRead;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// Writes the bytes to a temporary file beside the path, flushes it to disk and renames it over the
// path, then flushes the directory so that the rename itself survives a crash.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error)
{
    std::filesystem::path target(path);
    std::error_code ignored;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ignored);
    std::string temporary = path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    int savedErrno = errno;
    if (close(fd) != 0 && written)
    {
        written = false;
        savedErrno = errno;
    }
    if (!written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = std::strerror(written ? errno : savedErrno);
        unlink(temporary.c_str());
        return false;
    }
    std::string directory = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0)
    {
        fsync(directoryFd);
        close(directoryFd);
    }
    return true;
}

std::string DefaultStorePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config != nullptr && config[0] == '/')
        base = config;
    else
    {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.config";
    }
    return base + "/velmo/user-defaults";
}
} // namespace

void UserDefaultsStore::Open(std::string_view path)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Path = std::string(path);
    m_Entries.clear();
    m_Changes = m_SyncedChanges = 0;
    m_WriteBlocked = false;
    std::string bytes, error;
    ReadResult result = ReadWholeFile(m_Path, UserDefaultsFormat::kMaxFileSize, bytes, error);
    if (result == ReadResult::kMissing)
        return;
    if (result == ReadResult::kRead && ReadUserDefaultsFile(bytes, m_Entries, error))
        return;
    // Keep the damaged file for inspection; the next Sync writes a fresh one.
    std::string kept = m_Path + ".damaged";
    bool moved = result == ReadResult::kRead && rename(m_Path.c_str(), kept.c_str()) == 0;
    // A file that could be neither read nor moved aside is never overwritten.
    m_WriteBlocked = !moved;
    ErrorString(
        FormatString("Player preferences: the store file \"%s\" cannot be read (%s); starting with an "
                     "empty store%s",
                     m_Path.c_str(), error.c_str(),
                     moved ? FormatString(", the damaged file is kept as \"%s\"", kept.c_str()).c_str() : "")
            .c_str());
}

bool UserDefaultsStore::Set(std::string_view key, const UserDefaultsValue& value)
{
    if (!IsStorableUserDefault(key, value))
    {
        ErrorString("Player preferences: a key or value that is not valid text, or too long, was not stored");
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Entries.find(key);
    if (found == m_Entries.end())
        m_Entries.emplace(std::string(key), value);
    else
        found->second = value;
    ++m_Changes;
    return true;
}

bool UserDefaultsStore::Find(std::string_view key, UserDefaultsValue& value) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Entries.find(key);
    if (found == m_Entries.end())
        return false;
    value = found->second;
    return true;
}

bool UserDefaultsStore::Has(std::string_view key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries.find(key) != m_Entries.end();
}

void UserDefaultsStore::Remove(std::string_view key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Entries.find(key);
    if (found == m_Entries.end())
        return;
    m_Entries.erase(found);
    ++m_Changes;
}

void UserDefaultsStore::RemoveAllWithFlags(uint8_t flags)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto entry = m_Entries.begin(); entry != m_Entries.end();)
    {
        if ((entry->second.flags & flags) == flags)
        {
            entry = m_Entries.erase(entry);
            ++m_Changes;
        }
        else
            ++entry;
    }
}

std::vector<std::string> UserDefaultsStore::GetKeys() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> keys;
    for (const auto& entry : m_Entries)
        keys.push_back(entry.first);
    return keys;
}

bool UserDefaultsStore::Sync()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Changes == m_SyncedChanges || m_Path.empty())
        return true;
    std::string error;
    if (m_WriteBlocked)
    {
        ErrorString(FormatString("Player preferences: not writing over the unreadable store file \"%s\"",
                                 m_Path.c_str())
                        .c_str());
        return false;
    }
    std::string bytes = WriteUserDefaultsFile(m_Entries);
    if (bytes.size() > UserDefaultsFormat::kMaxFileSize)
        error = "the store has grown larger than its file may be";
    if (!error.empty() || !WriteFileAtomically(m_Path, bytes, error))
    {
        ErrorString(FormatString("Player preferences: cannot write the store file \"%s\": %s", m_Path.c_str(),
                                 error.c_str())
                        .c_str());
        return false;
    }
    m_SyncedChanges = m_Changes;
    return true;
}

namespace
{
UserDefaultsStore& StandardStore(bool* opened)
{
    static UserDefaultsStore sStore;
    static std::once_flag sOnce;
    std::call_once(sOnce,
                   [&]
                   {
                       if (opened != nullptr)
                           *opened = true;
                       else
                           sStore.Open(DefaultStorePath());
                   });
    return sStore;
}
} // namespace

UserDefaultsStore& GetStandardUserDefaults()
{
    return StandardStore(nullptr);
}

void SetStandardUserDefaultsPath(std::string_view path)
{
    bool opened = false;
    StandardStore(&opened).Open(path);
}
