// Random scenes checked against a brute-force model that knows only positions, ranges and masks: after
// every update the enter and leave calls received so far must add up, per watcher, to exactly the set
// of markers that the watcher sees by a direct check of every marker.
#include <map>
#include <random>
#include <set>
#include "network/aoi/Tests/AoiGridTestFixture.h"

namespace
{
struct AoiModelMarker
{
    int32_t x, y, mask, key;
    bool placed = false; // the grid has applied its add
    bool removing = false;
};

struct AoiModelWatcher
{
    int32_t x, y, rangeX, rangeY, mask;
    int32_t anchorX = 0, anchorY = 0; // position at the last change of its own cell
    bool placed = false;
    bool removing = false;
};

struct AoiModelGrid
{
    int32_t width, height, cellWidth, cellHeight;

    int32_t Cols() const { return (width + cellWidth - 1) / cellWidth; }
    int32_t Rows() const { return (height + cellHeight - 1) / cellHeight; }
    static int32_t Clamp(int64_t v, int32_t count)
    {
        return static_cast<int32_t>(v < 0 ? 0 : v >= count ? count - 1 : v);
    }
    int32_t Col(int64_t x) const { return Clamp(x / cellWidth, Cols()); }
    int32_t Row(int64_t y) const { return Clamp(y / cellHeight, Rows()); }

    bool Covers(const AoiModelWatcher& w, const AoiModelMarker& m) const
    {
        int32_t col = Col(m.x), row = Row(m.y);
        return col >= Col(int64_t(w.anchorX) - w.rangeX) && col <= Col(int64_t(w.anchorX) + w.rangeX) &&
               row >= Row(int64_t(w.anchorY) - w.rangeY) && row <= Row(int64_t(w.anchorY) + w.rangeY);
    }
};
} // namespace

