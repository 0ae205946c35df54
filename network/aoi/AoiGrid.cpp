#include "network/aoi/AoiGrid.h"
#include "network/tools/GameTool.h"
#include <algorithm>
#include <lauxlib.h>
#include <lua.h>

namespace
{
// Column (or row) of a coordinate: truncated toward zero, then clamped to the grid. 64-bit so that a
// position plus or minus a range cannot overflow.
int32_t AoiCellIndex(int64_t coordinate, int32_t cellSize, int32_t count)
{
    int64_t index = coordinate / cellSize;
    return static_cast<int32_t>(std::clamp<int64_t>(index, 0, count - 1));
}

// Markers and watchers are pooled alike: a new object gets the pool's size as id; the most recently
// freed id is taken first.
template <class Object>
Object* AoiTakeFromPool(std::vector<std::unique_ptr<Object>>& pool, std::vector<int32_t>& freeIds)
{
    if (freeIds.empty())
    {
        auto object = std::make_unique<Object>();
        object->id = static_cast<int32_t>(pool.size());
        freeIds.push_back(object->id);
        pool.push_back(std::move(object));
    }
    Object* object = pool[freeIds.back()].get();
    freeIds.pop_back();
    object->alive = true;
    object->placed = false;
    object->flags = 0;
    return object;
}

template <class Object> Object* AoiLiveInPool(const std::vector<std::unique_ptr<Object>>& pool, int32_t id)
{
    if (id < 0 || static_cast<size_t>(id) >= pool.size() || !pool[id]->alive)
        return nullptr;
    return pool[id].get();
}

// Records a requested position and adds the request's flag; null objects (dead ids) are ignored.
template <class Object> void AoiRequestMove(Object* object, int32_t x, int32_t y, int32_t flag)
{
    if (object == nullptr)
        return;
    object->x = x;
    object->y = y;
    object->flags |= flag;
}

bool AoiBlockContains(int32_t colMin, int32_t rowMin, int32_t colMax, int32_t rowMax, int32_t col,
                      int32_t row)
{
    return col >= colMin && col <= colMax && row >= rowMin && row <= rowMax;
}
} // namespace

AoiGrid::AoiGrid() = default;

AoiGrid::~AoiGrid()
{
    for (int64_t i = 0; i < cell_count; ++i)
        delete cells[i];
}

void AoiGrid::SetLuaState(lua_State* state, int32_t tracebackRef)
{
    L = state;
    traceback_ref = tracebackRef;
}

void AoiGrid::SetHandlers(int32_t enterRef, int32_t leaveRef)
{
    enter_ref = enterRef;
    leave_ref = leaveRef;
}

bool AoiGrid::SetGrid(int32_t newWidth, int32_t newHeight, int32_t cellWidth, int32_t cellHeight)
{
    if (newWidth <= 0 || newHeight <= 0 || cellWidth <= 0 || cellHeight <= 0)
    {
        GameTool::Log("AoiGrid: refused grid %d x %d with cells of %d x %d: sizes must be positive", newWidth,
                      newHeight, cellWidth, cellHeight);
        return false;
    }
    int64_t newCols = (int64_t(newWidth) + cellWidth - 1) / cellWidth;
    int64_t newRows = (int64_t(newHeight) + cellHeight - 1) / cellHeight;
    if (newCols * newRows > kMaxCells)
    {
        GameTool::Log("AoiGrid: refused grid of %lld x %lld cells (at most %lld)",
                      static_cast<long long>(newCols), static_cast<long long>(newRows),
                      static_cast<long long>(kMaxCells));
        return false;
    }
    bool sameLayout =
        newCols == cols && newRows == rows && cellWidth == cell_width && cellHeight == cell_height;
    if (!sameLayout)
    {
        // Placed objects hold the cells of the old layout; changing it under them would mix the two.
        auto isAlive = [](const auto& object) { return object->alive; };
        if (std::any_of(markers.begin(), markers.end(), isAlive) ||
            std::any_of(watchers.begin(), watchers.end(), isAlive))
        {
            GameTool::Log("AoiGrid: refused a new cell layout while markers or watchers are alive");
            return false;
        }
    }
    width = newWidth;
    height = newHeight;
    cell_width = cellWidth;
    cell_height = cellHeight;
    cols = static_cast<int32_t>(newCols);
    rows = static_cast<int32_t>(newRows);
    int64_t needed = newCols * newRows;
    if (needed > cell_count)
    {
        std::unique_ptr<AoiCell*[]> grown(new AoiCell*[needed]);
        std::fill(grown.get(), grown.get() + needed, nullptr);
        std::copy(cells.get(), cells.get() + cell_count, grown.get());
        cells = std::move(grown);
        cell_count = needed;
    }
    return true;
}

