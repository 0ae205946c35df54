#pragma once
// The independent reference of the physics tests: a plain Bullet world built the way a program without
// our engine would build it, bodies added from literal inputs.
#include <btBulletDynamicsCommon.h>
#include <memory>
#include <vector>

struct PlainBulletWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    // Angular damping of the bodies added (the engine's bodies default to 0.05).
    float angularDamping = 0.0f;

    explicit PlainBulletWorld(float bodyAngularDamping = 0.0f) : angularDamping(bodyAngularDamping)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_restitutionVelocityThreshold = 2.0f;
    }
    ~PlainBulletWorld()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    // Takes the shape; mass 0 is a static body.
    btRigidBody* Add(btCollisionShape* shape, float mass, const btVector3& position, float friction)
    {
        shapes.emplace_back(shape);
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        auto body = std::make_unique<btRigidBody>(mass, nullptr, shape, inertia);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
        body->setFriction(friction);
        body->setRestitution(0);
        body->setSleepingThresholds(0.1f, 0.1f);
        body->setDamping(0.0f, angularDamping);
        world.addRigidBody(body.get());
        bodies.push_back(std::move(body));
        return bodies.back().get();
    }
};
