#pragma once
// The data writer's command line (see Tools/DataWriter/Main/DataWriterMain.cpp) and the engine start-up it
// needs: the class registry with every engine class, the messages and the class initialisers.

class TypeRegistry;

// Brings the engine up far enough to create, write and read objects (classes of a caller's own join the
// engine's before the class tree is numbered); the reverse.
// registerExtraMessages runs after the class initialisers, before the message handler builds its tables
// (test classes' message callbacks).
void InitializeDataWriterEngine(void (*registerExtraClasses)(TypeRegistry&) = nullptr,
                                void (*registerExtraMessages)() = nullptr);
void ShutdownDataWriterEngine();

// Runs one command ("sample <file> [--no-type-trees] [--big-endian]", "dump <file>", "corpus <folder>" or
// "bundle <output> <bundle name> [options] <asset path>=<file>..."); the process's exit code.
int RunDataWriterCommand(int argc, char** argv);
