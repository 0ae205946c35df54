#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclaration.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
Mutex gCacheLock;
std::atomic<ThreadedVertexDeclarationCache*> gCache{nullptr};
} // namespace

VertexDeclaration* ThreadedVertexDeclaration::Resolve(GfxDevice& real)
{
    VertexDeclaration* declaration = m_Real.load(std::memory_order_acquire);
    if (declaration != nullptr)
        return declaration;
    declaration = real.GetVertexDeclaration(m_Layout);
    m_Real.store(declaration, std::memory_order_release);
    return declaration;
}

ThreadedVertexDeclarationCache* ThreadedVertexDeclarationCache::Acquire()
{
    Mutex::AutoLock lock(gCacheLock);
    ThreadedVertexDeclarationCache* cache = gCache.load(std::memory_order_relaxed);
    if (cache == nullptr)
    {
        cache = VELMO_NEW_ALIGNED(ThreadedVertexDeclarationCache, kMemGfxDevice, 16)();
        gCache.store(cache, std::memory_order_release);
    }
    ++cache->m_References;
    return cache;
}

void ThreadedVertexDeclarationCache::Release()
{
    Mutex::AutoLock lock(gCacheLock);
    ThreadedVertexDeclarationCache* cache = gCache.load(std::memory_order_relaxed);
    if (cache == nullptr)
        return;
    cache->MergePending();
    if (--cache->m_References > 0)
        return;
    gCache.store(nullptr, std::memory_order_release);
    VELMO_DELETE(cache, kMemGfxDevice);
}

ThreadedVertexDeclarationCache* ThreadedVertexDeclarationCache::Get()
{
    return gCache.load(std::memory_order_acquire);
}

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    return VELMO_NEW_ALIGNED(ThreadedVertexDeclaration, kMemGfxThread, 16)(layout);
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    if (declaration != nullptr)
        VELMO_DELETE(declaration, kMemGfxThread);
}
