#include "Managed/Game/Tools/ZipArchiveHelpers.h"
#include <bzlib.h>
#include <minizip/ioapi.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Managed/Game/Tools/GameTools.h"

namespace VelmoGame
{
namespace fs = std::filesystem;

namespace
{
constexpr const char* kZipPrefix = "ZipArchiveHelpers: cannot pack: ";
constexpr const char* kUnzipPrefix = "ZipArchiveHelpers: cannot unpack: ";
constexpr const char* kBzip2Prefix = "ZipArchiveHelpers: cannot decompress: ";
// General-purpose flag bit 11: the entry's name is UTF-8.
constexpr uLong kUtf8NameFlag = 1u << 11;
// Made on a Unix host (format 2.0), so tools take the names as UTF-8 and the attributes as modes.
constexpr uLong kMadeByUnix = (3u << 8) | 20u;
constexpr uLong kFileAttributes = 0100644u << 16;
constexpr uLong kDirectoryAttributes = (040755u << 16) | 0x10u;
constexpr size_t kCopyChunk = 16 * 1024;
constexpr size_t kCipherHeader = 12;

// The zip format's traditional password cipher (three keys over the CRC-32 table).
class ZipCipher
{
  public:
    explicit ZipCipher(const std::string& password)
    {
        for (char c : password)
            Update(static_cast<uint8_t>(c));
    }
    void Decrypt(uint8_t* bytes, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
        {
            bytes[i] ^= StreamByte();
            Update(bytes[i]);
        }
    }
    void Encrypt(uint8_t* bytes, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
        {
            const uint8_t plain = bytes[i];
            bytes[i] ^= StreamByte();
            Update(plain);
        }
    }

