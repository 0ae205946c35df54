#include "Modules/AI/Carving/DynamicMesh.h"

#include "Modules/AI/Carving/CarveGeometry2D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace Nav
{

CarvePlane VerticalEdgePlane(const Vector3f& a, const Vector3f& b)
{
    CarvePlane plane;
    const float ex = b.x - a.x;
    const float ez = b.z - a.z;
    const float len = std::sqrt(ex * ex + ez * ez);
    if (len > 1e-5f)
        plane.normal = Vector3f(-ez / len, 0.0f, ex / len);
    plane.d = -Dot(plane.normal, a);
    return plane;
}

int ClipPolygonByPlane(std::vector<Vector3f>& out, const std::vector<Vector3f>& in, const CarvePlane& plane,
                       std::vector<int>* tags, int planeIndex, float eps)
{
    const size_t n = in.size();
    std::vector<float> dist(n);
    float smin = FLT_MAX;
    float smax = -FLT_MAX;
    for (size_t i = 0; i < n; ++i)
    {
        float s = Dot(plane.normal, in[i]) + plane.d;
        if (std::fabs(s) < eps)
            s = 0.0f;
        dist[i] = s;
        smin = std::min(smin, s);
        smax = std::max(smax, s);
    }
    if (smax <= 0.0f)
        return -1;
    if (smin > 0.0f)
        return 1;

    out.clear();
    std::vector<int> newTags;
    const int onPlane = kClipTagOnPlane | planeIndex;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        const Vector3f& a = in[j];
        const Vector3f& b = in[i];
        const float sa = dist[j];
        const float sb = dist[i];
        const int tagB = tags ? (*tags)[i] : 0;
        if (sa > 0.0f && sb < 0.0f)
        {
            out.push_back(b + (a - b) * (-sb / (sa - sb)));
            newTags.push_back(onPlane);
        }
        else if (sa < 0.0f && sb > 0.0f)
        {
            out.push_back(a + (b - a) * (-sa / (sb - sa)));
            newTags.push_back(tagB);
        }
        if (sb <= 0.0f)
        {
            out.push_back(b);
            newTags.push_back(sa > 0.0f && sb == 0.0f ? onPlane : tagB);
        }
    }
    if (tags)
        tags->swap(newTags);
    return 0;
}

void ClipPolygonByPlanes(std::vector<Vector3f>& poly, const std::vector<CarvePlane>& planes,
                         std::vector<Vector3f>& scratch, float eps)
{
    for (size_t i = 0; i < planes.size(); ++i)
    {
        const int r = ClipPolygonByPlane(scratch, poly, planes[i], nullptr, static_cast<int>(i), eps);
        if (r == 0)
        {
            poly.swap(scratch);
        }
        else if (r == 1)
        {
            poly.clear();
            return;
        }
    }
}

namespace
{
bool DegenerateTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Magnitude(Cross(b - a, c - a)) == 0.0f;
}

bool SamePoint(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The pieces of polygon o outside its inside part (with edge tags).
std::vector<std::vector<Vector3f>> RemainderPieces(const std::vector<Vector3f>& o,
                                                   const std::vector<Vector3f>& in,
                                                   const std::vector<int>& tags,
                                                   const std::vector<CarvePlane>& planes, float eps)
{
    std::vector<std::vector<Vector3f>> pieces;
    const int m = static_cast<int>(o.size());
    const int q = static_cast<int>(in.size());
    std::vector<uint8_t> covered(static_cast<size_t>(m), 0);
    for (int tag : tags)
        if ((tag & kClipTagOnPlane) == 0 && tag < m)
            covered[static_cast<size_t>(tag)] = 1;
    auto emit = [&pieces](const Vector3f& a, const Vector3f& b, const Vector3f& c)
    {
        if (DegenerateTriangle(a, b, c))
            return false;
        pieces.push_back({a, b, c});
        return true;
    };

    if (q == 1)
    {
        for (int i = 0; i < m; ++i)
            if (!covered[static_cast<size_t>(i)])
                emit(in[0], o[static_cast<size_t>(i)], o[static_cast<size_t>((i + 1) % m)]);
        return pieces;
    }

    std::vector<int> startApex(static_cast<size_t>(q), -1);
    std::vector<int> endApex(static_cast<size_t>(q), -1);
    for (int j = 0; j < q; ++j)
    {
        const int tag = tags[static_cast<size_t>(j)];
        if ((tag & kClipTagOnPlane) == 0)
            continue;
        const size_t planeIndex = static_cast<size_t>(tag & kClipTagPlaneMask);
        if (planeIndex >= planes.size())
            continue;
        const CarvePlane& plane = planes[planeIndex];
        int apex = -1;
        float best = eps;
        for (int v = 0; v < m; ++v)
        {
            const float s = Dot(plane.normal, o[static_cast<size_t>(v)]) + plane.d;
            if (s > best)
            {
                best = s;
                apex = v;
            }
        }
        if (apex < 0)
            continue;
        const int prev = (j + q - 1) % q;
        startApex[static_cast<size_t>(j)] = apex;
        endApex[static_cast<size_t>(prev)] = apex;
        emit(in[static_cast<size_t>(j)], in[static_cast<size_t>(prev)], o[static_cast<size_t>(apex)]);
    }

    for (int j = 0; j < q; ++j)
    {
        const Vector3f& anchor = in[static_cast<size_t>(j)];
        const int start = startApex[static_cast<size_t>(j)];
        const int end = endApex[static_cast<size_t>(j)];
        if (start != -1 && start != end)
        {
            int cur = start;
            for (int guard = 0; guard < m; ++guard)
            {
                const int p = (cur + 1) % m;
                if (covered[static_cast<size_t>(p)])
                    break;
                if (!emit(anchor, o[static_cast<size_t>(cur)], o[static_cast<size_t>(p)]))
                    break;
                covered[static_cast<size_t>(p)] = 1;
                cur = p;
                if (cur == end)
                    break;
            }
        }
        if (end != -1 && end != start)
        {
            int p = end;
            for (int guard = 0; guard < m; ++guard)
            {
                if (covered[static_cast<size_t>(p)])
                    break;
                const int prev = (p + m - 1) % m;
                if (!emit(anchor, o[static_cast<size_t>(prev)], o[static_cast<size_t>(p)]))
                    break;
                covered[static_cast<size_t>(p)] = 1;
                p = prev;
                if (p == start)
                    break;
            }
        }
    }
    return pieces;
}
} // namespace

