#pragma once
// The rendering part of the data writer: a scene of a camera, a directional light and quad mesh renderers
// (their shaders compiled from Data/BuiltinShaders, their quad mesh and materials in the shared assets) with
// the scene's render settings. The layout is analytic, so a screenshot of the scene can be checked by
// hand-worked regions (the test reads these numbers too, Platform/Host/Player/Tests).
//
// The camera sits at (0, 0, -10) looking down +z, orthographic of size 6.4: on a 128 x 128 screen a unit is
// 10 pixels and world (0, 0) is pixel (64, 64). It clears with (0, 0, 0.2). Quads (all at z 0):
//   "RedQuad"    unlit red, centre (-3, 2), 4 x 2 units;
//   "LitQuad"    Lambert, albedo 0.8 grey, centre (3, 2), 4 x 2, under a white directional light along
//                (0.6, 0, 0.8) (N·L 0.8) with flat ambient 0.2: 0.8 · (0.8 + 0.2) = 0.8;
//   "GlassQuad"  green with alpha 0.5 blended over the clear colour, centre (0, -3), 6 x 2.
#include <string>

struct PlayerDataOptions;

// Makes `options` add the scene to the first scene and its shared assets. False with a message when a
// shader cannot be compiled.
bool PrepareRenderScene(PlayerDataOptions& options, std::string& error);

// A serialized file of one object of each stored rendering class (camera, light, mesh filter, mesh
// renderer, render settings, graphics settings): fixtures and fuzz seeds.
bool WriteRenderingSampleFile(const char* path);
