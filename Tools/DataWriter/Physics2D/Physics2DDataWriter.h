#pragma once
// Writes 2D physics objects as the player reads them: one object of every 2D class with values other
// than the defaults, through the classes' own transfers, optionally with the stored trees of older
// versions (renamed and retired fields); and the components of the 2D scene that the boot tests load.
#include <functional>
#include <vector>
#include "Runtime/BaseClasses/ObjectForward.h"

struct Physics2DWriteOptions
{
    // Stored trees of older versions: Rigidbody2D 3 ("m_IsKinematic"), BoxCollider2D 1 ("m_Center"),
    // PolygonCollider2D with "m_Poly", joints with "m_CollideConnected", SliderJoint2D 1.
    bool oldVersions = false;
};

// The objects (made with the data writer's engine start-up and the 2D classes registered), in the order
// they are written; the caller deletes them with Object::DeleteObject.
std::vector<Object*> MakePhysics2DSampleObjects();

// The sample objects into a serialized file with type trees (local ids 1, 2, ...). False, logged, when
// the file could not be written.
bool WritePhysics2DSampleFile(const char* path,
                              const Physics2DWriteOptions& options = Physics2DWriteOptions());

// For the player data writer's scene: the first root ("Root0") gets a falling dynamic body with a circle,
// the second ("Root1") a static ground box 20 wide at y -0.5; other game objects get nothing. Their
// positions are set here.
void AddPhysics2DSceneComponents(GameObject& gameObject, std::vector<Component*>& added);