  private:
    static uint32_t Crc(uint32_t crc, uint8_t byte)
    {
        return GameTools::CrcTable()[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    }
    uint8_t StreamByte() const
    {
        const uint32_t t = (m_Keys[2] | 2u) & 0xFFFFu;
        return static_cast<uint8_t>((t * (t ^ 1u)) >> 8);
    }
    void Update(uint8_t plain)
    {
        m_Keys[0] = Crc(m_Keys[0], plain);
        m_Keys[1] = (m_Keys[1] + (m_Keys[0] & 0xFFu)) * 134775813u + 1u;
        m_Keys[2] = Crc(m_Keys[2], static_cast<uint8_t>(m_Keys[1] >> 24));
    }

    uint32_t m_Keys[3] = {305419896u, 591751049u, 878082192u};
};

uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc = 0)
{
    for (size_t offset = 0; offset < size; offset += 1u << 30)
        crc = static_cast<uint32_t>(
            crc32(crc, bytes + offset, static_cast<uInt>(std::min<size_t>(1u << 30, size - offset))));
    return crc;
}

// The raw deflate stream of the bytes (level 6).
std::vector<uint8_t> Deflate(const std::vector<char>& plain)
{
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(plain.size())) + 64);
    size_t consumed = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END)
    {
        const size_t input = std::min<size_t>(plain.size() - consumed, 1u << 30);
        if (out.size() - stream.total_out < 1024)
            out.resize(out.size() * 2);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data() + consumed));
        stream.avail_in = static_cast<uInt>(input);
        const size_t room = std::min<size_t>(out.size() - stream.total_out, 1u << 30);
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(room);
        result = deflate(&stream, consumed + input == plain.size() ? Z_FINISH : Z_NO_FLUSH);
        consumed += input - stream.avail_in;
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        {
            deflateEnd(&stream);
            throw std::runtime_error("deflate failed");
        }
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Reads the current entry's stored bytes (the zip library opens it raw), decrypts and inflates them and
// hands the plain bytes to `sink` in chunks. Checks the password's check byte, that the data is exactly
// the declared length and the CRC. Answers an error text, empty on success.
std::string DecodeCurrentEntry(unzFile reader, const unz_file_info64& info, const std::string& password,
                               const std::function<bool(const uint8_t*, size_t)>& sink)
{
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return "unsupported compression method " + std::to_string(info.compression_method);
    const bool encrypted = (info.flag & 1u) != 0;
    if (encrypted && (info.flag & 0x40u) != 0)
        return "unsupported encryption";
    if (encrypted && password.empty())
        return "the entry is encrypted and no password was given";
    int method = 0;
    int level = 0;
    if (unzOpenCurrentFile2(reader, &method, &level, 1) != UNZ_OK)
        return "cannot open the entry's data";
    std::string error;
    std::vector<uint8_t> raw(kCopyChunk);
    std::vector<uint8_t> plain(kCopyChunk);
    ZipCipher cipher(password);
    z_stream inflater{};
    bool inflating = false;
    if (method == Z_DEFLATED)
    {
        inflating = inflateInit2(&inflater, -MAX_WBITS) == Z_OK;
        if (!inflating)
            error = "out of memory";
    }
    bool streamEnded = method != Z_DEFLATED;
    uint64_t produced = 0;
    uint32_t crc = 0;
    size_t headerLeft = encrypted ? kCipherHeader : 0;
    uint8_t header[kCipherHeader];
    auto emit = [&](const uint8_t* bytes, size_t size)
    {
        if (size == 0)
            return;
        if (size > info.uncompressed_size - produced)
        {
            error = "the entry holds more data than the " + std::to_string(info.uncompressed_size) +
                    " bytes it declares";
            return;
        }
        produced += size;
        crc = Crc32(bytes, size, crc);
        if (!sink(bytes, size))
            error = "cannot write the entry's data";
    };
    while (error.empty())
    {
        const int read = unzReadCurrentFile(reader, raw.data(), static_cast<unsigned>(raw.size()));
        if (read < 0)
        {
            error = "cannot read the entry's data (" + std::to_string(read) + ")";
            break;
        }
        if (read == 0)
            break;
        uint8_t* data = raw.data();
        size_t size = static_cast<size_t>(read);
        if (encrypted)
        {
            cipher.Decrypt(data, size);
            const size_t take = std::min(headerLeft, size);
            std::memcpy(header + kCipherHeader - headerLeft, data, take);
            headerLeft -= take;
            data += take;
            size -= take;
            if (take > 0 && headerLeft == 0)
            {
                // The last header byte repeats the CRC's high byte, or the time's when the sizes follow the
                // data.
                const uint8_t check = (info.flag & 8u) != 0 ? static_cast<uint8_t>(info.dosDate >> 8)
                                                            : static_cast<uint8_t>(info.crc >> 24);
                if (header[kCipherHeader - 1] != check)
                {
                    error = "wrong password";
                    break;
                }
            }
        }
        if (!inflating)
        {
            emit(data, size);
            continue;
        }
        inflater.next_in = data;
        inflater.avail_in = static_cast<uInt>(size);
        while (error.empty() && !streamEnded && inflater.avail_in > 0)
        {
            inflater.next_out = plain.data();
            inflater.avail_out = static_cast<uInt>(plain.size());
            const int result = inflate(&inflater, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                error = "the compressed data is damaged or the password is wrong";
            else
            {
                emit(plain.data(), plain.size() - inflater.avail_out);
                streamEnded = result == Z_STREAM_END;
            }
        }
        // Inflate may hold output back until it is asked again without input.
        while (error.empty() && !streamEnded && inflater.avail_in == 0)
        {
            inflater.next_out = plain.data();
            inflater.avail_out = static_cast<uInt>(plain.size());
            const int result = inflate(&inflater, Z_NO_FLUSH);
            const size_t got = plain.size() - inflater.avail_out;
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                error = "the compressed data is damaged or the password is wrong";
            else
                emit(plain.data(), got);
            streamEnded = result == Z_STREAM_END;
            if (got == 0)
                break;
        }
    }
    if (inflating)
        inflateEnd(&inflater);
    unzCloseCurrentFile(reader);
    if (!error.empty())
        return error;
    if (headerLeft > 0)
        return "the entry is shorter than its encryption header";
    if (!streamEnded || produced < info.uncompressed_size)
        return "the data ends after " + std::to_string(produced) + " of " +
               std::to_string(info.uncompressed_size) + " bytes";
    if (crc != info.crc)
        return "the entry's checksum does not match (wrong password or damaged data)";
    return {};
}

void LogError(const char* prefix, const std::string& message)
{
    VelmoLua::LuaLogger::LogError(std::string(prefix) + message);
}

// Every entry gets the same time stamp, so archives of the same files are the same bytes.
zip_fileinfo FixedEntryInfo(bool directory)
{
    zip_fileinfo info{};
    info.external_fa = directory ? kDirectoryAttributes : kFileAttributes;
    info.tmz_date.tm_year = 2020;
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 1;
    return info;
}

struct ZipWriter
{
    zipFile file = nullptr;
    std::string password;
    const ZipFilter* filter = nullptr;

    bool AddDirectory(const fs::path& directory, const std::string& parent);
    bool AddFile(const fs::path& file, const std::string& parent);
};

bool ZipWriter::AddDirectory(const fs::path& directory, const std::string& parent)
{
    const std::string name = FileHelper::CombinePath(parent, directory.filename().string());
    if (filter != nullptr && *filter && (*filter)(directory.string(), true))
        return true;
    const zip_fileinfo info = FixedEntryInfo(true);
    const std::string entry = name + "/";
    if (zipOpenNewFileInZip4_64(file, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                                -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, kUtf8NameFlag,
                                0) != ZIP_OK ||
        zipCloseFileInZip(file) != ZIP_OK)
    {
        LogError(kZipPrefix, "cannot add the entry " + entry);
        return false;
    }
    std::vector<fs::path> files;
    std::vector<fs::path> directories;
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(directory, error))
    {
        if (item.is_directory(error))
            directories.push_back(item.path());
        else if (item.is_regular_file(error))
            files.push_back(item.path());
    }
    if (error)
    {
        LogError(kZipPrefix, directory.string() + ": " + error.message());
        return false;
    }
    std::sort(files.begin(), files.end());
    std::sort(directories.begin(), directories.end());
    for (const fs::path& item : files)
        if (!AddFile(item, name))
            return false;
    for (const fs::path& item : directories)
        if (!AddDirectory(item, name))
            return false;
    return true;
}

