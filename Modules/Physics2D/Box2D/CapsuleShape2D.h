#pragma once
// The capsule of the 2D colliders: a segment swept by a radius, carried by Box2D as a two-vertex polygon
// whose skin radius is the capsule's radius. Against circles, polygons and other capsules the library's
// own polygon routines then collide it as a capsule. The class adds no data members: fixtures free their
// shapes by the size of the shape type, so a capsule must be exactly a b2PolygonShape in memory.
#include <box2d/b2_polygon_shape.h>

class CapsuleShape2D final : public b2PolygonShape
{
  public:
    CapsuleShape2D() = default;

    // The two ends of the centre segment (local space) and the radius.
    void Set(const b2Vec2& vertex1, const b2Vec2& vertex2, float radius);

    const b2Vec2& GetVertex1() const { return m_vertices[0]; }
    const b2Vec2& GetVertex2() const { return m_vertices[1]; }

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                 int32 childIndex) const override;
    // Mass of the rectangle between the caps plus the two half discs. The rectangle's inertia term uses
    // r² rather than (2r)²: content is tuned to it.
    void ComputeMass(b2MassData* massData, float density) const override;
};
static_assert(sizeof(CapsuleShape2D) == sizeof(b2PolygonShape),
              "fixtures free shapes by the size of their type");

// A capsule shape is recognised by its polygon vertex count of 2 (the library's own polygons have 3 to 8).
inline bool IsCapsuleShape(const b2Shape& shape)
{
    return shape.GetType() == b2Shape::e_polygon && static_cast<const b2PolygonShape&>(shape).m_count == 2;
}

// The area of a shape at density 1 (Box2D's mass data has no area field).
float ComputeShapeArea(const b2Shape& shape);
