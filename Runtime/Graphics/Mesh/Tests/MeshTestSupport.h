#pragma once
// Meshes for tests: created and destroyed through the object model, and small geometry to fill them.
#include "Runtime/Graphics/Mesh/Mesh.h"

Mesh* CreateTestMesh();
void DestroyTestMesh(Mesh* mesh);
// A unit quad in the xy plane: 4 positions, 6 triangle indices in submesh 0.
void SetQuad(Mesh& mesh);