bool ZipWriter::AddFile(const fs::path& path, const std::string& parent)
{
    const std::string name = FileHelper::CombinePath(parent, path.filename().string());
    if (filter != nullptr && *filter && (*filter)(path.string(), false))
        return true;
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    const uintmax_t length = fs::file_size(path, error);
    if (!in || error)
    {
        LogError(kZipPrefix, "cannot read " + path.string());
        return false;
    }
    std::vector<char> buffer(static_cast<size_t>(length));
    if (!buffer.empty() && !in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())))
    {
        LogError(kZipPrefix, "cannot read " + path.string());
        return false;
    }
    // Deflated here and written raw, so the traditional encryption is ours: a 12-byte header of random
    // bytes whose last byte is the CRC's high byte, then the data, all through the cipher.
    const uint32_t crc = Crc32(reinterpret_cast<const uint8_t*>(buffer.data()), buffer.size());
    std::vector<uint8_t> stored = Deflate(buffer);
    uLong flags = kUtf8NameFlag;
    if (!password.empty())
    {
        std::vector<uint8_t> sealed(kCipherHeader);
        std::random_device random;
        for (size_t i = 0; i + 1 < kCipherHeader; ++i)
            sealed[i] = static_cast<uint8_t>(random());
        sealed[kCipherHeader - 1] = static_cast<uint8_t>(crc >> 24);
        sealed.insert(sealed.end(), stored.begin(), stored.end());
        ZipCipher(password).Encrypt(sealed.data(), sealed.size());
        stored = std::move(sealed);
        flags |= 1u;
    }
    const zip_fileinfo info = FixedEntryInfo(false);
    const int zip64 = buffer.size() >= 0xFFFFFFFFu || stored.size() >= 0xFFFFFFFFu ? 1 : 0;
    if (zipOpenNewFileInZip4_64(file, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1,
                                -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, flags,
                                zip64) != ZIP_OK)
    {
        LogError(kZipPrefix, "cannot add the entry " + name);
        return false;
    }
    bool written = true;
    for (size_t offset = 0; offset < stored.size() && written; offset += 1u << 30)
        written = zipWriteInFileInZip(
                      file, stored.data() + offset,
                      static_cast<unsigned>(std::min<size_t>(1u << 30, stored.size() - offset))) == ZIP_OK;
    if (zipCloseFileInZipRaw64(file, buffer.size(), crc) != ZIP_OK || !written)
    {
        LogError(kZipPrefix, "cannot write the entry " + name);
        return false;
    }
    return true;
}

