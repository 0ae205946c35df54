// velmo-datawriter: writes serialized files with the engine's own transfers.
//
//   velmo-datawriter sample <file> [--no-type-trees] [--big-endian]
//       a small scene: a hierarchy of game objects with transforms and a tag manager
//   velmo-datawriter dump <file>
//       the header, the types with their stored trees and the object table of a serialized file
//   velmo-datawriter corpus <folder>
//       the seeds of the serialized-file fuzz entry point (the sample in every file variant)
#include <cstdio>
#include <cstring>
#include "Tools/DataWriter/DataWriterCommands.h"

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: %s sample <file> [--no-type-trees] [--big-endian] | dump <file> | corpus <folder>\n", argv[0]);
        return 2;
    }
    return RunDataWriterCommand(argc - 1, argv + 1);
}
