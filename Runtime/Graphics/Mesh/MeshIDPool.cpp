#include "Runtime/Graphics/Mesh/MeshIDPool.h"
#include <mutex>
#include <set>

namespace
{
struct MeshIDPoolState
{
    std::mutex mutex;
    std::set<uint32_t> released;
    uint32_t next = 1;
};
MeshIDPoolState& GetMeshIDPool()
{
    static MeshIDPoolState pool;
    return pool;
}
} // namespace

uint32_t AllocateMeshID()
{
    MeshIDPoolState& pool = GetMeshIDPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.released.empty())
    {
        const uint32_t id = *pool.released.begin();
        pool.released.erase(pool.released.begin());
        return id;
    }
    if (pool.next > kMaxMeshID)
        return 0;
    return pool.next++;
}

void ReleaseMeshID(uint32_t id)
{
    if (id == 0 || id > kMaxMeshID)
        return;
    MeshIDPoolState& pool = GetMeshIDPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (id < pool.next)
        pool.released.insert(id);
}
