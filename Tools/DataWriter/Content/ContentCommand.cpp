#include "Tools/DataWriter/Content/ContentCommand.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Managed/Game/Files/FileList.h"
#include "Tools/DataWriter/Content/GameContentWriter.h"
#include "Tools/DataWriter/DataWriterCommands.h"

int RunGameContentCommand(int argc, char** argv)
{
    if (argc < 1)
    {
        std::fprintf(stderr, "content: <folder> [--bulk N] [--file-list NAME] [--priority N]\n");
        return 2;
    }
    const std::string folder = argv[0];
    GameContentOptions options;
    std::string listName;
    int priority = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--bulk") == 0 && i + 1 < argc)
            options.bulkAssets = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--file-list") == 0 && i + 1 < argc)
            listName = argv[++i];
        else if (std::strcmp(argv[i], "--priority") == 0 && i + 1 < argc)
            priority = std::atoi(argv[++i]);
        else
        {
            std::fprintf(stderr, "content: unknown option '%s'\n", argv[i]);
            return 2;
        }
    }
    InitializeDataWriterEngine();
    std::string error;
    const bool written = !WriteGameContent(folder, options, &error).empty();
    ShutdownDataWriterEngine();
    if (!written)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (listName.empty())
        return 0;
    // Every file of the folder (the bundles and whatever else is there), the list itself excepted.
    std::optional<std::vector<VelmoGame::FileListEntry>> entries =
        VelmoGame::FileList::Scan(folder, priority, &error);
    if (!entries.has_value())
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::erase_if(*entries,
                  [&](const VelmoGame::FileListEntry& entry) { return entry.relativePath == listName; });
    if (!VelmoGame::FileList::WriteCompressed(*entries, folder + "/" + listName, &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
