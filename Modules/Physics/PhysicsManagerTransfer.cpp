// The physics manager's stored form (class version 7), after the global manager part:
//   "m_Gravity" Vector3f, "m_DefaultMaterial" PPtr<PhysicMaterial>, "m_BounceThreshold",
//   "m_SleepThreshold", "m_DefaultContactOffset" float, "m_DefaultSolverIterations",
//   "m_DefaultSolverVelocityIterations" int, "m_QueriesHitBackfaces", "m_QueriesHitTriggers",
//   "m_EnableAdaptiveForce" bool, align, "m_ClothInterCollisionDistance", "m_ClothInterCollisionStiffness"
//   float, "m_ContactsGeneration" int, align, "m_LayerCollisionMatrix" vector of unsigned int, align,
//   "m_AutoSimulation", "m_AutoSyncTransforms", "m_ClothInterCollisionSettingsToggle" bool, align,
//   "m_ContactPairsMode", "m_BroadphaseType" int, "m_WorldBounds" AABB, "m_WorldSubdivisions" int.
// Older stored versions: 1 has "m_RaycastsHitTriggers", 3 the bool "m_EnablePCM" (missing: legacy
// contacts). Read values go through the setters' rules; a layer matrix of fewer than 32 rows is
// completed with rows in which every layer collides, extra rows are dropped, and the subdivisions are
// kept in 1..16.
#include "Modules/Physics/PhysicMaterial.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/Transfer/TransferFlags.h"
#include "Runtime/Serialize/TransferFunctions.h"

template <class TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    if constexpr (TransferFunction::IsReading())
    {
        TransferReadValues(transfer);
        return;
    }
    else
    {
        transfer.Transfer(m_Gravity, "m_Gravity");
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            return;
        transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
        transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
        transfer.Transfer(m_DefaultContactOffset, "m_DefaultContactOffset");
        transfer.Transfer(m_DefaultSolverIterations, "m_DefaultSolverIterations");
        transfer.Transfer(m_DefaultSolverVelocityIterations, "m_DefaultSolverVelocityIterations");
        transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
        transfer.Align();
        transfer.Transfer(m_ClothInterCollisionDistance, "m_ClothInterCollisionDistance");
        transfer.Transfer(m_ClothInterCollisionStiffness, "m_ClothInterCollisionStiffness");
        transfer.Transfer(m_ContactsGeneration, "m_ContactsGeneration");
        transfer.Align();
        dynamic_array<uint32_t> matrix(kMemTempAlloc);
        matrix.assign(m_LayerCollisionMatrix, m_LayerCollisionMatrix + kPhysicsLayerCount);
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
        transfer.Align();
        transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
        transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
        transfer.Transfer(m_ClothInterCollisionSettingsToggle, "m_ClothInterCollisionSettingsToggle",
                          kObjectReferenceFlag);
        transfer.Align();
        transfer.Transfer(m_ContactPairsMode, "m_ContactPairsMode");
        transfer.Transfer(m_BroadphaseType, "m_BroadphaseType");
        transfer.Transfer(m_WorldBounds, "m_WorldBounds");
        transfer.Transfer(m_WorldSubdivisions, "m_WorldSubdivisions");
    }
}

template <class TransferFunction> void PhysicsManager::TransferReadValues(TransferFunction& transfer)
{
    constexpr bool kSafe = TransferFunction::IsSafeReadTransfer();
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
    float sleepThreshold = m_SleepThreshold;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    SetSleepThreshold(sleepThreshold);
    float contactOffset = m_DefaultContactOffset;
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    if (contactOffset != m_DefaultContactOffset)
        SetDefaultContactOffset(contactOffset);
    int iterations = m_DefaultSolverIterations;
    transfer.Transfer(iterations, "m_DefaultSolverIterations");
    SetDefaultSolverIterations(iterations);
    int velocityIterations = m_DefaultSolverVelocityIterations;
    transfer.Transfer(velocityIterations, "m_DefaultSolverVelocityIterations");
    SetDefaultSolverVelocityIterations(velocityIterations);
    transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
    if (kSafe && transfer.IsStoredVersion(1))
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Align();
    float clothDistance = m_ClothInterCollisionDistance;
    transfer.Transfer(clothDistance, "m_ClothInterCollisionDistance");
    SetClothInterCollisionDistance(clothDistance);
    float clothStiffness = m_ClothInterCollisionStiffness;
    transfer.Transfer(clothStiffness, "m_ClothInterCollisionStiffness");
    SetClothInterCollisionStiffness(clothStiffness);
    if (kSafe && transfer.IsStoredVersion(3))
    {
        bool enablePCM = false;
        transfer.Transfer(enablePCM, "m_EnablePCM");
        m_ContactsGeneration = enablePCM ? 1 : 0;
    }
    else
    {
        transfer.Transfer(m_ContactsGeneration, "m_ContactsGeneration");
    }
    transfer.Align();
    dynamic_array<uint32_t> matrix(kMemTempAlloc);
    matrix.assign(m_LayerCollisionMatrix, m_LayerCollisionMatrix + kPhysicsLayerCount);
    transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    for (int row = 0; row < kPhysicsLayerCount; ++row)
        m_LayerCollisionMatrix[row] = static_cast<size_t>(row) < matrix.size() ? matrix[row] : 0xFFFFFFFFu;
    transfer.Align();
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    transfer.Transfer(m_ClothInterCollisionSettingsToggle, "m_ClothInterCollisionSettingsToggle",
                      kObjectReferenceFlag);
    transfer.Align();
    transfer.Transfer(m_ContactPairsMode, "m_ContactPairsMode");
    transfer.Transfer(m_BroadphaseType, "m_BroadphaseType");
    transfer.Transfer(m_WorldBounds, "m_WorldBounds");
    transfer.Transfer(m_WorldSubdivisions, "m_WorldSubdivisions");
    m_WorldSubdivisions = m_WorldSubdivisions < 1 ? 1 : (m_WorldSubdivisions > 16 ? 16 : m_WorldSubdivisions);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)
