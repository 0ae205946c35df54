#include "Managed/Game/Files/FileList.h"
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <unordered_set>
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Game/Tools/GameTools.h"
#include "Managed/Game/Tools/ZipArchiveHelpers.h"

namespace VelmoGame
{
namespace
{
bool ParseInt32(std::string_view text, int32_t& value)
{
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}
} // namespace

std::vector<FileListEntry> FileList::ParseText(std::string_view text)
{
    std::vector<FileListEntry> entries;
    std::unordered_set<std::string> names;
    size_t start = 0;
    size_t lineNumber = 0;
    while (start < text.size())
    {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
        ++lineNumber;
        if (line.empty())
            continue;
        std::string_view fields[5];
        size_t count = 0;
        size_t from = 0;
        while (count <= 5)
        {
            const size_t bar = line.find('|', from);
            if (count < 5)
                fields[count] =
                    line.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from);
            ++count;
            if (bar == std::string_view::npos)
                break;
            from = bar + 1;
        }
        if (count != 5)
            continue;
        FileListEntry entry;
        if (!ParseInt32(fields[2], entry.size) || !ParseInt32(fields[4], entry.priority))
        {
            VelmoLua::LuaLogger::LogWarning("FileList: line " + std::to_string(lineNumber) +
                                            " has a size or priority that is not a number; skipped");
            continue;
        }
        entry.name = fields[0];
        if (!names.insert(entry.name).second)
        {
            VelmoLua::LuaLogger::LogWarning("FileList: the name " + entry.name + " is listed again on line " +
                                            std::to_string(lineNumber) + "; the first line stays");
            continue;
        }
        entry.relativePath = fields[1];
        entry.checksum = fields[3];
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::vector<FileListEntry>> FileList::ParseCompressed(const uint8_t* bytes, size_t size)
{
    const std::optional<std::vector<uint8_t>> text = ZipArchiveHelpers::DecompressBzip2(bytes, size);
    if (!text)
        return std::nullopt;
    return ParseText(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

std::string FileList::Format(const std::vector<FileListEntry>& entries)
{
    std::string text;
    for (const FileListEntry& entry : entries)
        text += entry.name + "|" + entry.relativePath + "|" + std::to_string(entry.size) + "|" +
                entry.checksum + "|" + std::to_string(entry.priority) + "\n";
    return text;
}

std::optional<std::vector<FileListEntry>> FileList::Scan(const std::string& folder, int32_t priority,
                                                         std::string* error)
{
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& text) -> std::optional<std::vector<FileListEntry>>
    {
        if (error != nullptr)
            *error = text;
        return std::nullopt;
    };
    std::vector<fs::path> files;
    std::error_code fsError;
    for (fs::recursive_directory_iterator it(folder, fsError), end; !fsError && it != end;
         it.increment(fsError))
        if (it->is_regular_file(fsError))
            files.push_back(it->path());
    if (fsError)
        return fail(folder + ": " + fsError.message());
    std::sort(files.begin(), files.end());
    std::vector<FileListEntry> entries;
    std::vector<char> chunk(64 * 1024);
    for (const fs::path& file : files)
    {
        FileListEntry entry;
        entry.name = entry.relativePath = fs::relative(file, folder, fsError).generic_string();
        if (fsError || entry.name.find_first_of("|\r\n") != std::string::npos)
            return fail(file.string() + ": the path cannot stand in the list");
        std::ifstream in(file, std::ios::binary);
        uint64_t size = 0;
        uint32_t crc = 0xFFFFFFFFu;
        while (in)
        {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            const size_t got = static_cast<size_t>(in.gcount());
            crc = GameTools::Crc32Update(reinterpret_cast<const uint8_t*>(chunk.data()), got, crc);
            size += got;
            if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                return fail(file.string() + ": larger than the list's size field holds");
        }
        if (!in.eof())
            return fail(file.string() + ": cannot be read");
        entry.size = static_cast<int32_t>(size);
        entry.checksum = std::to_string(crc);
        entry.priority = priority;
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool FileList::WriteCompressed(const std::vector<FileListEntry>& entries, const std::string& path,
                               std::string* error)
{
    const std::string text = Format(entries);
    const std::vector<uint8_t> packed =
        ZipArchiveHelpers::CompressBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(packed.data()),
                   static_cast<std::streamsize>(packed.size())) ||
        !out.flush())
    {
        if (error != nullptr)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

uint32_t FileList::Checksum(const uint8_t* bytes, size_t size)
{
    return GameTools::Crc32Update(bytes, size, 0xFFFFFFFFu);
}

std::string FileList::ChecksumText(const uint8_t* bytes, size_t size)
{
    return std::to_string(Checksum(bytes, size));
}
} // namespace VelmoGame
