// C exports of the area-of-interest grid; the handle is the grid made by qev_aoi_create.
#include "network/aoi/AoiGrid.h"

extern "C" AoiGrid* qev_aoi_create()
{
    return new AoiGrid();
}

extern "C" void qev_aoi_destroy(AoiGrid* grid)
{
    delete grid;
}

extern "C" void qev_aoi_set_lua_state(AoiGrid* grid, lua_State* L, int32_t tracebackRef)
{
    if (grid != nullptr)
        grid->SetLuaState(L, tracebackRef);
}

extern "C" void qev_aoi_set_handlers(AoiGrid* grid, int32_t enterRef, int32_t leaveRef)
{
    if (grid != nullptr)
        grid->SetHandlers(enterRef, leaveRef);
}

extern "C" void qev_aoi_set_grid(AoiGrid* grid, int32_t width, int32_t height, int32_t cellWidth,
                                 int32_t cellHeight)
{
    if (grid != nullptr)
        grid->SetGrid(width, height, cellWidth, cellHeight);
}

extern "C" int32_t qev_aoi_add_marker(AoiGrid* grid, int32_t x, int32_t y, int32_t mask, int32_t key)
{
    return grid != nullptr ? grid->AddMarker(x, y, mask, key) : -1;
}

extern "C" void qev_aoi_move_marker(AoiGrid* grid, int32_t markerId, int32_t x, int32_t y)
{
    if (grid != nullptr)
        grid->MoveMarker(markerId, x, y);
}

extern "C" void qev_aoi_remove_marker(AoiGrid* grid, int32_t markerId)
{
    if (grid != nullptr)
        grid->RemoveMarker(markerId);
}

extern "C" int32_t qev_aoi_add_watcher(AoiGrid* grid, int32_t x, int32_t y, int32_t rangeX, int32_t rangeY,
                                       int32_t mask)
{
    return grid != nullptr ? grid->AddWatcher(x, y, rangeX, rangeY, mask) : -1;
}

extern "C" void qev_aoi_move_watcher(AoiGrid* grid, int32_t watcherId, int32_t x, int32_t y)
{
    if (grid != nullptr)
        grid->MoveWatcher(watcherId, x, y);
}

extern "C" void qev_aoi_remove_watcher(AoiGrid* grid, int32_t watcherId)
{
    if (grid != nullptr)
        grid->RemoveWatcher(watcherId);
}

extern "C" void qev_aoi_update(AoiGrid* grid)
{
    if (grid != nullptr)
        grid->Update();
}

extern "C" void qev_aoi_query_watcher(AoiGrid* grid, int32_t watcherId, int32_t callbackRef)
{
    if (grid != nullptr)
        grid->QueryWatcher(watcherId, callbackRef);
}

extern "C" void qev_aoi_clear(AoiGrid* grid)
{
    if (grid != nullptr)
        grid->Clear();
}