// The folder without a trailing separator, so that its own name heads its entries.
fs::path FolderPath(const std::string& directory)
{
    fs::path path = fs::path(directory).lexically_normal();
    if (path.filename().empty() && path.has_parent_path())
        path = path.parent_path();
    return path;
}

// Opens a writer on a new archive file (replacing one); null (logged) when that fails.
zipFile CreateArchive(const std::string& archivePath)
{
    zipFile file = zipOpen64(archivePath.c_str(), APPEND_STATUS_CREATE);
    if (file == nullptr)
        LogError(kZipPrefix, "cannot create " + archivePath);
    return file;
}

bool FinishArchive(zipFile file, const std::string& archivePath)
{
    if (zipClose(file, nullptr) != ZIP_OK)
    {
        LogError(kZipPrefix, "cannot finish " + archivePath);
        return false;
    }
    return true;
}

// The current entry's information and name; false when the reader cannot tell.
bool CurrentEntry(unzFile reader, unz_file_info64& info, std::string& name)
{
    if (unzGetCurrentFileInfo64(reader, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    name.assign(info.size_filename, '\0');
    if (info.size_filename == 0)
        return true;
    return unzGetCurrentFileInfo64(reader, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                   nullptr, 0) == UNZ_OK;
}

// Unpacks every entry of an open reader; closes the reader.
bool UnpackAll(unzFile reader, const std::string& outputDirectory, const std::string& password)
{
    int status = unzGoToFirstFile(reader);
    bool ok = true;
    while (ok && status == UNZ_OK)
    {
        unz_file_info64 info{};
        std::string name;
        if (!CurrentEntry(reader, info, name))
        {
            LogError(kUnzipPrefix, "cannot read an entry's header");
            ok = false;
            break;
        }
        if (name.empty())
        {
            status = unzGoToNextFile(reader);
            continue;
        }
        if (!ZipArchiveHelpers::IsSafeEntryName(name))
        {
            VelmoLua::LuaLogger::LogWarning("ZipArchiveHelpers: skipped an entry outside the folder: " +
                                            name);
            status = unzGoToNextFile(reader);
            continue;
        }
        const std::string path = FileHelper::CombinePath(outputDirectory, name);
        std::error_code fsError;
        if (name.back() == '/' || name.back() == '\\')
        {
            fs::create_directories(path, fsError);
            if (fsError)
            {
                LogError(kUnzipPrefix, path + ": " + fsError.message());
                ok = false;
            }
            status = unzGoToNextFile(reader);
            continue;
        }
        // Archives need not hold their folders' entries: make the parents here.
        fs::create_directories(fs::path(path).parent_path(), fsError);
        std::string error;
        if (fsError)
        {
            LogError(kUnzipPrefix, path + ": " + fsError.message());
            ok = false;
            break;
        }
        // Written beside its place and moved there once the data checked out.
        const std::string temporary = path + ".unzipping";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out)
                error = "cannot create " + temporary;
            else
                error = DecodeCurrentEntry(reader, info, password,
                                           [&](const uint8_t* bytes, size_t size)
                                           {
                                               return static_cast<bool>(
                                                   out.write(reinterpret_cast<const char*>(bytes),
                                                             static_cast<std::streamsize>(size)));
                                           });
            if (error.empty() && !out.flush())
                error = "cannot write " + temporary;
        }
        if (error.empty())
        {
            fs::rename(temporary, path, fsError);
            if (fsError)
                error = "cannot replace " + path + ": " + fsError.message();
        }
        if (!error.empty())
        {
            fs::remove(temporary, fsError);
            LogError(kUnzipPrefix, name + ": " + error);
            ok = false;
            break;
        }
        status = unzGoToNextFile(reader);
    }
    if (ok && status != UNZ_END_OF_LIST_OF_FILE)
    {
        LogError(kUnzipPrefix, "the archive's directory is damaged");
        ok = false;
    }
    unzClose(reader);
    return ok;
}
} // namespace