TEST_F(AoiGridTest, RandomScenesAgreeWithABruteForceModel)
{
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        std::mt19937 random(seed);
        auto uniform = [&](int32_t low, int32_t high)
        { return std::uniform_int_distribution<int32_t>(low, high)(random); };
        AoiModelGrid model{uniform(50, 400), uniform(50, 400), uniform(3, 40), uniform(3, 40)};
        AoiGrid* grid = qev_aoi_create();
        qev_aoi_set_lua_state(grid, L, m_tracebackRef);
        qev_aoi_set_handlers(grid, m_enterRef, m_leaveRef);
        qev_aoi_set_grid(grid, model.width, model.height, model.cellWidth, model.cellHeight);
        auto position = [&](int32_t extent) { return uniform(-extent / 4, extent + extent / 4); };

        std::map<int32_t, AoiModelMarker> markers;      // by marker id
        std::map<int32_t, AoiModelWatcher> watchers;    // by watcher id
        std::map<int32_t, std::multiset<int32_t>> seen; // by watcher id: keys from enter minus leave
        int32_t nextKey = 1;

        for (int round = 0; round < 60; ++round)
        {
            int operations = uniform(1, 25);
            for (int op = 0; op < operations; ++op)
            {
                int kind = uniform(0, 9);
                auto pickMarker = [&]() -> std::pair<int32_t, AoiModelMarker*>
                {
                    if (markers.empty())
                        return {-1, nullptr};
                    auto it =
                        std::next(markers.begin(), uniform(0, static_cast<int32_t>(markers.size()) - 1));
                    return {it->first, it->second.removing ? nullptr : &it->second};
                };
                auto pickWatcher = [&]() -> std::pair<int32_t, AoiModelWatcher*>
                {
                    if (watchers.empty())
                        return {-1, nullptr};
                    auto it =
                        std::next(watchers.begin(), uniform(0, static_cast<int32_t>(watchers.size()) - 1));
                    return {it->first, it->second.removing ? nullptr : &it->second};
                };
                if (kind <= 2)
                {
                    AoiModelMarker m{position(model.width), position(model.height), uniform(1, 7), nextKey++};
                    int32_t id = qev_aoi_add_marker(grid, m.x, m.y, m.mask, m.key);
                    ASSERT_EQ(0u, markers.count(id));
                    markers[id] = m;
                }
                else if (kind <= 4)
                {
                    auto [id, m] = pickMarker();
                    if (m != nullptr)
                    {
                        m->x = uniform(0, 3) == 0 ? m->x + uniform(-2, 2) : position(model.width);
                        m->y = uniform(0, 3) == 0 ? m->y + uniform(-2, 2) : position(model.height);
                        qev_aoi_move_marker(grid, id, m->x, m->y);
                    }
                }
                else if (kind == 5)
                {
                    auto [id, m] = pickMarker();
                    if (m != nullptr)
                    {
                        qev_aoi_remove_marker(grid, id);
                        m->removing = true;
                    }
                }
                else if (kind == 6)
                {
                    AoiModelWatcher w{position(model.width), position(model.height), uniform(0, 60),
                                      uniform(0, 60), uniform(1, 7)};
                    int32_t id = qev_aoi_add_watcher(grid, w.x, w.y, w.rangeX, w.rangeY, w.mask);
                    ASSERT_EQ(0u, watchers.count(id));
                    watchers[id] = w;
                }
                else if (kind <= 8)
                {
                    auto [id, w] = pickWatcher();
                    if (w != nullptr)
                    {
                        w->x = uniform(0, 1) == 0 ? w->x + uniform(-model.cellWidth, model.cellWidth)
                                                  : position(model.width);
                        w->y = uniform(0, 1) == 0 ? w->y + uniform(-model.cellHeight, model.cellHeight)
                                                  : position(model.height);
                        qev_aoi_move_watcher(grid, id, w->x, w->y);
                    }
                }
                else
                {
                    auto [id, w] = pickWatcher();
                    if (w != nullptr)
                    {
                        qev_aoi_remove_watcher(grid, id);
                        w->removing = true;
                    }
                }
            }

            qev_aoi_update(grid);
            ASSERT_EQ(0, lua_gettop(L));
            for (const AoiEvent& event : Take())
            {
                std::multiset<int32_t>& keys = seen[event.watcher];
                for (int32_t key : event.keys)
                {
                    if (event.kind == "enter")
                    {
                        EXPECT_EQ(0u, keys.count(key))
                            << "seed " << seed << " round " << round << ": " << event;
                        keys.insert(key);
                    }
                    else
                    {
                        ASSERT_EQ(1u, keys.count(key))
                            << "seed " << seed << " round " << round << ": " << event;
                        keys.erase(keys.find(key));
                    }
                }
            }

            // Apply the model's side of the update.
            for (auto it = markers.begin(); it != markers.end();)
            {
                if (it->second.removing)
                    it = markers.erase(it);
                else
                    (it++)->second.placed = true;
            }
            for (auto it = watchers.begin(); it != watchers.end();)
            {
                AoiModelWatcher& w = it->second;
                if (w.removing)
                {
                    seen.erase(it->first);
                    it = watchers.erase(it);
                    continue;
                }
                if (!w.placed || model.Col(w.x) != model.Col(w.anchorX) ||
                    model.Row(w.y) != model.Row(w.anchorY))
                {
                    w.anchorX = w.x;
                    w.anchorY = w.y;
                }
                w.placed = true;
                ++it;
            }

            for (auto& [id, w] : watchers)
            {
                std::multiset<int32_t> expected, everything;
                for (auto& [markerId, m] : markers)
                    if (model.Covers(w, m))
                    {
                        everything.insert(m.key);
                        if ((m.mask & w.mask) != 0)
                            expected.insert(m.key);
                    }
                ASSERT_EQ(expected, seen[id]) << "seed " << seed << " round " << round << " watcher " << id;

                // The query lists the whole block whatever the masks.
                qev_aoi_query_watcher(grid, id, m_queryRef);
                std::vector<AoiEvent> answers = Take();
                if (everything.empty())
                    EXPECT_TRUE(answers.empty());
                else
                {
                    ASSERT_EQ(1u, answers.size());
                    EXPECT_EQ(std::vector<int32_t>(everything.begin(), everything.end()), answers[0].keys)
                        << "seed " << seed << " round " << round << " watcher " << id;
                }
            }
        }
        qev_aoi_destroy(grid);
    }
}
