// velmo-scriptpacker: makes a script package bundle.
//
//   velmo-scriptpacker <script folder> <output bundle file> <bundle name> <asset name> <key>
//       every file under the folder zipped (names relative to it), encrypted with the key (a 32-bit
//       integer, decimal or 0x hexadecimal), stored as the text asset <asset name> of the bundle
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "Tools/DataWriter/DataWriterCommands.h"
#include "Tools/ScriptPacker/ScriptPacker.h"

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf(stderr,
                     "usage: %s <script folder> <output bundle file> <bundle name> <asset name> <key>\n",
                     argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long long key = std::strtoll(argv[5], &end, 0);
    if (end == argv[5] || *end != '\0' || key < INT32_MIN || key > UINT32_MAX)
    {
        std::fprintf(stderr, "the key '%s' is not a 32-bit integer\n", argv[5]);
        return 2;
    }
    std::string error;
    const auto package = PackScriptFolder(argv[1], static_cast<int32_t>(static_cast<uint32_t>(key)), &error);
    if (!package.has_value())
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    InitializeDataWriterEngine();
    const bool written = WriteScriptPackageBundle(argv[2], argv[3], argv[4], *package);
    ShutdownDataWriterEngine();
    if (!written)
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return written ? 0 : 1;
}
