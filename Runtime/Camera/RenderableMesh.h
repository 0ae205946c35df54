#pragma once
// What renderers that draw a mesh need of it: its batching key, bounds, pending GPU upload and the buffers
// of a sub-mesh, and the list of users it tells when it is deleted (they drop their pointer to it).
#include <cstdint>
#include "Runtime/Math/AABB.h"

struct GfxMeshDrawBuffers;

class AssetUser
{
  public:
    // The asset is being deleted: forget it.
    virtual void OnAssetDeleted() = 0;

  protected:
    ~AssetUser() = default;
};

// A user's link in an asset's user list.
struct AssetUserNode
{
    AssetUserNode* next = nullptr;
    AssetUserNode** prevNext = nullptr; // the previous node's next pointer (or the list head)
    AssetUser* user = nullptr;
    bool IsLinked() const { return prevNext != nullptr; }
    void Unlink()
    {
        if (prevNext == nullptr)
            return;
        *prevNext = next;
        if (next != nullptr)
            next->prevNext = prevNext;
        next = nullptr;
        prevNext = nullptr;
    }
};

class AssetUserList
{
  public:
    AssetUserList() = default;
    AssetUserList(const AssetUserList&) = delete;
    AssetUserList& operator=(const AssetUserList&) = delete;
    ~AssetUserList() { NotifyDeleted(); }
    void PushFront(AssetUserNode& node)
    {
        node.Unlink();
        node.next = m_Head;
        node.prevNext = &m_Head;
        if (m_Head != nullptr)
            m_Head->prevNext = &node.next;
        m_Head = &node;
    }
    // Unlinks every user and tells it the asset is going.
    void NotifyDeleted()
    {
        while (m_Head != nullptr)
        {
            AssetUserNode* node = m_Head;
            node->Unlink();
            node->user->OnAssetDeleted();
        }
    }
    bool IsEmpty() const { return m_Head == nullptr; }

  private:
    AssetUserNode* m_Head = nullptr;
};

class RenderableMesh
{
  public:
    virtual ~RenderableMesh() = default;
    // Tells apart meshes for batching.
    virtual uint64_t GetMeshKey() const = 0;
    virtual AABB GetLocalBounds() const = 0;
    // Uploads changes not yet on the GPU.
    virtual bool HasPendingGPUChanges() const { return false; }
    virtual void UploadPendingChanges() {}
    // The index buffer, streams, declaration and draw range of a sub-mesh (clamped to the last one) for a
    // channel set; false when the mesh cannot be drawn.
    virtual bool GetDrawBuffers(uint32_t channels, int32_t subMesh, GfxMeshDrawBuffers& out) const = 0;
    AssetUserList& GetUsers() { return m_Users; }

  protected:
    // Derived meshes call it first in their destructor, while the mesh is still whole.
    void NotifyUsersOfDeletion() { m_Users.NotifyDeleted(); }

  private:
    AssetUserList m_Users;
};
