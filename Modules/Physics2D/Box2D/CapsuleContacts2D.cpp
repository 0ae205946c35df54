#include "Modules/Physics2D/Box2D/CapsuleContacts2D.h"
#include <box2d/b2_block_allocator.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <new>
#include "Modules/Physics2D/Box2D/CapsuleShape2D.h"

void CapsuleEdgeContact2D::Install()
{
    static bool installed = false;
    if (installed)
        return;
    if (!s_initialized)
    {
        InitializeRegisters();
        s_initialized = true;
    }
    AddType(&Create, &Destroy, b2Shape::e_edge, b2Shape::e_polygon);
    AddType(&Create, &Destroy, b2Shape::e_chain, b2Shape::e_polygon);
    installed = true;
}

b2Contact* CapsuleEdgeContact2D::Create(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,
                                        b2BlockAllocator* allocator)
{
    void* memory = allocator->Allocate(sizeof(CapsuleEdgeContact2D));
    return new (memory) CapsuleEdgeContact2D(fixtureA, indexA, fixtureB, indexB);
}

void CapsuleEdgeContact2D::Destroy(b2Contact* contact, b2BlockAllocator* allocator)
{
    static_cast<CapsuleEdgeContact2D*>(contact)->~CapsuleEdgeContact2D();
    allocator->Free(contact, sizeof(CapsuleEdgeContact2D));
}

void CapsuleEdgeContact2D::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2EdgeShape edge;
    const b2Shape* shapeA = m_fixtureA->GetShape();
    if (shapeA->GetType() == b2Shape::e_chain)
        static_cast<const b2ChainShape*>(shapeA)->GetChildEdge(&edge, m_indexA);
    else
        edge = *static_cast<const b2EdgeShape*>(shapeA);
    const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(m_fixtureB->GetShape());
    if (!IsCapsuleShape(*polygon))
    {
        b2CollideEdgeAndPolygon(manifold, &edge, xfA, polygon, xfB);
        return;
    }
    // The segment as a two-vertex polygon with the edge's skin (its ghost vertices are not used).
    CapsuleShape2D segment;
    segment.Set(edge.m_vertex1, edge.m_vertex2, shapeA->m_radius);
    b2CollidePolygons(manifold, &segment, xfA, polygon, xfB);
}
