#pragma once
// The data writer's renderers part: files of renderer assets and components (billboard assets first), small
// sample objects for tests and seeds, and the seed corpus of the renderers' fuzz entry.
#include <string>
#include <vector>

class Object;
class BillboardAsset;
class LODGroup;
class LightmapSettings;
class SkinnedMeshRenderer;

struct RenderersFileOptions
{
    bool bigEndian = false;
    bool typeTrees = true;
};

// Writes the objects into one serialized file (local ids 1, 2, ...).
bool WriteRenderersFile(const std::string& path, const std::vector<Object*>& objects,
                        const RenderersFileOptions& options = RenderersFileOptions());
// An asset of 4 image rectangles (the last one rotated) and a 5-vertex cut-out of 3 triangles, 2 x 3 units
// standing 0.25 above the ground.
BillboardAsset* CreateSampleBillboardAsset(const char* name);
// A group of three LODs (heights 0.6, 0.3, 0.1; cross-fade bands of 0.25), reference point (0, 1, 0), size 4,
// animated cross-fading; its renderer lists are empty.
LODGroup* CreateSampleLODGroup();
// Settings with two lightmaps, the shadowmask on, non-default GI settings and a realtime mapping of one
// renderer, two systems in one atlas, a probe set and a terrain chunk.
LightmapSettings* CreateSampleLightmapSettings();
// A skinned mesh renderer of quality 2, updated offscreen, without motion vectors, with local bounds and two
// blend-shape weights (no mesh or bones).
SkinnedMeshRenderer* CreateSampleSkinnedMeshRenderer();
// Seed files for the renderers' fuzz entry: the samples in every form. Returns the paths.
bool WriteRenderersFuzzCorpus(const std::string& folder, std::vector<std::string>& paths);
