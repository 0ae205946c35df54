#pragma once
// The component that names the mesh of its game object; the mesh renderer beside it draws that mesh.
//
// Stored form after the component part: "m_Mesh" (a reference).
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"

class Mesh;

class MeshFilter final : public Velmo::Component
{
    VELMO_DECLARE_OBJECT(MeshFilter, Velmo::Component)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    MeshFilter(MemLabelId label, ObjectCreationMode mode) : Velmo::Component(label, mode) {}
    Mesh* GetSharedMesh() const;
    void SetSharedMesh(Mesh* mesh);
    int32_t GetSharedMeshID() const { return m_Mesh.GetInstanceID(); }

  private:
    PPtr<Mesh> m_Mesh;
};
