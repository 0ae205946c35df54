#pragma once
// Area-of-interest grid: which markers (things that can be seen) lie in the area of which watchers
// (things that look). The world is cut into cells of a fixed size; a marker sits in the cell of its
// position, a watcher covers the block of cells within its ranges of its position. Adds, moves and
// removals are requests that the next Update applies, reporting every change of visibility to the Lua
// callbacks "enter" and "leave" as f(watcher id, {marker keys...}). Main thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct lua_State;
struct AoiCell;

// Pending requests collected in `flags` until the next update.
enum AoiFlag : int32_t
{
    kAoiAdded = 1,
    kAoiMoved = 2,
    kAoiRemoved = 4,
};

struct AoiMarker
{
    int32_t id = 0;
    int32_t col = 0, row = 0; // its cell when placed
    int32_t mask = 0;
    int32_t key = 0; // the caller's value reported in callbacks and queries
    bool alive = false;
    bool placed = false;
    AoiCell* cell = nullptr;
    int32_t flags = 0;
    int32_t x = 0, y = 0; // the position requested last
};

struct AoiWatcher
{
    int32_t id = 0;
    int32_t col = 0, row = 0; // the cell of its own position
    int32_t range_x = 0, range_y = 0;
    int32_t col_min = 0, row_min = 0, col_max = 0, row_max = 0; // the block of cells it covers
    int32_t mask = 0;
    bool alive = false;
    bool placed = false;
    int32_t flags = 0;
    int32_t x = 0, y = 0;
};

struct AoiCell
{
    std::unordered_map<int32_t, AoiMarker*> markers;   // placed in the cell
    std::unordered_map<int32_t, AoiWatcher*> watchers; // covering the cell
};

class AoiGrid
{
  public:
    // Largest number of cells a grid may have (one pointer each until a cell is touched).
    static constexpr int64_t kMaxCells = int64_t(1) << 22;

    AoiGrid();
    ~AoiGrid();
    AoiGrid(const AoiGrid&) = delete;
    AoiGrid& operator=(const AoiGrid&) = delete;

    void SetLuaState(lua_State* state, int32_t tracebackRef);
    void SetHandlers(int32_t enterRef, int32_t leaveRef);
    // False (grid unchanged, message logged) for sizes that give no cells or too many, or for a new
    // cell layout while markers or watchers are alive.
    bool SetGrid(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight);

    // -1 (message logged) while the grid has no cells.
    int32_t AddMarker(int32_t x, int32_t y, int32_t mask, int32_t key);
    void MoveMarker(int32_t id, int32_t x, int32_t y);
    void RemoveMarker(int32_t id);
    int32_t AddWatcher(int32_t x, int32_t y, int32_t rangeX, int32_t rangeY, int32_t mask);
    void MoveWatcher(int32_t id, int32_t x, int32_t y);
    void RemoveWatcher(int32_t id);

    void Update();
    void QueryWatcher(int32_t id, int32_t callbackRef);
    void Clear();

    // Read access for diagnostics and tests; null for ids outside the pools.
    const AoiMarker* Marker(int32_t id) const;
    const AoiWatcher* Watcher(int32_t id) const;
    int32_t Cols() const { return cols; }
    int32_t Rows() const { return rows; }

  private:
    bool HasCells(const char* what) const;
    void CellOf(int32_t x, int32_t y, int32_t* col, int32_t* row) const;
    void BlockOf(AoiWatcher& watcher) const;
    AoiCell* TouchCell(int32_t col, int32_t row);
    AoiCell* ExistingCell(int32_t col, int32_t row) const;
    AoiMarker* TakeMarker();
    AoiWatcher* TakeWatcher();
    AoiMarker* LiveMarker(int32_t id) const;
    AoiWatcher* LiveWatcher(int32_t id) const;

    void ApplyMarker(AoiMarker& marker, int32_t flags);
    void ApplyWatcher(AoiWatcher& watcher, int32_t flags);
    void FreeMarker(AoiMarker& marker);
    void FreeWatcher(AoiWatcher& watcher);
    void PlaceWatcher(AoiWatcher& watcher);
    void MarkerLeaveEnter(int32_t key, int32_t mask, AoiCell* oldCell, AoiCell* newCell);
    void CollectKeys(AoiCell* cell, int32_t mask, bool anyMask, std::vector<int32_t>& keys) const;
    void CallLua(int32_t callbackRef, int32_t watcherId, const std::vector<int32_t>& keys);

    lua_State* L = nullptr;
    int32_t traceback_ref = 0;
    int32_t enter_ref = 0, leave_ref = 0;
    int32_t width = 0, height = 0;
    int32_t cell_width = 0, cell_height = 0;
    int32_t cols = 0, rows = 0;
    std::vector<int32_t> free_marker_ids, free_watcher_ids;
    std::vector<std::unique_ptr<AoiMarker>> markers;
    std::vector<std::unique_ptr<AoiWatcher>> watchers;
    int64_t cell_count = 0;
    std::unique_ptr<AoiCell*[]> cells;
    bool m_updating = false;
};

extern "C"
{
    AoiGrid* qev_aoi_create();
    // Frees a grid made by qev_aoi_create (not to be called from one of its callbacks).
    void qev_aoi_destroy(AoiGrid* grid);
    void qev_aoi_set_lua_state(AoiGrid* grid, lua_State* L, int32_t tracebackRef);
    void qev_aoi_set_handlers(AoiGrid* grid, int32_t enterRef, int32_t leaveRef);
    void qev_aoi_set_grid(AoiGrid* grid, int32_t width, int32_t height, int32_t cellWidth,
                          int32_t cellHeight);
    int32_t qev_aoi_add_marker(AoiGrid* grid, int32_t x, int32_t y, int32_t mask, int32_t key);
    void qev_aoi_move_marker(AoiGrid* grid, int32_t markerId, int32_t x, int32_t y);
    void qev_aoi_remove_marker(AoiGrid* grid, int32_t markerId);
    int32_t qev_aoi_add_watcher(AoiGrid* grid, int32_t x, int32_t y, int32_t rangeX, int32_t rangeY,
                                int32_t mask);
    void qev_aoi_move_watcher(AoiGrid* grid, int32_t watcherId, int32_t x, int32_t y);
    void qev_aoi_remove_watcher(AoiGrid* grid, int32_t watcherId);
    void qev_aoi_update(AoiGrid* grid);
    void qev_aoi_query_watcher(AoiGrid* grid, int32_t watcherId, int32_t callbackRef);
    void qev_aoi_clear(AoiGrid* grid);
}
