#include "Modules/Physics2D/Box2D/CapsuleShape2D.h"
#include <box2d/b2_block_allocator.h>
#include <box2d/b2_circle_shape.h>
#include <cmath>
#include <new>

namespace
{
constexpr float kCapsuleEpsilon = 1.1920929e-7f;
constexpr float kPi = 3.1415927f;

// One-sided test of the ray p1→p2 against the segment q0→q1, hit only from the side (f.y, -f.x) faces.
bool RayCastOneSided(b2RayCastOutput* output, const b2Vec2& p1, const b2Vec2& p2, float maxFraction,
                     const b2Vec2& q0, const b2Vec2& q1)
{
    const b2Vec2 f = q1 - q0;
    const b2Vec2 g = p2 - p1;
    const float den = g.x * f.y - g.y * f.x;
    if (!(den < -1.1920929e-5f))
        return false;
    const b2Vec2 side(f.y, -f.x);
    const float t = b2Dot(p1 - q0, side);
    if (t < 0.0f || t > maxFraction * -den)
        return false;
    const float k = g.y * (p1.x - q0.x) - g.x * (p1.y - q0.y);
    if (k < den * 1.1920929e-5f || k > -den * 1.0000119f)
        return false;
    b2Vec2 normal = side;
    const float length = normal.Length();
    if (length >= kCapsuleEpsilon)
        normal *= 1.0f / length;
    output->normal = normal;
    output->fraction = t / -den;
    return true;
}
} // namespace

void CapsuleShape2D::Set(const b2Vec2& vertex1, const b2Vec2& vertex2, float radius)
{
    m_count = 2;
    m_vertices[0] = vertex1;
    m_vertices[1] = vertex2;
    m_centroid = 0.5f * (vertex1 + vertex2);
    b2Vec2 normal(vertex2.y - vertex1.y, -(vertex2.x - vertex1.x));
    const float length = normal.Length();
    if (length >= kCapsuleEpsilon)
        normal *= 1.0f / length;
    m_normals[0] = normal;
    m_normals[1] = -normal;
    m_radius = radius;
}

b2Shape* CapsuleShape2D::Clone(b2BlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(sizeof(CapsuleShape2D));
    CapsuleShape2D* clone = new (memory) CapsuleShape2D;
    *clone = *this;
    return clone;
}

bool CapsuleShape2D::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    const b2Vec2 q = b2MulT(xf.q, p - xf.p);
    const b2Vec2 d = m_vertices[1] - m_vertices[0];
    const float lengthSquared = b2Dot(d, d);
    b2Vec2 nearest = m_vertices[0];
    if (lengthSquared >= 1.4210855e-14f)
    {
        const float t = b2Clamp(b2Dot(q - m_vertices[0], d) / lengthSquared, 0.0f, 1.0f);
        nearest = m_vertices[0] + t * d;
    }
    const b2Vec2 offset = q - nearest;
    return b2Dot(offset, offset) <= m_radius * m_radius;
}

bool CapsuleShape2D::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                             int32 childIndex) const
{
    const b2Vec2& p1 = input.p1;
    const b2Vec2& p2 = input.p2;
    if (TestPoint(xf, p1))
        return false;
    const float r = m_radius;
    const b2Vec2 w1 = b2Mul(xf, m_vertices[0]);
    const b2Vec2 w2 = b2Mul(xf, m_vertices[1]);
    const b2Vec2 d = w2 - w1;
    const float c = d.x * (w1.y - p1.y) - d.y * (w1.x - p1.x);
    const float dd = b2Dot(d, d);
    if (c * c > dd * r * r)
    {
        const b2Vec2 n = (r / std::sqrt(dd)) * b2Vec2(d.y, -d.x);
        const bool hit = c >= 0.0f ? RayCastOneSided(output, p1, p2, input.maxFraction, w1 + n, w2 + n)
                                   : RayCastOneSided(output, p1, p2, input.maxFraction, w2 - n, w1 - n);
        if (hit)
            return true;
    }
    const b2Vec2 e = p2 - p1;
    const float ee = b2Dot(e, e);
    if (ee < kCapsuleEpsilon)
        return false;
    const bool secondNearer = b2DistanceSquared(w2, p1) < b2DistanceSquared(w1, p1);
    const b2Vec2 centres[2] = {secondNearer ? w2 : w1, secondNearer ? w1 : w2};
    for (const b2Vec2& centre : centres)
    {
        const b2Vec2 s = p1 - centre;
        const float b = b2Dot(s, e);
        const float sigma = b * b - ee * (b2Dot(s, s) - r * r);
        if (sigma < 0.0f)
            continue;
        const float a = -(b + std::sqrt(sigma));
        if (a >= 0.0f && a <= input.maxFraction * ee)
        {
            output->fraction = a / ee;
            b2Vec2 normal = s + output->fraction * e;
            const float length = normal.Length();
            if (length >= kCapsuleEpsilon)
                normal *= 1.0f / length;
            output->normal = normal;
            return true;
        }
    }
    return false;
}

void CapsuleShape2D::ComputeMass(b2MassData* massData, float density) const
{
    const float r = m_radius;
    const float length = b2Distance(m_vertices[0], m_vertices[1]);
    const float rectangleArea = 2.0f * length * r;
    const float discArea = kPi * r * r;
    massData->mass = density * rectangleArea + density * discArea;
    massData->center = 0.5f * (m_vertices[0] + m_vertices[1]);
    massData->I = density * rectangleArea * (length * length + r * r) / 12.0f +
                  density * discArea * (length * length / 4.0f + r * r / 2.0f) +
                  massData->mass * b2Dot(massData->center, massData->center);
}

float ComputeShapeArea(const b2Shape& shape)
{
    if (shape.GetType() != b2Shape::e_circle && shape.GetType() != b2Shape::e_polygon)
        return 0.0f;
    b2MassData data;
    shape.ComputeMass(&data, 1.0f);
    return data.mass;
}
