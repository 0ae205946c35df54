#pragma once
// velmo-datawriter content <folder> [--bulk N] [--file-list NAME] [--priority N]
//     the game's content bundles under the folder (Tools/DataWriter/Content/GameContentWriter.h); with
//     --file-list, the bzip2 five-field list of every file of the folder (named by its path relative to
//     it, with the given priority) written as NAME in it.
int RunGameContentCommand(int argc, char** argv);
