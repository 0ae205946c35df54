#pragma once
// Particle movement segments against the scene (the particle system's collisions through IRaycast).
#include <cstddef>
#include <vector>
#include "Modules/Physics/Public/IRaycast.h"

void CollideParticleSegments(float timeStep, const ParticleSegmentGroup* groups, size_t groupCount,
                             int particleCount, const ParticleCollisionParameters& parameters,
                             std::vector<ParticleCollision>& collisions,
                             std::vector<ParticleColliderForce>& forces);
void ApplyParticleCollisionForces(const std::vector<ParticleColliderForce>& forces);
void IntersectSegmentsWithColliders(ParticleSegmentGroupWithResult* groups, size_t groupCount,
                                    const std::vector<Collider*>& colliders);