// An archive's bytes as the zip library's stream: reads and seeks stay inside the bytes.
struct ZipArchive::Stream
{
    std::vector<uint8_t> bytes;
    uint64_t position = 0;

    static voidpf Open(voidpf opaque, const void*, int) { return opaque; }
    static uLong Read(voidpf, voidpf stream, void* buffer, uLong size)
    {
        Stream& self = *static_cast<Stream*>(stream);
        const uint64_t available = self.bytes.size() - std::min<uint64_t>(self.position, self.bytes.size());
        const uLong count = static_cast<uLong>(std::min<uint64_t>(size, available));
        if (count > 0)
            std::memcpy(buffer, self.bytes.data() + self.position, count);
        self.position += count;
        return count;
    }
    static uLong Write(voidpf, voidpf, const void*, uLong) { return 0; }
    static ZPOS64_T Tell(voidpf, voidpf stream) { return static_cast<Stream*>(stream)->position; }
    static long Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
    {
        Stream& self = *static_cast<Stream*>(stream);
        uint64_t base = 0;
        if (origin == ZLIB_FILEFUNC_SEEK_CUR)
            base = self.position;
        else if (origin == ZLIB_FILEFUNC_SEEK_END)
            base = self.bytes.size();
        else if (origin != ZLIB_FILEFUNC_SEEK_SET)
            return -1;
        if (offset > self.bytes.size() || base > self.bytes.size() - offset)
            return -1;
        self.position = base + offset;
        return 0;
    }
    static int Close(voidpf, voidpf) { return 0; }
    static int Error(voidpf, voidpf) { return 0; }

    unzFile OpenReader()
    {
        position = 0;
        zlib_filefunc64_def functions{};
        functions.zopen64_file = &Open;
        functions.zread_file = &Read;
        functions.zwrite_file = &Write;
        functions.ztell64_file = &Tell;
        functions.zseek64_file = &Seek;
        functions.zclose_file = &Close;
        functions.zerror_file = &Error;
        functions.opaque = this;
        return unzOpen2_64("memory", &functions);
    }
};

ZipArchive::~ZipArchive()
{
    if (m_Reader != nullptr)
        unzClose(static_cast<unzFile>(m_Reader));
}

bool ZipArchive::Contains(const std::string& name) const
{
    return std::find(m_Names.begin(), m_Names.end(), name) != m_Names.end();
}

bool ZipArchiveHelpers::IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    int depth = 0;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view part(name.data() + start, end - start);
        if (part == "..")
        {
            if (--depth < 0)
                return false;
        }
        else if (!part.empty() && part != ".")
            ++depth;
        start = end + 1;
    }
    return true;
}

bool ZipArchiveHelpers::ZipDirectory(const std::string& directory, const std::string& archivePath,
                                     const std::string& password, const ZipFilter& filter)
{
    ZipWriter writer{CreateArchive(archivePath), password, &filter};
    if (writer.file == nullptr)
        return false;
    std::error_code error;
    const bool exists = fs::is_directory(directory, error);
    bool ok = exists && writer.AddDirectory(FolderPath(directory), "");
    if (!exists)
        LogError(kZipPrefix, "no folder " + directory);
    ok = FinishArchive(writer.file, archivePath) && ok;
    return ok;
}

bool ZipArchiveHelpers::ZipFile(const std::string& file, const std::string& archivePath,
                                const std::string& password)
{
    ZipWriter writer{CreateArchive(archivePath), password, nullptr};
    if (writer.file == nullptr)
        return false;
    std::error_code error;
    const bool exists = fs::is_regular_file(file, error);
    bool ok = exists && writer.AddFile(file, "");
    if (!exists)
        LogError(kZipPrefix, "no file " + file);
    ok = FinishArchive(writer.file, archivePath) && ok;
    return ok;
}

