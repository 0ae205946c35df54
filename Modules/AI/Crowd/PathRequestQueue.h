#pragma once
// The crowd's single path search slot: one sliced search at a time, advanced within an iteration budget.
#include "Modules/AI/NavMesh/NavMeshQuery.h"
#include "Modules/AI/NavMesh/QueryFilter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Nav
{

class NavMesh;

class PathRequestQueue
{
  public:
    bool Init(int pathChunk, int nodeCount, const NavMesh* mesh);
    // 0 when a request is already held.
    uint32_t Request(NavMeshPolyRef startRef, NavMeshPolyRef endRef, const Vector3f& start,
                     const Vector3f& end, const QueryFilter& filter);
    // Iterations used.
    int Update(int budget);
    NavMeshStatus GetPathResult(uint32_t id, NavMeshPolyRef* path, int* count, Vector3f* endPos,
                                int32_t* meshVersion, int capacity);
    // Drops the search object (the mesh is going away) and any request.
    void Release()
    {
        Abandon();
        m_Query.reset();
        m_Mesh = nullptr;
    }
    void Abandon()
    {
        m_RequestID = 0;
        m_Status = 0;
    }

    uint32_t RequestID() const { return m_RequestID; }
    NavMeshStatus Status() const { return m_Status; }
    int PathCount() const { return m_PathCount; }
    void MarkStale() { m_MeshVersion = 0; }
    NavMeshQuery* Query() const { return m_Query.get(); }

  private:
    uint32_t m_RequestID = 0;
    Vector3f m_Start;
    Vector3f m_End;
    NavMeshPolyRef m_StartRef = 0;
    NavMeshPolyRef m_EndRef = 0;
    std::vector<NavMeshPolyRef> m_Path;
    int m_PathCount = 0;
    NavMeshStatus m_Status = 0;
    int m_KeepAlive = 0;
    int32_t m_MeshVersion = 0;
    QueryFilter m_Filter;
    uint32_t m_NextRequestID = 1;
    int m_Chunk = 32;
    std::unique_ptr<NavMeshQuery> m_Query;
    const NavMesh* m_Mesh = nullptr;
};

} // namespace Nav
