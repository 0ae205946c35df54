#include <climits>
#include "network/aoi/Tests/AoiGridTestFixture.h"

namespace
{
using AoiEvents = std::vector<AoiEvent>;
AoiEvent AoiEnter(int32_t watcher, std::vector<int32_t> keys)
{
    return {"enter", watcher, std::move(keys)};
}
AoiEvent AoiLeave(int32_t watcher, std::vector<int32_t> keys)
{
    return {"leave", watcher, std::move(keys)};
}
AoiEvent AoiQuery(int32_t watcher, std::vector<int32_t> keys)
{
    return {"query", watcher, std::move(keys)};
}
} // namespace

TEST_F(AoiGridTest, PositionsMapToClampedCells)
{
    qev_aoi_set_grid(m_grid, 100, 100, 10, 10);
    const struct
    {
        int32_t x, y, col, row;
    } cases[] = {
        {55, 5, 5, 0},    {-3, 250, 0, 9}, {0, 0, 0, 0},  {99, 99, 9, 9},
        {100, 100, 9, 9}, {-15, 10, 0, 1}, {9, 19, 0, 1}, {INT32_MAX, INT32_MIN, 9, 0},
    };
    for (const auto& c : cases)
    {
        int32_t id = qev_aoi_add_marker(m_grid, c.x, c.y, 1, 0);
        qev_aoi_update(m_grid);
        const AoiMarker* marker = m_grid->Marker(id);
        ASSERT_TRUE(marker && marker->placed);
        EXPECT_EQ(c.col, marker->col) << c.x << "," << c.y;
        EXPECT_EQ(c.row, marker->row) << c.x << "," << c.y;
    }

    // Blocks of watchers: the cells of position -/+ range, clamped; ranges never overflow.
    const struct
    {
        int32_t x, y, rangeX, rangeY, colMin, rowMin, colMax, rowMax;
    } blocks[] = {
        {50, 50, 10, 10, 4, 4, 6, 6},
        {50, 50, 0, 0, 5, 5, 5, 5},
        {5, 95, 3, 30, 0, 6, 0, 9},
        {0, 0, 1000, 1000, 0, 0, 9, 9},
        {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, 9, 0}, // y + range is -1
        {50, 50, -20, 0, 7, 5, 3, 5},                             // a negative range covers nothing
    };
    for (const auto& b : blocks)
    {
        int32_t id = qev_aoi_add_watcher(m_grid, b.x, b.y, b.rangeX, b.rangeY, 1);
        qev_aoi_update(m_grid);
        const AoiWatcher* watcher = m_grid->Watcher(id);
        ASSERT_TRUE(watcher && watcher->placed);
        EXPECT_EQ(b.colMin, watcher->col_min) << b.x << "," << b.y;
        EXPECT_EQ(b.rowMin, watcher->row_min) << b.x << "," << b.y;
        EXPECT_EQ(b.colMax, watcher->col_max) << b.x << "," << b.y;
        EXPECT_EQ(b.rowMax, watcher->row_max) << b.x << "," << b.y;
        qev_aoi_remove_watcher(m_grid, id);
        qev_aoi_update(m_grid);
    }

    // Sizes that are not multiples of the cell size round the counts up.
    AoiGrid* other = qev_aoi_create();
    qev_aoi_set_grid(other, 95, 101, 10, 20);
    EXPECT_EQ(10, other->Cols());
    EXPECT_EQ(6, other->Rows());
    qev_aoi_destroy(other);
}

