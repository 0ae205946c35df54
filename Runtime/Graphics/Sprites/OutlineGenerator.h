#pragma once
// Outlines of the opaque part of an RGBA32 image: closed polygons around the pixels whose alpha exceeds a
// tolerance (outer contours, and holes on request), simplified to few points, and their triangulation.
// Sprites use them as tight render meshes and as physics shapes.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Math/Rect.h"

// One bit per cell, row-major. Cells outside the grid read as clear and are never written.
class BitGrid
{
  public:
    void Resize(int32_t width, int32_t height);
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    bool Test(int32_t x, int32_t y) const;
    void Set(int32_t x, int32_t y);
    void Toggle(int32_t x, int32_t y);
    void Clear(int32_t x, int32_t y);
    // The first set cell in row-major order; false when none is set.
    bool FindFirst(int32_t& x, int32_t& y) const;

  private:
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }
    size_t IndexOf(int32_t x, int32_t y) const { return static_cast<size_t>(y) * m_Width + x; }

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::vector<uint64_t> m_Bits;
};

// A contour point; triangulation reads x and y with this record's size as the stride.
struct OutlinePoint
{
    float x = 0.0f;
    float y = 0.0f;
    float normalX = 0.0f;
    float normalY = 0.0f;
    int32_t turn = 1;
    float accumulatedCost = 0.0f;
    float cost = 0.0f; // -1: the vertex may not be removed
    float moveDistance = 0.0f;
};
static_assert(sizeof(OutlinePoint) == 32, "triangulation steps through outlines in 32-byte records");

enum OutlineKind : int32_t
{
    kOutlineOuter = '+',
    kOutlineHole = '-',
};

class OutlineContour
{
  public:
    OutlineContour(std::vector<OutlinePoint> points, int32_t width, int32_t height, int32_t kind, float area,
                   float normalOffset);

    void SetImageSize(int32_t width, int32_t height);
    // Reduces the saved points: mode 1 removes the cheapest vertices, any other mode keeps the farthest
    // points of spans. `detail` 1 keeps the fewest points, 0 all of them.
    void Simplify(int32_t mode, float detail);

    const std::vector<OutlinePoint>& GetPoints() const { return m_Points; }
    std::vector<OutlinePoint>& GetPoints() { return m_Points; }
    int32_t GetKind() const { return m_Kind; }
    float GetArea() const { return m_Area; }
    float GetMinX() const { return m_MinX; }
    float GetMinY() const { return m_MinY; }
    float GetMaxX() const { return m_MaxX; }
    float GetMaxY() const { return m_MaxY; }

  private:
    void UpdateBounds();
    void SimplifyByDirection(float offset);
    void ComputeNormal(size_t i);
    void ComputeTurn(size_t i);
    void ComputeCutCost(size_t i);
    void ComputeMoveCost(size_t i);
    bool CollapseCheapestVertex();
    bool SegmentCrossesContour(float ax, float ay, float bx, float by) const;
    void SimplifyByRemoval(size_t target);
    void SimplifyByFarthestPoints(size_t target);
    void ClipToImage();

    std::vector<OutlinePoint> m_Points;
    int32_t m_ImageWidth = 0;
    int32_t m_ImageHeight = 0;
    int32_t m_Kind = kOutlineOuter;
    float m_Area = 0.0f;
    float m_MinX = 0.0f;
    float m_MinY = 0.0f;
    float m_MaxX = 0.0f;
    float m_MaxY = 0.0f;
    std::vector<OutlinePoint> m_SavedPoints;
    std::vector<int32_t> m_UpdateList;
};

class OutlineGenerator
{
  public:
    // `pixels` holds width x height RGBA32 values, row-major; a pixel is solid when its alpha byte exceeds
    // `alphaTolerance`, and solid pixels are grown by `extrude` (city-block distance, 0 for none). A
    // negative `detail` chooses one from the outlines' area and point counts.
    void Generate(const uint8_t* pixels, int32_t width, int32_t height, uint8_t alphaTolerance,
                  bool detectHoles, uint32_t extrude, int32_t simplifyMode, float detail, float normalOffset);

    size_t GetContourCount() const { return m_Contours.size(); }
    const OutlineContour& GetContour(size_t index) const { return m_Contours[index]; }
    // A copy of the contour without its collinear points.
    std::vector<OutlinePoint> GetOutline(size_t index) const;
    // The union of the contours' bounds as (x, y, width, height); false without contours.
    bool GetBounds(Rectf& bounds) const;

  private:
    void BuildCornerGrid(const uint8_t* pixels, int32_t width, int32_t height, uint8_t alphaTolerance,
                         uint32_t extrude);
    bool TraceContour(std::vector<OutlinePoint>& points, int32_t& kind, float& area);
    void MarkContourTraced(const std::vector<OutlinePoint>& points);

    std::vector<OutlineContour> m_Contours;
    BitGrid m_Inside;
    BitGrid m_Search;
};

// Removes points within 0.0001 of the segment between their neighbours.
void RemoveCollinearPoints(std::vector<OutlinePoint>& points);

// Triangulates the outlines (non-zero winding) into 2D vertices and 16-bit triangle indices; equal
// vertices (within 0.00001) are shared. Flags bit 0 snaps every vertex to whole units. False when the
// triangulation fails or needs more than 65,536 vertices (the outputs are then empty).
bool TessellateOutlines(const std::vector<std::vector<OutlinePoint>>& outlines, std::vector<float>& vertices,
                        std::vector<uint16_t>& indices, uint32_t flags);
