// Fuzz entry of the "boot.config" reader. The input is the file's bytes, optionally followed by the
// separator "\xff\xff" and NUL-separated command-line arguments. The file goes through the real
// reader (an in-memory file opened by path); the store it fills must match the one that parsing the
// same bytes directly gives, and every stored key and value must be found again.
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Utilities/BootSettingsStore.h"

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "boot config fuzz: %s\n", what);
        abort();
    }
}

void CheckConsistent(const BootSettingsStore& store)
{
    for (int k = 0; k < store.GetKeyCount(); ++k)
    {
        const char* key = store.GetKey(k);
        Check(key != nullptr && store.HasKey(key), "a listed key is not found");
        const int count = store.GetValueCount(key);
        for (int v = 0; v < count; ++v)
        {
            const char* value = store.GetValue(key, v);
            Check(value != nullptr, "a counted value is missing");
            BootSettingsStore::GetBool(value, false);
        }
        Check(store.GetValue(key, count) == nullptr, "a value past the count");
    }
}

bool SameStores(const BootSettingsStore& a, const BootSettingsStore& b)
{
    if (a.GetKeyCount() != b.GetKeyCount())
        return false;
    for (int k = 0; k < a.GetKeyCount(); ++k)
    {
        const char* key = a.GetKey(k);
        if (strcmp(key, b.GetKey(k)) != 0 || a.GetValueCount(key) != b.GetValueCount(key))
            return false;
        for (int v = 0; v < a.GetValueCount(key); ++v)
        {
            if (strcmp(a.GetValue(key, v), b.GetValue(key, v)) != 0)
                return false;
        }
    }
    return true;
}

// A file in memory, named through /proc so that the reader opens it by path.
int MakeMemoryFile(std::string_view bytes)
{
    int fd = memfd_create("boot.config", MFD_CLOEXEC);
    Check(fd >= 0, "memfd_create failed");
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        Check(wrote > 0, "write to the in-memory file failed");
        done += static_cast<size_t>(wrote);
    }
    return fd;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FILE* sQuiet = []
    {
        FILE* devNull = fopen("/dev/null", "w");
        SetConsoleOutputFile(devNull);
        return devNull;
    }();
    (void)sQuiet;

    std::string_view input(reinterpret_cast<const char*>(data), data != nullptr ? size : 0);
    size_t split = input.find("\xff\xff");
    std::string_view fileText = input.substr(0, split);
    std::vector<std::string> argumentTexts;
    if (split != std::string_view::npos)
    {
        std::string_view rest = input.substr(split + 2);
        while (true)
        {
            size_t end = rest.find('\0');
            argumentTexts.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }
    std::vector<const char*> argv;
    for (const std::string& argument : argumentTexts)
        argv.push_back(argument.c_str());

    int fd = MakeMemoryFile(fileText);
    BootSettingsStore fromFile;
    bool read = fromFile.ReadFile(argv.data(), static_cast<int>(argv.size()), "/proc/self/fd/%d", fd);
    close(fd);
    Check(read == (fileText.size() <= BootSettingsStore::kMaxFileSize), "the reader refused a readable file");

    BootSettingsStore direct;
    direct.ParseText(fileText.data(), fileText.size(), argv.data(), static_cast<int>(argv.size()));
    CheckConsistent(direct);
    if (read)
        Check(SameStores(fromFile, direct), "reading the file and parsing its bytes differ");
    return 0;
}
