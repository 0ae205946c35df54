// velmo-archive-writer: packs files into an archive.
//
//   velmo-archive-writer [options] OUTPUT NAME=FILE...
//     --block-size N          expanded bytes per block (default 131072)
//     --compression K[,K...]  kinds of the blocks in turn: none, lzma, lz4, lz4hc (default lz4hc)
//     --info-compression K    kind of the info block (default lz4)
//     --info-at-end           the info block ends the archive
//     --prefix TEXT           bytes written before the archive
//     --serialized NAME       marks the entry NAME as a serialized file (flag 4)
//
// The first entry names the archive's directory. Prints the CRC-32 of the archive's expanded data.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>
#include "Tools/ArchiveWriter/ArchiveWriter.h"

namespace
{
int Kind(const std::string& name)
{
    if (name == "none")
        return kCompressionNone;
    if (name == "lzma")
        return kCompressionLzma;
    if (name == "lz4")
        return kCompressionLz4;
    if (name == "lz4hc")
        return kCompressionLz4HC;
    std::fprintf(stderr, "unknown compression kind '%s'\n", name.c_str());
    std::exit(2);
}

int Usage()
{
    std::fprintf(stderr, "usage: velmo-archive-writer [--block-size N] [--compression K[,K...]] "
                         "[--info-compression K] [--info-at-end] [--prefix TEXT] [--serialized NAME]... "
                         "OUTPUT NAME=FILE...\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    ArchiveWriterOptions options;
    std::set<std::string> serialized;
    int at = 1;
    for (; at < argc && std::string(argv[at]).rfind("--", 0) == 0; ++at)
    {
        std::string option = argv[at];
        if (option == "--info-at-end")
        {
            options.infoAtEnd = true;
            continue;
        }
        if (at + 1 >= argc)
            return Usage();
        std::string value = argv[++at];
        if (option == "--block-size")
            options.blockSize = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (option == "--compression")
        {
            options.blockCompression.clear();
            for (size_t start = 0; start <= value.size();)
            {
                size_t comma = value.find(',', start);
                comma = comma == std::string::npos ? value.size() : comma;
                options.blockCompression.push_back(Kind(value.substr(start, comma - start)));
                start = comma + 1;
            }
        }
        else if (option == "--info-compression")
            options.infoCompression = Kind(value);
        else if (option == "--prefix")
            options.prefix = value;
        else if (option == "--serialized")
            serialized.insert(value);
        else
            return Usage();
    }
    if (argc - at < 2)
        return Usage();
    std::string output = argv[at++];
    ArchiveWriter writer(options);
    for (; at < argc; ++at)
    {
        std::string item = argv[at];
        size_t equals = item.find('=');
        if (equals == std::string::npos)
            return Usage();
        std::string name = item.substr(0, equals);
        std::ifstream in(item.substr(equals + 1), std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "cannot read '%s'\n", item.substr(equals + 1).c_str());
            return 1;
        }
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        writer.AddEntry(name, bytes, serialized.count(name) != 0 ? kArchiveEntrySerializedFile : 0);
    }
    if (!writer.WriteFile(output))
        return 1;
    std::printf("%08x\n", writer.GetDataCrc());
    return 0;
}
