#pragma once
// The object model's scripting interfaces, filled with what the bridge knows: managed classes and their
// relations, System.Type objects, wrappers of engine objects and the raising of managed exceptions.
// The script-asset parts (MonoScript, script components' own instances) stay empty until the scripting
// manager exists; the object model then answers "no script" as it does without a bridge.

// Installs the interfaces (GameObject entry points, component adding, destruction, game-object queries).
void InstallScriptingSeams();
// Removes the interfaces this bridge installed.
void UninstallScriptingSeams();