bool TryMergePolygons(std::vector<Vector3f>& a, const std::vector<Vector3f>& b)
{
    const int na = static_cast<int>(a.size());
    const int nb = static_cast<int>(b.size());
    if (na < 3 || nb < 3 || na + nb - 2 > DynamicMesh::kMaxVerts)
        return false;
    int ia = -1, ib = -1;
    for (int i = 0; i < na && ia < 0; ++i)
    {
        for (int j = 0; j < nb; ++j)
        {
            if (SamePoint(a[static_cast<size_t>(i)], b[static_cast<size_t>((j + 1) % nb)]) &&
                SamePoint(a[static_cast<size_t>((i + 1) % na)], b[static_cast<size_t>(j)]))
            {
                ia = i;
                ib = j;
                break;
            }
        }
    }
    if (ia < 0)
        return false;
    auto A = [&](int k) -> const Vector3f& { return a[static_cast<size_t>(((k % na) + na) % na)]; };
    auto B = [&](int k) -> const Vector3f& { return b[static_cast<size_t>(((k % nb) + nb) % nb)]; };
    if (Turn2D(A(ia - 1), A(ia), B(ib + 2)) <= 0.0f || Turn2D(A(ia + 1), A(ia + 2), B(ib - 1)) <= 0.0f)
        return false;
    std::vector<Vector3f> merged;
    for (int k = 1; k < na; ++k)
        merged.push_back(A(ia + k));
    for (int k = 1; k < nb; ++k)
        merged.push_back(B(ib + k));
    const int n = static_cast<int>(merged.size());
    for (int k = 0; k < n; ++k)
    {
        if (Turn2D(merged[static_cast<size_t>((k + n - 1) % n)], merged[static_cast<size_t>(k)],
                   merged[static_cast<size_t>((k + 1) % n)]) <= 0.01f)
            return false;
    }
    a.swap(merged);
    return true;
}

void MergeCarvePieces(std::vector<std::vector<Vector3f>>& pieces)
{
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        std::vector<Vector3f> piece = pieces[i];
        for (size_t j = pieces.size() - 1; j > i; --j)
        {
            if (TryMergePolygons(piece, pieces[j]))
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
        }
        pieces[i].swap(piece);
    }
}

DynamicMesh::DynamicMesh(float eps) : m_hash(kHashBuckets, eps), m_eps(eps)
{
}

void DynamicMesh::Reserve(int vertCount, int polyCount)
{
    m_verts.reserve(static_cast<size_t>(std::max(vertCount, 0)));
    m_polys.reserve(static_cast<size_t>(std::max(polyCount, 0)));
    m_sourcePolys.reserve(static_cast<size_t>(std::max(polyCount, 0)));
}

int DynamicMesh::AddVertex(const Vector3f& v)
{
    const int index = static_cast<int>(m_verts.size());
    m_verts.push_back(v);
    m_hash.Add(index, v);
    return index;
}