void AoiGrid::CellOf(int32_t x, int32_t y, int32_t* col, int32_t* row) const
{
    *col = AoiCellIndex(x, cell_width, cols);
    *row = AoiCellIndex(y, cell_height, rows);
}

void AoiGrid::BlockOf(AoiWatcher& watcher) const
{
    CellOf(watcher.x, watcher.y, &watcher.col, &watcher.row);
    watcher.col_min = AoiCellIndex(int64_t(watcher.x) - watcher.range_x, cell_width, cols);
    watcher.col_max = AoiCellIndex(int64_t(watcher.x) + watcher.range_x, cell_width, cols);
    watcher.row_min = AoiCellIndex(int64_t(watcher.y) - watcher.range_y, cell_height, rows);
    watcher.row_max = AoiCellIndex(int64_t(watcher.y) + watcher.range_y, cell_height, rows);
}

AoiCell* AoiGrid::TouchCell(int32_t col, int32_t row)
{
    AoiCell*& cell = cells[int64_t(row) * cols + col];
    if (cell == nullptr)
        cell = new AoiCell();
    return cell;
}

AoiCell* AoiGrid::ExistingCell(int32_t col, int32_t row) const
{
    return cells[int64_t(row) * cols + col];
}

AoiMarker* AoiGrid::TakeMarker()
{
    return AoiTakeFromPool(markers, free_marker_ids);
}

AoiWatcher* AoiGrid::TakeWatcher()
{
    return AoiTakeFromPool(watchers, free_watcher_ids);
}

AoiMarker* AoiGrid::LiveMarker(int32_t id) const
{
    return AoiLiveInPool(markers, id);
}

AoiWatcher* AoiGrid::LiveWatcher(int32_t id) const
{
    return AoiLiveInPool(watchers, id);
}

const AoiMarker* AoiGrid::Marker(int32_t id) const
{
    return id >= 0 && static_cast<size_t>(id) < markers.size() ? markers[id].get() : nullptr;
}

const AoiWatcher* AoiGrid::Watcher(int32_t id) const
{
    return id >= 0 && static_cast<size_t>(id) < watchers.size() ? watchers[id].get() : nullptr;
}

bool AoiGrid::HasCells(const char* what) const
{
    if (cols > 0 && rows > 0)
        return true;
    GameTool::Log("AoiGrid: %s refused: the grid has no cells yet", what);
    return false;
}

int32_t AoiGrid::AddMarker(int32_t x, int32_t y, int32_t mask, int32_t key)
{
    if (!HasCells("marker"))
        return -1;
    AoiMarker* marker = TakeMarker();
    marker->mask = mask;
    marker->key = key;
    AoiRequestMove(marker, x, y, kAoiAdded);
    return marker->id;
}

void AoiGrid::MoveMarker(int32_t id, int32_t x, int32_t y)
{
    AoiRequestMove(LiveMarker(id), x, y, kAoiMoved);
}

void AoiGrid::RemoveMarker(int32_t id)
{
    if (AoiMarker* marker = LiveMarker(id))
        marker->flags |= kAoiRemoved;
}

int32_t AoiGrid::AddWatcher(int32_t x, int32_t y, int32_t rangeX, int32_t rangeY, int32_t mask)
{
    if (!HasCells("watcher"))
        return -1;
    AoiWatcher* watcher = TakeWatcher();
    watcher->range_x = rangeX;
    watcher->range_y = rangeY;
    watcher->mask = mask;
    AoiRequestMove(watcher, x, y, kAoiAdded);
    return watcher->id;
}

void AoiGrid::MoveWatcher(int32_t id, int32_t x, int32_t y)
{
    AoiRequestMove(LiveWatcher(id), x, y, kAoiMoved);
}

void AoiGrid::RemoveWatcher(int32_t id)
{
    if (AoiWatcher* watcher = LiveWatcher(id))
        watcher->flags |= kAoiRemoved;
}