TEST_F(AoiGridTest, MarkersEnterMoveAndLeaveWatchersThatShareAMaskBit)
{
    qev_aoi_set_grid(m_grid, 100, 100, 10, 10);
    int32_t near = qev_aoi_add_watcher(m_grid, 50, 50, 10, 10, 0b011); // cells 4..6 x 4..6
    int32_t far = qev_aoi_add_watcher(m_grid, 5, 5, 0, 0, 0b001);      // cell 0,0
    EXPECT_EQ(AoiEvents{}, UpdateAndTake());

    int32_t shared = qev_aoi_add_marker(m_grid, 45, 45, 0b010, 100);
    qev_aoi_add_marker(m_grid, 46, 46, 0b100, 101); // disjoint mask: nobody sees it
    EXPECT_EQ((AoiEvents{AoiEnter(near, {100})}), UpdateAndTake());

    qev_aoi_move_marker(m_grid, shared, 49, 41); // same cell
    EXPECT_EQ(AoiEvents{}, UpdateAndTake());
    qev_aoi_move_marker(m_grid, shared, 65, 65); // another cell of the same block
    EXPECT_EQ(AoiEvents{}, UpdateAndTake());
    qev_aoi_move_marker(m_grid, shared, 75, 65); // out of the block
    EXPECT_EQ((AoiEvents{AoiLeave(near, {100})}), UpdateAndTake());
    qev_aoi_move_marker(m_grid, shared, 60, 60);
    qev_aoi_move_marker(m_grid, shared, 61, 61); // moves between updates: the last position counts
    EXPECT_EQ((AoiEvents{AoiEnter(near, {100})}), UpdateAndTake());

    int32_t both = qev_aoi_add_marker(m_grid, 2, 2, 0b001, 102); // in far's cell only
    EXPECT_EQ((AoiEvents{AoiEnter(far, {102})}), UpdateAndTake());
    qev_aoi_move_marker(m_grid, both, 40, 40); // from far's cell into near's block
    EXPECT_EQ((AoiEvents{AoiLeave(far, {102}), AoiEnter(near, {102})}), UpdateAndTake());

    // Removal: a leave call to each placed watcher of its cell that shares a bit.
    int32_t other = qev_aoi_add_watcher(m_grid, 40, 40, 0, 0, 0b001);
    EXPECT_EQ((AoiEvents{AoiEnter(other, {102})}), UpdateAndTake());
    qev_aoi_remove_marker(m_grid, both);
    AoiEvents events = UpdateAndTake();
    std::sort(events.begin(), events.end(),
              [](const AoiEvent& a, const AoiEvent& b) { return a.watcher < b.watcher; });
    EXPECT_EQ((AoiEvents{AoiLeave(near, {102}), AoiLeave(other, {102})}), events);

    // Moves, removals and queries of unknown or dead ids are ignored.
    for (int32_t id : {-1, both, 1000, INT32_MIN})
    {
        qev_aoi_move_marker(m_grid, id, 0, 0);
        qev_aoi_remove_marker(m_grid, id);
    }
    for (int32_t id : {-1, 1000})
    {
        qev_aoi_move_watcher(m_grid, id, 0, 0);
        qev_aoi_remove_watcher(m_grid, id);
        qev_aoi_query_watcher(m_grid, id, m_queryRef);
    }
    EXPECT_EQ(AoiEvents{}, UpdateAndTake());
}

TEST_F(AoiGridTest, WatchersSeeWhatIsThereAndKeepTheirBlockWithinTheirCell)
{
    qev_aoi_set_grid(m_grid, 100, 100, 10, 10);
    qev_aoi_add_marker(m_grid, 36, 36, 1, 1); // cell 3,3
    qev_aoi_add_marker(m_grid, 55, 55, 1, 2); // cell 5,5
    qev_aoi_add_marker(m_grid, 56, 54, 2, 3); // cell 5,5, other mask
    qev_aoi_add_marker(m_grid, 72, 72, 1, 4); // cell 7,7
    EXPECT_EQ(AoiEvents{}, UpdateAndTake());

    int32_t watcher = qev_aoi_add_watcher(m_grid, 50, 50, 15, 15, 1); // cells 3..6
    EXPECT_EQ((AoiEvents{AoiEnter(watcher, {1, 2})}), UpdateAndTake());

    // Within its own cell the block stays, although the range would now reach cells 4..7.
    qev_aoi_move_watcher(m_grid, watcher, 58, 58);
    EXPECT_EQ(AoiEvents{}, UpdateAndTake());
    EXPECT_EQ(3, m_grid->Watcher(watcher)->col_min);
    EXPECT_EQ(6, m_grid->Watcher(watcher)->col_max);

    // Into another cell: one leave call for the cells left behind, then one enter call.
    qev_aoi_move_watcher(m_grid, watcher, 61, 61); // cells 4..7
    EXPECT_EQ((AoiEvents{AoiLeave(watcher, {1}), AoiEnter(watcher, {4})}), UpdateAndTake());

    // The query lists every marker of the block whatever its mask.
    qev_aoi_query_watcher(m_grid, watcher, m_queryRef);
    EXPECT_EQ((AoiEvents{AoiQuery(watcher, {2, 3, 4})}), Take());
    int32_t empty = qev_aoi_add_watcher(m_grid, 5, 95, 0, 0, 1);
    UpdateAndTake();
    qev_aoi_query_watcher(m_grid, empty, m_queryRef);
    EXPECT_EQ(AoiEvents{}, Take());
    // A watcher not yet placed answers no query.
    int32_t pending = qev_aoi_add_watcher(m_grid, 50, 50, 50, 50, 1);
    qev_aoi_query_watcher(m_grid, pending, m_queryRef);
    EXPECT_EQ(AoiEvents{}, Take());

    // Removing a watcher calls nothing; markers then stop reporting to it.
    qev_aoi_remove_watcher(m_grid, watcher);
    EXPECT_EQ((AoiEvents{AoiEnter(pending, {1, 2, 4})}), UpdateAndTake());
    qev_aoi_remove_marker(m_grid, 3); // key 4, seen by both watchers before
    EXPECT_EQ((AoiEvents{AoiLeave(pending, {4})}), UpdateAndTake());
}