void DynamicMesh::AddPolygon(const uint16_t* verts, int vertCount, int sourcePoly)
{
    Poly poly;
    std::memset(&poly, 0, sizeof(poly));
    poly.vertCount = static_cast<uint8_t>(std::min(vertCount, kMaxVerts));
    std::memcpy(poly.verts, verts, sizeof(uint16_t) * poly.vertCount);
    m_polys.push_back(poly);
    m_sourcePolys.push_back(sourcePoly);
}

int DynamicMesh::FindOrAddVertex(const Vector3f& v)
{
    return m_hash.FindOrAdd(m_verts, v);
}

bool DynamicMesh::AddClippedPolygon(const std::vector<Vector3f>& piece, int sourcePoly)
{
    if (piece.size() < 3 || piece.size() > static_cast<size_t>(kMaxVerts))
        return false;
    Poly poly;
    std::memset(&poly, 0, sizeof(poly));
    poly.vertCount = static_cast<uint8_t>(piece.size());
    poly.clipped = 1;
    for (size_t k = 0; k < piece.size(); ++k)
    {
        const int index = FindOrAddVertex(piece[k]);
        if (index > 0xFFFF)
            return false;
        poly.verts[k] = static_cast<uint16_t>(index);
    }
    m_polys.push_back(poly);
    m_sourcePolys.push_back(sourcePoly);
    return true;
}

bool DynamicMesh::ClipPolys(const std::vector<DetailHull>& hulls)
{
    bool changed = false;
    std::vector<Vector3f> outline, inside, scratch;
    std::vector<int> tags;
    for (const DetailHull& hull : hulls)
    {
        const size_t n = m_polys.size();
        size_t removed = 0;
        for (size_t k = 0; k < n; ++k)
        {
            const int source = m_sourcePolys[k];
            if (std::find(hull.polys.begin(), hull.polys.end(), source) == hull.polys.end())
                continue;
            const Poly& poly = m_polys[k];
            outline.clear();
            tags.clear();
            for (int v = 0; v < poly.vertCount; ++v)
            {
                outline.push_back(m_verts[poly.verts[v]]);
                tags.push_back(v);
            }
            inside = outline;
            for (size_t p = 0; p < hull.planes.size() && !inside.empty(); ++p)
            {
                const int r =
                    ClipPolygonByPlane(scratch, inside, hull.planes[p], &tags, static_cast<int>(p), m_eps);
                if (r == 0)
                    inside.swap(scratch);
                else if (r == 1)
                    inside.clear();
            }
            if (inside.empty())
                continue;

            std::vector<std::vector<Vector3f>> pieces =
                RemainderPieces(outline, inside, tags, hull.planes, m_eps);
            MergeCarvePieces(pieces);
            m_polys[k] = m_polys[removed];
            m_sourcePolys[k] = m_sourcePolys[removed];
            ++removed;
            for (const std::vector<Vector3f>& piece : pieces)
                AddClippedPolygon(piece, source);
            changed = true;
        }
        m_polys.erase(m_polys.begin(), m_polys.begin() + static_cast<std::ptrdiff_t>(removed));
        m_sourcePolys.erase(m_sourcePolys.begin(),
                            m_sourcePolys.begin() + static_cast<std::ptrdiff_t>(removed));
    }
    return changed;
}

void DynamicMesh::RemovePolygon(size_t index)
{
    m_polys[index] = m_polys.back();
    m_sourcePolys[index] = m_sourcePolys.back();
    m_polys.pop_back();
    m_sourcePolys.pop_back();
}

void DynamicMesh::CollapsePoly(size_t index)
{
    struct Edge
    {
        int a, b;
        float lengthSq;
    };
    const Poly& poly = m_polys[index];
    std::vector<Edge> edges;
    for (int k = 0; k < poly.vertCount; ++k)
    {
        const int a = poly.verts[k];
        const int b = poly.verts[(k + 1) % poly.vertCount];
        edges.push_back(
            {a, b, SqrMagnitude(m_verts[static_cast<size_t>(a)] - m_verts[static_cast<size_t>(b)])});
    }
    int remaining = poly.vertCount;
    const float epsSq = m_eps * m_eps;
    while (remaining > 2 && !edges.empty())
    {
        size_t shortest = 0;
        for (size_t e = 1; e < edges.size(); ++e)
            if (edges[e].lengthSq < edges[shortest].lengthSq)
                shortest = e;
        if (edges[shortest].lengthSq > epsSq)
            break;
        const int from = edges[shortest].a;
        const int to = edges[shortest].b;
        if (from != to)
        {
            for (Poly& p : m_polys)
                for (int k = 0; k < p.vertCount; ++k)
                    if (p.verts[k] == from)
                        p.verts[k] = static_cast<uint16_t>(to);
            for (Edge& e : edges)
            {
                if (e.a == from)
                    e.a = to;
                if (e.b == from)
                    e.b = to;
            }
        }
        edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(shortest));
        --remaining;
    }
}