void AoiGrid::Update()
{
    if (m_updating)
    {
        GameTool::Log("AoiGrid: update called from one of its own callbacks; ignored");
        return;
    }
    struct UpdatingScope
    {
        bool& flag;
        explicit UpdatingScope(bool& f) : flag(f) { flag = true; }
        ~UpdatingScope() { flag = false; } // also when a Lua error unwinds through the update
    } scope(m_updating);
    // Objects that callbacks add meanwhile are visited when their id lies below the count taken here.
    size_t markerCount = markers.size();
    for (size_t id = 0; id < markerCount; ++id)
    {
        AoiMarker& marker = *markers[id];
        if (!marker.alive || marker.flags == 0)
            continue;
        // Taken before the callbacks run, so that a request made from a callback waits for the next update.
        int32_t flags = marker.flags;
        marker.flags = 0;
        ApplyMarker(marker, flags);
    }
    size_t watcherCount = watchers.size();
    for (size_t id = 0; id < watcherCount; ++id)
    {
        AoiWatcher& watcher = *watchers[id];
        if (!watcher.alive || watcher.flags == 0)
            continue;
        int32_t flags = watcher.flags;
        watcher.flags = 0;
        ApplyWatcher(watcher, flags);
    }
}

void AoiGrid::ApplyMarker(AoiMarker& marker, int32_t flags)
{
    // Copies: a callback may reuse this marker's id for a new marker.
    const int32_t key = marker.key;
    const int32_t mask = marker.mask;
    if (flags & kAoiRemoved)
    {
        AoiCell* oldCell = marker.cell;
        FreeMarker(marker);
        MarkerLeaveEnter(key, mask, oldCell, nullptr);
        return;
    }
    int32_t col = 0, row = 0;
    CellOf(marker.x, marker.y, &col, &row);
    if ((flags & kAoiAdded) || !marker.placed)
    {
        AoiCell* cell = TouchCell(col, row);
        cell->markers[marker.id] = &marker;
        marker.col = col;
        marker.row = row;
        marker.placed = true;
        marker.cell = cell;
        MarkerLeaveEnter(key, mask, nullptr, cell);
        return;
    }
    if (col == marker.col && row == marker.row)
        return;
    AoiCell* oldCell = marker.cell;
    AoiCell* newCell = TouchCell(col, row);
    newCell->markers[marker.id] = &marker;
    oldCell->markers.erase(marker.id);
    marker.col = col;
    marker.row = row;
    marker.cell = newCell;
    MarkerLeaveEnter(key, mask, oldCell, newCell);
}

void AoiGrid::FreeMarker(AoiMarker& marker)
{
    if (marker.cell != nullptr)
        marker.cell->markers.erase(marker.id);
    marker.alive = false;
    marker.placed = false;
    marker.cell = nullptr;
    marker.flags = 0;
    free_marker_ids.push_back(marker.id);
}

void AoiGrid::MarkerLeaveEnter(int32_t key, int32_t mask, AoiCell* oldCell, AoiCell* newCell)
{
    // Both lists are gathered before the first callback runs.
    std::vector<int32_t> leaving, entering;
    if (oldCell != nullptr)
        for (const auto& [id, watcher] : oldCell->watchers)
            if (watcher->placed && (watcher->mask & mask) != 0 &&
                (newCell == nullptr || newCell->watchers.find(id) == newCell->watchers.end()))
                leaving.push_back(id);
    if (newCell != nullptr)
        for (const auto& [id, watcher] : newCell->watchers)
            if (watcher->placed && (watcher->mask & mask) != 0 &&
                (oldCell == nullptr || oldCell->watchers.find(id) == oldCell->watchers.end()))
                entering.push_back(id);
    const std::vector<int32_t> keys{key};
    for (int32_t id : leaving)
        CallLua(leave_ref, id, keys);
    for (int32_t id : entering)
        CallLua(enter_ref, id, keys);
}

void AoiGrid::CollectKeys(AoiCell* cell, int32_t mask, bool anyMask, std::vector<int32_t>& keys) const
{
    if (cell == nullptr)
        return;
    for (const auto& [id, marker] : cell->markers)
        if (marker->placed && (anyMask || (marker->mask & mask) != 0))
            keys.push_back(marker->key);
}

