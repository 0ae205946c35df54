#pragma once
// The base of every device's vertex declaration cache: declarations keyed by the 32-byte vertex channel
// layout, created by the derived cache on first request. Readers of the stable map take no lock; a
// declaration made since the last merge lives in the pending map, which a mutex guards, so two threads
// asking for the same new layout get one declaration. MergePending moves the pending declarations into
// the stable map; its caller guarantees that nobody reads meanwhile (the threaded client merges at frame
// end, after the frame's render jobs).
#include <cstdint>
#include <map>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Threads/Mutex.h"

// The vertex channel layout of a mesh (channels, streams, formats), compared as four 64-bit words. In
// memory it is eight four-byte channel records in channel order, each holding these bytes:
enum VertexLayoutChannelByte
{
    kVertexLayoutStreamByte = 0,
    kVertexLayoutOffsetByte = 1,
    kVertexLayoutFormatByte = 2,    // the vertex component format
    kVertexLayoutDimensionByte = 3, // 0: channel absent
};
struct VertexChannelsLayout
{
    uint64_t words[4] = {};
};
static_assert(sizeof(VertexChannelsLayout) == 32);

// Keys are ordered by the fourth word first, then the third, second and first.
struct VertexChannelsLayoutLess
{
    bool operator()(const VertexChannelsLayout& a, const VertexChannelsLayout& b) const
    {
        for (int i = 3; i >= 0; --i)
            if (a.words[i] != b.words[i])
                return a.words[i] < b.words[i];
        return false;
    }
};

// A device's vertex declaration; each back end derives its own. The threaded client's stand-ins say so,
// so that a draw tells them from a back end's own declaration without a type query.
class VertexDeclaration
{
  public:
    VertexDeclaration() = default;
    virtual ~VertexDeclaration() = default;
    bool IsClientProxy() const { return m_ClientProxy; }

  protected:
    explicit VertexDeclaration(bool clientProxy) : m_ClientProxy(clientProxy) {}

  private:
    bool m_ClientProxy = false;
};

class VertexDeclarationCache
{
  public:
    VertexDeclarationCache() = default;
    // Frees the maps' nodes; the derived cache destroys its declarations (Clear) before.
    virtual ~VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    // Any thread.
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout);
    void MergePending();
    // Merges, then destroys every declaration and empties the cache.
    void Clear();

    size_t GetStableCount() const { return m_Stable.size(); }
    size_t GetPendingCount();

  protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

  private:
    typedef std::pair<const VertexChannelsLayout, VertexDeclaration*> Entry;
    typedef std::map<VertexChannelsLayout, VertexDeclaration*, VertexChannelsLayoutLess,
                     stl_allocator<Entry, kMemVertexDataId>>
        Map;
    Map m_Stable;
    Map m_Pending;
    Mutex m_Mutex;
};
