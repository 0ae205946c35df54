#pragma once
// Edges and chains against capsules: the library's edge-against-polygon routine smooths with ghost
// vertices and one-sided normals meant for polygons; a capsule instead meets each segment presented as a
// two-vertex polygon with the edge's skin, through the library's polygon-against-polygon routine.
// Installing replaces the library's edge × polygon and chain × polygon contact entries with a contact
// that does this for capsules and runs the library's own routine for every other polygon.
#include <box2d/b2_contact.h>

class CapsuleEdgeContact2D final : public b2Contact
{
  public:
    // Idempotent; before the first contact of any world.
    static void Install();

    static b2Contact* Create(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,
                             b2BlockAllocator* allocator);
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);
    void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override;

  private:
    CapsuleEdgeContact2D(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB)
        : b2Contact(fixtureA, indexA, fixtureB, indexB)
    {
    }
};
