#pragma once
// The shaders' part of engine graphics start-up and shut-down: the built-in shader lookup over the default
// resources (the error and clear shaders are found through it), and the warm-up of the graphics settings'
// preloaded shader variant collections, registered to run right before the first scene loads.

// Installs the lookup and registers the warm-up once; engine graphics start-up, before its callbacks run.
void InitializeEngineShaders();
// Unloads the default shaders' shared runtime shader and removes the lookup and the warm-up; engine graphics
// shut-down.
void ReleaseEngineShaders();
// The built-in shader of the name from the default resources (null, with the resources' message, when none).
class Shader;
Shader* FindBuiltinShader(const char* name);
