#include "Modules/AI/Builder/DetailTriangulation.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace Nav
{

namespace
{
constexpr int kEdgeUndefined = -1;
constexpr int kEdgeHull = -2;

float Dist2D(const float* a, const float* b)
{
    const float dx = b[0] - a[0];
    const float dz = b[2] - a[2];
    return std::sqrt(dx * dx + dz * dz);
}

float Cross2(const float* p1, const float* p2, const float* p3)
{
    const float u1 = p2[0] - p1[0];
    const float v1 = p2[2] - p1[2];
    const float u2 = p3[0] - p1[0];
    const float v2 = p3[2] - p1[2];
    return u1 * v2 - v1 * u2;
}

bool CircumCircle(const float* p1, const float* p2, const float* p3, float* c, float& r)
{
    const float b[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const float d[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    const float cp = b[0] * d[2] - d[0] * b[2];
    if (std::fabs(cp) > 1e-6f)
    {
        const float bSq = b[0] * b[0] + b[2] * b[2];
        const float dSq = d[0] * d[0] + d[2] * d[2];
        const float cx = (bSq * d[2] - dSq * b[2]) / (2 * cp);
        const float cz = (dSq * b[0] - bSq * d[0]) / (2 * cp);
        r = std::sqrt(cx * cx + cz * cz);
        c[0] = p1[0] + cx;
        c[1] = p1[1];
        c[2] = p1[2] + cz;
        return true;
    }
    c[0] = p1[0];
    c[1] = p1[1];
    c[2] = p1[2];
    r = 0;
    return false;
}

int FindEdge(const int* edges, int nedges, int s, int t)
{
    for (int i = 0; i < nedges; ++i)
    {
        const int* e = &edges[i * 4];
        if ((e[0] == s && e[1] == t) || (e[0] == t && e[1] == s))
            return i;
    }
    return kEdgeUndefined;
}

void AddEdge(rcContext* ctx, int* edges, int& nedges, int maxEdges, int s, int t, int l, int r)
{
    if (nedges >= maxEdges)
    {
        ctx->log(RC_LOG_ERROR, "addEdge: Too many edges (%d/%d).", nedges, maxEdges);
        return;
    }
    if (FindEdge(edges, nedges, s, t) != kEdgeUndefined)
        return;
    int* e = &edges[nedges * 4];
    e[0] = s;
    e[1] = t;
    e[2] = l;
    e[3] = r;
    ++nedges;
}

void UpdateLeftFace(int* e, int s, int t, int f)
{
    if (e[0] == s && e[1] == t && e[2] == kEdgeUndefined)
        e[2] = f;
    else if (e[1] == s && e[0] == t && e[3] == kEdgeUndefined)
        e[3] = f;
}

bool OverlapSegSeg2D(const float* a, const float* b, const float* c, const float* d)
{
    const float a1 = Cross2(a, b, d);
    const float a2 = Cross2(a, b, c);
    if (a1 * a2 < 0.0f)
    {
        const float a3 = Cross2(c, d, a);
        const float a4 = a3 + a2 - a1;
        if (a3 * a4 < 0.0f)
            return true;
    }
    return false;
}

bool OverlapEdges(const float* pts, const int* edges, int nedges, int s1, int t1)
{
    for (int i = 0; i < nedges; ++i)
    {
        const int s0 = edges[i * 4 + 0];
        const int t0 = edges[i * 4 + 1];
        if (s0 == s1 || s0 == t1 || t0 == s1 || t0 == t1)
            continue;
        if (OverlapSegSeg2D(&pts[s0 * 3], &pts[t0 * 3], &pts[s1 * 3], &pts[t1 * 3]))
            return true;
    }
    return false;
}

void CompleteFacet(rcContext* ctx, const float* pts, int npts, int* edges, int& nedges, int maxEdges,
                   int& nfaces, int e)
{
    int* edge = &edges[e * 4];
    int s, t;
    if (edge[2] == kEdgeUndefined)
    {
        s = edge[0];
        t = edge[1];
    }
    else if (edge[3] == kEdgeUndefined)
    {
        s = edge[1];
        t = edge[0];
    }
    else
    {
        return;
    }

    int pt = npts;
    float c[3] = {0, 0, 0};
    float r = -1;
    for (int u = 0; u < npts; ++u)
    {
        if (u == s || u == t)
            continue;
        if (Cross2(&pts[s * 3], &pts[t * 3], &pts[u * 3]) <= 1e-5f)
            continue;
        if (r < 0)
        {
            pt = u;
            CircumCircle(&pts[s * 3], &pts[t * 3], &pts[u * 3], c, r);
            continue;
        }
        const float d = Dist2D(c, &pts[u * 3]);
        const float tol = 0.001f;
        if (d > r * (1 + tol))
            continue;
        if (d >= r * (1 - tol))
        {
            if (OverlapEdges(pts, edges, nedges, s, u) || OverlapEdges(pts, edges, nedges, t, u))
                continue;
        }
        pt = u;
        CircumCircle(&pts[s * 3], &pts[t * 3], &pts[u * 3], c, r);
    }

    if (pt < npts)
    {
        UpdateLeftFace(&edges[e * 4], s, t, nfaces);
        int k = FindEdge(edges, nedges, pt, s);
        if (k == kEdgeUndefined)
            AddEdge(ctx, edges, nedges, maxEdges, pt, s, nfaces, kEdgeUndefined);
        else
            UpdateLeftFace(&edges[k * 4], pt, s, nfaces);
        k = FindEdge(edges, nedges, t, pt);
        if (k == kEdgeUndefined)
            AddEdge(ctx, edges, nedges, maxEdges, t, pt, nfaces, kEdgeUndefined);
        else
            UpdateLeftFace(&edges[k * 4], t, pt, nfaces);
        ++nfaces;
    }
    else
    {
        UpdateLeftFace(&edges[e * 4], s, t, kEdgeHull);
    }
}

bool DelaunayHullImpl(rcContext* ctx, int npts, const float* pts, int nhull, const int* hull,
                      rcIntBuffer& tris, rcIntBuffer& edges)
{
    int nfaces = 0;
    int nedges = 0;
    const int maxEdges = npts * 10;
    if (!edges.resize(maxEdges * 4))
        return false;
    for (int i = 0, j = nhull - 1; i < nhull; j = i++)
        AddEdge(ctx, edges.data(), nedges, maxEdges, hull[j], hull[i], kEdgeHull, kEdgeUndefined);
    for (int currentEdge = 0; currentEdge < nedges; ++currentEdge)
    {
        if (edges[currentEdge * 4 + 2] == kEdgeUndefined)
            CompleteFacet(ctx, pts, npts, edges.data(), nedges, maxEdges, nfaces, currentEdge);
        if (edges[currentEdge * 4 + 3] == kEdgeUndefined)
            CompleteFacet(ctx, pts, npts, edges.data(), nedges, maxEdges, nfaces, currentEdge);
    }

    if (!tris.resize(nfaces * 4))
        return false;
    for (int i = 0; i < nfaces * 4; ++i)
        tris[i] = -1;
    for (int i = 0; i < nedges; ++i)
    {
        const int* e = &edges[i * 4];
        if (e[3] >= 0)
        {
            int* t = &tris[e[3] * 4];
            if (t[0] == -1)
            {
                t[0] = e[0];
                t[1] = e[1];
            }
            else if (t[0] == e[1])
                t[2] = e[0];
            else if (t[1] == e[0])
                t[2] = e[1];
        }
        if (e[2] >= 0)
        {
            int* t = &tris[e[2] * 4];
            if (t[0] == -1)
            {
                t[0] = e[1];
                t[1] = e[0];
            }
            else if (t[0] == e[0])
                t[2] = e[1];
            else if (t[1] == e[1])
                t[2] = e[0];
        }
    }
    for (int i = 0; i < tris.size() / 4; ++i)
    {
        int* t = &tris[i * 4];
        if (t[0] == -1 || t[1] == -1 || t[2] == -1)
        {
            ctx->log(RC_LOG_WARNING, "delaunayHull: Removing dangling face %d [%d,%d,%d].", i, t[0], t[1],
                     t[2]);
            const int last = tris.size() / 4 - 1;
            std::memcpy(t, &tris[last * 4], sizeof(int) * 4);
            tris.resize(tris.size() - 4);
            --i;
        }
    }
    return true;
}

bool PushTriangle(rcIntBuffer& tris, int a, int b, int c)
{
    return tris.push(a) && tris.push(b) && tris.push(c) && tris.push(0);
}

bool TriangulateHullImpl(const float* verts, int nhull, const int* hull, rcIntBuffer& tris)
{
    if (nhull < 3)
        return true;
    int start = 0, left = 1, right = nhull - 1;
    float dmin = FLT_MAX;
    for (int i = 0; i < nhull; ++i)
    {
        const int pi = (i + nhull - 1) % nhull;
        const int ni = (i + 1) % nhull;
        const float* pv = &verts[hull[pi] * 3];
        const float* cv = &verts[hull[i] * 3];
        const float* nv = &verts[hull[ni] * 3];
        const float d = Dist2D(pv, cv) + Dist2D(cv, nv) + Dist2D(nv, pv);
        if (d < dmin)
        {
            start = i;
            left = ni;
            right = pi;
            dmin = d;
        }
    }
    if (!PushTriangle(tris, hull[start], hull[left], hull[right]))
        return false;
    while ((left + 1) % nhull != right)
    {
        const int nleft = (left + 1) % nhull;
        const int nright = (right + nhull - 1) % nhull;
        const float* cvleft = &verts[hull[left] * 3];
        const float* nvleft = &verts[hull[nleft] * 3];
        const float* cvright = &verts[hull[right] * 3];
        const float* nvright = &verts[hull[nright] * 3];
        const float dleft = Dist2D(cvleft, nvleft) + Dist2D(nvleft, cvright);
        const float dright = Dist2D(cvright, nvright) + Dist2D(cvleft, nvright);
        if (dleft < dright)
        {
            if (!PushTriangle(tris, hull[left], hull[nleft], hull[right]))
                return false;
            left = nleft;
        }
        else
        {
            if (!PushTriangle(tris, hull[left], hull[nright], hull[right]))
                return false;
            right = nright;
        }
    }
    return true;
}

} // namespace

bool rcTriangulateDetailHull(const float* verts, int nhull, const int* hull, rcIntBuffer& tris)
{
    return TriangulateHullImpl(verts, nhull, hull, tris);
}

bool rcDelaunayDetailHull(rcContext* ctx, int npts, const float* pts, int nhull, const int* hull,
                          rcIntBuffer& tris, rcIntBuffer& edges)
{
    return DelaunayHullImpl(ctx, npts, pts, nhull, hull, tris, edges);
}

} // namespace Nav
