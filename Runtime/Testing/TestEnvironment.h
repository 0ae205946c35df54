#pragma once
// What every engine test binary brings up before its tests and takes down after them.

void InitializeEngineForTests(int argc, char** argv);
void ShutdownEngineForTests();
