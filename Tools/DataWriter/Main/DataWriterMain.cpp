// velmo-datawriter: writes serialized files with the engine's own transfers.
//
//   velmo-datawriter sample <file> [--no-type-trees] [--big-endian]
//       a small scene: a hierarchy of game objects with transforms and a tag manager
//   velmo-datawriter dump <file>
//       the header, the types with their stored trees and the object table of a serialized file
//   velmo-datawriter corpus <folder>
//       the seeds of the serialized-file fuzz entry point (the sample in every file variant)
//   velmo-datawriter bundle <output> <bundle name> [--prefix TEXT] [--compression none|lzma|lz4|lz4hc]
//                           [--block-size N] [--keep-case] <asset path>=<file>...
//       an asset bundle of text assets made from files (the first is the main asset), after the prefix
//   velmo-datawriter player-data <folder> [--description FILE] [--game-root] [--audio-scene FILE]
//                                [--render-scene]
//       a whole player data folder (managers, the first scene, default resources, boot.config), shaped by a
//       description file (product and company names, scene roots, fixed timestep); --game-root adds the
//       game's root object "_AppRoot" to the first scene; --audio-scene adds the audio manager, a listener
//       and sources of an audio scene description (Tools/DataWriter/Audio); --render-scene adds a camera, a
//       light and mesh renderers (Tools/DataWriter/Rendering)
//   velmo-datawriter rendering-sample <file>
//       one object of each stored rendering class
//   velmo-datawriter content <folder> [--bulk N] [--file-list NAME] [--priority N]
//       the game's content bundles, and the file list of the folder (Tools/DataWriter/Content)
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include "Tools/DataWriter/Audio/AudioDataWriter.h"
#include "Tools/DataWriter/Content/ContentCommand.h"
#include "Tools/DataWriter/DataWriterCommands.h"
#include "Tools/DataWriter/Game/GameDataWriter.h"
#include "Tools/DataWriter/PlayerData/PlayerDataWriter.h"
#include "Tools/DataWriter/Rendering/RenderingDataWriter.h"

namespace
{
int WritePlayerDataFolder(int argc, char** argv)
{
    const char* folder = argv[0];
    PlayerDataOptions options;
    std::string audioScene;
    for (int i = 1; i < argc; ++i)
    {
        std::string error;
        if (strcmp(argv[i], "--audio-scene") == 0 && i + 1 < argc)
            audioScene = argv[++i];
        else if (strcmp(argv[i], "--description") == 0 && i + 1 < argc)
        {
            if (!ReadPlayerDataDescription(argv[++i], options, error))
            {
                fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
        }
        else if (strcmp(argv[i], "--game-root") == 0)
            AddGameAppRoot(options);
        else if (strcmp(argv[i], "--render-scene") == 0)
        {
            if (!PrepareRenderScene(options, error))
            {
                fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
        }
        else
        {
            fprintf(stderr, "player-data: unknown option '%s'\n", argv[i]);
            return 2;
        }
    }
    if (mkdir(folder, 0755) != 0)
    {
        struct stat info;
        if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode))
        {
            fprintf(stderr, "cannot create the folder '%s'\n", folder);
            return 1;
        }
    }
    if (!audioScene.empty())
    {
        AudioSceneDescription scene;
        std::string error;
        if (!ReadAudioSceneDescription(audioScene.c_str(), scene, error) ||
            !PrepareAudioScene(folder, scene, options))
        {
            fprintf(stderr, "%s\n",
                    error.empty() ? "cannot write the audio scene's resource file" : error.c_str());
            return 1;
        }
    }
    InitializeDataWriterEngine();
    const bool written = WritePlayerData(folder, options);
    ShutdownDataWriterEngine();
    return written ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr,
                "usage: %s sample <file> [--no-type-trees] [--big-endian] | dump <file> | corpus <folder> | "
                "bundle <output> <name> [options] <asset path>=<file>... | player-data <folder> "
                "[--description FILE] [--game-root] [--audio-scene FILE] [--render-scene] | rendering-sample <file>\n",
                argv[0]);
        return 2;
    }
    if (strcmp(argv[1], "player-data") == 0)
        return WritePlayerDataFolder(argc - 2, argv + 2);
    if (strcmp(argv[1], "rendering-sample") == 0)
    {
        InitializeDataWriterEngine();
        const bool written = WriteRenderingSampleFile(argv[2]);
        ShutdownDataWriterEngine();
        return written ? 0 : 1;
    }
    if (strcmp(argv[1], "content") == 0)
        return RunGameContentCommand(argc - 2, argv + 2);
    return RunDataWriterCommand(argc - 1, argv + 1);
}