TEST_F(AoiGridTest, IdsAreReusedAndShortLivedObjectsNeverReport)
{
    qev_aoi_set_grid(m_grid, 100, 100, 10, 10);
    int32_t watcher = qev_aoi_add_watcher(m_grid, 50, 50, 50, 50, 1);
    UpdateAndTake();

    int32_t first = qev_aoi_add_marker(m_grid, 10, 10, 1, 7);
    qev_aoi_remove_marker(m_grid, first);
    EXPECT_EQ(AoiEvents{}, UpdateAndTake());
    EXPECT_FALSE(m_grid->Marker(first)->alive);
    int32_t second = qev_aoi_add_marker(m_grid, 10, 10, 1, 8);
    EXPECT_EQ(first, second);
    EXPECT_EQ((AoiEvents{AoiEnter(watcher, {8})}), UpdateAndTake());
    EXPECT_EQ(second + 1, qev_aoi_add_marker(m_grid, 0, 0, 1, 9));

    // The most recently freed id comes back first.
    qev_aoi_remove_marker(m_grid, second);
    qev_aoi_remove_marker(m_grid, second + 1);
    UpdateAndTake();
    EXPECT_EQ(second + 1, qev_aoi_add_marker(m_grid, 0, 0, 1, 10));

    int32_t w2 = qev_aoi_add_watcher(m_grid, 0, 0, 1, 1, 1);
    qev_aoi_remove_watcher(m_grid, w2);
    UpdateAndTake();
    EXPECT_EQ(w2, qev_aoi_add_watcher(m_grid, 0, 0, 1, 1, 1));

    // Clear frees everything at once, without callbacks, pending requests included.
    qev_aoi_clear(m_grid);
    EXPECT_EQ(AoiEvents{}, UpdateAndTake());
    for (int32_t id = 0; id < 3; ++id)
        EXPECT_FALSE(m_grid->Marker(id) && m_grid->Marker(id)->alive) << id;
    int32_t again = qev_aoi_add_watcher(m_grid, 50, 50, 50, 50, 1);
    EXPECT_EQ(AoiEvents{}, UpdateAndTake()); // the cells hold nothing any more
    qev_aoi_query_watcher(m_grid, again, m_queryRef);
    EXPECT_EQ(AoiEvents{}, Take());
}

TEST_F(AoiGridTest, CallbackErrorsAreContainedAndCallbacksMayChangeTheGrid)
{
    qev_aoi_set_grid(m_grid, 100, 100, 10, 10);
    // An enter handler that fails for watcher 0 must not stop the calls for the others.
    int failing =
        LuaFunctionRef("function(w, keys) calls = (calls or 0) + 1 if w == 0 then error('boom') end end");
    qev_aoi_set_handlers(m_grid, failing, m_leaveRef);
    qev_aoi_add_watcher(m_grid, 50, 50, 50, 50, 1);
    qev_aoi_add_watcher(m_grid, 50, 50, 50, 50, 1);
    qev_aoi_add_marker(m_grid, 1, 1, 1, 5);
    UpdateAndTake();
    EXPECT_EQ(2, L.Number("calls"));
    EXPECT_EQ(0, lua_gettop(L));

    // Without an error handler function, or with a reference that is no function, nothing is called.
    qev_aoi_set_lua_state(m_grid, L, 0);
    qev_aoi_add_marker(m_grid, 1, 1, 1, 6);
    UpdateAndTake();
    EXPECT_EQ(2, L.Number("calls"));
    qev_aoi_set_lua_state(m_grid, L, m_tracebackRef);
    lua_pushinteger(L, 3);
    qev_aoi_set_handlers(m_grid, luaL_ref(L, LUA_REGISTRYINDEX), 0);
    qev_aoi_add_marker(m_grid, 1, 1, 1, 7);
    UpdateAndTake();
    EXPECT_EQ(2, L.Number("calls"));
    EXPECT_EQ(0, lua_gettop(L));
    qev_aoi_set_lua_state(m_grid, nullptr, m_tracebackRef);
    qev_aoi_add_marker(m_grid, 1, 1, 1, 8);
    UpdateAndTake();
    qev_aoi_set_lua_state(m_grid, L, m_tracebackRef);
}