bool ZipArchiveHelpers::ZipPaths(const std::vector<std::string>& paths, const std::string& archivePath,
                                 const std::string& password, const ZipFilter& filter)
{
    ZipWriter writer{CreateArchive(archivePath), password, &filter};
    if (writer.file == nullptr)
        return false;
    bool ok = true;
    for (const std::string& path : paths)
    {
        std::error_code error;
        if (fs::is_directory(path, error))
            ok = writer.AddDirectory(FolderPath(path), "");
        else if (fs::is_regular_file(path, error))
            ok = writer.AddFile(path, "");
        else
        {
            LogError(kZipPrefix, "no file or folder " + path);
            ok = false;
        }
        if (!ok)
            break;
    }
    return FinishArchive(writer.file, archivePath) && ok;
}

bool ZipArchiveHelpers::Unzip(const std::string& archivePath, const std::string& outputDirectory,
                              const std::string& password)
{
    if (outputDirectory.empty())
        return false;
    unzFile reader = unzOpen64(archivePath.c_str());
    if (reader == nullptr)
    {
        LogError(kUnzipPrefix, archivePath + " is not a readable archive");
        return false;
    }
    std::error_code error;
    fs::create_directories(outputDirectory, error);
    if (error)
    {
        unzClose(reader);
        LogError(kUnzipPrefix, outputDirectory + ": " + error.message());
        return false;
    }
    return UnpackAll(reader, outputDirectory, password);
}

bool ZipArchiveHelpers::UnzipStream(const uint8_t* bytes, size_t size, const std::string& outputDirectory,
                                    const std::string& password)
{
    if (bytes == nullptr || outputDirectory.empty())
        return false;
    std::error_code error;
    fs::create_directories(outputDirectory, error);
    if (error)
    {
        LogError(kUnzipPrefix, outputDirectory + ": " + error.message());
        return false;
    }
    ZipArchive::Stream stream{std::vector<uint8_t>(bytes, bytes + size)};
    unzFile reader = stream.OpenReader();
    if (reader == nullptr)
    {
        LogError(kUnzipPrefix, "the bytes are not a readable archive");
        return false;
    }
    return UnpackAll(reader, outputDirectory, password);
}

std::vector<uint8_t> ZipArchiveHelpers::CompressBytes(const uint8_t* bytes, size_t size)
{
    bz_stream stream{};
    if (BZ2_bzCompressInit(&stream, 9, 0, 0) != BZ_OK)
        throw std::bad_alloc();
    std::vector<uint8_t> out(size + size / 100 + 600);
    size_t produced = 0;
    size_t consumed = 0;
    int result = BZ_RUN_OK;
    while (result != BZ_STREAM_END)
    {
        const size_t input = std::min<size_t>(size - consumed, 1u << 30);
        stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(bytes + consumed));
        stream.avail_in = static_cast<unsigned>(input);
        if (out.size() - produced < 4096)
            out.resize(out.size() * 2);
        const size_t room = std::min<size_t>(out.size() - produced, 1u << 30);
        stream.next_out = reinterpret_cast<char*>(out.data() + produced);
        stream.avail_out = static_cast<unsigned>(room);
        const bool last = consumed + input == size;
        result = BZ2_bzCompress(&stream, last ? BZ_FINISH : BZ_RUN);
        consumed += input - stream.avail_in;
        produced += room - stream.avail_out;
        if (result != BZ_RUN_OK && result != BZ_FINISH_OK && result != BZ_STREAM_END)
        {
            BZ2_bzCompressEnd(&stream);
            throw std::runtime_error("bzip2 compression failed");
        }
    }
    BZ2_bzCompressEnd(&stream);
    out.resize(produced);
    return out;
}

