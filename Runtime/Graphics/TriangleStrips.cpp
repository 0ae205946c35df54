#include "Runtime/Graphics/TriangleStrips.h"

namespace
{
template <class In> size_t CountStrip(const In* s, size_t count)
{
    size_t triangles = 0;
    for (size_t j = 0; j + 2 < count; ++j)
        triangles += s[j] != s[j + 1] && s[j + 1] != s[j + 2] && s[j] != s[j + 2];
    return triangles;
}

template <class In, class Out> size_t ConvertStrip(const In* s, size_t count, Out* out)
{
    size_t written = 0;
    for (size_t j = 0; j + 2 < count; ++j)
    {
        if (s[j] == s[j + 1] || s[j + 1] == s[j + 2] || s[j] == s[j + 2])
            continue;
        const bool odd = (j & 1) != 0;
        out[written++] = static_cast<Out>(odd ? s[j + 1] : s[j]);
        out[written++] = static_cast<Out>(odd ? s[j] : s[j + 1]);
        out[written++] = static_cast<Out>(s[j + 2]);
    }
    return written;
}

template <class In, class Out> void AppendStrip(const In* s, size_t count, dynamic_array<Out>& out)
{
    const size_t old = out.size();
    out.resize_uninitialized(old + 3 * CountStrip(s, count));
    ConvertStrip(s, count, out.data() + old);
}
} // namespace

size_t CountStripTriangles16(const uint16_t* strip, size_t count)
{
    return CountStrip(strip, count);
}
size_t CountStripTriangles32(const uint32_t* strip, size_t count)
{
    return CountStrip(strip, count);
}
size_t StripToTriangles32(const uint32_t* strip, size_t count, uint32_t* destination)
{
    return ConvertStrip(strip, count, destination);
}
size_t StripToTriangles16To32(const uint16_t* strip, size_t count, uint32_t* destination)
{
    return ConvertStrip(strip, count, destination);
}
size_t StripToTriangles16(const uint16_t* strip, size_t count, uint16_t* destination)
{
    return ConvertStrip(strip, count, destination);
}
void AppendStripAsTriangles16(const uint16_t* strip, size_t count, dynamic_array<uint16_t>& out)
{
    AppendStrip(strip, count, out);
}
void AppendStripAsTriangles16To32(const uint16_t* strip, size_t count, dynamic_array<uint32_t>& out)
{
    AppendStrip(strip, count, out);
}
void AppendStripAsTriangles32(const uint32_t* strip, size_t count, dynamic_array<uint32_t>& out)
{
    AppendStrip(strip, count, out);
}
