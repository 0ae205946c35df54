// Private copies of meshes for their owners (mesh filters asking for `mesh`).
#include <string>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/CopySerialized.h"

namespace
{
bool (*gWorldPlayingQuery)() = nullptr;

Mesh* NewMesh()
{
    return static_cast<Mesh*>(Object::CreateObjectOfType(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

void Mesh::SetWorldPlayingQuery(bool (*query)())
{
    gWorldPlayingQuery = query;
}

Mesh* Mesh::GetInstanceForOwner(Mesh* mesh, Object& owner)
{
    if (mesh != nullptr && mesh->m_OwnerInstanceID == owner.GetInstanceID())
        return mesh;
    if (gWorldPlayingQuery != nullptr && !gWorldPlayingQuery())
        ErrorStringObject(kMsgInstantiatingInEditMode, owner.GetInstanceID());
    if (mesh != nullptr && mesh->GetVertexData().GetDataPtr() != nullptr)
    {
        Mesh* copy = NewMesh();
        // The copy goes through the stored form: plain, so that a compression level does not make it lossy.
        const uint8_t level = mesh->m_MeshCompression;
        mesh->m_MeshCompression = 0;
        CopySerialized(*mesh, *copy);
        mesh->m_MeshCompression = level;
        copy->m_MeshCompression = level;
        copy->SetName((std::string(mesh->GetName()) + " Instance").c_str());
        copy->m_OwnerInstanceID = owner.GetInstanceID();
        return copy;
    }
    Mesh* target = mesh != nullptr ? mesh : NewMesh();
    target->Reset();
    target->SetName(owner.GetName());
    target->m_OwnerInstanceID = owner.GetInstanceID();
    target->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return target;
}