std::optional<std::vector<uint8_t>> ZipArchiveHelpers::DecompressBzip2(const uint8_t* bytes, size_t size,
                                                                       size_t outputLimit)
{
    if (bytes == nullptr || size == 0)
    {
        LogError(kBzip2Prefix, "no bytes");
        return std::nullopt;
    }
    std::vector<uint8_t> out;
    size_t consumed = 0;
    // One pass per concatenated stream.
    while (consumed < size)
    {
        bz_stream stream{};
        if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        {
            LogError(kBzip2Prefix, "out of memory");
            return std::nullopt;
        }
        int result = BZ_OK;
        while (result == BZ_OK)
        {
            // Room for one byte past the limit tells an oversized output apart from one that fits.
            if (out.size() > outputLimit)
            {
                BZ2_bzDecompressEnd(&stream);
                LogError(kBzip2Prefix, "the output is larger than " + std::to_string(outputLimit) + " bytes");
                return std::nullopt;
            }
            const size_t room = std::min<size_t>({size_t{64 * 1024}, outputLimit + 1 - out.size(), 1u << 30});
            const size_t before = out.size();
            out.resize(before + room);
            const size_t input = std::min<size_t>(size - consumed, 1u << 30);
            stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(bytes + consumed));
            stream.avail_in = static_cast<unsigned>(input);
            stream.next_out = reinterpret_cast<char*>(out.data() + before);
            stream.avail_out = static_cast<unsigned>(room);
            result = BZ2_bzDecompress(&stream);
            consumed += input - stream.avail_in;
            out.resize(before + room - stream.avail_out);
            if (result == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0 && consumed == size)
                result = BZ_UNEXPECTED_EOF;
        }
        BZ2_bzDecompressEnd(&stream);
        if (result != BZ_STREAM_END)
        {
            LogError(kBzip2Prefix, result == BZ_UNEXPECTED_EOF
                                       ? "the data ends early"
                                       : "the data is damaged (" + std::to_string(result) + ")");
            return std::nullopt;
        }
        if (out.size() > outputLimit)
        {
            LogError(kBzip2Prefix, "the output is larger than " + std::to_string(outputLimit) + " bytes");
            return std::nullopt;
        }
    }
    return out;
}

std::unique_ptr<ZipArchive> ZipArchiveHelpers::OpenArchive(std::vector<uint8_t> bytes, std::string* error)
{
    std::unique_ptr<ZipArchive> archive(new ZipArchive());
    archive->m_Stream = std::make_unique<ZipArchive::Stream>();
    archive->m_Stream->bytes = std::move(bytes);
    unzFile reader = archive->m_Stream->OpenReader();
    if (reader == nullptr)
    {
        if (error != nullptr)
            *error = "not a zip archive (no readable central directory)";
        return nullptr;
    }
    archive->m_Reader = reader;
    // Every central-directory record takes at least 46 bytes: no more names than that can be there.
    const size_t maximum = archive->m_Stream->bytes.size() / 46;
    int status = unzGoToFirstFile(reader);
    while (status == UNZ_OK)
    {
        unz_file_info64 info{};
        std::string name;
        if (archive->m_Names.size() >= maximum || !CurrentEntry(reader, info, name))
        {
            status = UNZ_BADZIPFILE;
            break;
        }
        archive->m_Names.push_back(std::move(name));
        status = unzGoToNextFile(reader);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE)
    {
        if (error != nullptr)
            *error = "the archive's central directory is damaged";
        return nullptr;
    }
    return archive;
}

std::optional<std::vector<uint8_t>> ZipArchiveHelpers::ReadZipEntry(ZipArchive& archive,
                                                                    const std::string& name,
                                                                    const std::string& password,
                                                                    std::string* error, uint64_t sizeLimit)
{
    auto fail = [&](const std::string& text) -> std::optional<std::vector<uint8_t>>
    {
        if (error != nullptr)
            *error = name + ": " + text;
        return std::nullopt;
    };
    unzFile reader = static_cast<unzFile>(archive.m_Reader);
    if (reader == nullptr || !archive.Contains(name) || unzLocateFile(reader, name.c_str(), 1) != UNZ_OK)
        return fail("no such entry");
    unz_file_info64 info{};
    std::string stored;
    if (!CurrentEntry(reader, info, stored))
        return fail("cannot read the entry's header");
    if (info.uncompressed_size > sizeLimit)
        return fail("the entry declares " + std::to_string(info.uncompressed_size) + " bytes, more than " +
                    std::to_string(sizeLimit));
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(info.uncompressed_size));
    // The reader may answer fewer bytes than asked: the decoder reads until the data is complete and checks
    // it against the declared length and CRC.
    const std::string text = DecodeCurrentEntry(reader, info, password,
                                                [&](const uint8_t* bytes, size_t size)
                                                {
                                                    data.insert(data.end(), bytes, bytes + size);
                                                    return true;
                                                });
    if (!text.empty())
        return fail(text);
    return data;
}
} // namespace VelmoGame