void DynamicMesh::RemoveDegeneratePolys()
{
    const float limit = 0.01f * m_eps;
    for (size_t i = 0; i < m_polys.size();)
    {
        const Poly& poly = m_polys[i];
        const int n = poly.vertCount;
        bool keep = false;
        if (n > 2)
        {
            const Vector3f& f = m_verts[poly.verts[0]];
            float sum = 0.0f;
            float dmax = 0.0f;
            for (int k = 1; k < n; ++k)
            {
                dmax = std::max(dmax, SqrMagnitude(m_verts[poly.verts[k]] - f));
                if (k >= 2)
                    sum += Turn2D(f, m_verts[poly.verts[k - 1]], m_verts[poly.verts[k]]);
            }
            keep = sum > 0.0f && sum * sum > limit * limit * dmax;
        }
        if (keep)
        {
            ++i;
            continue;
        }
        CollapsePoly(i);
        RemovePolygon(i);
    }
}

void DynamicMesh::RemoveDuplicateVerts()
{
    for (size_t i = 0; i < m_polys.size();)
    {
        Poly& poly = m_polys[i];
        for (int k = 0; k < poly.vertCount && poly.vertCount > 0;)
        {
            const int next = (k + 1) % poly.vertCount;
            if (next != k && poly.verts[k] == poly.verts[next])
            {
                for (int m = next; m + 1 < poly.vertCount; ++m)
                    poly.verts[m] = poly.verts[m + 1];
                poly.vertCount--;
            }
            else
            {
                ++k;
            }
        }
        if (poly.vertCount < 3)
            RemovePolygon(i);
        else
            ++i;
    }
}

void DynamicMesh::CompactVerts()
{
    std::vector<int> remap(m_verts.size(), -1);
    std::vector<Vector3f> verts;
    for (Poly& poly : m_polys)
    {
        for (int k = 0; k < poly.vertCount; ++k)
        {
            int& target = remap[poly.verts[k]];
            if (target < 0)
            {
                target = static_cast<int>(verts.size());
                verts.push_back(m_verts[poly.verts[k]]);
            }
            poly.verts[k] = static_cast<uint16_t>(target);
        }
    }
    m_verts.swap(verts);
    RebuildHash();
}

void DynamicMesh::RebuildHash()
{
    m_hash.Clear();
    for (size_t i = 0; i < m_verts.size(); ++i)
        m_hash.Add(static_cast<int>(i), m_verts[i]);
}

void DynamicMesh::ConnectPolys()
{
    struct EdgeRecord
    {
        int a, b, p0, k0, p1, k1;
    };
    std::vector<EdgeRecord> records;
    std::vector<int> first(m_verts.size(), -1);
    std::vector<int> next;
    for (size_t p = 0; p < m_polys.size(); ++p)
    {
        Poly& poly = m_polys[p];
        std::memset(poly.neis, 0, sizeof(poly.neis));
        for (int k = 0; k < poly.vertCount; ++k)
        {
            const int a = poly.verts[k];
            const int b = poly.verts[(k + 1) % poly.vertCount];
            if (a < b)
            {
                records.push_back({a, b, static_cast<int>(p), k, -1, -1});
                next.push_back(first[static_cast<size_t>(a)]);
                first[static_cast<size_t>(a)] = static_cast<int>(records.size() - 1);
            }
        }
    }
    for (size_t p = 0; p < m_polys.size(); ++p)
    {
        const Poly& poly = m_polys[p];
        for (int k = 0; k < poly.vertCount; ++k)
        {
            const int a = poly.verts[k];
            const int b = poly.verts[(k + 1) % poly.vertCount];
            if (a <= b)
                continue;
            for (int e = first[static_cast<size_t>(b)]; e != -1; e = next[static_cast<size_t>(e)])
            {
                EdgeRecord& r = records[static_cast<size_t>(e)];
                if (r.b == a && r.p1 < 0)
                {
                    r.p1 = static_cast<int>(p);
                    r.k1 = k;
                    break;
                }
            }
        }
    }
    for (const EdgeRecord& r : records)
    {
        if (r.p1 < 0)
            continue;
        m_polys[static_cast<size_t>(r.p0)].neis[r.k0] = static_cast<uint16_t>(r.p1 + 1);
        m_polys[static_cast<size_t>(r.p1)].neis[r.k1] = static_cast<uint16_t>(r.p0 + 1);
    }
}

void DynamicMesh::Finalize()
{
    RemoveDegeneratePolys();
    RemoveDuplicateVerts();
    CompactVerts();
    ConnectPolys();
}

} // namespace Nav