TEST_F(AoiGridTest, RequestsMadeFromCallbacksWaitForTheirTurn)
{
    qev_aoi_set_grid(m_grid, 100, 100, 10, 10);
    int32_t watcher = qev_aoi_add_watcher(m_grid, 50, 50, 50, 50, 1);
    int32_t marker = qev_aoi_add_marker(m_grid, 10, 10, 1, 1);
    UpdateAndTake();

    // On the leave of the removed marker, a new marker takes the freed id at once. Its add must survive
    // the update that freed the id, and be applied by the next one.
    int32_t reused = -1;
    m_onEvent = [&](const AoiEvent& event)
    {
        if (event.kind == "leave" && reused < 0)
            reused = qev_aoi_add_marker(m_grid, 20, 20, 1, 2);
        // A nested update is refused; a clear from a callback is safe but not wanted here.
        qev_aoi_update(m_grid);
    };
    qev_aoi_remove_marker(m_grid, marker);
    EXPECT_EQ((AoiEvents{AoiLeave(watcher, {1})}), UpdateAndTake());
    EXPECT_EQ(marker, reused);
    m_onEvent = nullptr;
    EXPECT_EQ((AoiEvents{AoiEnter(watcher, {2})}), UpdateAndTake());

    // A callback that clears the grid ends the update's work quietly.
    int32_t other = qev_aoi_add_watcher(m_grid, 50, 50, 50, 50, 1);
    m_onEvent = [&](const AoiEvent&) { qev_aoi_clear(m_grid); };
    qev_aoi_move_marker(m_grid, reused, 90, 90);
    qev_aoi_add_marker(m_grid, 30, 30, 1, 3);
    AoiEvents events = UpdateAndTake();
    EXPECT_EQ(1u, events.size());
    m_onEvent = nullptr;
    EXPECT_FALSE(m_grid->Watcher(watcher)->alive);
    EXPECT_FALSE(m_grid->Watcher(other)->alive);
    EXPECT_EQ(AoiEvents{}, UpdateAndTake());
}

TEST_F(AoiGridTest, GridSizesThatCannotWorkAreRefused)
{
    EXPECT_EQ(-1, qev_aoi_add_marker(m_grid, 0, 0, 1, 1));
    EXPECT_EQ(-1, qev_aoi_add_watcher(m_grid, 0, 0, 1, 1, 1));
    qev_aoi_update(m_grid);

    const struct
    {
        int32_t width, height, cellWidth, cellHeight;
    } refused[] = {
        {100, 100, 0, 10}, {100, 100, 10, -1},           {0, 100, 10, 10},
        {100, -5, 10, 10}, {INT32_MAX, INT32_MAX, 1, 1},
    };
    for (const auto& r : refused)
    {
        EXPECT_FALSE(m_grid->SetGrid(r.width, r.height, r.cellWidth, r.cellHeight));
        EXPECT_EQ(0, m_grid->Cols());
    }
    EXPECT_TRUE(m_grid->SetGrid(100, 100, 10, 10));
    int32_t marker = qev_aoi_add_marker(m_grid, 5, 5, 1, 1);
    EXPECT_GE(marker, 0);
    // While anything is alive the cell layout stays; the same layout, or any after a clear, is accepted.
    EXPECT_FALSE(m_grid->SetGrid(200, 100, 10, 10));
    EXPECT_FALSE(m_grid->SetGrid(100, 100, 20, 20));
    EXPECT_TRUE(m_grid->SetGrid(99, 91, 10, 10));
    EXPECT_EQ(10, m_grid->Cols());
    qev_aoi_clear(m_grid);
    EXPECT_TRUE(m_grid->SetGrid(200, 100, 5, 5));
    EXPECT_EQ(40, m_grid->Cols());
    EXPECT_EQ(20, m_grid->Rows());
    qev_aoi_update(nullptr);
    EXPECT_EQ(-1, qev_aoi_add_marker(nullptr, 0, 0, 1, 1));
}
