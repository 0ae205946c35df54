#pragma once
// The device client's vertex declarations. The engine asks the client for a declaration on the thread that
// prepares a draw, often before the real device has seen the layout; it gets a proxy that holds the layout
// and, once a draw that names it runs on the side that drives the real device, the real device's own
// declaration for that layout. One cache of proxies serves every client of the process: each client holds
// a reference, the last one destroys the cache with its proxies.
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class GfxDevice;

class ThreadedVertexDeclaration : public VertexDeclaration
{
  public:
    explicit ThreadedVertexDeclaration(const VertexChannelsLayout& layout)
        : VertexDeclaration(true), m_Layout(layout)
    {
    }
    const VertexChannelsLayout& GetLayout() const { return m_Layout; }
    // Null until resolved.
    VertexDeclaration* GetRealDeclaration() const { return m_Real.load(std::memory_order_acquire); }
    // The real device's declaration for the layout, asked of that device on first use and kept (the device
    // returns the same declaration for a layout every time, so two threads resolving at once agree).
    VertexDeclaration* Resolve(GfxDevice& real);

  private:
    std::atomic<VertexDeclaration*> m_Real{nullptr};
    VertexChannelsLayout m_Layout;
};

class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
  public:
    ~ThreadedVertexDeclarationCache() override { Clear(); }

    // The process's cache: Acquire creates it with one reference or adds one; Release drops one, and the
    // last reference merges, destroys the proxies and the cache. Get answers null when no client lives.
    static ThreadedVertexDeclarationCache* Acquire();
    static void Release();
    static ThreadedVertexDeclarationCache* Get();
    int32_t GetReferenceCount() const { return m_References; }

  protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

  private:
    int32_t m_References = 0; // changed under the process-wide lock of Acquire and Release
};

// The real declaration behind what a caller of the client passed for a draw: null for null, the resolved
// real declaration of one of the client's proxies, and any other declaration (one the caller made with the
// real device itself) as it is.
inline const void* GfxResolveDeclaration(GfxDevice& real, const void* declaration)
{
    if (declaration == nullptr)
        return nullptr;
    auto* given = const_cast<VertexDeclaration*>(static_cast<const VertexDeclaration*>(declaration));
    return given->IsClientProxy() ? static_cast<ThreadedVertexDeclaration*>(given)->Resolve(real)
                                  : declaration;
}