void AoiGrid::ApplyWatcher(AoiWatcher& watcher, int32_t flags)
{
    if (flags & kAoiRemoved)
    {
        FreeWatcher(watcher);
        return;
    }
    if ((flags & kAoiAdded) || !watcher.placed)
    {
        PlaceWatcher(watcher);
        return;
    }
    int32_t col = 0, row = 0;
    CellOf(watcher.x, watcher.y, &col, &row);
    // The block follows the watcher only when its own cell changes.
    if (col == watcher.col && row == watcher.row)
        return;
    const int32_t oldColMin = watcher.col_min, oldRowMin = watcher.row_min;
    const int32_t oldColMax = watcher.col_max, oldRowMax = watcher.row_max;
    BlockOf(watcher);
    std::vector<int32_t> leaving, entering;
    for (int32_t c = oldColMin; c <= oldColMax; ++c)
        for (int32_t r = oldRowMin; r <= oldRowMax; ++r)
        {
            if (AoiBlockContains(watcher.col_min, watcher.row_min, watcher.col_max, watcher.row_max, c, r))
                continue;
            AoiCell* cell = ExistingCell(c, r);
            if (cell == nullptr)
                continue;
            cell->watchers.erase(watcher.id);
            CollectKeys(cell, watcher.mask, false, leaving);
        }
    for (int32_t c = watcher.col_min; c <= watcher.col_max; ++c)
        for (int32_t r = watcher.row_min; r <= watcher.row_max; ++r)
        {
            if (AoiBlockContains(oldColMin, oldRowMin, oldColMax, oldRowMax, c, r))
                continue;
            AoiCell* cell = TouchCell(c, r);
            cell->watchers[watcher.id] = &watcher;
            CollectKeys(cell, watcher.mask, false, entering);
        }
    const int32_t id = watcher.id;
    CallLua(leave_ref, id, leaving);
    CallLua(enter_ref, id, entering);
}

void AoiGrid::PlaceWatcher(AoiWatcher& watcher)
{
    watcher.placed = true;
    BlockOf(watcher);
    std::vector<int32_t> keys;
    for (int32_t c = watcher.col_min; c <= watcher.col_max; ++c)
        for (int32_t r = watcher.row_min; r <= watcher.row_max; ++r)
        {
            AoiCell* cell = TouchCell(c, r);
            cell->watchers[watcher.id] = &watcher;
            CollectKeys(cell, watcher.mask, false, keys);
        }
    CallLua(enter_ref, watcher.id, keys);
}

void AoiGrid::FreeWatcher(AoiWatcher& watcher)
{
    if (watcher.placed)
        for (int32_t c = watcher.col_min; c <= watcher.col_max; ++c)
            for (int32_t r = watcher.row_min; r <= watcher.row_max; ++r)
                if (AoiCell* cell = ExistingCell(c, r))
                    cell->watchers.erase(watcher.id);
    watcher.alive = false;
    watcher.placed = false;
    watcher.flags = 0;
    free_watcher_ids.push_back(watcher.id);
}

void AoiGrid::QueryWatcher(int32_t id, int32_t callbackRef)
{
    AoiWatcher* watcher = LiveWatcher(id);
    if (watcher == nullptr || !watcher->placed)
        return;
    std::vector<int32_t> keys;
    for (int32_t c = watcher->col_min; c <= watcher->col_max; ++c)
        for (int32_t r = watcher->row_min; r <= watcher->row_max; ++r)
            CollectKeys(ExistingCell(c, r), 0, true, keys);
    CallLua(callbackRef, id, keys);
}

void AoiGrid::Clear()
{
    for (auto& marker : markers)
        if (marker->alive)
            FreeMarker(*marker);
    for (auto& watcher : watchers)
        if (watcher->alive)
            FreeWatcher(*watcher);
}

void AoiGrid::CallLua(int32_t callbackRef, int32_t watcherId, const std::vector<int32_t>& keys)
{
    if (callbackRef == 0 || keys.empty() || L == nullptr || !lua_checkstack(L, 5))
        return;
    int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, traceback_ref);
    if (lua_type(L, -1) != LUA_TFUNCTION)
    {
        lua_settop(L, top);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, callbackRef);
    if (lua_type(L, -1) != LUA_TFUNCTION)
    {
        lua_settop(L, top);
        return;
    }
    lua_pushinteger(L, watcherId);
    lua_createtable(L, static_cast<int>(keys.size()), 0);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        lua_pushinteger(L, keys[i]);
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    // A failing callback is the script's business: its error is dropped and the update goes on.
    lua_pcall(L, 2, 0, top + 1);
    lua_settop(L, top);
}
